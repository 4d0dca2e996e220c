// SPDX-License-Identifier: GPL-3.0-or-later
// Replies are matched to their requests. A controller that answers a little after the
// reply time-out must never have its late answer taken as the reply to a later request,
// and a reply that answers another request is refused: every request either brings the
// device's true values or fails; none succeeds with another request's values.
#include <QThread>

#include "model/process_state.h"
#include "modbus/device_info_handler.h"
#include "modbus/modbus_item_handler.h"
#include "tests/modbus/modbus_test_util.h"

namespace kv {
namespace {

using test::TCompletion;

// Short time-outs keep these quick; the delayed registers answer 60 ms too late.
constexpr quint32 kTimeoutMs = 150;
const QString kDelay = QStringLiteral("210");

class LateReply : public ::testing::Test {
 protected:
  void SetUp() override { SetCurrentDeviceVersion(1, 0); }

  void Start(const QByteArray& map, const QString& delayedRange, quint32 attempts) {
    StartWith(map, {"--fault", QStringLiteral("1:delay:%1@%2").arg(kDelay, delayedRange)}, attempts);
  }
  void StartWith(const QByteArray& map, const QStringList& faults, quint32 attempts) {
    QString err;
    ASSERT_TRUE(Pty.Start(&err)) << err.toStdString();
    ASSERT_TRUE(Sim.StartRtu(Pty.B(), map, faults, &err)) << err.toStdString();
    Link = test::MakeRtuLink(Pty.A(), 1);
    Link->SetReceiveTimeout(kTimeoutMs);
    Link->SetSendTimeout(kTimeoutMs);
    Link->SetMaxRetries(attempts);
  }

  test::TPtyPair Pty;
  test::TDevSim Sim;
  std::unique_ptr<TModbusConnectionHandler> Link;
};

TModbusItem* Add(TModbusItemList& list, const QString& code, uint16_t addr) {
  return list.AddItem({.WPXLabel = code, .Name = code, .Max = 65535, .ModbusAddress = addr});
}

// Single requests of the same size, one after the other, whatever the caller does after
// a failure; with one attempt and with retries (whose own replies come late as well).
TEST_F(LateReply, SingleRequestsNeverTakeAnotherRequestsReply) {
  for (quint32 attempts : {1u, 2u}) {
    SCOPED_TRACE(attempts);
    Start("0-9 11\n100-109 22\n200-209 33\n300-309 0\n", "100-101", attempts);
    std::vector<TCompletion> done;
    const test::TRecorder rec(done);
    // Every value a read may bring back on success, by its start register.
    const std::map<quint16, quint16> truth = {{0, 11}, {100, 22}, {200, 33}};
    Link->ReadHoldingRegisters(100, 2, rec.Read());
    ASSERT_TRUE(WaitForTransactionsToFinish(*Link, {}, 5000));
    Link->ReadHoldingRegisters(200, 2, rec.Read());
    Link->ReadHoldingRegisters(0, 2, rec.Read());
    // The read part of a write-and-read is checked the same way.
    Link->ReadWriteMultipleRegisters(200, 2, 300, {5}, rec.ReadWrite());
    Link->ReadHoldingRegisters(100, 2, rec.Read());
    ASSERT_TRUE(WaitForTransactionsToFinish(*Link, {}, 5000));
    Link->ReadHoldingRegisters(0, 2, rec.Read());
    Link->ReadHoldingRegisters(200, 2, rec.Read());
    ASSERT_TRUE(WaitForTransactionsToFinish(*Link, {}, 5000));
    ASSERT_EQ(done.size(), 7u);
    for (const TCompletion& c : done) {
      SCOPED_TRACE(c.Start);
      if (c.Info.Reply != mrSuccess) continue;
      const quint16 v = truth.at(c.Start);
      EXPECT_EQ(c.Values, (QVector<quint16>{v, v})) << "fc " << c.Function;
    }
    // The line recovers: after the delayed register the others answer again.
    EXPECT_EQ(done.back().Info.Reply, mrSuccess);
    Sim.Stop();
    Pty.Stop();
  }
}

// A grouped read whose first group answers late: the later groups (all of the same
// size) keep their own values or the operation fails.
TEST_F(LateReply, GroupedReadNeverFillsItemsWithAnotherGroupsValues) {
  Start("100 1\n101 2\n200 3\n201 4\n300 5\n301 6\n", "100", 2);
  TModbusItemList list;
  for (uint16_t a : {100, 101, 200, 201, 300, 301}) Add(list, QStringLiteral("R%1").arg(a), a);
  TModbusItemHandler h(&list, nullptr, Link.get());
  const std::vector<int> truth = {1, 2, 3, 4, 5, 6};
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    for (int i = 0; i < list.Count(); ++i) list.SetIntVal(i, 0);
    h.ClearErrors();
    h.ReadValuesFromDevice(TLabelList{0, 1, 2, 3, 4, 5});
    ASSERT_TRUE(WaitForTransactionsToFinish(h));
    for (int i = 0; i < list.Count(); ++i) {
      const int v = list.IntVal(i);
      EXPECT_TRUE(v == 0 || v == truth[size_t(i)]) << list.Items(i)->WPXLabel().toStdString() << " = " << v;
    }
  }
  // The groups that answer in time read correctly once the late group is left out.
  h.ClearErrors();
  h.ReadValuesFromDevice(TLabelList{2, 3, 4, 5});
  ASSERT_TRUE(WaitForTransactionsToFinish(h));
  EXPECT_FALSE(h.HasErrors()) << h.Errors().join("\n").toStdString();
  for (int i = 2; i < list.Count(); ++i) EXPECT_EQ(list.IntVal(i), truth[size_t(i)]);
}

// The information block of a controller whose code number answers late: its words
// (80, 71, 1234) must not turn up as hardware version and serial number.
TEST_F(LateReply, InformationBlockIsRightOrReportedAsFailed) {
  const std::map<uint16_t, int> truth = {{5002, 2},  {5003, 5},    {5012, 80}, {5013, 71},
                                         {5014, 1234}, {5016, 120}, {5017, 1},  {5018, 2}};
  Start("5001 58\n5002 2\n5003 5\n5012 80\n5013 71\n5014 1234\n5016 120\n5017 1\n5018 2\n", "5012", 2);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    TWPXControllerInfoHandler info(Link.get());
    info.DownloadDeviceInfo();
    ASSERT_TRUE(WaitForTransactionsToFinish(info));
    // Each word is the device's own or, when its read failed, never filled.
    const TModbusItemList& words = *info.DevInfoList();
    for (int i = 0; i < words.Count(); ++i) {
      const TModbusItem* w = words.Items(i);
      EXPECT_TRUE(w->FRawValue == 0 || w->FRawValue == truth.at(w->FAddr)) << w->FAddr << " = " << w->FRawValue;
    }
    QStringList headers, values;
    info.FillInfoToLists(headers, values, 58);
    if (!info.HasErrors()) {
      EXPECT_EQ(values.mid(0, 4).join(" ").toStdString(), "2.05 1.20 65538 080G1234");
    }
  }
}

// A reply with another register count or echoing another address than its request
// is refused as not matching, for every function, and hands on no values.
TEST_F(LateReply, RepliesThatAnswerAnotherRequestAreRefused) {
  StartWith("0-99 7\n", {"--fault", "1:mismatch@10", "--fault", "1:mismatch@20", "--fault", "1:mismatch@30", "--fault",
                         "1:mismatch@40"},
            1);
  std::vector<TCompletion> done;
  const test::TRecorder rec(done);
  Link->ReadHoldingRegisters(10, 2, rec.Read());
  Link->WriteSingleRegister(20, 5, rec.Single());
  Link->WriteMultipleRegisters(30, {1, 2}, rec.Multiple());
  Link->ReadWriteMultipleRegisters(40, 2, 60, {3}, rec.ReadWrite());
  Link->ReadHoldingRegisters(0, 2, rec.Read());
  ASSERT_TRUE(WaitForTransactionsToFinish(*Link, {}, 5000));
  ASSERT_EQ(done.size(), 5u);
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(done[i].Function);
    EXPECT_EQ(done[i].Info.Reply, mrMismatch) << ReplyStatusText(done[i].Info.Reply).toStdString();
    if (done[i].Function == 3 || done[i].Function == 23) {
      EXPECT_EQ(done[i].Values, (QVector<quint16>{0, 0}));
    }
  }
  EXPECT_EQ(done[4].Info.Reply, mrSuccess);
  EXPECT_EQ(done[4].Values, (QVector<quint16>{7, 7}));
}

}  // namespace
}  // namespace kv
