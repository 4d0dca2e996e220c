// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/data_module_main.h"

#include <stdexcept>

#include "units/unit_controller.h"

namespace kv {

namespace {
TDataModuleMain* gInstance = nullptr;
}

TDataModuleMain::TDataModuleMain() {
  // A second construction throws before making another controller, so the first instance keeps
  // both the controller and gInstance.
  if (gInstance) throw std::logic_error("TDataModuleMain exists already");
  CreateMainUnitController();
  gInstance = this;
}

TDataModuleMain::~TDataModuleMain() {
  // Cleared before the controller goes, so Instance() already returns nullptr during teardown.
  gInstance = nullptr;
  DestroyMainUnitController();
}

TUnitController& TDataModuleMain::MainUnitController() const { return *kv::MainUnitController(); }

void TDataModuleMain::SetTemperatureUnit(bool celsius) { kv::SetTemperatureUnit(MainUnitController(), celsius); }

TDataModuleMain* TDataModuleMain::Instance() { return gInstance; }

}  // namespace kv
