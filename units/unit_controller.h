// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <atomic>
#include <functional>
#include <memory>

#include "model/process_state.h"
#include "base/multicast_event.h"
#include "units/unit_families.h"

namespace kv {

// Owns the 44 unit families and tells the objects that hold a reference to it when it
// goes away. The application-wide instance is also the item model's unit setting.
class TUnitController : public IUnitSetting {
 public:
  using TFreeEvent = std::function<void(TUnitController*)>;

  TUnitController();
  ~TUnitController() override;
  TUnitController(const TUnitController&) = delete;
  TUnitController& operator=(const TUnitController&) = delete;

  TUnitFamilies& UnitFamilies() { return *FUnitFamilies; }
  const TUnitFamilies& UnitFamilies() const { return *FUnitFamilies; }
  TUnitConvFamily& Family(TUnitConvFamilyType f) const { return FUnitFamilies->GetUnitConvFamily(f); }

  // True while the temperature family shows degrees Celsius. Safe from any thread: the
  // item model may ask from the acquisition worker while the UI thread switches.
  bool TemperatureIsCelsius() const override { return FCelsius; }

  int AddUnitHandlerFreeNotification(TFreeEvent handler) { return FUnitHandlerFreeEventList.Add(std::move(handler)); }
  void DeleteUnitHandlerFreeNotification(int token) { FUnitHandlerFreeEventList.Remove(token); }

  TUnitConvFamily& TemperatureUnit() const { return Family(ufTemperature); }
  TUnitConvFamily& TemperatureDifferenceUnit() const { return Family(ufTemperatureDifference); }
  TUnitConvFamily& PressureUnit() const { return Family(ufPressure); }
  TUnitConvFamily& PressureDifferenceUnit() const { return Family(ufPressureDifference); }
  TUnitConvFamily& TempDropPerLengthUnit() const { return Family(ufTempDropPerLength); }
  TUnitConvFamily& CoolingCapacityUnit() const { return Family(ufCoolingCapacity); }
  TUnitConvFamily& HeatingCapacityUnit() const { return Family(ufHeatingCapacity); }
  TUnitConvFamily& HeatFlowRateUnit() const { return Family(ufHeatFlowRate); }
  TUnitConvFamily& MassFlowUnit() const { return Family(ufMassFlow); }
  TUnitConvFamily& VolumeFlowUnit() const { return Family(ufVolumeFlow); }
  TUnitConvFamily& PowerUnit() const { return Family(ufPower); }
  TUnitConvFamily& DiameterUnit() const { return Family(ufDiameter); }
  TUnitConvFamily& LengthUnit() const { return Family(ufLength); }
  TUnitConvFamily& RoughnessUnit() const { return Family(ufRoughness); }
  TUnitConvFamily& VelocityUnit() const { return Family(ufVelocity); }
  TUnitConvFamily& DensityUnit() const { return Family(ufDensity); }
  TUnitConvFamily& SpecificVolumeUnit() const { return Family(ufSpecificVolume); }
  TUnitConvFamily& SpecificEntropyUnit() const { return Family(ufSpecificEntropy); }
  TUnitConvFamily& SpecificEnthalpyUnit() const { return Family(ufSpecificEnthalpy); }
  TUnitConvFamily& SpecificHeatCapacityUnit() const { return Family(ufSpecificHeatCapacity); }
  TUnitConvFamily& VolumeUnit() const { return Family(ufVolume); }
  TUnitConvFamily& AreaUnit() const { return Family(ufArea); }
  TUnitConvFamily& RotationalSpeedUnit() const { return Family(ufRotationalSpeed); }
  TUnitConvFamily& MassUnit() const { return Family(ufMass); }
  TUnitConvFamily& HeatEnergyUnit() const { return Family(ufHeatEnergy); }
  TUnitConvFamily& ElectricEnergyUnit() const { return Family(ufElectricEnergy); }
  TUnitConvFamily& CapacityFlowUnit() const { return Family(ufCapacityFlow); }
  TUnitConvFamily& ThermalConductivityUnit() const { return Family(ufThermalConductivity); }
  TUnitConvFamily& DynamicViscosityUnit() const { return Family(ufDynamicViscosity); }
  TUnitConvFamily& KinematicViscosityUnit() const { return Family(ufKinematicViscosity); }
  TUnitConvFamily& HeatTransferCoefficientUnit() const { return Family(ufHeatTransferCoefficient); }
  TUnitConvFamily& UAValueUnit() const { return Family(ufUAValue); }
  TUnitConvFamily& FlowCoefficientUnit() const { return Family(ufFlowCoefficient); }
  TUnitConvFamily& COPUnit() const { return Family(ufCOP); }
  TUnitConvFamily& EtaIsUnit() const { return Family(ufEtaIs); }
  TUnitConvFamily& EtaVolUnit() const { return Family(ufEtaVol); }
  TUnitConvFamily& EtaTUnit() const { return Family(ufEtaT); }
  TUnitConvFamily& CurrentUnit() const { return Family(ufCurrent); }
  TUnitConvFamily& MoistureCapacityUnit() const { return Family(ufMoistureCapacity); }
  TUnitConvFamily& AcidCapacityUnit() const { return Family(ufAcidCapacity); }
  TUnitConvFamily& MinorPowerUnit() const { return Family(ufMinorPower); }
  TUnitConvFamily& MassFluxUnit() const { return Family(ufMassFlux); }

 private:
  std::unique_ptr<TUnitFamilies> FUnitFamilies;
  TMulticastEvent<TUnitController*> FUnitHandlerFreeEventList;
  std::atomic<bool> FCelsius{true};
};

// Switches the temperature and temperature-difference families together: Celsius shows
// °C and K, anything else °F for both.
void SetTemperatureUnit(TUnitController& controller, bool celsius);

// The application-wide controller. Create it once translation is set up (family names
// are translated when it is built); creating also registers it as the item model's
// unit setting, destroying unregisters it first.
TUnitController& CreateMainUnitController();
void DestroyMainUnitController();
// nullptr before CreateMainUnitController and after DestroyMainUnitController.
TUnitController* MainUnitController();
// The switch on the application-wide controller; does nothing without one.
void SetTemperatureUnit(bool celsius);

}  // namespace kv
