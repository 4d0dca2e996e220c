// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "devices/device_properties.h"
#include "model/process_state.h"
#include "tests/devices/test_family.h"
#include "tests/modbus/modbus_test_util.h"

namespace kv {
namespace {

using test::TTestProperties;

// The I/O configuration tables of a description written to the simulator and read back.
class IOTables : public ::testing::Test {
 protected:
  void SetUp() override {
    SetCurrentDeviceVersion(2, 0);
    QString err;
    ASSERT_TRUE(Sim.StartTcp("3000-3089 0\n", {}, &err)) << err.toStdString();
    Link = test::MakeTcpLink(Sim.TcpPort());
    Dev = TDeviceProperties::Create<TTestProperties>();
    Dev->SetMBHandler(Link.get());
  }
  TLabelList Raw(TIOHandler* h, uint16_t addr, int count) {
    h->ReadValuesFromDevice(addr, count);
    EXPECT_TRUE(WaitForTransactionsToFinish(*h));
    return h->RawValueList();
  }

  test::TDevSim Sim;
  std::unique_ptr<TModbusConnectionHandler> Link;
  std::unique_ptr<TTestProperties> Dev;
};

TEST_F(IOTables, WrittenAndReadBack) {
  TIOHandler* di = Dev->IOHandler(ioDigitalIn);
  TIOHandler* dout = Dev->IOHandler(ioDigitalOut);
  TIOHandler* ai = Dev->IOHandler(ioAnalogIn);
  dout->SetSSRDO(5);
  // Inputs on channels 3, 1 and 4; channel 2 active-off.
  di->IOList()->IO(0)->FPhysicalIO = 3;
  di->IOList()->IO(1)->FPhysicalIO = 1;
  di->IOList()->IO(2)->FPhysicalIO = 4;
  di->SetActiveOn(1, ooOn);
  di->SetActiveOn(2, ooOff);
  di->SetActiveOn(3, ooOn);
  di->SetActiveOn(4, ooOff);
  TModBusIO* air = ai->IOList()->IO(0);
  air->FSelectedType = 0;  // PT1000, type code 7
  air->FIOMin = -2.5f;
  air->FIOMax = 80.0f;
  ai->IOList()->IO(1)->FPhysicalIO = 3;
  ai->IOList()->IO(1)->FIOMax = 12.34f;  // two decimals

  for (TIOKind k : {ioDigitalIn, ioDigitalOut, ioAnalogIn, ioAnalogOut}) {
    Dev->IOHandler(k)->WriteIOConfigToDevice();
    ASSERT_TRUE(WaitForTransactionsToFinish(*Dev->IOHandler(k)));
    EXPECT_FALSE(Dev->IOHandler(k)->HasErrors()) << Dev->IOHandler(k)->Errors().join("\n").toStdString();
  }
  // Element k of a table describes channel k + 1 and holds the 1-based row, 0 for none.
  EXPECT_EQ(Raw(di, 3000, 4), (TLabelList{2, 0, 1, 3}));
  EXPECT_EQ(Raw(di, 3010, 1), TLabelList{0x0500});
  EXPECT_EQ(Raw(dout, 3020, 6), (TLabelList{1, 2, 3, 4, 5, 0}));
  EXPECT_EQ(Raw(dout, 3030, 1), TLabelList{0x1000});  // the N.C. relay output on channel 5
  EXPECT_EQ(Raw(ai, 3040, 3), (TLabelList{1, 0, 2}));
  EXPECT_EQ(Raw(ai, 3050, 3), (TLabelList{7, 0, 6}));
  EXPECT_EQ(Raw(ai, 3060, 3), (TLabelList{65511, 0, 65436}));  // -2.5 with one decimal, -1 with two
  EXPECT_EQ(Raw(ai, 3070, 3), (TLabelList{800, 0, 1234}));

  // Reading fills the caller's lists.
  TLabelList phys, types, mins, maxs;
  di->ReadIOConfigFromDevice(phys);
  EXPECT_EQ(phys, (TLabelList{-1, -1, -1, -1}));  // until the reply is in
  ASSERT_TRUE(WaitForTransactionsToFinish(*di));
  EXPECT_EQ(phys, (TLabelList{2, 0, 1, 3}));
  di->Polarity().Initialize();
  di->ReadIOPolarityFromDevice();
  ASSERT_TRUE(WaitForTransactionsToFinish(*di));
  EXPECT_EQ(di->ActiveOn(2), ooOff);
  EXPECT_EQ(di->ActiveOn(4), ooOff);
  EXPECT_EQ(di->ActiveOn(3), ooOn);
  ai->ReadIOTypeFromDevice(types);
  ASSERT_TRUE(WaitForTransactionsToFinish(*ai));
  ai->ReadIOMinFromDevice(mins);
  ASSERT_TRUE(WaitForTransactionsToFinish(*ai));
  ai->ReadIOMaxFromDevice(maxs);
  ASSERT_TRUE(WaitForTransactionsToFinish(*ai));
  EXPECT_EQ(types, (TLabelList{7, 0, 6}));
  EXPECT_EQ(mins, (TLabelList{65511, 0, 65436}));
  EXPECT_EQ(maxs, (TLabelList{800, 0, 1234}));
}

// A definition on a channel the device does not have: an error line, the table still written.
TEST_F(IOTables, MisplacedDefinitionsGiveErrorLines) {
  TIOHandler* di = Dev->IOHandler(ioDigitalIn);
  di->IOList()->IO(0)->FPhysicalIO = 9;
  di->IOList()->IO(1)->FPhysicalIO = 0;
  di->WriteIOConfigToDevice();
  ASSERT_TRUE(WaitForTransactionsToFinish(*di));
  ASSERT_EQ(di->Errors().size(), 2);
  EXPECT_EQ(di->Errors()[0],
            "Error: PhysicalIO > MaxIO in FillIOPosList. Name = Door. Description = Door switch. Address = 200");
  EXPECT_TRUE(di->Errors()[1].startsWith("Error: PhysicalIO < 1 in FillIOPosList. Name = Pressure"));
  EXPECT_EQ(Raw(di, 3000, 4), (TLabelList{0, 0, 3, 0}));

  // A link failure reaches the error list as well.
  TLabelList phys;
  Sim.Stop();
  di->ClearErrors();
  di->ReadIOConfigFromDevice(phys);
  WaitForTransactionsToFinish(*di);
  EXPECT_TRUE(di->HasErrors());
  EXPECT_EQ(phys, (TLabelList{-1, -1, -1, -1}));
}

}  // namespace
}  // namespace kv
