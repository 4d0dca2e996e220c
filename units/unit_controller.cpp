// SPDX-License-Identifier: GPL-3.0-or-later
#include "units/unit_controller.h"

namespace kv {

namespace {
// Unit positions from the table: Temperature lists K, °C, °F and Temperature difference lists K,
// °C, °F, so °F is 2 in both.
constexpr int kCelsiusIdx = 1;
constexpr int kFahrenheitIdx = 2;
constexpr int kKelvinDifferenceIdx = 0;

// Owned here; created by CreateMainUnitController and reset by DestroyMainUnitController.
std::unique_ptr<TUnitController> gMain;
}  // namespace

TUnitController::TUnitController() : FUnitFamilies(std::make_unique<TUnitFamilies>()) {
  // Keeps FCelsius in step with the temperature family's selection; it is also run once now to
  // match the selection the family starts with.
  auto track = [this](TUnitConvFamily* t) { FCelsius = t->SelectedUnitIdx() == kCelsiusIdx; };
  TemperatureUnit().AddUnitConvChangeNotification(track);
  track(&TemperatureUnit());
}

// The conversion registry stays: it is process-wide and other controllers (and other
// threads) keep converting with it.
TUnitController::~TUnitController() { FUnitHandlerFreeEventList.Invoke(this); }

// true selects °C and K (indexes 1 and 0), false selects °F (index 2) in both families.
void SetTemperatureUnit(TUnitController& controller, bool celsius) {
  controller.TemperatureUnit().SetSelectedUnitIdx(celsius ? kCelsiusIdx : kFahrenheitIdx);
  controller.TemperatureDifferenceUnit().SetSelectedUnitIdx(celsius ? kKelvinDifferenceIdx : kFahrenheitIdx);
}

TUnitController& CreateMainUnitController() {
  // Later calls return the existing controller without registering it again.
  if (!gMain) {
    gMain = std::make_unique<TUnitController>();
    RegisterUnitSetting(gMain.get());
  }
  return *gMain;
}

void DestroyMainUnitController() {
  if (!gMain) return;
  // Unregisters only if the item model still points at this controller, and before reset, so the
  // model never holds a pointer to a destroyed one.
  if (UnitSetting() == gMain.get()) RegisterUnitSetting(nullptr);
  gMain.reset();
}

TUnitController* MainUnitController() { return gMain.get(); }

void SetTemperatureUnit(bool celsius) {
  if (gMain) SetTemperatureUnit(*gMain, celsius);
}

}  // namespace kv
