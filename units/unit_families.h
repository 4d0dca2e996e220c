// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/multicast_event.h"
#include "units/conv_registry.h"

// Unit families: one per physical quantity, each an ordered list of units whose first
// is the SI unit that values are handed in, with a selected display unit, display
// precision per unit and change notifications. They belong to the UI thread.
namespace kv {

// A conversion that cannot be done yields this value instead of an error.
inline constexpr double kConversionFailed = -1e301;

enum TUnitConvFamilyType {
  ufNumber,
  ufTemperature,
  ufTemperatureDifference,
  ufPressure,
  ufPressureDifference,
  ufTempDropPerLength,
  ufCoolingCapacity,
  ufHeatingCapacity,
  ufHeatFlowRate,
  ufMassFlow,
  ufVolumeFlow,
  ufPower,
  ufDiameter,
  ufLength,
  ufRoughness,
  ufVelocity,
  ufDensity,
  ufSpecificVolume,
  ufSpecificEntropy,
  ufSpecificEnthalpy,
  ufSpecificHeatCapacity,
  ufVolume,
  ufArea,
  ufRotationalSpeed,
  ufMass,
  ufHeatEnergy,
  ufElectricEnergy,
  ufCapacityFlow,
  ufThermalConductivity,
  ufDynamicViscosity,
  ufKinematicViscosity,
  ufHeatTransferCoefficient,
  ufUAValue,
  ufFlowCoefficient,
  ufCOP,
  ufEtaIs,
  ufEtaVol,
  ufEtaT,
  ufCurrent,
  ufMoistureCapacity,
  ufAcidCapacity,
  ufMinorPower,
  ufMassFlux,
  ufSurfaceTension,
};
inline constexpr int kUnitFamilyCount = ufSurfaceTension + 1;

// One unit inside a family.
class TUnitConv {
 public:
  // A unit of the registry's type `convType`.
  TUnitConv(int convType, int maxDecimals = -1, int significantDigits = 4)
      : FConvType(convType), FMaxDecimals(maxDecimals), FSignificantDigits(significantDigits) {}
  // A pure number: conversions pass values through, symbol and description read "-".
  static std::unique_ptr<TUnitConv> NoUnit(int maxDecimals, int significantDigits);

  int ConvType() const { return FConvType; }
  bool IsNoUnit() const { return FNoUnit; }
  int MaxDecimals() const { return FMaxDecimals; }
  int SignificantDigits() const { return FSignificantDigits; }
  void SetMaxDecimals(int v) { FMaxDecimals = v; }
  void SetSignificantDigits(int v) { FSignificantDigits = v; }
  std::string Symbol() const;
  std::string Description() const;

 private:
  int FConvType;  // -1 for a unit without unit
  bool FNoUnit = false;
  int FMaxDecimals;        // -1: no limit of its own
  int FSignificantDigits;  // <= 0: exactly FMaxDecimals decimals
};

class TUnitConvFamily {
 public:
  // Handlers get the family as sender.
  using TIndexChangedEvent = std::function<void(TUnitConvFamily*)>;
  using TNotificationToken = int;

  TUnitConvFamily(std::string familyName, bool visible);
  TUnitConvFamily(const TUnitConvFamily&) = delete;
  TUnitConvFamily& operator=(const TUnitConvFamily&) = delete;

  // Appends a unit and returns its index; the first becomes the SI unit, a default
  // unit becomes the selected (and previously selected) one.
  int Add(std::unique_ptr<TUnitConv> unit, bool isDefault);

  const std::string& FamilyName() const { return FFamilyName; }
  bool Visible() const { return FVisible; }
  size_t NotificationCount() const { return FNotifications.Count(); }
  int NumUnits() const { return static_cast<int>(FUnits.size()); }
  const TUnitConv& Unit(int index) const { return *FUnits.at(index); }
  const TUnitConv* SIUnit() const { return FSIUnit; }
  const TUnitConv* SelectedUnit() const { return FSelectedUnit; }
  int SelectedUnitIdx() const { return FSelectedUnitIdx; }
  int OldIdx() const { return FOldIdx; }
  // Ignored when out of range; notifies even when the index stays the same.
  void SetSelectedUnitIdx(int index);

  int GetMaxDecimals() const;
  int GetSignificantDigits() const;
  void SetMaxDecimals(int v);
  void SetSignificantDigits(int v);  // negative counts are ignored
  void SetDigitsAndDecimals(int index, int digits, int decimals);

  double SIToUnit(double value) const;
  double UnitToSI(double value) const;
  double Convert(int fromIndex, int toIndex, double value) const;
  // From the previously selected unit to the selected one.
  double ConvertToNewUnit(double value) const;

  std::string UnitToString(double value) const;
  std::string SIToString(double siValue) const;
  // Converts to unit `index` and formats with its precision; throws std::out_of_range.
  std::string SIToString(double siValue, int index) const;

  std::string UnitString() const;
  std::string UnitString(int index) const;  // throws std::out_of_range
  std::string GetUnitDescription() const;
  // Index of the first unit of that conversion type, 0 when none has it.
  int IndexOfUnit(int convType) const;

  TNotificationToken AddUnitConvChangeNotification(TIndexChangedEvent handler);
  void DeleteUnitConvChangeNotification(TNotificationToken token);

 private:
  void Notify();
  std::string FFamilyName;
  std::vector<std::unique_ptr<TUnitConv>> FUnits;
  const TUnitConv* FSIUnit = nullptr;
  const TUnitConv* FSelectedUnit = nullptr;
  int FSelectedUnitIdx = 0;
  const TUnitConv* FOldSelectedUnit = nullptr;
  int FOldIdx = 0;
  bool FVisible;
  TMulticastEvent<TUnitConvFamily*> FNotifications;
};

// The 44 families in enumeration order; owns them.
class TUnitFamilies {
 public:
  // Builds all families (registers the conversions first if that has not happened).
  TUnitFamilies();
  TUnitConvFamily& GetUnitConvFamily(TUnitConvFamilyType f) const { return *FFamilies.at(f); }
  void SetUnitConvFamily(TUnitConvFamilyType f, std::unique_ptr<TUnitConvFamily> family);
  std::string GetFamilyName(TUnitConvFamilyType f) const { return GetUnitConvFamily(f).FamilyName(); }
  int GetNumUnitsInFamily(TUnitConvFamilyType f) const { return GetUnitConvFamily(f).NumUnits(); }
  int GetUnitIndex(TUnitConvFamilyType f) const { return GetUnitConvFamily(f).SelectedUnitIdx(); }
  void SetUnitIndex(TUnitConvFamilyType f, int index) { GetUnitConvFamily(f).SetSelectedUnitIdx(index); }
  std::string GetUnitString(TUnitConvFamilyType f, int index) const { return GetUnitConvFamily(f).UnitString(index); }
  std::string GetUnitDescription(TUnitConvFamilyType f, int index) const;
  std::string GetFamilyUnitString(TUnitConvFamilyType f) const { return GetUnitConvFamily(f).UnitString(); }
  std::string GetFamilyUnitDescription(TUnitConvFamilyType f) const {
    return GetUnitConvFamily(f).GetUnitDescription();
  }
  double UnitToSI(TUnitConvFamilyType f, double v) const { return GetUnitConvFamily(f).UnitToSI(v); }
  double SIToUnit(TUnitConvFamilyType f, double v) const { return GetUnitConvFamily(f).SIToUnit(v); }
  double Convert(TUnitConvFamilyType f, int from, int to, double v) const {
    return GetUnitConvFamily(f).Convert(from, to, v);
  }
  double ConvertToNewUnit(TUnitConvFamilyType f, double v) const { return GetUnitConvFamily(f).ConvertToNewUnit(v); }

 private:
  std::array<std::unique_ptr<TUnitConvFamily>, kUnitFamilyCount> FFamilies;
};

// Registers the conversion families and types the unit families use, once per process
// (later calls do nothing). Safe from any thread.
void RegisterStandardConversions();
// The registry type of a standard unit, by conversion family description and unit
// description in English (for example "Pressure", "Bar"); 0 when there is none.
TConvType StandardConvType(const std::string& family, const std::string& unitDescription);

}  // namespace kv
