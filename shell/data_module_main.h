// SPDX-License-Identifier: GPL-3.0-or-later
// The process-wide helpers created before the main window: the application-wide unit
// controller (made after translation is set up, so family names are translated).
#pragma once

namespace kv {

class TUnitController;

class TDataModuleMain {
 public:
  // Creates the main unit controller; one instance per process.
  TDataModuleMain();
  // Destroys the main unit controller.
  ~TDataModuleMain();
  TDataModuleMain(const TDataModuleMain&) = delete;
  TDataModuleMain& operator=(const TDataModuleMain&) = delete;

  TUnitController& MainUnitController() const;
  // Temperature and temperature difference together: Celsius shows °C and K, otherwise
  // both show °F.
  void SetTemperatureUnit(bool celsius);

  // The living instance, or nullptr.
  static TDataModuleMain* Instance();
};

}  // namespace kv
