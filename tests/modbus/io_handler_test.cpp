// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "model/process_state.h"
#include "modbus/io_handler.h"
#include "modbus/real_time_clock_handler.h"
#include "tests/modbus/modbus_test_util.h"

namespace kv {
namespace {

// Four relays and one solid-state relay, plus a relay shown only while row 0 is set.
void AddOutputs(TModbusItemList* sender) {
  // The handler passes its list in as the base type, and the static_cast relies on that list being
  // a TModBusIOList.
  auto* l = static_cast<TModBusIOList*>(sender);
  // DO1 to DO4 sit at addresses 101 to 104, and only DO2 is N.C., which makes it the one
  // active-off relay in the polarity checks.
  for (int i = 1; i <= 4; ++i)
    l->AddDO({.WPXLabel = QStringLiteral("DO%1").arg(i),
              .Name = QStringLiteral("Relay%1").arg(i),
              .Description = QStringLiteral("Relay %1").arg(i),
              .ReadOnly = true,
              .MajorVersion = 1,
              .ModbusAddress = uint16_t(100 + i),
              .OutputType = "Relay",
              .Polarity = i == 2 ? "N.C." : "N.O."});
  // Its name matches the entry the fixture puts in FSSRDONames, so this is the row that SetSSRDO
  // and SetSSRChannels move.
  l->AddDO({.WPXLabel = "DO5",
            .Name = "SSR",
            .Description = "Heater",
            .ReadOnly = true,
            .MajorVersion = 1,
            .ModbusAddress = 105,
            .OutputType = "SSR",
            .Polarity = "N.O."});
  // Row 0 is the Option parameter of the fixture, so DO6 stays hidden with channel -1 until a test
  // sets that parameter to a non-zero value.
  l->AddDO({.WPXLabel = "DO6",
            .Name = "Opt",
            .Description = "Optional",
            .VisibleFunc = [](const TModbusItemList* p) { return p->IntVal(0) != 0; },
            .ReadOnly = true,
            .MajorVersion = 1,
            .ModbusAddress = 106,
            .OutputType = "Relay",
            .Polarity = "N.O."});
}

// Each test gets a fresh fixture, so the option starts at 0 and DO6 starts hidden.
class IOHandler : public ::testing::Test {
 protected:
  void SetUp() override {
    SetCurrentDeviceVersion(2, 0);
    Params.AddParameter({.WPXLabel = "s01", .Name = "Option", .Max = 1, .MajorVersion = 1, .ModbusAddress = 50});
    // The SSR name and the callback are both set before Initialize, which comes last.
    DO.FSSRDONames << "SSR";
    DO.FOnAddIOValues = AddOutputs;
    DO.Initialize();
  }
  // Gives the channel of each row in list order, DO1 to DO6, with -1 where a row has no channel.
  std::vector<int> Channels() const {
    std::vector<int> out;
    for (int i = 0; i < DO.IOList()->Count(); ++i) out.push_back(DO.IOList()->IO(i)->FPhysicalIO);
    return out;
  }

  // Params is declared before DO, so it is constructed first and the pointer DO is given refers to
  // a live object.
  TModbusParameterList Params;
  TIOHandler DO{&Params, ioDigitalOut, 6};
};

// Inputs: a set bit is active-on; bit 8 belongs to channel 1.
TEST(PolarityWord, InputsAndOutputsOfTheIOHandler) {
  TModbusParameterList params;
  TIOHandler di(&params, ioDigitalIn, 4), dout(&params, ioDigitalOut, 4), ai(&params, ioAnalogIn, 4);
  di.SetActiveOn(1, ooOn);
  di.SetActiveOn(2, ooOff);
  di.SetActiveOn(3, ooOn);
  di.SetActiveOn(4, ooOff);
  // Channels 1 and 3 are active-on, so bits 8 and 10 are set: 0x0100 | 0x0400 = 0x0500.
  EXPECT_EQ(di.Polarity().WriteValue(), 0x0500);
  // Outputs are the other way round.
  dout.SetActiveOn(1, ooOn);
  dout.SetActiveOn(2, ooOff);
  dout.SetActiveOn(3, ooOn);
  dout.SetActiveOn(4, ooOn);
  // Only channel 2 is active-off, so only bit 9 is set: 0x0200.
  EXPECT_EQ(dout.Polarity().WriteValue(), 0x0200);
  // Reading the word back sets the flags from it: bits 8 and 10 make channels 1 and 3 active-off,
  // and channel 2, whose bit 9 is clear, becomes active-on.
  dout.Polarity().SetReadValue(0x0500);
  EXPECT_EQ(dout.ActiveOn(1), ooOff);
  EXPECT_EQ(dout.ActiveOn(2), ooOn);
  // Analog inputs start their polarity bits at bit 0, whereas the digital handlers above put
  // channel 1 at bit 8.
  EXPECT_EQ(ai.Polarity().FFirstBit, 0);
}

TEST_F(IOHandler, SolidStateRelayTakesItsReservedChannel) {
  // The other relays take channels from 1 upwards and skip the SSR's channel; for SSRDO 2 that
  // gives 1, 3, 4 and 5, while the hidden DO6 stays at -1.
  struct Case {
    int SSRDO;
    std::vector<int> Expected;  // DO1..DO6
  } cases[] = {
      {5, {1, 2, 3, 4, 5, -1}},
      {2, {1, 3, 4, 5, 2, -1}},
      {1, {2, 3, 4, 5, 1, -1}},
      {9, {1, 2, 3, 4, 9, -1}},  // beyond the ordinary outputs
  };
  for (const Case& c : cases) {
    DO.SetSSRDO(c.SSRDO);
    EXPECT_EQ(Channels(), c.Expected) << "SSRDO " << c.SSRDO;
    // ModbusIO looks a row up by channel, so the SSR must be found on whatever channel it was
    // given, 9 included.
    EXPECT_EQ(DO.ModbusIO(c.SSRDO)->FName, "SSR");
  }
  // Polarity from the definitions: N.O. active-on, anything else active-off.
  DO.SetSSRDO(5);
  EXPECT_EQ(DO.ActiveOn(2), ooOff);
  EXPECT_EQ(DO.ActiveOn(5), ooOn);
  EXPECT_EQ(DO.NumSSRDO(), 1);
  EXPECT_EQ(DO.Description(5), "Heater");
  // The match ignores case, so "relay 3" finds "Relay 3" at row 2.
  EXPECT_EQ(DO.IndexOfDescription("relay 3"), 2);
  EXPECT_FALSE(DO.InvalidPhysIO());

  // The optional relay appears: the visibility changed once, and it has no channel yet.
  DO.ConfigChanged();  // remember the visibility as it is now
  EXPECT_FALSE(DO.ConfigChanged());
  Params.SetIntVal(0, 1);
  // Setting the option makes DO6 visible; the change is reported once, and the next call sees
  // none.
  EXPECT_TRUE(DO.ConfigChanged());
  EXPECT_FALSE(DO.ConfigChanged());
  // DO6 is now visible but still on channel -1.
  EXPECT_TRUE(DO.InvalidPhysIO());
  DO.DefaultIOConfig();
  EXPECT_EQ(Channels(), (std::vector<int>{1, 2, 3, 4, 5, 6}));
  EXPECT_FALSE(DO.InvalidPhysIO());
}

// The tables of a write, built without sending: a function without a channel and two
// functions on one channel are reported, and only placed functions enter the map.
TEST_F(IOHandler, TablesNameWhatTheyCannotCarry) {
  DO.SetSSRChannels(5, 6);
  TIOConfigTables t;
  std::vector<TIOPlacementIssue> issues;
  ASSERT_TRUE(DO.BuildIOConfigTables(t, &issues));
  // The map is indexed by channel and holds the row number plus one: channels 1 to 5 carry rows 1
  // to 5, and channel 6 is 0 because the hidden DO6 has no channel.
  EXPECT_EQ(t.Map, (TWordList{1, 2, 3, 4, 5, 0}));
  EXPECT_TRUE(t.HasPolarity);
  EXPECT_EQ(t.Polarity, DO.Polarity().WriteValue());

  // Channel 0 counts as no channel, so the SSR is reported with no Other.
  DO.IOList()->IO(4)->FPhysicalIO = 0;  // the relay function
  DO.IOList()->IO(1)->FPhysicalIO = 1;  // beside relay 1
  EXPECT_FALSE(DO.BuildIOConfigTables(t, &issues));
  ASSERT_EQ(issues.size(), 2u);
  EXPECT_EQ(issues[0].IO->Name(), "Relay2");
  EXPECT_EQ(issues[0].Other->Name(), "Relay1");
  EXPECT_EQ(issues[0].Channel, 1);
  EXPECT_EQ(issues[1].IO->Name(), "SSR");
  EXPECT_EQ(issues[1].Other, nullptr);
  // Channel 1 ends up holding 2 (Relay2's row), channel 2 is left empty, and channel 5 is 0
  // because the SSR is unplaced.
  EXPECT_EQ(t.Map, (TWordList{2, 0, 3, 4, 0, 0}));
}

TEST_F(IOHandler, ReadOutListIsSortedByChannelAndAligned) {
  DO.SetSSRDO(1);
  QStringList lines;
  DO.AddIOValuesToList(lines, true);
  // A header plus the five visible outputs; the hidden DO6 adds no line.
  ASSERT_EQ(lines.size(), 6);
  EXPECT_EQ(lines[0], "Digital outputs:");
  // Lines are sorted by channel, so the SSR on channel 1 comes first; descriptions are padded with
  // dots to the longest, so Heater's six letters match the seven of Relay 1.
  EXPECT_EQ(lines[1], "    Digital out 1. Heater. = " + DO.IOList()->IO(4)->DisplayValueStrUnit());
  EXPECT_EQ(lines[2], "    Digital out 2. Relay 1 = " + DO.IOList()->IO(0)->DisplayValueStrUnit());
  TModbusParameterList none;
  // With no callback and no Initialize the handler has no rows, and the list does not even get a
  // header.
  TIOHandler empty(&none, ioAnalogIn, 4);
  QStringList nothing;
  empty.AddIOValuesToList(nothing, false);
  EXPECT_TRUE(nothing.isEmpty());
}

TEST_F(IOHandler, AssignValuesCopiesTheConfiguration) {
  TIOHandler other(&Params, ioDigitalOut, 6);
  other.FOnAddIOValues = AddOutputs;
  other.Initialize();
  other.SetActiveOn(3, ooOff);
  other.IOList()->IO(0)->FPhysicalIO = 6;
  other.IOList()->IO(0)->FIOMax = 12;
  // Polarity, channel and FIOMax are all taken from other.
  DO.AssignValues(other);
  EXPECT_EQ(DO.ActiveOn(3), ooOff);
  EXPECT_EQ(DO.IOList()->IO(0)->FPhysicalIO, 6);
  EXPECT_EQ(DO.IOList()->IO(0)->FIOMax, 12);
}

// The clock: one read of the two read registers, one write of the two write registers.
TEST(RealTimeClock, ReadsAndWritesItsRegisters) {
  test::TDevSim sim;
  QString err;
  // 0x5F5E1000 seconds after 1970-01-01 00:00.
  ASSERT_TRUE(sim.StartTcp("40 24414\n41 4096\n42-43 0\n", {}, &err)) << err.toStdString();
  auto link = test::MakeTcpLink(sim.TcpPort());
  TRealTimeClockHandler clock(40, 41, 42, 43, link.get());
  clock.ReadTime();
  ASSERT_TRUE(WaitForTransactionsToFinish(clock));
  EXPECT_FALSE(clock.HasErrors());
  // 0x5F5E1000 is 1600000000 seconds, which lands on the expected day.
  EXPECT_EQ(clock.RealTimeClock().date(), QDate(2020, 9, 13));
  // Both read registers come in one fc 3 request, and the TCP link reports unit id 255.
  EXPECT_EQ(sim.Requests().value(0), "id=255 fc=3 start=40 count=2");

  clock.SetRealTimeClock(QDateTime(QDate(2021, 1, 1), QTime(0, 0), Qt::LocalTime));
  clock.WriteTime();
  ASSERT_TRUE(WaitForTransactionsToFinish(clock));
  // The write registers are read back with a plain read to see what WriteTime sent.
  clock.ReadValuesFromDevice(uint16_t(42), 2);
  ASSERT_TRUE(WaitForTransactionsToFinish(clock));
  // The high word comes first; 1609459200 is 18628 days of 86400 seconds each, counted from the
  // same epoch as the read.
  const uint32_t secs = (uint32_t(clock.RawValueList().at(0)) << 16) | uint32_t(clock.RawValueList().at(1));
  EXPECT_EQ(secs, 1609459200u);
}

}  // namespace
}  // namespace kv
