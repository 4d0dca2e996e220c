// SPDX-License-Identifier: GPL-3.0-or-later
#include "units/unit_families.h"

#include <stdexcept>

#include "units/float_format.h"

namespace kv {

std::unique_ptr<TUnitConv> TUnitConv::NoUnit(int maxDecimals, int significantDigits) {
  auto u = std::make_unique<TUnitConv>(-1, maxDecimals, significantDigits);
  u->FNoUnit = true;
  return u;
}

std::string TUnitConv::Symbol() const {
  if (FNoUnit || FConvType <= 0) return "-";
  std::string s = ConvTypeSymbol(static_cast<TConvType>(FConvType));
  return s.empty() ? "-" : s;
}

std::string TUnitConv::Description() const {
  if (FNoUnit || !ConvTypeExists(static_cast<TConvType>(FConvType))) return "-";
  return ConvTypeDescription(static_cast<TConvType>(FConvType));
}

TUnitConvFamily::TUnitConvFamily(std::string familyName, bool visible)
    : FFamilyName(std::move(familyName)), FVisible(visible) {}

int TUnitConvFamily::Add(std::unique_ptr<TUnitConv> unit, bool isDefault) {
  // The pointer is taken before the move and stays valid as FUnits grows, because reallocation
  // moves the unique_ptrs, not the units they own.
  const TUnitConv* u = unit.get();
  FUnits.push_back(std::move(unit));
  int index = NumUnits() - 1;
  // The first unit added becomes the SI unit whatever isDefault says, and it is selected at once,
  // so a family with units never has a null selection.
  if (index == 0) {
    FSIUnit = u;
    // Until a default is given, the SI unit is shown.
    FSelectedUnit = FOldSelectedUnit = u;
    FSelectedUnitIdx = FOldIdx = 0;
  }
  // A later default overrides an earlier one: with defaults at indices 1 and 3, unit 3 ends up
  // selected, and OldIdx is 3 as well.
  if (isDefault) {
    FSelectedUnit = FOldSelectedUnit = u;
    FSelectedUnitIdx = FOldIdx = index;
  }
  return index;
}

void TUnitConvFamily::Notify() { FNotifications.Invoke(this); }

void TUnitConvFamily::SetSelectedUnitIdx(int index) {
  if (index < 0 || index >= NumUnits()) return;
  // The previous selection is saved first so that ConvertToNewUnit can move a value from the unit
  // just left into the new one.
  FOldIdx = FSelectedUnitIdx;
  FOldSelectedUnit = FSelectedUnit;
  FSelectedUnitIdx = index;
  FSelectedUnit = FUnits[index].get();
  Notify();
}

int TUnitConvFamily::GetMaxDecimals() const { return FSelectedUnit ? FSelectedUnit->MaxDecimals() : -1; }
int TUnitConvFamily::GetSignificantDigits() const { return FSelectedUnit ? FSelectedUnit->SignificantDigits() : 0; }

void TUnitConvFamily::SetMaxDecimals(int v) {
  if (!FSelectedUnit) return;
  // Precision belongs to each unit, so only the selected one changes; selecting another unit later
  // shows that unit's own precision.
  FUnits[FSelectedUnitIdx]->SetMaxDecimals(v);
  Notify();
}

void TUnitConvFamily::SetSignificantDigits(int v) {
  if (!FSelectedUnit || v < 0) return;
  FUnits[FSelectedUnitIdx]->SetSignificantDigits(v);
  Notify();
}

void TUnitConvFamily::SetDigitsAndDecimals(int index, int digits, int decimals) {
  if (index < 0 || index >= NumUnits()) return;
  FUnits[index]->SetSignificantDigits(digits);
  FUnits[index]->SetMaxDecimals(decimals);
  // Listeners hear only of changes to the unit on display.
  if (index == FSelectedUnitIdx) Notify();
}

namespace {
double ConvertUnits(const TUnitConv* from, const TUnitConv* to, double value) {
  // A family without units has null SI and selected pointers, so its conversions yield
  // kConversionFailed.
  if (!from || !to) return kConversionFailed;
  if (from->IsNoUnit() || to->IsNoUnit()) return value;
  double r;
  if (from->ConvType() <= 0 || to->ConvType() <= 0 ||
      !TryConvertBetweenTypes(static_cast<TConvType>(from->ConvType()), static_cast<TConvType>(to->ConvType()), value,
                              r))
    return kConversionFailed;
  return r;
}
}  // namespace

double TUnitConvFamily::SIToUnit(double value) const { return ConvertUnits(FSIUnit, FSelectedUnit, value); }
double TUnitConvFamily::UnitToSI(double value) const { return ConvertUnits(FSelectedUnit, FSIUnit, value); }

double TUnitConvFamily::Convert(int fromIndex, int toIndex, double value) const {
  // Bad indices give the failure value rather than throwing, unlike the indexed SIToString and
  // UnitString.
  if (fromIndex < 0 || fromIndex >= NumUnits() || toIndex < 0 || toIndex >= NumUnits()) return kConversionFailed;
  return ConvertUnits(FUnits[fromIndex].get(), FUnits[toIndex].get(), value);
}

double TUnitConvFamily::ConvertToNewUnit(double value) const {
  // Example: after SetSelectedUnitIdx(2) from unit 0, a value shown in unit 0 comes back in unit
  // 2.
  return ConvertUnits(FOldSelectedUnit, FSelectedUnit, value);
}

std::string TUnitConvFamily::UnitToString(double value) const {
  // The value must already be in the selected unit; it is formatted with that unit's significant
  // digits and decimals.
  return FormatSignificant(value, GetSignificantDigits(), GetMaxDecimals(), DisplayDecimalSeparator());
}

std::string TUnitConvFamily::SIToString(double siValue) const { return UnitToString(SIToUnit(siValue)); }

std::string TUnitConvFamily::SIToString(double siValue, int index) const {
  const TUnitConv& u = *FUnits.at(index);
  // This formats with the precision of the unit at index, not the selected unit's.
  return FormatSignificant(ConvertUnits(FSIUnit, &u, siValue), u.SignificantDigits(), u.MaxDecimals(),
                           DisplayDecimalSeparator());
}

std::string TUnitConvFamily::UnitString() const { return FSelectedUnit ? FSelectedUnit->Symbol() : "-"; }
std::string TUnitConvFamily::UnitString(int index) const { return FUnits.at(index)->Symbol(); }
std::string TUnitConvFamily::GetUnitDescription() const { return FSelectedUnit ? FSelectedUnit->Description() : "-"; }

int TUnitConvFamily::IndexOfUnit(int convType) const {
  // The search returns the first unit whose type matches, so a result of 0 looks the same for a
  // match at the first unit and for no match.
  for (int i = 0; i < NumUnits(); ++i)
    if (FUnits[i]->ConvType() == convType) return i;
  return 0;
}

TUnitConvFamily::TNotificationToken TUnitConvFamily::AddUnitConvChangeNotification(TIndexChangedEvent handler) {
  return FNotifications.Add(std::move(handler));
}

void TUnitConvFamily::DeleteUnitConvChangeNotification(TNotificationToken token) { FNotifications.Remove(token); }

}  // namespace kv
