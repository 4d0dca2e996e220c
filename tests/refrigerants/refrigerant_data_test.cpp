// SPDX-License-Identifier: GPL-3.0-or-later
#include "units/refrigerants/refrigerant_data.h"

#include <gtest/gtest.h>

#include "devices/rdc210/rdc210_catalogue.h"
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>

#include "db/sqlite_connection_handler.h"

namespace fs = std::filesystem;
using namespace kv;

namespace {

// Tests that use the shipped database read Refrigerants.db3 from the folder in KV_BIN_DIR, or from
// the working folder when that variable is unset.
std::string BinDir() {
  const char* d = std::getenv("KV_BIN_DIR");
  return d ? d : ".";
}

// A database with only the given rows (number, popular name, type).
class SmallDatabase {
 public:
  // Builds a throwaway SQLite file with a single Refrigerants table of three text columns. The
  // file name carries the process id, so test programs running side by side do not share a file.
  explicit SmallDatabase(std::initializer_list<std::array<const char*, 3>> rows) {
    file_ = (fs::temp_directory_path() / ("kv_refr_" + std::to_string(::getpid()) + ".db3")).string();
    // Clears any file left behind under the same name. Otherwise CREATE TABLE would fail on the
    // existing table and old rows would remain.
    fs::remove(file_);
    TSQLiteConnectionHandler db(file_, true);
    db.AddSQL("CREATE TABLE Refrigerants(Refrigerant TEXT, PopularName TEXT, Type TEXT);");
    for (const auto& r : rows)
      db.AddSQL(std::string("INSERT INTO Refrigerants VALUES('") + r[0] + "','" + r[1] + "','" + r[2] + "');");
    // A failed build is reported with the handler's last error but does not stop the test. Later
    // Count checks then show the damage.
    EXPECT_TRUE(db.ExecSQL()) << db.LastError();
  }
  // Deletes the file, so each test starts from its own rows.
  ~SmallDatabase() { fs::remove(file_); }
  QString File() const { return QString::fromStdString(file_); }

 private:
  std::string file_;
};

// Collects the numbers in the list's current order, so a test can check the result of Sort or
// SortRefType as one list.
QStringList Numbers(const TBasicRefrigerantDataList& l) {
  QStringList out;
  l.AddRNumsToList(out);
  return out;
}

// The device's enumeration is mapped to database rows and shown in a fixed order. Each shown name
// must still lead back to the device's own index.
TEST(RefrigerantData, DeviceListOrderAndMappingBack) {
  SmallDatabase fixture({{{"R1234ze(E)", "", "HFO"}}, {{"R404A", "", "HFC"}}});
  TBasicRefrigerantDataList db;
  db.LoadFromDataBase(fixture.File());
  ASSERT_EQ(db.Count(), 2);

  TKelvantoRefrigerantList list(&db);
  // "R1234zeE" is the device's spelling of the database's "R1234ze(E)". "R999" matches no row, so
  // it stays non-standard.
  list.AddDeviceRefrigerants({"not used", "R404A", "User", "R1234zeE", "R999"});
  QStringList names;
  list.FillListWithTotalNames(names);
  // "Not used" comes first and "User" last. The rest follow number order: 404 < 999 < 1234,
  // whether or not a row was found.
  EXPECT_EQ(names, (QStringList{"Not used", "R404A", "R999", "R1234ze(E)", "User"}));
  EXPECT_EQ(list[0].FRefrigType, rtNotUsed);
  EXPECT_EQ(list[1].FRefrigType, rtStandard);
  EXPECT_TRUE(list[1].HasBasicData());
  EXPECT_EQ(list[2].FRefrigType, rtNonStandard);
  EXPECT_FALSE(list[2].HasBasicData());
  EXPECT_EQ(list[3].RNumber(), "R1234ze(E)");
  EXPECT_EQ(list[4].FRefrigType, rtUser);

  // A name chosen in the selector maps back to the device's position.
  const int devicePos[] = {0, 1, 4, 3, 2};
  // devicePos[i] is where shown entry i stood in the device's list. For example, "R999" is shown
  // third but was device entry 4. Lowercasing the lookup text checks that the match ignores case.
  for (int i = 0; i < names.size(); ++i) {
    int at = list.IndexOfTotalName(names[i].toLower());
    ASSERT_EQ(at, i);
    EXPECT_EQ(list[at].FDeviceEnumIdx, devicePos[i]) << names[i].toStdString();
    EXPECT_EQ(list.IndexOfDeviceEnum(devicePos[i]), i);
  }
  // Number lookups ignore case, and an unknown number gives -1.
  EXPECT_EQ(list.IndexOfRNum("r1234ZE(e)"), 3);
  EXPECT_EQ(list.IndexOfRNum("R22"), -1);
  // Only five device entries exist, so device index 9 finds nothing.
  EXPECT_EQ(list.IndexOfDeviceEnum(9), -1);
}

TEST(RefrigerantData, NumberOrderAndTypeOrder) {
  SmallDatabase fixture({{{"R134a", "", "HFC"}},
                         {{"R744", "CO2", "Natural"}},
                         {{"R134", "", "HFC"}},
                         {{"R290", "Propane", "HC"}},
                         {{"R1234yf", "", "HFO"}},
                         {{"R22", "", "HCFC"}},
                         {{"Rx", "", "hc"}}});
  TBasicRefrigerantDataList db;
  db.LoadFromDataBase(fixture.File());
  // Sort orders by the digits in the number, then by the whole text. Rx has no digits, counts as 0
  // and comes first. R1234yf (1234) comes last.
  db.Sort();
  // Same digits (134): text order puts R134 before R134a; no digits reads as 0.
  EXPECT_EQ(Numbers(db), (QStringList{"Rx", "R22", "R134", "R134a", "R290", "R744", "R1234yf"}));
  // The expected order groups by type as Natural, HC, HFO, HFC, HCFC. Type "hc" joins "HC". Inside
  // a group, number order still holds: Rx (0) before R290.
  db.SortRefType();
  EXPECT_EQ(Numbers(db), (QStringList{"R744", "Rx", "R290", "R1234yf", "R134", "R134a", "R22"}));

  // The comparison ignores case, so "R134a" and "r134A" are equal, and the bare R134 sorts before
  // the suffixed one.
  EXPECT_LT(CompareRefrigerantNumbers("R134", "r134A"), 0);
  EXPECT_EQ(CompareRefrigerantNumbers("R134a", "r134A"), 0);
  EXPECT_LT(CompareRefrigerantNumbers("R999", "R1234ze(E)"), 0);
  // A digit run far too long for any integer type must still sort after R5.
  EXPECT_LT(CompareRefrigerantNumbers("R5", "R99999999999999999999999"), 0);
}

TEST(RefrigerantData, LookupsAndFallbacks) {
  SmallDatabase fixture({{{"R290", "Propane", "HC"}}, {{"R134a", "", "HFC"}}});
  TBasicRefrigerantDataList db;
  db.LoadFromDataBase(fixture.File());
  // After sorting, R134a is index 0 and R290 is index 1, because 134 < 290.
  db.Sort();
  EXPECT_EQ(db.IndexOfRNum("r290"), 1);
  EXPECT_EQ(db.IndexOfPopularName("PROPANE"), 1);
  // A total name is the number plus the popular name in brackets, matched regardless of case.
  EXPECT_EQ(db.IndexOfTotalName("R290 (propane)"), 1);
  EXPECT_EQ(db.TotalNameFromRNum("R290"), "R290 (Propane)");
  EXPECT_EQ(db.TotalNameFromIndex(0), "R134a");  // no popular name: the number alone
  EXPECT_EQ(db.RNumFromPopularName("Propane"), "R290");
  EXPECT_EQ(db.RNumFromTotalName("R290 (Propane)"), "R290");
  // Failed lookups fall back to R134a; index lookups give -1 or empty text.
  EXPECT_EQ(db.RNumFromPopularName("Unobtainium"), "R134a");
  // A well-formed total name that matches no row falls back to R134a, like a failed popular-name
  // lookup.
  EXPECT_EQ(db.RNumFromTotalName("R1 (x)"), "R134a");
  EXPECT_EQ(db.TotalNameFromRNum("R9"), "R134a");
  EXPECT_EQ(db.IndexOfRNum("R9"), -1);
  // Index 2 is past the last of the two rows, so the result is empty text.
  EXPECT_EQ(db.RNumFromIndex(2), "");
  EXPECT_EQ(db.PopularNameFromIndex(-1), "");
}

// Loading a missing file must still clear what the list held before. The device list then has no
// row to link to.
TEST(RefrigerantData, MissingDatabaseLeavesEveryEntryNonStandard) {
  TBasicRefrigerantDataList db;
  // This entry sits in the list before loading. Count 0 afterwards shows that loading dropped it.
  db.Add().FRNumber = "stale";
  db.LoadFromDataBase("/nonexistent/Refrigerants.db3");
  EXPECT_EQ(db.Count(), 0);
  TKelvantoRefrigerantList list(&db);
  // Spaces around " R404A " are trimmed, and "NOT USED" is shown as "Not used". "user" keeps its
  // spelling as a shown name, while RNumber gives "User".
  list.AddDeviceRefrigerants({" R404A ", "user", "NOT USED"});
  QStringList names;
  list.FillListWithTotalNames(names);
  EXPECT_EQ(names, (QStringList{"Not used", "R404A", "user"}));
  EXPECT_EQ(list[1].FRefrigType, rtNonStandard);
  EXPECT_EQ(list[2].RNumber(), "User");
}

// The shipped database knows every refrigerant the controller's enumeration names, in
// the device's own spelling, and its facts are filled in.
TEST(RefrigerantData, ShippedDatabase) {
  TBasicRefrigerantDataList db;
  db.LoadFromDataBase(QString::fromStdString(BinDir() + "/Refrigerants.db3"));
  db.Sort();
  // The device's own spellings, led by "not used" and closed by "User". Neither of those two has a
  // database row.
  const QStringList device = {"not used", "R22", "R23", "R32", "R134a", "R404A", "R407A", "R407C", "R407F",
                              "R407H", "R410A", "R417A", "R422A", "R422D", "R427A", "R437A", "R438A", "R448A",
                              "R449A", "R449B", "R450A", "R452A", "R452B", "R454A", "R454B", "R454C", "R455A",
                              "R507A", "R513A", "R515B", "R516A", "R290", "R600", "R600a", "R717", "R718",
                              "R744", "R1233zdE", "R1234yf", "R1234zeE", "R1270", "User"};
  TKelvantoRefrigerantList list(&db);
  list.AddDeviceRefrigerants(device);
  ASSERT_EQ(list.Count(), device.size());
  // The loop skips the first and last entries, "Not used" and "User", which carry no data.
  for (int i = 1; i < list.Count() - 1; ++i) {
    const TKelvantoRefrigerant& r = list[i];
    ASSERT_TRUE(r.HasBasicData()) << r.FRNumber.toStdString();
    const TBasicRefrigerantData& d = *r.FBasicData;
    EXPECT_FALSE(d.FSafetyClass.isEmpty()) << d.FRNumber.toStdString();
    EXPECT_FALSE(d.FGWP_AR4.isEmpty() || d.FGWP_AR5.isEmpty() || d.FGWP_AR6.isEmpty()) << d.FRNumber.toStdString();
    // A blend must list its composition. A pure substance must have a chemical name, a formula and
    // a CAS number instead.
    if (d.IsBlend())
      EXPECT_FALSE(d.FComposition.isEmpty()) << d.FRNumber.toStdString();
    else
      EXPECT_FALSE(d.FChemicalName.isEmpty() || d.FFormula.isEmpty() || d.FCAS.isEmpty()) << d.FRNumber.toStdString();
  }
  int co2 = db.IndexOfRNum("R744");
  ASSERT_GE(co2, 0);
  EXPECT_FALSE(db[co2].IsBlend());
  EXPECT_EQ(db[co2].FCAS, "124-38-9");
  int r407c = db.IndexOfRNum("R407C");
  ASSERT_GE(r407c, 0);
  EXPECT_TRUE(db[r407c].IsBlend());
  EXPECT_EQ(db[r407c].FComposition, "R32/R125/R134a (23/25/52)");
  EXPECT_EQ(db[db.IndexOfRNum("R404A")].FGWP_AR4, "3922");
}

// A GWP text in thousandths ("<1" counts as 1, as in the blends' sums); -1 when empty.
int64_t Milli(const QString& gwp) {
  // "<1" is counted as exactly 1, the same value the blend sums use.
  if (gwp == "<1") return 1000;
  if (gwp.isEmpty()) return -1;
  const QStringList parts = gwp.split('.');
  QString frac = parts.size() > 1 ? parts[1] : QString();
  // Decimals are cut or padded to three places. For example, "1.5" gives 1000 + 500 = 1500, and
  // "0.12345" gives 123.
  return parts[0].toLongLong() * 1000 + frac.leftJustified(3, '0').left(3).toLongLong();
}

// Every blend's GWP is its components' mass-weighted sum rounded half up from the exact
// value, computed here in integers so no float can land just below a half.
TEST(RefrigerantData, ShippedBlendGwpsAreExactWeightedSums) {
  TBasicRefrigerantDataList db;
  db.LoadFromDataBase(QString::fromStdString(BinDir() + "/Refrigerants.db3"));
  ASSERT_GT(db.Count(), 30);
  int checked = 0;
  for (int i = 0; i < db.Count(); ++i) {
    const TBasicRefrigerantData& blend = db[i];
    if (!blend.IsBlend()) continue;
    const QString comp = blend.FComposition;
    // The composition reads as names, then shares in brackets, for example "R32/R125/R134a
    // (23/25/52)".
    const int open = comp.indexOf(" (");
    ASSERT_GT(open, 0) << blend.FRNumber.toStdString();
    const QStringList names = comp.left(open).split('/');
    // Skips " (" and drops the closing ")" to leave only the shares.
    const QStringList shares = comp.mid(open + 2).chopped(1).split('/');
    ASSERT_EQ(names.size(), shares.size()) << blend.FRNumber.toStdString();
    for (auto member : {&TBasicRefrigerantData::FGWP_AR4, &TBasicRefrigerantData::FGWP_AR5,
                        &TBasicRefrigerantData::FGWP_AR6}) {
      int64_t sum = 0;  // tenths of a per cent times thousandths of GWP
      int tenths = 0;
      bool known = true;
      for (int k = 0; k < names.size() && known; ++k) {
        const int at = db.IndexOfRNum(names[k]);
        const int64_t gwp = at < 0 ? -1 : Milli(db[at].*member);
        known = gwp >= 0;
        // A share becomes tenths of a per cent, so 23 % gives 230, and a complete blend adds up to
        // 1000.
        const int share = qRound(shares[k].toDouble() * 10);
        tenths += share;
        // With an unknown component, gwp is -1 and the sum is wrong. The loop stops there, and
        // that column is skipped below.
        sum += share * gwp;
      }
      if (!known) continue;  // a component the database does not hold (R601, R601a)
      EXPECT_EQ(tenths, 1000) << blend.FRNumber.toStdString();
      // One GWP unit at 100 % is 1000 × 1000 = 1,000,000, so adding 500,000 rounds half up. For
      // example, a 50/50 blend of GWP 1 and 2 gives 1,500,000 and reports 2.
      EXPECT_EQ(std::to_string((sum + 500000) / 1000000), (blend.*member).toStdString()) << blend.FRNumber.toStdString();
      ++checked;
    }
  }
  // Each blend has three GWP columns, so more than 60 checks needs more than 20 blends whose
  // components are all known.
  EXPECT_GT(checked, 60);
}

// The reports print "<1" for the HFOs; the cis isomer of R1234ze is there under the
// device's spelling "R1234zeZ".
TEST(RefrigerantData, ShippedPublishedTexts) {
  TBasicRefrigerantDataList db;
  db.LoadFromDataBase(QString::fromStdString(BinDir() + "/Refrigerants.db3"));
  TKelvantoRefrigerantList list(&db);
  // The device spelling "R1234zeZ" finds the row "R1234ze(Z)", as the lookup below confirms.
  list.AddDeviceRefrigerants({"R1234zeZ", "R1234zeE", "R1234yf"});
  ASSERT_EQ(list.Count(), 3);
  for (int i = 0; i < list.Count(); ++i) {
    ASSERT_TRUE(list[i].HasBasicData()) << list[i].FRNumber.toStdString();
    EXPECT_EQ(list[i].FBasicData->FGWP_AR5, "<1") << list[i].FRNumber.toStdString();
  }
  const int z = list.IndexOfRNum("R1234ze(Z)");
  ASSERT_GE(z, 0);
  const TBasicRefrigerantData& cis = *list[z].FBasicData;
  EXPECT_EQ(cis.FCAS, "29118-25-0");
  EXPECT_EQ(cis.FSafetyClass, "A2L");
  EXPECT_EQ(cis.FChemicalName, "cis-1,3,3,3-Tetrafluoropropene");
  EXPECT_FALSE(cis.IsBlend());
  EXPECT_EQ(db[db.IndexOfRNum("R407F")].FGWP_AR4.toStdString(), "1825");
}

}  // namespace

namespace kv {
namespace {
// Every refrigerant the controller's own R20 enumeration offers is described by the
// database, so the information dialog never comes up empty for a real choice.
TEST(RefrigerantData, ControllerEnumerationIsCovered) {
  TBasicRefrigerantDataList db;
  db.LoadFromDataBase(QString::fromStdString(BinDir() + "/Refrigerants.db3"));
  TModbusParameterList params;
  // Fills the parameter list so the device's own R20 enumeration texts can be fed to the
  // refrigerant list.
  rdc210::AddParameters(params);
  QStringList texts;
  params.Items(rdc210::R20)->FEnumVals.AddToStrings(texts);
  ASSERT_GT(texts.size(), 20);
  TKelvantoRefrigerantList list(&db);
  list.AddDeviceRefrigerants(texts);
  EXPECT_EQ(list[0].TotalName().toLower(), "not used");
  // The first and last entries are skipped, as in ShippedDatabase, because "Not used" and "User"
  // have no row.
  for (int i = 1; i < list.Count() - 1; ++i) EXPECT_TRUE(list[i].HasBasicData()) << list[i].FRNumber.toStdString();
}
}  // namespace
}  // namespace kv
