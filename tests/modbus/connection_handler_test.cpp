// SPDX-License-Identifier: GPL-3.0-or-later
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <thread>

#include "base/ini_file.h"
#include "tests/modbus/modbus_test_util.h"

namespace kv {
namespace {

using test::TCompletion;

// Builds n values i*mul+1, e.g. n=300, mul=3 gives 1, 4, 7 … 898. The +1 keeps every value
// nonzero, so a register the simulator still holds at its initial 0 cannot pass for a written one.
QVector<quint16> Ramp(int n, int mul) {
  QVector<quint16> v;
  for (int i = 0; i < n; ++i) v << static_cast<quint16>(i * mul + 1);
  return v;
}

TEST(ConnectionHandlerTcp, AllFourFunctionsCompleteInOrderWithIncreasingIds) {
  test::TDevSim sim;
  QString err;
  ASSERT_TRUE(sim.StartTcp("0-399 0\n", {}, &err)) << err.toStdString();
  auto link = test::MakeTcpLink(sim.TcpPort());
  std::vector<TCompletion> done;
  const test::TRecorder rec(done);
  // Each call returns its transaction ID in issue order. The loop below matches completion i to
  // ids[i], so completions must run in the order the requests were queued.
  std::vector<quint32> ids = {link->WriteMultipleRegisters(10, {1, 2, 3}, rec.Multiple()),
                              link->WriteSingleRegister(20, 7, rec.Single()),
                              link->ReadWriteMultipleRegisters(10, 3, 30, {9, 8}, rec.ReadWrite()),
                              link->ReadHoldingRegisters(20, 12, rec.Read())};
  ASSERT_TRUE(WaitForTransactionsToFinish(*link));
  ASSERT_EQ(done.size(), 4u);
  for (size_t i = 0; i < done.size(); ++i) {
    EXPECT_EQ(done[i].Info.ID, ids[i]);
    EXPECT_EQ(done[i].Info.Reply, mrSuccess);
    if (i > 0) {
      EXPECT_GT(ids[i], ids[i - 1]);
    }
  }
  EXPECT_EQ(done[0].Info.Address, 255);  // TCP unit identifier
  // The read half of function 23 reads 10..12 and gets the values the first request wrote, so that
  // write landed before it.
  EXPECT_EQ(done[2].Values, (QVector<quint16>{1, 2, 3}));
  // Registers 20..31: index 0 is the 7 written by function 6, indices 10 and 11 are the 9 and 8
  // written at 30 and 31 by function 23, and the rest keep the simulator's 0.
  EXPECT_EQ(done[3].Values, (QVector<quint16>{7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 9, 8}));
  // The simulator's log holds each request once, in queue order, with function codes 16, 6, 23 and
  // 3.
  EXPECT_EQ(sim.Requests(), (QStringList{"id=255 fc=16 start=10 count=3", "id=255 fc=6 start=20 count=1",
                                         "id=255 fc=23 start=10 count=3", "id=255 fc=3 start=20 count=12"}));
  EXPECT_EQ(link->CountPendingTransactions(), 0);
  EXPECT_TRUE(link->Connected());
}

// A run longer than one request carries goes out as several requests and still
// completes once, with every value in place.
TEST(ConnectionHandlerTcp, LongRunsAreSplitAndCompleteAsOneOperation) {
  test::TDevSim sim;
  QString err;
  ASSERT_TRUE(sim.StartTcp("1000-1299 0\n", {}, &err)) << err.toStdString();
  auto link = test::MakeTcpLink(sim.TcpPort());
  std::vector<TCompletion> done;
  const test::TRecorder rec(done);
  const QVector<quint16> values = Ramp(300, 3);
  link->WriteMultipleRegisters(1000, values, rec.Multiple());
  link->ReadHoldingRegisters(1000, 300, rec.Read());
  ASSERT_TRUE(WaitForTransactionsToFinish(*link));
  ASSERT_EQ(done.size(), 2u);
  EXPECT_EQ(done[0].Info.Reply, mrSuccess);
  // The completion reports the whole run of 300, not the size of the last piece.
  EXPECT_EQ(done[0].Count, 300);
  EXPECT_EQ(done[1].Info.Reply, mrSuccess);
  EXPECT_EQ(done[1].Count, 300);
  EXPECT_EQ(done[1].Values, values);
  // Writes go out in pieces of at most 123 registers and reads in pieces of at most 125. So 300
  // writes become 123+123+54 starting at 1000, 1123 and 1246, and 300 reads become 125+125+50
  // starting at 1000, 1125 and 1250.
  EXPECT_EQ(sim.Requests(),
            (QStringList{"id=255 fc=16 start=1000 count=123", "id=255 fc=16 start=1123 count=123",
                         "id=255 fc=16 start=1246 count=54", "id=255 fc=3 start=1000 count=125",
                         "id=255 fc=3 start=1125 count=125", "id=255 fc=3 start=1250 count=50"}));
}

// One expected outcome of a two-register read at Start: the reply status, the exception code (0
// when there is none), and the text ExceptionCodeToStr must give when the status is mrException.
struct TStatusCase {
  quint16 Start;
  TModbusReply Reply;
  quint8 Code;
  const char* ExceptionName;
};

// Runs the cases one after another on the same link, each waited for before the next starts. Each
// case therefore also checks that the link still works after the failure before it. SCOPED_TRACE
// labels any failure with the case's start address.
void ExpectStatuses(TModbusConnectionHandler& link, const std::vector<TStatusCase>& cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Start);
    std::vector<TCompletion> done;
    const test::TRecorder rec(done);
    link.ReadHoldingRegisters(c.Start, 2, rec.Read());
    ASSERT_TRUE(WaitForTransactionsToFinish(link, {}, 5000));
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].Info.Reply, c.Reply) << ReplyStatusText(done[0].Info.Reply).toStdString();
    EXPECT_EQ(done[0].Info.ExceptionCode, c.Code);
    if (c.Reply == mrException) {
      EXPECT_EQ(done[0].Info.Exception, static_cast<TModbusException>(c.Code));
      EXPECT_EQ(TModbusConnectionHandler::ExceptionCodeToStr(c.Code).toStdString(), c.ExceptionName);
    }
    if (c.Reply != mrSuccess) {
      // A failed read still completes with its full count of values, all zero, e.g. {0, 0} here.
      EXPECT_EQ(done[0].Values, (QVector<quint16>{0, 0}));
    }
  }
}

TEST(ConnectionHandlerTcp, EveryFailureMapsToItsStatusAndTheLinkRecovers) {
  test::TDevSim sim;
  QString err;
  // Every register in 0..199 holds 5, and each fault hits only its own address. The case at 300
  // lies outside the table, which is what yields exception 2.
  ASSERT_TRUE(sim.StartTcp("0-199 5\n", {"--fault", "0:noreply@100", "--fault", "0:exception:6@110", "--fault",
                                         "0:mismatch@120", "--fault", "0:drop@130"},
                           &err))
      << err.toStdString();
  auto link = test::MakeTcpLink(sim.TcpPort());
  // The order carries the checks: the success right after the no-reply at 100 shows that the late
  // answer is not consumed, and the last success after the drop at 130 shows that the link
  // reconnects.
  ExpectStatuses(*link, {{100, mrNoReply, 0, ""},
                         {0, mrSuccess, 0, ""},  // a late reply is never taken for the next answer
                         {110, mrException, 6, "Server device busy"},
                         {120, mrMismatch, 0, ""},
                         {300, mrException, 2, "Illegal data address"},
                         {130, mrNoReply, 0, ""},  // connection dropped by the server
                         {0, mrSuccess, 0, ""}});  // and made again for the next request
}

TEST(ConnectionHandlerRtu, EveryFailureMapsToItsStatusAndSeveralServersShareTheLine) {
  test::TPtyPair pty;
  QString err;
  ASSERT_TRUE(pty.Start(&err)) << err.toStdString();
  test::TDevSim sim;
  // Device 1 holds 5 in 0..199. The lines after "id 2" give device 2 its own registers 0..9 = 42,
  // as the read further down confirms. The "1:" faults hit device 1 only.
  ASSERT_TRUE(sim.StartRtu(pty.B(), "0-199 5\nid 2\n0-9 42\n",
                           {"--id", "1,2", "--fault", "1:badcrc@100", "--fault", "1:wrongid@110", "--fault",
                            "1:noreply@120", "--fault", "1:exception:4@130", "--fault", "1:mismatch@140"},
                           &err))
      << err.toStdString();
  // The link talks to one end of the pseudo-terminal pair and the simulator listens on the other;
  // requests go to server 1.
  auto link = test::MakeRtuLink(pty.A(), 1);
  ExpectStatuses(*link, {{0, mrSuccess, 0, ""},
                         {100, mrInvalidFrame, 0, ""},
                         {110, mrUnexpectedServer, 0, ""},
                         {120, mrNoReply, 0, ""},
                         {130, mrException, 4, "Server device failure"},
                         {140, mrMismatch, 0, ""},
                         {300, mrException, 2, "Illegal data address"},
                         {0, mrSuccess, 0, ""}});

  // The second device on the line answers from its own registers.
  std::vector<TCompletion> done;
  const test::TRecorder rec(done);
  // The same link and line reach another server only by changing the address before the request.
  link->SetServerAddress(2);
  link->ReadHoldingRegisters(0, 2, rec.Read());
  ASSERT_TRUE(WaitForTransactionsToFinish(*link));
  ASSERT_EQ(done.size(), 1u);
  EXPECT_EQ(done[0].Info.Address, 2);
  EXPECT_EQ(done[0].Values, (QVector<quint16>{42, 42}));

  // Retries: every attempt goes on the line, the record counts the repeats.
  done.clear();
  // Clearing the log makes the count below cover only this one request.
  sim.ClearLog();
  link->SetServerAddress(1);
  // With 3 attempts the simulator logs 3 requests, while Retries counts only the 2 repeats after
  // the first attempt.
  link->SetMaxRetries(3);
  link->ReadHoldingRegisters(120, 1, rec.Read());
  ASSERT_TRUE(WaitForTransactionsToFinish(*link));
  ASSERT_EQ(done.size(), 1u);
  EXPECT_EQ(done[0].Info.Reply, mrNoReply);
  EXPECT_EQ(done[0].Info.Retries, 2u);
  EXPECT_EQ(sim.Requests().size(), 3);

  // A rate the serial driver does not know is refused, not silently replaced.
  link->SetBaudRate(7);  // 14400
  link->SetConnected(true);
  EXPECT_FALSE(link->Connected());
  link->SetBaudRate(9);
  link->SetConnected(true);
  EXPECT_TRUE(link->Connected());
}

// After a request failed on the line nothing more goes out until the caller has seen
// the failure; a caller that discards then leaves the line silent.
TEST(ConnectionHandlerTcp, FailureHoldsTheQueueSoDiscardLeavesTheLineSilent) {
  test::TDevSim sim;
  QString err;
  ASSERT_TRUE(sim.StartTcp("0-999 0\n", {"--fault", "0:noreply@100"}, &err)) << err.toStdString();
  auto link = test::MakeTcpLink(sim.TcpPort());
  std::vector<TCompletion> done;
  const auto record = test::TRecorder(done).Read();
  // The no-reply at 100 compares below mrMismatch, so it triggers the discard on the first
  // completion.
  auto discardOnFailure = [&](const TTransactionInfo& i, const QVector<quint16>& v, int n, quint16 s) {
    record(i, v, n, s);
    if (i.Reply < mrMismatch) link->DiscardPendingTransactions();
  };
  for (quint16 start : {100, 200, 300, 400, 500}) link->ReadHoldingRegisters(start, 3, discardOnFailure);
  // All five are queued before any event runs, so none has completed yet.
  EXPECT_EQ(link->CountPendingTransactions(), 5);
  ASSERT_TRUE(WaitForTransactionsToFinish(*link));
  // The discard drops the other four without running their completions.
  ASSERT_EQ(done.size(), 1u);
  EXPECT_EQ(done[0].Info.Reply, mrNoReply);
  EXPECT_EQ(link->CountPendingTransactions(), 0);
  // Gives any request sent after the discard time to reach the simulator's log before the log is
  // checked.
  QThread::msleep(100);
  EXPECT_EQ(sim.Requests(), QStringList{"id=255 fc=3 start=100 count=3"});
}

// Requests may come from a worker thread; their completions still run on the thread
// that made the link, and the worker can wait without an event loop.
TEST(ConnectionHandlerTcp, RequestsFromAWorkerThreadCompleteOnTheOwningThread) {
  test::TDevSim sim;
  QString err;
  ASSERT_TRUE(sim.StartTcp("0-99 3\n", {}, &err)) << err.toStdString();
  auto link = test::MakeTcpLink(sim.TcpPort());
  std::atomic<int> open{0};
  bool allOnMain = true;
  // Completions run on the main thread only, so allOnMain is written from one thread. The counter
  // open is atomic because the worker also reads it.
  auto check = [&](const TTransactionInfo& i, const QVector<quint16>& v, int, quint16) {
    allOnMain = allOnMain && QThread::currentThread() == QCoreApplication::instance()->thread() &&
                i.Reply == mrSuccess && v.value(0) == 3;
    --open;
  };
  std::atomic<bool> workerSawEnd{false};
  // The worker's WaitInWorker and the main wait both watch the same counter.
  open = 10;  // before the worker starts, so that the wait below cannot end at once
  std::thread worker([&] {
    for (int i = 0; i < 10; ++i) link->ReadHoldingRegisters(static_cast<quint16>(i), 1, check);
    workerSawEnd = link->WaitInWorker([&] { return open == 0; }, 5000);
  });
  // The completions are delivered by this main-thread wait. The worker's WaitInWorker can only see
  // open reach 0 once this loop has run them.
  const bool finished = WaitForTransactionsToFinish(*link, [&] { return open.load(); });
  worker.join();
  EXPECT_TRUE(finished);
  EXPECT_TRUE(workerSawEnd);
  EXPECT_TRUE(allOnMain);
}

TEST(ConnectionHandlerTcp, ChangingTheHostReconnects) {
  test::TDevSim sim;
  QString err;
  ASSERT_TRUE(sim.StartTcp("0-9 1\n", {}, &err)) << err.toStdString();
  auto link = test::MakeTcpLink(sim.TcpPort());
  link->CheckConnection();
  EXPECT_TRUE(link->Connected());
  // In TCP mode the server address is the host as a 32-bit number, here 127.0.0.2. The change
  // alone makes Connected false before any request is sent.
  link->SetServerAddress(0x7F000002);  // nobody listens there
  EXPECT_FALSE(link->Connected());
  link->SetServerAddress(0x7F000001);
  link->CheckConnection();
  EXPECT_TRUE(link->Connected());
}

// The wait is bounded: a counter that never reaches 0 ends it at the time limit.
TEST(ConnectionHandler, WaitEndsAtItsTimeLimit) {
  TModbusConnectionHandler link;
  QElapsedTimer t;
  t.start();
  // The counter stays at 1, so only the 200 ms limit ends the wait. The 190 ms lower bound leaves
  // room for timer slack.
  EXPECT_FALSE(WaitForTransactionsToFinish(link, [] { return 1; }, 200));
  EXPECT_GE(t.elapsed(), 190);
  EXPECT_FALSE(link.WaitInWorker([] { return false; }, 100));
}

TEST(ConnectionHandler, RejectsRequestsNoDeviceCouldAnswer) {
  TModbusConnectionHandler link;
  // The cases are: a count of 0, a run from 65500 that passes 65535, an empty write, a read count
  // of 126 (one above the largest read piece in the splitting test), and zero retries.
  EXPECT_THROW(link.ReadHoldingRegisters(0, 0, nullptr), std::invalid_argument);
  EXPECT_THROW(link.ReadHoldingRegisters(65500, 100, nullptr), std::invalid_argument);
  EXPECT_THROW(link.WriteMultipleRegisters(0, {}, nullptr), std::invalid_argument);
  EXPECT_THROW(link.ReadWriteMultipleRegisters(0, 126, 0, {1}, nullptr), std::invalid_argument);
  EXPECT_THROW(link.SetMaxRetries(0), std::invalid_argument);
  // A rejected call leaves nothing queued.
  EXPECT_EQ(link.CountPendingTransactions(), 0);
}

TEST(ConnectionHandler, SerialWithoutPortStaysDisconnectedAndRequestsFailAsNoReply) {
  TModbusConnectionHandler link;
  // A port name of only spaces counts as no port.
  link.SetSerialPort("  ");
  link.SetConnected(true);
  EXPECT_FALSE(link.Connected());
  std::vector<TCompletion> done;
  const test::TRecorder rec(done);
  // The request is not rejected; it completes as a no-reply.
  link.ReadHoldingRegisters(0, 1, rec.Read());
  ASSERT_TRUE(WaitForTransactionsToFinish(link));
  ASSERT_EQ(done.size(), 1u);
  EXPECT_EQ(done[0].Info.Reply, mrNoReply);
  EXPECT_EQ(ReplyStatusText(done[0].Info.Reply), "Timed out (no reply)");
}

TEST(ConnectionHandler, IniDefaultsWhenTheFileIsMissingAndRoundTrip) {
  test::TTempDir dir;
  TModbusConnectionHandler link;
  // These values are set before loading the missing file, so the checks below show that the load
  // replaced them with defaults (index 9, 5 retries) rather than keeping them.
  link.SetBaudRate(3);
  link.SetMaxRetries(9);
  link.LoadFromIni(TIniFile(dir.File("missing.ini").toStdString()));
  EXPECT_EQ(link.BaudRate(), 9);
  EXPECT_EQ(TModbusConnectionHandler::BaudRates[link.BaudRate()], 38400);
  EXPECT_EQ(link.Parity(), 2);
  EXPECT_EQ(link.StopBits(), 0);
  EXPECT_EQ(link.RefetchDelay(), 0u);
  EXPECT_EQ(link.SendTimeout(), 1000u);
  EXPECT_EQ(link.ReceiveTimeout(), 1000u);
  EXPECT_EQ(link.MaxRetries(), 5u);
  EXPECT_TRUE(link.UseFastSettingsForDetection());
  EXPECT_EQ(link.TCPIPPort(), 502);
  EXPECT_EQ(link.ConnectionTimeout(), 1000);
  EXPECT_EQ(link.ReadTimeout(), 1000);
  EXPECT_EQ(link.Timeout(), 1000);

  link.SetBaudRate(12);
  link.SetParity(0);
  link.SetStopBits(1);
  link.SetRefetchDelay(20);
  link.SetMaxRetries(2);
  link.SetUseFastSettingsForDetection(false);
  link.SetTCPIPPort(1502);
  link.SetReadTimeout(300);
  TIniFile ini(dir.File("settings.ini").toStdString());
  link.SaveToIni(ini);
  ASSERT_TRUE(ini.UpdateFile());
  // A default of -1 would show the key was never written, so 0 proves parity was saved under
  // MBConnection/ParityScheme.
  EXPECT_EQ(ini.ReadInteger("MBConnection", "ParityScheme", -1), 0);
  TModbusConnectionHandler other;
  // A fresh handler loaded from the saved file gets back every value set above.
  other.LoadFromIni(TIniFile(dir.File("settings.ini").toStdString()));
  EXPECT_EQ(other.BaudRate(), 12);
  EXPECT_EQ(other.Parity(), 0);
  EXPECT_EQ(other.StopBits(), 1);
  EXPECT_EQ(other.RefetchDelay(), 20u);
  EXPECT_EQ(other.MaxRetries(), 2u);
  EXPECT_FALSE(other.UseFastSettingsForDetection());
  EXPECT_EQ(other.TCPIPPort(), 1502);
  EXPECT_EQ(other.ReadTimeout(), 300);
}

TEST(ConnectionHandler, TcpServerAddressIsTheHostAsANumber) {
  TModbusConnectionHandler link;
  int changed = 0;
  // The callback fires once for the change of connection type.
  link.OnModbusConnectionTypeChanged = [&] { ++changed; };
  link.SetModbusConnectionType(mctTCPIP);
  EXPECT_EQ(changed, 1);
  link.SetServerAddress((192u << 24) | (168u << 16) | (1u << 8) | 20u);
  EXPECT_EQ(link.Host(), "192.168.1.20");
  EXPECT_EQ(link.ServerAddress(), (192u << 24) | (168u << 16) | (1u << 8) | 20u);
  link.SetHost("10.x.0.7");
  // The part that is not a number comes back as 0, giving octets 10, 0, 0, 7.
  EXPECT_EQ(link.ServerAddress(), (10u << 24) | 7u);
  // In RS485 mode the address is kept as a plain number.
  link.SetModbusConnectionType(mctRS485);
  link.SetServerAddress(17);
  EXPECT_EQ(link.ServerAddress(), 17u);
}

TEST(ConnectionHandler, FastTimersKeepTheFirstRememberedValuesAndHonourTheGuards) {
  TModbusConnectionHandler link;
  link.SetRefetchDelay(30);
  link.SetMaxRetries(4);
  link.SetReceiveTimeout(700);
  link.SetSendTimeout(800);
  link.FastRS485ConnectionTimers(100);
  // The second call does not take new values: the timeouts stay at the first call's 100. Reset
  // restores the values from before the first call: 30, 4, 700 and 800.
  link.FastRS485ConnectionTimers(50);
  EXPECT_TRUE(link.FastConnection());
  EXPECT_EQ(link.ReceiveTimeout(), 100u);
  EXPECT_EQ(link.SendTimeout(), 100u);
  EXPECT_EQ(link.MaxRetries(), 1u);
  EXPECT_EQ(link.RefetchDelay(), 0u);
  link.ResetRS485ConnectionTimers();
  EXPECT_FALSE(link.FastConnection());
  EXPECT_EQ(link.RefetchDelay(), 30u);
  EXPECT_EQ(link.MaxRetries(), 4u);
  EXPECT_EQ(link.ReceiveTimeout(), 700u);
  EXPECT_EQ(link.SendTimeout(), 800u);

  // Pass 0 turns multi-devices on and pass 1 turns fast detection off. Either one alone keeps the
  // fast timers from engaging, so the timeout stays at 700.
  for (int guard = 0; guard < 2; ++guard) {
    link.SetMultiDevices(guard == 0);
    link.SetUseFastSettingsForDetection(guard == 0);
    link.FastRS485ConnectionTimers(100);
    EXPECT_FALSE(link.FastConnection());
    EXPECT_EQ(link.ReceiveTimeout(), 700u);
  }
}

}  // namespace
}  // namespace kv
