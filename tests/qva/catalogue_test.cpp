// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <map>
#include <set>

#include "devices/qva/qva_catalogue.h"
#include "model/process_state.h"

using namespace kv;
namespace q = kv::qva;

namespace {

// Each instance builds its own parameter list from the catalogue when it is constructed. Every
// test, and every case that makes a fresh instance, therefore starts from a newly built list and
// sees no values set elsewhere.
struct TCatalogue {
  TModbusParameterList Params;
  TCatalogue() { q::AddParameters(Params); }
  // P looks a row up by index through Params.Params. Tests pass label constants such as q::ID8 as
  // indexes, which is sound only because the next test proves each constant equals its row's
  // position.
  TModbusParameter* P(int i) const { return Params.Params(i); }
};

}  // namespace

TEST(QvaCatalogue, NamedPositionsMatchTheCodes) {
  // Checks a spread of named positions at compile time, including the first (ID1 at 0) and the
  // last (ID231 at 164). A shifted constant then fails the build before any row is read.
  static_assert(q::ID1 == 0 && q::ID2 == 3 && q::ID3 == 4 && q::ID8 == 11 && q::ID53 == 40 && q::ID53g == 47 &&
                q::ID58 == 52 && q::ID116 == 59 && q::ID112a == 66 && q::ID48 == 73 && q::ID120 == 94 &&
                q::ID152a == 147 && q::ID46 == 149 && q::ID8b == 156 && q::ID254 == 162 && q::ID231 == 164);
  TCatalogue c;
  // There are 165 rows and kParameterCount must agree, so the highest index is 164, which is
  // ID231's position above.
  ASSERT_EQ(c.Params.Count(), 165);
  ASSERT_EQ(q::kParameterCount, 165);
  // Reads the labels header from the source folder named by KV_SOURCE_DIR. When that variable is
  // unset or the file is missing, the test fails rather than skips.
  QFile h(qEnvironmentVariable("KV_SOURCE_DIR") + "/devices/qva/qva_labels.h");
  ASSERT_TRUE(h.open(QIODevice::ReadOnly));
  // Each "constexpr int NAME = N;" in the header is one named position, and the two groups capture
  // the name and the number.
  QRegularExpression re(R"(constexpr int (\w+) = (\d+);)");
  int named = 0;
  for (auto it = re.globalMatch(QString::fromUtf8(h.readAll())); it.hasNext();) {
    auto m = it.next();
    // kParameterCount has the same form but holds a count, not a position. Looking it up as a
    // label would fail, so it is skipped.
    if (m.captured(1) == "kParameterCount") continue;
    // IndexOfLabel must find the row whose label text equals the constant's name, at exactly the
    // constant's value.
    EXPECT_EQ(c.Params.IndexOfLabel(m.captured(1)), m.captured(2).toInt()) << m.captured(1).toStdString();
    ++named;
  }
  // 165 names for 165 rows, all checked above, means every row has its own constant.
  EXPECT_EQ(named, 165);
  QSet<QString> codes;
  for (int i = 0; i < c.Params.Count(); ++i) {
    // Codes are compared upper-cased, so "ID8b" and "ID8B" would count as a duplicate. FWPXIndex
    // must also equal the row's position.
    EXPECT_FALSE(codes.contains(c.P(i)->FWPXLabel.toUpper())) << "duplicate " << c.P(i)->FWPXLabel.toStdString();
    codes.insert(c.P(i)->FWPXLabel.toUpper());
    EXPECT_EQ(c.P(i)->FWPXIndex, i);
  }
}

// The row properties that hold for the whole catalogue, and the counts that pin down a
// row that slipped or a column read into the wrong field.
TEST(QvaCatalogue, WholeCatalogueInvariantsAndCounts) {
  TCatalogue c;
  std::map<TModbusParameterType, int> types;
  int readOnly = 0;
  std::set<int> backup;
  // One pass collects the counts and checks the per-row rules. SCOPED_TRACE puts the row's code
  // into any failure message.
  for (int i = 0; i < c.Params.Count(); ++i) {
    const TModbusParameter* p = c.P(i);
    SCOPED_TRACE(p->FWPXLabel.toStdString());
    ++types[p->FParamType];
    EXPECT_TRUE(p->FGroup2.isEmpty());
    EXPECT_TRUE(p->FIncluded);
    EXPECT_FALSE(p->FLockable);
    EXPECT_FALSE(p->FMinValFunc || p->FMaxValFunc);
    // Every row has no alternate address and the same FMajorVersionUntil of 500 and
    // FMinorVersionUntil of 0, and its register lies in 3000 to 3275 inclusive.
    EXPECT_EQ(p->FAltAddr, 0);
    EXPECT_EQ(p->FMajorVersionUntil, 500);
    EXPECT_EQ(p->FMinorVersionUntil, 0);
    EXPECT_GE(p->FAddr, 3000);
    EXPECT_LE(p->FAddr, 3275);
    // Read-only rows carry level 0 for both read and write. Writable rows need a write level of 1
    // to 3 and a read level of at least 1.
    if (p->FRO) {
      ++readOnly;
      EXPECT_EQ(p->FReadLevel, 0);
      EXPECT_EQ(p->FWriteLevel, 0);
    } else {
      EXPECT_GE(p->FWriteLevel, 1);
      EXPECT_LE(p->FWriteLevel, 3);
      EXPECT_GE(p->FReadLevel, 1);
    }
    if (p->FBackup) backup.insert(i);
    // Only scaled floats may carry decimals; every other type must have 0.
    if (p->FParamType != mptScaledFloat) {
      EXPECT_EQ(p->FDecimals, 0);
    }
  }
  // 33 + 81 + 37 + 11 + 3 = 165, so these five types cover every row. A row given the wrong type
  // moves two of the counts at once.
  EXPECT_EQ(types[mptInt], 33);
  EXPECT_EQ(types[mptScaledFloat], 81);
  EXPECT_EQ(types[mptEnum], 37);
  EXPECT_EQ(types[mptBoolYes], 11);
  EXPECT_EQ(types[mptBoolOn], 3);
  // 81 read-only rows leave 84 writable ones, the figure the export test starts its member count
  // from.
  EXPECT_EQ(readOnly, 81);
  // The expected backup set is the first 35 positions (0 to 34) plus twelve named rows further on,
  // compared as a whole set so an extra row fails too.
  std::set<int> expected;
  for (int i = 0; i <= 34; ++i) expected.insert(i);
  for (int i : {q::ID49, q::ID1a, q::ID2a, q::ID8a, q::ID8b, q::ID20a, q::ID21a, q::ID28a, q::ID29a, q::ID30a,
                q::ID31a, q::ID32a})
    expected.insert(i);
  EXPECT_EQ(backup, expected);

  // The group ranges are inclusive and run without gaps from 0 to 164. Every row's FGroup1 is
  // therefore checked, and a slipped row lands in a neighbouring group's text.
  const struct {
    const char* Group;
    int First, Last;
  } groups[] = {{"Service / Control Parameters", 0, 4},
                {"Service / Advanced Control Parameters", 5, 25},
                {"Alarm parameters", 26, 29},
                {"Lost step prevention parameters", 30, 34},
                {"Service / System parameters", 35, 49},
                {"Service / Display parameters", 50, 51},
                {"Service / Network Parameters, (RS485)", 52, 58},
                {"Ethernet Network parameters", 59, 66},
                {"Status / I/O Status", 67, 70},
                {"Status / Next service", 71, 74},
                {"Status / Supply", 75, 76},
                {"Status / Read Outs Parameters", 77, 93},
                {"Alarms / Alarm Parameters", 94, 147},
                {"Alarms / Event Log Parameters", 148, 154},
                {"Info parameters", 155, 157},
                {"Non-displayed Parameters", 158, 164}};
  for (const auto& g : groups)
    for (int i = g.First; i <= g.Last; ++i) EXPECT_EQ(c.P(i)->FGroup1, QString::fromUtf8(g.Group)) << i;
}

// Rows of every kind: main rows, second registers, twins with and without differences,
// alarm timestamps, and the odd ranges and factory values.
TEST(QvaCatalogue, RowsAsTheTablesGiveThem) {
  TCatalogue c;
  // One expected row per entry. W and R are the write and read levels. ID53 to ID53g are positions
  // 40 to 47, eight rows on registers 3068 to 3075 that all carry the name "QVA name". ID1a shares
  // register 3000 with ID1.
  const struct {
    int Label;
    const char* Code;
    int Reg;
    TModbusParameterType Type;
    int Dec;
    double Min, Max, Factory;
    const char* Uom;
    bool RO;
    int W, R;
    int Major, Minor;
    const char* Name;
    const char* Description;
  } rows[] = {
      {q::ID1, "ID1", 3000, mptEnum, 0, 0, 2, 0, "", false, 2, 1, 13, 8, "Main switch", "QVA operating mode"},
      {q::ID203, "ID203", 3004, mptScaledFloat, 2, 0, 100, 0, "%", false, 1, 1, 13, 7, "OD Modbus setpoint",
       "Requested opening degree (Modbus)"},
      {q::ID2, "ID2", 3001, mptEnum, 0, 1, 2, 0, "", false, 2, 1, 13, 7, "Operation mode", "Operation mode"},
      {q::ID161, "ID161", 3274, mptInt, 0, 5, 600, 30, "sec", false, 2, 1, 13, 8, "1st step delay (Open)",
       "1st step delay (Open)"},
      {q::ID229, "ID229", 3035, mptBoolYes, 0, 0, 1, 0, "", false, 1, 1, 13, 7, "Reset alarm A9",
       "Manual reset of active A9 alarm"},
      {q::ID53, "ID53", 3068, mptInt, 0, 0, 0, 0, "", false, 2, 1, 13, 7, "QVA name", "QVA name"},
      {q::ID53g, "ID53g", 3075, mptInt, 0, 0, 0, 0, "", false, 2, 1, 13, 7, "QVA name", "QVA name"},
      {q::ID114, "ID114", 3182, mptScaledFloat, 0, 0, 65535, 49320, "", false, 2, 1, 13, 7,
       "Ethernet IP address", "Ethernet IP address"},
      {q::ID114a, "ID114a", 3183, mptScaledFloat, 0, 0, 65535, 514, "", false, 2, 1, 13, 7,
       "Ethernet IP address", "Ethernet IP address"},
      {q::ID113a, "ID113a", 3185, mptScaledFloat, 0, 0, 65535, 1, "", false, 2, 1, 13, 7,
       "Ethernet Default Gateway", "Ethernet Default Gateway"},
      {q::ID112a, "ID112a", 3187, mptScaledFloat, 0, 0, 65535, 65280, "", false, 2, 1, 13, 7,
       "Ethernet Subnet Mask", "Ethernet Subnet Mask"},
      {q::ID48a, "ID48a", 3061, mptInt, 0, 0, 4294967296.0, 0, "min", true, 0, 0, 13, 7, "Run time", "Run time"},
      {q::ID42, "ID42", 3050, mptScaledFloat, 1, -50, 140, 0, "°C", true, 0, 0, 13, 7, "Temperature",
       "Temperature"},
      {q::ID1a, "ID1a", 3000, mptEnum, 0, 0, 2, 0, "", false, 2, 1, 13, 8, "Main switch", "QVA operating mode"},
      {q::ID52a, "ID52a", 3067, mptInt, 0, 1, 720, 360, "sec", false, 2, 2, 13, 7, "Logout time",
       "User logout time"},
      {q::ID54a, "ID54a", 3076, mptEnum, 0, 0, 1, 1, "", false, 2, 1, 13, 7, "Bluetooth", "Bluetooth"},
      {q::ID237a, "ID237a", 3104, mptEnum, 0, 0, 1, 1, "", false, 2, 1, 13, 7, "Modbus", "Modbus"},
      {q::ID8b, "ID8b", 3010, mptEnum, 0, 0, 12, 0, "", false, 2, 2, 13, 8, "Valve type",
       "Valve the QVA is mounted on"},
      {q::ID120, "ID120", 3200, mptScaledFloat, 0, 0, 4294967296.0, 4294967296.0, "", true, 0, 0, 13, 7,
       "A1 Warn: no config", "A1 Warn: no config"},
      {q::ID146a, "ID146a", 3245, mptScaledFloat, 0, 0, 4294967296.0, 4294967296.0, "", true, 0, 0, 13, 8,
       "A20 Alarm: Detection fail", "A20 Alarm: Detection fail"},
      {q::ID152, "ID152", 3252, mptScaledFloat, 0, 0, 4294967296.0, 4294967296.0, "", true, 0, 0, 14, 0,
       "A1.2 Warn: Input signal not configured", "A1.2 Warn: Input signal not configured"},
      {q::ID46a, "ID46a", 3122, mptScaledFloat, 0, 0, 4294967296.0, 0, "", true, 0, 0, 13, 7, "Full strokes",
       "Full strokes"},
      {q::ID254, "ID254", 3058, mptEnum, 0, 1, 3, 0, "", true, 0, 0, 13, 7, "Current access level", "Access level"},
      {q::ID239, "ID239", 3059, mptScaledFloat, 1, 0, 30, -10000000000.0, "", true, 0, 0, 13, 7, "Battery voltage",
       "UPS voltage"},
      {q::ID231, "ID231", 3088, mptBoolYes, 0, 0, 1, 0, "", false, 2, 2, 13, 7, "REBOOT", "REBOOT"},
  };
  // Min, Max and Factory are cast to float, so that values such as 4294967296.0 and -10000000000.0
  // compare within EXPECT_FLOAT_EQ's few-ulp tolerance at float precision.
  for (const auto& r : rows) {
    const TModbusParameter* p = c.P(r.Label);
    SCOPED_TRACE(r.Code);
    EXPECT_EQ(p->FWPXLabel, QString::fromUtf8(r.Code));
    EXPECT_EQ(p->FAddr, r.Reg);
    EXPECT_EQ(p->FParamType, r.Type);
    EXPECT_EQ(p->FDecimals, r.Dec);
    EXPECT_FLOAT_EQ(p->FMin, static_cast<float>(r.Min));
    EXPECT_FLOAT_EQ(p->FMax, static_cast<float>(r.Max));
    EXPECT_FLOAT_EQ(p->FFactory, static_cast<float>(r.Factory));
    EXPECT_EQ(p->FUom, QString::fromUtf8(r.Uom));
    EXPECT_EQ(p->FRO, r.RO);
    EXPECT_EQ(p->FWriteLevel, r.W);
    EXPECT_EQ(p->FReadLevel, r.R);
    EXPECT_EQ(p->FMajorVersion, r.Major);
    EXPECT_EQ(p->FMinorVersion, r.Minor);
    EXPECT_EQ(p->FName, QString::fromUtf8(r.Name));
    EXPECT_EQ(p->FDescription, QString::fromUtf8(r.Description));
  }
}

TEST(QvaCatalogue, EnumerationsKeepTheirTexts) {
  TCatalogue c;
  // The valve names carry two blanks between type and model.
  for (int label : {q::ID8, q::ID8a, q::ID8b}) {
    // Each of the three valve rows has 13 texts, indexes 0 to 12. Texts are taken by position in
    // FEnumVals, not by enum number.
    TModbusParameter* p = c.P(label);
    ASSERT_EQ(p->FEnumVals.Count(), 13);
    EXPECT_EQ(p->FEnumVals[1].Value, "QVAK  MOVA20");
    EXPECT_EQ(p->FEnumVals[12].Value, "QVAZ  MOVAP 50/80");
    EXPECT_EQ(p->FEnumVals[10].Value, "Pilot Valve KORVA");
  }
  // Enumerations that start at 1 keep their numbers.
  EXPECT_EQ(c.P(q::ID28)->FEnumVals[0].Enum, 1);
  // Index 2 is the third entry in the list, whatever enum number it carries.
  EXPECT_EQ(c.P(q::ID254)->FEnumVals[2].Value, "Orrimet Admin");
  EXPECT_EQ(c.P(q::ID59)->FEnumVals[8].Value, "115200");
  EXPECT_EQ(c.P(q::ID37)->FEnumVals[3].Value, "DI1 = On, DI2 = On");
  // EnumStr finds its text from the row's current value, so the value is set to 0 first.
  c.Params.SetIntVal(q::ID253, 0);
  EXPECT_EQ(c.P(q::ID253)->EnumStr(), "Not configured");
}

TEST(QvaCatalogue, ConditionsCompileOverExistingRows) {
  TCatalogue c;
  int expressions = 0;
  for (int i = 0; i < c.Params.Count(); ++i) {
    // ParameterRows is in the same order as the list, so row i's condition text belongs to P(i).
    const auto& row = q::ParameterRows()[size_t(i)];
    TConditionResult res = q::Conditions().Compile(row.Condition);
    ASSERT_TRUE(res.Ok()) << row.Code.toStdString() << ": " << res.Error.toStdString();
    // Every operand a condition names must be an existing label in the catalogue.
    for (const QString& op : res.Operands) EXPECT_GE(c.Params.IndexOfLabel(op), 0) << op.toStdString();
    // Only an expression condition yields a visibility function. Constant conditions leave it
    // empty, and the lambda in the next test treats an empty function as shown.
    EXPECT_EQ(static_cast<bool>(c.P(i)->FVisibleFunc), res.Kind == TConditionResult::ckExpression);
    if (res.Kind == TConditionResult::ckExpression) ++expressions;
  }
  // Exactly 29 rows have an expression condition.
  EXPECT_EQ(expressions, 29);
  EXPECT_FALSE(c.P(q::ID8)->FVisibleFunc);  // "Always"
  EXPECT_FALSE(c.P(q::ID1)->FVisibleFunc);
}

// Which rows a QVA shows for the operation modes and the or-conditions.
TEST(QvaCatalogue, VisibilityFollowsTheRowsNamed) {
  TCatalogue c;
  // A row without a visibility function is always shown; otherwise the function is evaluated
  // against the current values.
  auto visible = [&](int label) { return !c.P(label)->FVisibleFunc || c.P(label)->FVisibleFunc(&c.Params); };
  // With ID2 at 1, one set of rows shows and another hides; with ID2 at 2, the sets swap. ID37
  // stays visible in both modes, but the cases below hide it when ID2 is 0.
  c.Params.SetIntVal(q::ID2, 1);
  for (int l : {q::ID6, q::ID76, q::ID23, q::ID157, q::ID37}) EXPECT_TRUE(visible(l)) << l;
  for (int l : {q::ID7, q::ID3, q::ID13, q::ID5, q::ID75}) EXPECT_FALSE(visible(l)) << l;
  c.Params.SetIntVal(q::ID2, 2);
  for (int l : {q::ID5, q::ID75, q::ID13, q::ID37}) EXPECT_TRUE(visible(l)) << l;
  for (int l : {q::ID6, q::ID76, q::ID23, q::ID157, q::ID3}) EXPECT_FALSE(visible(l)) << l;

  // Each case sets the listed rows on a fresh catalogue, so no value carries over from an earlier
  // case. FVisibleFunc is called directly, so each Row named here must have an expression
  // condition. For example, ID229 shows when ID28 is 2 and ID31 is 0 or 1, and hides when ID31 is
  // 2 or ID28 is 1.
  const struct {
    int Row;
    std::vector<std::pair<int, int>> Set;
    bool Visible;
  } cases[] = {
      {q::ID229, {{q::ID28, 2}, {q::ID31, 0}}, true},   {q::ID229, {{q::ID28, 2}, {q::ID31, 1}}, true},
      {q::ID229, {{q::ID28, 2}, {q::ID31, 2}}, false},  {q::ID229, {{q::ID28, 1}, {q::ID31, 0}}, false},
      {q::ID34, {{q::ID2, 0}, {q::ID3, 1}}, true},      {q::ID34, {{q::ID2, 0}, {q::ID3, 2}}, false},
      {q::ID34, {{q::ID2, 1}, {q::ID3, 0}}, false},     {q::ID35, {{q::ID2, 0}, {q::ID3, 3}}, true},
      {q::ID35, {{q::ID2, 0}, {q::ID3, 1}}, false},     {q::ID36, {{q::ID18, 1}}, true},
      {q::ID36, {{q::ID18, 0}}, false},                 {q::ID37, {{q::ID2, 0}}, false},
      {q::ID203, {{q::ID1, 0}, {q::ID3, 4}}, true},     {q::ID155, {{q::ID2, 0}, {q::ID3, 4}}, true},
      {q::ID156, {{q::ID155, 1}}, true},                {q::ID156, {{q::ID155, 0}}, false},
      {q::ID16, {{q::ID8, 10}}, false},                 {q::ID227, {{q::ID21, 1}, {q::ID22, 0}}, false},
      {q::ID227, {{q::ID21, 1}, {q::ID22, 2}}, true},   {q::ID239, {{q::ID21, 1}}, true},
  };
  for (const auto& k : cases) {
    TCatalogue fresh;
    for (auto [row, v] : k.Set) fresh.Params.SetIntVal(row, v);
    const TModbusParameter* p = fresh.P(k.Row);
    EXPECT_EQ(p->FVisibleFunc(&fresh.Params), k.Visible) << p->FWPXLabel.toStdString();
  }
}

TEST(QvaCatalogue, UniqueValueRowsAndCodeLists) {
  // Expected unique-value rows: eleven single positions, plus 86 to 93 (8), 41 to 47 (7) and 94 to
  // 147 (54), 80 rows in all.
  TCatalogue c;
  std::set<int> unique;
  for (int i = 0; i < c.Params.Count(); ++i)
    if (c.P(i)->FUniqueValue) unique.insert(i);
  std::set<int> expected = {78, 79, 80, 156, 85, 84, 74, 62, 64, 66, 150};
  for (int i = 86; i <= 93; ++i) expected.insert(i);
  for (int i = 41; i <= 47; ++i) expected.insert(i);
  for (int i = 94; i <= 147; ++i) expected.insert(i);
  EXPECT_EQ(unique, expected);

  // The exact list and its order are compared, not just the membership.
  EXPECT_EQ(q::NoWriteSystemLabels(), QStringList({"ID58", "ID59", "ID61", "ID63", "ID237"}));

  // The list must be strictly ascending when compared without case, which also rules out two codes
  // that differ only in case.
  const QStringList& s = q::SecondaryCodes();
  EXPECT_EQ(s.size(), 80);
  for (int i = 1; i < s.size(); ++i) EXPECT_LT(s[i - 1].compare(s[i], Qt::CaseInsensitive), 0) << i;
  // "id8b" is accepted, so the lookup ignores case. The empty code is rejected.
  for (const char* code : {"ID147", "ID147a", "ID53d", "id8b", "ID237a", "ID120", "ID150a", "ID46a"})
    EXPECT_TRUE(q::IsSecondaryCode(code)) << code;
  for (const char* code : {"ID152", "ID152a", "ID53", "ID8", "ID142", "ID1", "ID114", ""})
    EXPECT_FALSE(q::IsSecondaryCode(code)) << code;
}
