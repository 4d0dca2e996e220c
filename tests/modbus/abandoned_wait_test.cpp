// SPDX-License-Identifier: GPL-3.0-or-later
// A wait that gives up leaves its requests on the link. Their replies come later and
// must neither reach what the waiter has freed since (its table, its groups) nor change
// what later operations read. Run under a sanitizer these tests also show that nothing
// freed is touched.
#include <QCoreApplication>
#include <QThread>

#include <atomic>
#include <thread>

#include "model/process_state.h"
#include "modbus/io_handler.h"
#include "modbus/modbus_item_handler.h"
#include "tests/modbus/modbus_test_util.h"

namespace kv {
namespace {

// The slow registers answer after this; the waits give up long before, the link waits on.
constexpr int kSlowMs = 700;
constexpr int kGiveUpMs = 150;

TModbusItem* Add(TModbusItemList& list, const QString& code, uint16_t addr) {
  return list.AddItem({.WPXLabel = code, .Name = code, .Max = 65535, .ModbusAddress = addr});
}

class AbandonedWait : public ::testing::Test {
 protected:
  void SetUp() override {
    SetCurrentDeviceVersion(1, 0);
    QString err;
    // 100 and the table at 300 answer slowly, 200 and the table at 400 at once.
    ASSERT_TRUE(Sim.StartTcp("100 11\n200 22\n300-305 5\n400-405 7\n",
                             {"--fault", QStringLiteral("0:delay:%1@100").arg(kSlowMs), "--fault",
                              QStringLiteral("0:delay:%1@300-305").arg(kSlowMs)},
                             &err))
        << err.toStdString();
    Link = test::MakeTcpLink(Sim.TcpPort());
    Link->SetReadTimeout(3000);  // the slow reply is a success, only a late one
    Link->SetTimeout(3000);
  }
  // Lets every reply still on its way arrive and be delivered.
  void DrainLink() { ASSERT_TRUE(WaitForTransactionsToFinish(*Link, {}, 5000)); }

  test::TDevSim Sim;
  std::unique_ptr<TModbusConnectionHandler> Link;
};

TEST_F(AbandonedWait, LateGroupReplyChangesNeitherItsItemsNorTheNextOperation) {
  TModbusItemList list;
  Add(list, "slow", 100);
  Add(list, "fast", 200);
  TModbusItemHandler h(&list, nullptr, Link.get());
  h.ReadValuesFromDevice(TLabelList{0});
  EXPECT_FALSE(WaitForTransactionsToFinish(h, kGiveUpMs));
  EXPECT_EQ(h.NumOperations(), 0);
  // The caller moved on: its own value stands, and a new read goes out behind the slow one.
  list.SetIntVal(0, 99);
  h.ReadValuesFromDevice(TLabelList{1});
  ASSERT_TRUE(WaitForTransactionsToFinish(h, 5000));
  DrainLink();
  EXPECT_EQ(list.IntVal(0), 99);
  EXPECT_EQ(list.IntVal(1), 22);
  EXPECT_FALSE(h.HasErrors()) << h.Errors().join('\n').toStdString();
  EXPECT_EQ(h.NumOperations(), 0);
}

TEST_F(AbandonedWait, LateTableReplyNeverReachesTheCallersFreedTable) {
  TModbusParameterList params;
  TIOHandler io(&params, ioDigitalOut, 6, Link.get());
  {
    // The table lives on the heap; once it is gone a write into it is a use after free.
    auto table = std::make_unique<TLabelList>();
    io.FIOConfigAddr.FirstDOConfigAddr = 300;
    io.ReadIOConfigFromDevice(*table);
    EXPECT_FALSE(WaitForTransactionsToFinish(io, kGiveUpMs));
    EXPECT_EQ(std::vector<int>(table->begin(), table->end()), std::vector<int>(6, -1));
  }
  TLabelList next;
  io.FIOConfigAddr.FirstDOConfigAddr = 400;
  io.ReadIOConfigFromDevice(next);
  ASSERT_TRUE(WaitForTransactionsToFinish(io, 5000));
  DrainLink();
  EXPECT_EQ(std::vector<int>(next.begin(), next.end()), std::vector<int>(6, 7));
  // Only the table read that was still wanted made it into the raw list.
  EXPECT_EQ(std::vector<int>(io.RawValueList().begin(), io.RawValueList().end()), std::vector<int>(6, 7));
  EXPECT_FALSE(io.HasErrors()) << io.Errors().join('\n').toStdString();
}

// A recording thread and a page issue through one link at the same time: each request
// completes with its own values through its own completion.
TEST_F(AbandonedWait, RequestsFromTwoThreadsEachCompleteThroughTheirOwnCompletion) {
  constexpr int kEach = 40;
  std::atomic<int> open{2 * kEach};
  int wrong = 0;
  auto expect = [&](quint16 value) {
    return [&, value](const TTransactionInfo& i, const QVector<quint16>& v, int, quint16) {
      if (i.Reply != mrSuccess || v.value(0) != value || QThread::currentThread() != qApp->thread()) ++wrong;
      --open;
    };
  };
  std::thread worker([&] {
    for (int i = 0; i < kEach; ++i) Link->ReadHoldingRegisters(400, 2, expect(7));
  });
  for (int i = 0; i < kEach; ++i) Link->ReadHoldingRegisters(200, 1, expect(22));
  const bool finished = WaitForTransactionsToFinish(*Link, [&] { return open.load(); }, 10000);
  worker.join();
  EXPECT_TRUE(finished);
  EXPECT_EQ(wrong, 0);
}

// The same without a device (every request fails at once), so that a thread checker can
// watch the completions' hand-over without a child process in the test.
TEST(AbandonedWaitNoDevice, RequestsFromTwoThreadsKeepTheirOwnCompletions) {
  TModbusConnectionHandler link;
  link.SetSerialPort(QString());
  constexpr int kEach = 50;
  std::atomic<int> open{2 * kEach};
  int fromWorker = 0, fromPage = 0, wrong = 0;
  auto count = [&](int* who) {
    return [&, who](const TTransactionInfo& i, const QVector<quint16>& v, int n, quint16) {
      if (i.Reply != mrNoReply || v != QVector<quint16>(n, 0) || QThread::currentThread() != qApp->thread()) ++wrong;
      ++*who;
      --open;
    };
  };
  std::thread worker([&] {
    for (int i = 0; i < kEach; ++i) link.ReadHoldingRegisters(uint16_t(i), 2, count(&fromWorker));
  });
  for (int i = 0; i < kEach; ++i) link.ReadHoldingRegisters(uint16_t(i), 1, count(&fromPage));
  const bool finished = WaitForTransactionsToFinish(link, [&] { return open.load(); }, 10000);
  worker.join();
  EXPECT_TRUE(finished);
  EXPECT_EQ(fromWorker, kEach);
  EXPECT_EQ(fromPage, kEach);
  EXPECT_EQ(wrong, 0);
}

}  // namespace
}  // namespace kv
