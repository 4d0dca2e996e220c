// SPDX-License-Identifier: GPL-3.0-or-later
#include "units/refrigerants/refrigerant_data.h"

#include <algorithm>

#include "base/translate.h"
#include "db/sqlite_connection_handler.h"

namespace kv {

namespace {

// The digits of a number as one integer, kept as text without leading zeros so that
// no length of digits can overflow.
QString DigitsOf(const QString& s) {
  // "R-0012" gives "12" and "R1234ze(E)" gives "1234"; text without digits gives an empty string.
  QString d;
  for (QChar c : s)
    if (c >= u'0' && c <= u'9') d += c;
  int z = 0;
  while (z < d.size() && d[z] == u'0') ++z;
  return d.mid(z);
}

// The ranks order HC, HFO, HFC, HCFC; any other type ranks 0 and sorts before them.
int TypeRank(const QString& type) {
  const QString t = type.trimmed();
  if (t.compare(u"HC", Qt::CaseInsensitive) == 0) return 1;
  if (t.compare(u"HFO", Qt::CaseInsensitive) == 0) return 2;
  if (t.compare(u"HFC", Qt::CaseInsensitive) == 0) return 3;
  if (t.compare(u"HCFC", Qt::CaseInsensitive) == 0) return 4;
  return 0;
}

// Returned by the name lookups below when nothing matches.
const QString kFallbackRNumber = QStringLiteral("R134a");

}  // namespace

// ---- TBasicRefrigerantData ----

QString TBasicRefrigerantData::TotalName() const {
  // With a popular name the result reads like "R744 (CO2)"; without one it is the R-number alone.
  const QString pop = FPopularName.trimmed();
  return pop.isEmpty() ? FRNumber : FRNumber + QStringLiteral(" (") + pop + QLatin1Char(')');
}

bool TBasicRefrigerantData::IsBlend() const {
  // Only the second character is checked, so "R404A" and "R507A" count as blends, while "R32" (too
  // short) and "R1234yf" do not.
  return FRNumber.size() >= 4 && (FRNumber[1] == u'4' || FRNumber[1] == u'5');
}

int CompareRefrigerantNumbers(const QString& a, const QString& b) {
  const QString da = DigitsOf(a), db = DigitsOf(b);
  // Digit strings without leading zeros compare numerically by length first, so R32 sorts before
  // R134a.
  if (da.size() != db.size()) return da.size() < db.size() ? -1 : 1;
  // At the same length, text order equals numeric order: R404A comes before R407C.
  if (int c = da.compare(db); c != 0) return c < 0 ? -1 : 1;
  // Equal numbers, such as R1234yf and R1234ze(E), fall back to case-insensitive text order.
  int c = a.compare(b, Qt::CaseInsensitive);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// ---- TBasicRefrigerantDataList ----

TBasicRefrigerantData& TBasicRefrigerantDataList::Add() {
  // Items are held through unique_ptr, so the references returned here, and the pointers
  // TKelvantoRefrigerant keeps, stay put while the list grows or is sorted.
  FItems.push_back(std::make_unique<TBasicRefrigerantData>());
  return *FItems.back();
}

void TBasicRefrigerantDataList::LoadFromDataBase(const QString& fileName) {
  // The list is cleared first, so a missing file, a failed connection or a failed query leaves it
  // empty without an error.
  Clear();
  const std::string file = fileName.toStdString();
  if (!TSQLiteConnectionHandler::DatabaseExists(file)) return;
  TSQLiteConnectionHandler db(file);
  if (!db.Initialized()) return;
  db.AddSQL("select * from Refrigerants;");
  if (!db.OpenQuery()) return;
  auto text = [&](const char* column) { return QString::fromStdString(db.TextField(column)); };
  // Each row becomes one entry, with every column read as text.
  while (db.HasData()) {
    TBasicRefrigerantData& r = Add();
    r.FRNumber = text("Refrigerant");
    r.FPopularName = text("PopularName");
    r.FFlammable = text("Flammable");
    r.FRefType = text("Type");
    r.FSafetyClass = text("SafetyClass");
    r.FComposition = text("Composition");
    r.FFormula = text("Formula");
    r.FChemicalName = text("ChemicalName");
    r.FCAS = text("CAS");
    r.FGWP_AR4 = text("GWP_AR4");
    r.FGWP_AR5 = text("GWP_AR5");
    r.FGWP_AR6 = text("GWP_AR6");
    db.NextData();
  }
}

void TBasicRefrigerantDataList::Sort() {
  // The sort is stable, so entries with equal numbers and text keep their database order.
  std::stable_sort(FItems.begin(), FItems.end(), [](const auto& a, const auto& b) {
    return CompareRefrigerantNumbers(a->FRNumber, b->FRNumber) < 0;
  });
}

void TBasicRefrigerantDataList::SortRefType() {
  std::stable_sort(FItems.begin(), FItems.end(), [](const auto& a, const auto& b) {
    // Ranks are compared only when the types differ, which amounts to ordering by rank, then by
    // number within a rank.
    if (a->FRefType.trimmed().compare(b->FRefType.trimmed(), Qt::CaseInsensitive) != 0) {
      int ra = TypeRank(a->FRefType), rb = TypeRank(b->FRefType);
      if (ra != rb) return ra < rb;
    }
    return CompareRefrigerantNumbers(a->FRNumber, b->FRNumber) < 0;
  });
}

int TBasicRefrigerantDataList::IndexOfRNum(const QString& rNumber) const {
  // A linear, case-insensitive search where the first match wins; -1 when nothing matches.
  for (int i = 0; i < Count(); ++i)
    if (FItems[static_cast<size_t>(i)]->FRNumber.compare(rNumber, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

int TBasicRefrigerantDataList::IndexOfPopularName(const QString& name) const {
  for (int i = 0; i < Count(); ++i)
    if (FItems[static_cast<size_t>(i)]->FPopularName.compare(name, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

int TBasicRefrigerantDataList::IndexOfTotalName(const QString& totalName) const {
  for (int i = 0; i < Count(); ++i)
    if (FItems[static_cast<size_t>(i)]->TotalName().compare(totalName, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

QString TBasicRefrigerantDataList::RNumFromIndex(int index) const {
  // Indexes out of range give an empty string.
  return index >= 0 && index < Count() ? (*this)[index].FRNumber : QString();
}

QString TBasicRefrigerantDataList::PopularNameFromIndex(int index) const {
  return index >= 0 && index < Count() ? (*this)[index].FPopularName : QString();
}

QString TBasicRefrigerantDataList::TotalNameFromIndex(int index) const {
  return index >= 0 && index < Count() ? (*this)[index].TotalName() : QString();
}

QString TBasicRefrigerantDataList::RNumFromPopularName(const QString& name) const {
  int i = IndexOfPopularName(name);
  // An unknown name gives the fallback R-number rather than an empty string.
  return i < 0 ? kFallbackRNumber : (*this)[i].FRNumber;
}

QString TBasicRefrigerantDataList::RNumFromTotalName(const QString& totalName) const {
  int i = IndexOfTotalName(totalName);
  return i < 0 ? kFallbackRNumber : (*this)[i].FRNumber;
}

QString TBasicRefrigerantDataList::TotalNameFromRNum(const QString& rNumber) const {
  int i = IndexOfRNum(rNumber);
  // An unknown R-number returns the fallback R-number itself, not a total name.
  return i < 0 ? kFallbackRNumber : (*this)[i].TotalName();
}

void TBasicRefrigerantDataList::AddRNumsToList(QStringList& list) const {
  // Appends without clearing the list first, unlike FillListWithTotalNames.
  for (const auto& r : FItems) list.append(r->FRNumber);
}

void TBasicRefrigerantDataList::AddPopularNamesToList(QStringList& list) const {
  for (const auto& r : FItems) list.append(r->FPopularName);
}

void TBasicRefrigerantDataList::AddTotalNameToList(QStringList& list) const {
  for (const auto& r : FItems) list.append(r->TotalName());
}

TBasicRefrigerantDataList& BasicRefrigerantDataList() {
  // Built on the first call only, by loading and sorting the database file in the program
  // directory; static initialisation runs the lambda once even with concurrent callers.
  static TBasicRefrigerantDataList* list = [] {
    auto* l = new TBasicRefrigerantDataList;  // lives until the process ends
    l->LoadFromDataBase(QString::fromStdString(ProgramDir() + "/Refrigerants.db3"));
    l->Sort();
    return l;
  }();
  return *list;
}

// ---- TKelvantoRefrigerant ----

QString TKelvantoRefrigerant::RNumber() const {
  switch (FRefrigType) {
    case rtNotUsed:
      return QStringLiteral("Not used");
    case rtUser:
      return QStringLiteral("User");
    case rtStandard:
      // A standard entry shows the database's spelling of its number.
      return FBasicData ? FBasicData->FRNumber : FRNumber;
    case rtNonStandard:
      break;
  }
  return FRNumber;
}

// User, Not used and non-standard entries show their own number text.
QString TKelvantoRefrigerant::TotalName() const { return FBasicData ? FBasicData->TotalName() : FRNumber; }

// ---- TKelvantoRefrigerantList ----

TKelvantoRefrigerantList::TKelvantoRefrigerantList(const TBasicRefrigerantDataList* database)
    : FDatabase(database) {}

QString TKelvantoRefrigerantList::NormalizeDeviceSpelling(const QString& deviceText) {
  // The device cannot show brackets, so it writes the isomer letter straight after.
  static const struct {
    const char16_t* Device;
    const char16_t* Ours;
  } kSpellings[] = {{u"R1234zeE", u"R1234ze(E)"},
                    {u"R1233zdE", u"R1233zd(E)"},
                    {u"R1234zeZ", u"R1234ze(Z)"},
                    {u"not used", u"Not used"}};
  const QString t = deviceText.trimmed();
  for (const auto& s : kSpellings)
    if (t.compare(QStringView(s.Device), Qt::CaseInsensitive) == 0) return QString::fromUtf16(s.Ours);
  return t;
}

void TKelvantoRefrigerantList::AddDeviceRefrigerants(const QStringList& deviceTexts) {
  // Without a database of its own, the list uses the shared one, and FBasicData then points into
  // it.
  const TBasicRefrigerantDataList& db = FDatabase ? *FDatabase : BasicRefrigerantDataList();
  FItems.clear();
  for (int i = 0; i < deviceTexts.size(); ++i) {
    auto r = std::make_unique<TKelvantoRefrigerant>();
    r->FRNumber = NormalizeDeviceSpelling(deviceTexts[i]);
    // The device position is kept because the sort below reorders the items; IndexOfDeviceEnum
    // maps it back.
    r->FDeviceEnumIdx = i;
    if (r->FRNumber.compare(u"User", Qt::CaseInsensitive) == 0) {
      r->FRefrigType = rtUser;
    } else if (r->FRNumber.compare(u"Not used", Qt::CaseInsensitive) == 0) {
      r->FRefrigType = rtNotUsed;
    } else if (int k = db.IndexOfRNum(r->FRNumber); k >= 0) {
      r->FRefrigType = rtStandard;
      r->FBasicData = &db[k];
    } else {
      r->FRefrigType = rtNonStandard;
    }
    FItems.push_back(std::move(r));
  }
  auto group = [](const TKelvantoRefrigerant& r) {
    // The groups are Not used first, standard and non-standard together second, and User last.
    return r.FRefrigType == rtNotUsed ? 0 : (r.FRefrigType == rtUser ? 2 : 1);
  };
  std::stable_sort(FItems.begin(), FItems.end(), [&](const auto& a, const auto& b) {
    int ga = group(*a), gb = group(*b);
    if (ga != gb) return ga < gb;
    // Only the middle group is ordered by number; elsewhere the comparator returns false, so the
    // stable sort keeps device order.
    return ga == 1 && CompareRefrigerantNumbers(a->RNumber(), b->RNumber()) < 0;
  });
}

void TKelvantoRefrigerantList::FillListWithTotalNames(QStringList& list) const {
  // The list is cleared first, so list index i names item i.
  list.clear();
  for (const auto& r : FItems) list.append(r->TotalName());
}

int TKelvantoRefrigerantList::IndexOfDeviceEnum(int devicePosition) const {
  for (int i = 0; i < Count(); ++i)
    if (FItems[static_cast<size_t>(i)]->FDeviceEnumIdx == devicePosition) return i;
  return -1;
}

int TKelvantoRefrigerantList::IndexOfRNum(const QString& rNumber) const {
  for (int i = 0; i < Count(); ++i)
    if (FItems[static_cast<size_t>(i)]->RNumber().compare(rNumber, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

int TKelvantoRefrigerantList::IndexOfTotalName(const QString& totalName) const {
  for (int i = 0; i < Count(); ++i)
    if (FItems[static_cast<size_t>(i)]->TotalName().compare(totalName, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

}  // namespace kv
