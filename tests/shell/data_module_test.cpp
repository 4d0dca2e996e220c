// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "shell/data_module_main.h"
#include "units/unit_controller.h"

using namespace kv;

// Checks the lifetime rules of TDataModuleMain. While it exists, it is the one Instance and its
// controller is the global MainUnitController; destroying it clears both.
// SetTemperatureUnit(false) gives °F for both units, while true gives °C, with K for differences.
TEST(DataModuleMain, OwnsTheMainUnitControllerAndSwitchesBothTemperatureUnits) {
  // The static pointer is shared across tests, so none may be left over.
  ASSERT_EQ(TDataModuleMain::Instance(), nullptr);
  {
    TDataModuleMain dm;
    EXPECT_EQ(TDataModuleMain::Instance(), &dm);
    ASSERT_NE(MainUnitController(), nullptr);
    EXPECT_EQ(&dm.MainUnitController(), MainUnitController());
    dm.SetTemperatureUnit(false);
    EXPECT_EQ(dm.MainUnitController().TemperatureUnit().UnitString(), std::string("°F"));
    EXPECT_EQ(dm.MainUnitController().TemperatureDifferenceUnit().UnitString(), std::string("°F"));
    dm.SetTemperatureUnit(true);
    EXPECT_EQ(dm.MainUnitController().TemperatureUnit().UnitString(), std::string("°C"));
    EXPECT_EQ(dm.MainUnitController().TemperatureDifferenceUnit().UnitString(), "K");
    EXPECT_TRUE(dm.MainUnitController().TemperatureIsCelsius());
  }
  EXPECT_EQ(TDataModuleMain::Instance(), nullptr);
  EXPECT_EQ(MainUnitController(), nullptr);
}
