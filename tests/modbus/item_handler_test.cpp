// SPDX-License-Identifier: GPL-3.0-or-later
#include <QThread>

#include "model/process_state.h"
#include "modbus/device_info_handler.h"
#include "modbus/modbus_item_handler.h"
#include "tests/modbus/modbus_test_util.h"

namespace kv {
namespace {

// Every test item spans -32768 to 65535 and is named "<code> name", the form the error texts
// repeat.
TModbusItem* Add(TModbusItemList& list, const QString& code, uint16_t addr, int major = 0, int minor = 0) {
  return list.AddItem({.WPXLabel = code,
                       .Name = code + QStringLiteral(" name"),
                       .Min = -32768,
                       .Max = 65535,
                       .MajorVersion = major,
                       .MinorVersion = minor,
                       .ModbusAddress = addr});
}

// With an alternative address, that address applies to major versions 1 to 500; without one, both
// version fields stay 0.
TModbusParameter* AddParam(TModbusParameterList& list, const QString& code, uint16_t addr, uint16_t altAddr = 0) {
  return list.AddParameter({.WPXLabel = code,
                           .Group1 = "G1",
                           .Group2 = "G2",
                           .Name = code + QStringLiteral(" name"),
                           .Min = -1000,
                           .Max = 1000,
                           .ModbusAddress = addr,
                           .AltAddr = altAddr,
                           .AltMajorVersion = altAddr ? 1 : 0,
                           .AltMajorVersionUntil = altAddr ? 500 : 0});
}

// The test parameter that picks the link the simulator and the handlers share.
enum TLinkKind { lkTCP, lkRTU };

// Each test gets its own simulator on the link of the test parameter.
class ItemHandler : public ::testing::TestWithParam<TLinkKind> {
 protected:
  void SetUp() override { SetCurrentDeviceVersion(1, 0); }

  // TCP talks to unit id 255, while RTU runs the simulator on one end of a pseudo-terminal pair
  // and the link as slave 1 on the other; Id keeps the prefix the log puts on each request.
  void Start(const QByteArray& map, const QStringList& faults = {}) {
    QString err;
    if (GetParam() == lkTCP) {
      ASSERT_TRUE(Sim.StartTcp(map, faults, &err)) << err.toStdString();
      Link = test::MakeTcpLink(Sim.TcpPort());
      Id = QStringLiteral("id=255 ");
    } else {
      // An ASSERT in this void helper only returns from Start, so the test body itself carries on.
      ASSERT_TRUE(Pty.Start(&err)) << err.toStdString();
      ASSERT_TRUE(Sim.StartRtu(Pty.B(), map, faults, &err)) << err.toStdString();
      Link = test::MakeRtuLink(Pty.A(), 1);
      Id = QStringLiteral("id=1 ");
    }
  }
  // The request log with the device id taken off.
  QStringList Requests() const {
    QStringList out;
    // Stripping the id lets the same expected request lists hold for both links.
    for (QString r : Sim.Requests()) out << r.remove(Id);
    return out;
  }
  // Reads a raw register block through h and returns RawValueList as ints, so tests can check what
  // writes left on the device.
  QVector<int> Registers(TModbusItemHandler& h, uint16_t first, int count) {
    h.ReadValuesFromDevice(first, count);
    EXPECT_TRUE(WaitForTransactionsToFinish(h));
    return QVector<int>(h.RawValueList().begin(), h.RawValueList().end());
  }

  test::TPtyPair Pty;
  test::TDevSim Sim;
  // Declared after Pty and Sim, so it is destroyed before them.
  std::unique_ptr<TModbusConnectionHandler> Link;
  QString Id;
};

// Items on one address (a row and its read-out twin) share one read of that register.
TEST_P(ItemHandler, GroupedReadCutsAtGapsAndReadsASharedRegisterOnce) {
  Start("100 11\n101 12\n102 13\n105 15\n106 16\n200 20\n");
  TModbusItemList list;
  // Eight items cover six addresses in scrambled order, with 101 and 200 each appearing twice.
  for (uint16_t a : {106, 100, 105, 102, 101, 200, 200, 101}) Add(list, QStringLiteral("A%1").arg(a), a);
  TModbusItemHandler h(&list, nullptr, Link.get());
  h.ReadValuesFromDevice(TLabelList{0, 1, 2, 3, 4, 5, 6, 7});
  // The groups are queued before any reply: 100-102, 105-106 and 200, split at the gaps 103-104
  // and 107-199.
  EXPECT_EQ(h.NumOperations(), 3);
  ASSERT_TRUE(WaitForTransactionsToFinish(h));
  EXPECT_EQ(h.NumOperations(), 0);
  EXPECT_FALSE(h.HasErrors()) << h.Errors().join("\n").toStdString();
  EXPECT_EQ(Requests(), (QStringList{"fc=3 start=100 count=3", "fc=3 start=105 count=2", "fc=3 start=200 count=1"}));
  EXPECT_EQ(h.ReadGroupList().size(), 3u);
  // Values follow item order, and both duplicates at 101 and 200 get 12 and 20 from the single
  // read.
  const std::vector<int> expected = {16, 11, 15, 13, 12, 20, 20, 12};
  for (int i = 0; i < list.Count(); ++i) EXPECT_EQ(list.IntVal(i), expected[size_t(i)]) << i;
}

// A time-out ends the operation: counter 0, the rest of the queue dropped, nothing
// more on the line.
TEST_P(ItemHandler, TimeOutOnTheFirstOfFiveGroupsStopsTheOperation) {
  // Register 100 never answers, and every register from 0 to 999 holds 1.
  Start("0-999 1\n", {"--fault", "0:noreply@100"});
  TModbusItemList list;
  for (uint16_t a : {100, 101, 200, 300, 400, 500}) Add(list, QStringLiteral("T%1").arg(a), a);
  TModbusItemHandler h(&list, nullptr, Link.get());
  h.ReadValuesFromDevice(TLabelList{0, 1, 2, 3, 4, 5});
  // Five groups: 100-101, then 200, 300, 400 and 500 each on its own.
  EXPECT_EQ(h.NumOperations(), 5);
  ASSERT_TRUE(WaitForTransactionsToFinish(h));
  EXPECT_EQ(h.NumOperations(), 0);
  // Nothing is left pending on the link either.
  EXPECT_EQ(Link->CountPendingTransactions(), 0);
  // Waits past the time-out so that a request sent late would still show up in the log.
  QThread::msleep(150);
  EXPECT_EQ(Requests(), QStringList{"fc=3 start=100 count=2"});
  // The error lists each item of the failed group before the reason.
  EXPECT_EQ(h.Errors(), QStringList{"Error: Error in one of :\nT100.T100 name\nT101.T101 name\nError: Timed out (no reply)"});
  EXPECT_EQ(list.IntVal(2), 0);  // later groups were never read
}

TEST_P(ItemHandler, ThirtyTwoBitWritesHonourTheWordOrder) {
  Start("300-303 0\n");
  TModbusItemList list;
  TModbusItemHandler h(&list, nullptr, Link.get());
  // 65538 is 0x00010002: with true the high word 1 goes first, with false the low word 2 does.
  h.WriteValueToDevice(uint16_t(300), 65538u, true);
  h.WriteValueToDevice(uint16_t(302), 65538u, false);
  ASSERT_TRUE(WaitForTransactionsToFinish(h));
  EXPECT_EQ(Registers(h, 300, 4), (QVector<int>{1, 2, 2, 1}));
  EXPECT_FALSE(h.HasErrors());
}

INSTANTIATE_TEST_SUITE_P(Links, ItemHandler, ::testing::Values(lkTCP, lkRTU),
                         [](const auto& info) { return info.param == lkTCP ? "TCP" : "RTU"; });

// The rest runs on TCP only: the link kind plays no part in it.
class ItemHandlerTcp : public ItemHandler {};

TEST_P(ItemHandlerTcp, DownloadSkipsRegistersZeroAndOneAlarmsAndOtherVersions) {
  Start("0-99 4\n");
  TModbusItemList list;
  Add(list, "Z0", 0);
  Add(list, "Z1", 1);
  Add(list, "AL", 50)->FIsAlarm = true;
  Add(list, "V2", 60, 2, 0);  // needs software 2.00; the device runs 1.00
  Add(list, "OK", 70);
  Add(list, "OK2", 2);
  TModbusItemHandler h(&list, nullptr, Link.get());
  // Only OK and OK2 qualify, so the count is 2.
  EXPECT_EQ(h.DownloadParamCount(), 2);
  h.DownloadDeviceParameters();
  ASSERT_TRUE(WaitForTransactionsToFinish(h));
  // One request each, in address order, because 2 and 70 are not adjacent.
  EXPECT_EQ(Requests(), (QStringList{"fc=3 start=2 count=1", "fc=3 start=70 count=1"}));
  // Rows 0 to 3 are the skipped ones: both low registers, the alarm and the item for a newer
  // version.
  EXPECT_EQ(h.InvalidItems(), (TLabelList{0, 1, 2, 3}));
  EXPECT_EQ(list.IntVal(4), 4);
}

TEST_P(ItemHandlerTcp, AlternativeAddressWriteHonoursTheWriteException) {
  Start("100 0\n3428 0\n");
  TModbusParameterList list;
  AddParam(list, "P1", 100, 3428);
  TModbusItemHandler h(&list, &list, Link.get());
  // An exception entry for 3428 with the value 2.
  h.FWriteExceptions.push_back({3428, 2.0f});
  list.SetIntVal(0, 2);
  h.WriteValuesToDevice(TLabelList{0});
  ASSERT_TRUE(WaitForTransactionsToFinish(h));
  // With the value 2, only the main address is written.
  EXPECT_EQ(Requests(), QStringList{"fc=16 start=100 count=1"});
  Sim.ClearLog();
  list.SetIntVal(0, 5);
  h.WriteValuesToDevice(TLabelList{0});
  ASSERT_TRUE(WaitForTransactionsToFinish(h));
  // With 5, the alternative address follows the main one; the log was cleared, so only this write
  // shows.
  EXPECT_EQ(Requests(), (QStringList{"fc=16 start=100 count=1", "fc=16 start=3428 count=1"}));
  EXPECT_EQ(Registers(h, 3428, 1), QVector<int>{5});
  EXPECT_EQ(Registers(h, 100, 1), QVector<int>{5});
}

TEST_P(ItemHandlerTcp, WriteAllSendsVisiblePriorityLabelsFirstEachAloneThenTheRestInAddressOrder) {
  Start("0-999 0\n");
  TModbusParameterList list;
  AddParam(list, "R10", 510);
  AddParam(list, "R11", 511);
  AddParam(list, "PRI1", 900);
  AddParam(list, "R12", 512);
  AddParam(list, "PRI2", 20);
  AddParam(list, "SYS", 513);  // never written by a write-all
  AddParam(list, "HID", 30)->FVisibleFunc = [](const TModbusItemList*) { return false; };
  AddParam(list, "R01", 400);
  TModbusItemHandler h(&list, &list, Link.get());
  // The priority rows are PRI1, HID and PRI2, taken in this order rather than by address.
  h.FPriorityLabels = {2, 6, 4};
  h.FNoWriteSystemLabels << "SYS";
  // HID is both hidden and disabled here, and it is not written at all.
  h.MainEnabledFunc = [](TModbusParameter* p) { return p->WPXLabel() != "HID"; };
  h.WriteValuesToDevice();
  ASSERT_TRUE(WaitForTransactionsToFinish(h));
  // Priority rows go alone with fc 6, 900 before 20; the rest go with fc 16 grouped by address,
  // R01 alone and 510-512 together, with SYS at 513 left out.
  EXPECT_EQ(Requests(), (QStringList{"fc=6 start=900 count=1", "fc=6 start=20 count=1", "fc=16 start=400 count=1",
                                     "fc=16 start=510 count=3"}));
  EXPECT_FALSE(h.HasErrors());
}

// Exception and mismatched replies record their line and let the other requests finish;
// the operation then ends at once instead of waiting out the time limit.
TEST_P(ItemHandlerTcp, ErrorLinesForEveryKindOfRequest) {
  // Register 10 answers with exception 2, register 20 with a mismatching reply, and register 30
  // never answers.
  Start("0-199 9\n", {"--fault", "0:exception:2@10", "--fault", "0:mismatch@20", "--fault", "0:noreply@30"});
  TModbusParameterList list;
  AddParam(list, "R01", 10);
  AddParam(list, "R02", 11);
  AddParam(list, "R03", 20);
  AddParam(list, "R04", 40);
  AddParam(list, "R05", 30);
  TModbusItemHandler h(&list, &list, Link.get());
  // The groups are 10-11, 20 and 40; register 30 is not part of this read.
  h.ReadValuesFromDevice(TLabelList{0, 1, 2, 3});
  ASSERT_TRUE(WaitForTransactionsToFinish(h, 3000));
  EXPECT_EQ(h.NumOperations(), 0);
  EXPECT_EQ(list.IntVal(3), 9);  // the group after the failures was read
  EXPECT_EQ(h.Errors(),
            (QStringList{"Error: Error in one of :\nR01.R01 name\nR02.R02 name\n"
                         "Error: Failed (server returned exception reply): Illegal data address",
                         "Error: Error in one of :\nR03.R03 name\nError: Failed (reply does not match request)"}));

  // With auto-clear on, starting the next operation drops the earlier errors, so only this
  // time-out remains.
  h.SetAutoClearErrors(true);
  // Row 4 is R05 at 30, the register that never replies.
  h.ReadValueFromDevice(4);
  ASSERT_TRUE(WaitForTransactionsToFinish(h));
  EXPECT_EQ(h.Errors(), QStringList{"R05.R05 name\n Generated error:Timed out (no reply)"});
  // The handler knows which item a single read was for, until the next operation starts.
  auto requestItems = [&h] {
    std::vector<TModbusItem*> found;
    // Scans request ids 1 to 999 and keeps those the handler still maps to an item.
    for (quint32 id = 1; id < 1000; ++id)
      if (TModbusItem* it = h.ItemOfRequest(id)) found.push_back(it);
    return found;
  };
  EXPECT_EQ(requestItems(), std::vector<TModbusItem*>{list.Items(4)});

  h.ClearErrors();
  h.SetAutoClearErrors(false);
  list.SetIntVal(0, 1);
  list.SetIntVal(1, 2);
  h.WriteValuesToDevice(TLabelList{0, 1});
  // Starting the write already drops the mapping kept for the single read.
  EXPECT_TRUE(requestItems().empty());
  // Register 10 still answers with an exception, so this write and the next call each add one
  // exception line after the grouped write's line.
  h.WriteValueToDevice(uint16_t(10), 7u, true);
  h.SetQuickApplMenuToUser(10);
  ASSERT_TRUE(WaitForTransactionsToFinish(h));
  // Write errors carry each item's PNU address, unlike the read error lines.
  EXPECT_EQ(h.Errors(),
            (QStringList{"Error: Error in one of :\nR01.R01 name. PNU Addr = 10\nR02.R02 name. PNU Addr = 11\n"
                         "Error: Failed (server returned exception reply): Illegal data address",
                         "Error: Failed (server returned exception reply): Illegal data address",
                         "Error: Failed (server returned exception reply): Illegal data address"}));
  QStringList filled{"first"};
  // FillErrors appends the three errors after the line already there.
  h.FillErrors(filled);
  EXPECT_EQ(filled.size(), 4);
}

TEST_P(ItemHandlerTcp, ConsecutiveRunOf300ItemsIsReadInThreeRequests) {
  QByteArray map;
  // Each register holds its address times 7, modulo 65536.
  for (int a = 1000; a < 1300; ++a) map += QByteArray::number(a) + " " + QByteArray::number(a * 7 % 65536) + "\n";
  Start(map);
  TModbusItemList list;
  TLabelList labels;
  // Items are added from 1299 downwards, so sorting by address is left to the handler.
  for (int a = 1299; a >= 1000; --a) {
    Add(list, QStringLiteral("X%1").arg(a), uint16_t(a));
    labels.push_back(list.Count() - 1);
  }
  TModbusItemHandler h(&list, nullptr, Link.get());
  h.ReadValuesFromDevice(labels);
  // One operation, even though it needs three requests.
  EXPECT_EQ(h.NumOperations(), 1);
  ASSERT_TRUE(WaitForTransactionsToFinish(h));
  EXPECT_FALSE(h.HasErrors());
  // A fc 3 read carries at most 125 registers: 125 + 125 + 50 = 300.
  EXPECT_EQ(Requests(), (QStringList{"fc=3 start=1000 count=125", "fc=3 start=1125 count=125",
                                     "fc=3 start=1250 count=50"}));
  for (int i = 0; i < list.Count(); ++i) ASSERT_EQ(list.IntVal(i), int(list[i]->FAddr) * 7 % 65536) << i;
}

TEST_P(ItemHandlerTcp, AlarmsReadEachRegisterOnceAndPickTheirBits) {
  Start("700 9\n701 32768\n");  // 700: bits 0 and 3; 701: bit 15
  TModbusItemList list;
  // For alarms, FAltAddr holds the bit to pick from the register at FAddr.
  auto alarm = [&](const char* code, uint16_t addr, int bit) {
    TModbusItem* it = Add(list, code, addr);
    it->FIsAlarm = true;
    it->FAltAddr = uint16_t(bit);
    return it;
  };
  alarm("A0", 700, 0);
  alarm("A1", 700, 1);
  alarm("A3", 700, 3);
  alarm("B15", 701, 15);
  alarm("HID", 700, 3)->FVisibleFunc = [](const TModbusItemList*) { return false; };
  TModbusItemHandler h(&list, nullptr, Link.get());
  const TLabelList labels{0, 1, 2, 3, 4};
  h.ReadAlarmsFromDevice(labels);
  ASSERT_TRUE(WaitForTransactionsToFinish(h));
  // Five alarms on two registers share one two-register read.
  EXPECT_EQ(Requests(), QStringList{"fc=3 start=700 count=2"});
  // Starts with a single entry; after ProcessAlarms there is one flag per label.
  std::vector<bool> flags{true};
  h.ProcessAlarms(labels, flags);
  // A1's bit 1 is clear in 9, and HID stays false even though bit 3 is set, because it is hidden.
  EXPECT_EQ(flags, (std::vector<bool>{true, false, true, true, false}));
}

TEST_P(ItemHandlerTcp, MainSwitchIsWrittenOnlyWhenItChangesUnlessForced) {
  Start("0-99 0\n");
  TModbusItemList list;
  Add(list, "X", 5);
  Add(list, "MAIN", 42);
  TModbusItemHandler h(&list, nullptr, Link.get());
  // Row 1 is MAIN at register 42.
  h.FMainSwitchWPXLabel = 1;
  h.SetMainSwitch(false, false);
  h.SetMainSwitch(true, false);
  h.SetMainSwitch(true, false);
  h.SetMainSwitch(true, true);
  ASSERT_TRUE(WaitForTransactionsToFinish(h));
  // Of the four calls, only the change to true and the forced repeat are sent; the first false and
  // the unforced repeat write nothing.
  EXPECT_EQ(Requests(), (QStringList{"fc=6 start=42 count=1", "fc=6 start=42 count=1"}));
  // The last write left 1 in the register.
  EXPECT_EQ(Registers(h, 42, 1), QVector<int>{1});
}

TEST_P(ItemHandlerTcp, TypeAndInformationHandlersFillTheInformationGrid) {
  // Register 5001 holds the device type, 5002 to 5018 the controller information, and 3048 to 3190
  // the block the QVA handler reads.
  Start("5001 58\n5002 2\n5003 5\n5012 80\n5013 71\n5014 1234\n5016 120\n5017 1\n5018 2\n"
        "3048-3190 0\n3084 12\n3085 24\n3086 0x0300\n");
  TDeviceTypeHandler type(Link.get());
  type.DownloadDeviceType();
  ASSERT_TRUE(WaitForTransactionsToFinish(type));
  // 58 comes straight from register 5001.
  EXPECT_EQ(type.DeviceTypeID(), 58);
  type.ClearDeviceTypeID();
  EXPECT_EQ(type.DeviceTypeID(), 0);

  TWPXControllerInfoHandler wpx(Link.get());
  wpx.DownloadDeviceInfo();
  ASSERT_TRUE(WaitForTransactionsToFinish(wpx));
  EXPECT_FALSE(wpx.HasErrors()) << wpx.Errors().join("\n").toStdString();
  QStringList headers, values;
  wpx.FillInfoToLists(headers, values, 58);
  EXPECT_EQ(headers, (QStringList{"Software version", "Hardware version", "Serial number", "Code number", "Device type"}));
  // Software words 2 and 5 give 2.05, hardware 120 gives 1.20, serial words 1 and 2 give 1 × 65536
  // + 2 = 65538, and the code number is built from 5012 to 5014.
  EXPECT_EQ(values, (QStringList{"2.05", "1.20", "65538", "080G1234", "RDC 210"}));
  EXPECT_EQ(wpx.MajorVer(), 2);
  EXPECT_EQ(wpx.MinorVer(), 5);

  TQVAInfoHandler qva(Link.get());
  qva.DownloadDeviceInfo();
  ASSERT_TRUE(WaitForTransactionsToFinish(qva));
  EXPECT_FALSE(qva.HasErrors()) << qva.Errors().join("\n").toStdString();
  headers.clear();
  values.clear();
  qva.FillInfoToLists(headers, values, 0);
  ASSERT_EQ(headers.size(), values.size());
  EXPECT_EQ(headers.last(), "Production date");
  // The third value ends with 12 and 24 from 3084 and 3085, and with 3, the high byte of 0x0300.
  EXPECT_TRUE(values[2].endsWith("-12-24-3")) << values[2].toStdString();
}

// A handler that goes away with requests still out must not be called back.
TEST_P(ItemHandlerTcp, CompletionsAfterTheHandlerIsGoneAreDropped) {
  Start("0-99 3\n");
  TModbusItemList list;
  Add(list, "A", 1);
  auto h = std::make_unique<TModbusItemHandler>(&list, nullptr, Link.get());
  h->ReadValuesFromDevice(TLabelList{0});
  // The handler is destroyed while its read is still out.
  h.reset();
  // Waits on the link itself, because the handler no longer exists.
  ASSERT_TRUE(WaitForTransactionsToFinish(*Link));
  // The late completion wrote nothing into the list.
  EXPECT_EQ(list.IntVal(0), 0);
}

INSTANTIATE_TEST_SUITE_P(Links, ItemHandlerTcp, ::testing::Values(lkTCP),
                         [](const auto&) { return "TCP"; });

}  // namespace
}  // namespace kv
