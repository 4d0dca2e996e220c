// SPDX-License-Identifier: GPL-3.0-or-later
// The program's QVA software transfer against the simulated QVA, end to end, over TCP
// and over RTU: the device asks for the blocks, keeps the new software and restarts.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <memory>

#include "devices/qva/qva_update_mode.h"
#include "tests/modbus/modbus_test_util.h"
#include "update/qva_software_transfer.h"

namespace kv {
namespace {

constexpr quint32 kPassword = 20240312;

QByteArray Image(int bytes, int seed) {
  QByteArray b(bytes, '\0');
  for (int i = 0; i < bytes; ++i) b[i] = char(i * 7 + seed);
  return b;
}

QByteArray ReadFile(const QString& name) {
  QFile f(name);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// One write of consecutive registers; true when the device took it.
bool Write(TModbusConnectionHandler& link, quint16 start, const QVector<quint16>& values) {
  auto ok = std::make_shared<int>(-1);
  link.WriteMultipleRegisters(start, values, [ok](const TTransactionInfo& info, const QVector<quint16>&, int, quint16) {
    *ok = info.Reply == mrSuccess;
  });
  WaitForTransactionsToFinish(link, [ok] { return *ok < 0 ? 1 : 0; }, 5000);
  return *ok == 1;
}

// The register, or -1 when the device did not answer.
int Read(TModbusConnectionHandler& link, quint16 addr) {
  auto done = std::make_shared<bool>(false);
  auto value = std::make_shared<int>(-1);
  link.ReadHoldingRegisters(addr, 1, [done, value](const TTransactionInfo& info, const QVector<quint16>& v, int, quint16) {
    if (info.Reply == mrSuccess && !v.isEmpty()) *value = v[0];
    *done = true;
  });
  WaitForTransactionsToFinish(link, [done] { return *done ? 0 : 1; }, 5000);
  return *done ? *value : -1;
}

// What the QVA frame does before a transfer: service access, manual operation, then the
// update-mode command high word first.
bool Prepare(TModbusConnectionHandler& link) {
  return Write(link, qva::kServicePasswordRegister, {quint16(kPassword >> 16), quint16(kPassword & 0xFFFF)}) &&
         Write(link, 3000, {1}) &&
         Write(link, qva::kUpdateModeRegister,
               {quint16(qva::kUpdateModeCommand >> 16), quint16(qva::kUpdateModeCommand & 0xFFFF)});
}

template <typename Pred>
bool WaitFor(Pred pred, int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) {
    if (pred()) return true;
    QThread::msleep(50);
  }
  return pred();
}

struct TCase {
  const char* Name;
  int Bytes;
  bool SameAsRunning;
  QStringList Args;
  QVector<QPair<int, int>> Steps;  // block sent, block asked for next
  bool Ok;
  QString Message;
};

QVector<QPair<int, int>> Steps(const TQVASoftwareTransfer& t) {
  QVector<QPair<int, int>> s;
  for (const auto& step : t.Steps()) s.append({step.Block, step.NextBlock});
  return s;
}

// Starts a QVA running `running`, transfers `offered` with the program's transfer and
// checks the steps, the ending and the software the device keeps.
void RunCase(const TCase& c, bool rtu) {
  SCOPED_TRACE(std::string(c.Name) + (rtu ? " over RTU" : " over TCP"));
  test::TTempDir dir;
  const QByteArray running = Image(300, 101);
  const QByteArray offered = c.SameAsRunning ? running : Image(c.Bytes, 1);
  const QString imageFile = dir.Write("running.bin", running);
  const QString offeredFile = dir.Write("offered.bin", offered);
  std::unique_ptr<test::TPtyPair> pty;
  QStringList args{"--family", "qva", "--image", imageFile, "--reboot-ms", "1500"};
  if (rtu) {
    pty = std::make_unique<test::TPtyPair>();
    QString err;
    ASSERT_TRUE(pty->Start(&err)) << err.toStdString();
    args << "--serial" << pty->A() << "--baud" << "38400" << "--parity" << "N";
  } else {
    args << "--tcp" << "127.0.0.1:0";
  }
  qputenv("KELVANTO_DEVSIM_SERVICE_PASSWORD", QByteArray::number(kPassword));
  test::TDevSim sim;
  QString err;
  const bool started = sim.Start(args + c.Args, 1, &err);
  qunsetenv("KELVANTO_DEVSIM_SERVICE_PASSWORD");
  ASSERT_TRUE(started) << err.toStdString();
  auto link = rtu ? test::MakeRtuLink(pty->B(), 1) : test::MakeTcpLink(sim.TcpPort());

  TQVASoftwareTransfer t(link.get());
  t.PostTransferWaitMs = 0;
  QStringList messages;
  bool reset = false;
  t.OnPrepareDeviceSoftwareUpdate = [&] { return Prepare(*link); };
  t.OnResetDeviceSoftwareMode = [&] { reset = t.ResetUpdateMode(); };
  t.OnError = [&](const QString& m) { messages << m; };
  t.OnInformation = [&](const QString& m) { messages << m; };
  EXPECT_EQ(t.Execute(offeredFile), c.Ok);
  EXPECT_EQ(Steps(t), c.Steps);
  EXPECT_EQ(messages.join("|"), c.Message);
  if (c.Ok) {
    // The device keeps the new software and restarts: silent first, then back at the
    // lowest access level.
    if (c.Bytes % 224 != 0) EXPECT_EQ(Read(*link, 3058), -1);
    EXPECT_TRUE(WaitFor([&] { return ReadFile(imageFile) == offered; }, 6000));
    EXPECT_TRUE(WaitFor([&] { return Read(*link, 3058) == 1; }, 6000));
  } else {
    EXPECT_TRUE(reset);
    EXPECT_EQ(Read(*link, 0), 0);  // out of update mode
    EXPECT_EQ(ReadFile(imageFile), running);
  }
}

const TCase kCases[] = {
    {"one full block", 224, false, {}, {{1, 2}}, true, ""},
    {"a second block of one word", 226, false, {}, {{1, 2}, {2, 3}}, true, ""},
    {"the device asks for block 3 after block 5",
     6 * 224 + 2,
     false,
     {"--qva-fault", "askblock=5:3"},
     {{1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 3}, {3, 4}, {4, 5}, {5, 6}, {6, 7}, {7, 8}},
     true,
     ""},
    {"the device runs this software already", 0, true, {}, {{1, 65535}}, false,
     "Existing device software is equal to new device software"},
};

TEST(QVASimTransfer, OverTcp) {
  for (const TCase& c : kCases) RunCase(c, false);
}

TEST(QVASimTransfer, OverRtu) {
  for (const TCase& c : kCases) RunCase(c, true);
}

// A block whose reply comes after the transfer stopped waiting for it: the transfer
// fails at that block, and the reply, when it comes, changes nothing the transfer kept.
TEST(QVASimTransfer, BlockReplyAfterTheWaitGaveUp) {
  test::TTempDir dir;
  const QString imageFile = dir.Write("running.bin", Image(300, 101));
  const QString offeredFile = dir.Write("offered.bin", Image(226, 1));
  qputenv("KELVANTO_DEVSIM_SERVICE_PASSWORD", QByteArray::number(kPassword));
  test::TDevSim sim;
  QString err;
  const bool started = sim.Start({"--family", "qva", "--image", imageFile, "--tcp", "127.0.0.1:0", "--fault",
                                  "0:delay:800@0"},
                                 1, &err);
  qunsetenv("KELVANTO_DEVSIM_SERVICE_PASSWORD");
  ASSERT_TRUE(started) << err.toStdString();
  auto link = test::MakeTcpLink(sim.TcpPort());
  link->SetReadTimeout(3000);  // the link waits for the slow reply, the transfer does not
  link->SetTimeout(3000);
  TQVASoftwareTransfer t(link.get());
  t.PostTransferWaitMs = 0;
  t.TransactionTimeoutMs = 150;
  QStringList messages;
  t.OnPrepareDeviceSoftwareUpdate = [&] { return Prepare(*link); };
  t.OnError = [&](const QString& m) { messages << m; };
  EXPECT_FALSE(t.Execute(offeredFile));
  const QVector<QPair<int, int>> steps{{1, 0}};
  EXPECT_EQ(Steps(t), steps);
  EXPECT_EQ(messages.join("|"), "Error transferring device software");
  ASSERT_TRUE(WaitForTransactionsToFinish(*link, {}, 5000));
  EXPECT_EQ(Steps(t), steps);
  EXPECT_EQ(ReadFile(imageFile), Image(300, 101));
}

// Without service access the device refuses update mode, so no block is ever sent.
TEST(QVASimTransfer, UpdateModeNeedsServiceAccess) {
  test::TDevSim sim;
  ASSERT_TRUE(sim.Start({"--family", "qva", "--tcp", "127.0.0.1:0"}));
  auto link = test::MakeTcpLink(sim.TcpPort());
  EXPECT_FALSE(Write(*link, qva::kUpdateModeRegister,
                     {quint16(qva::kUpdateModeCommand >> 16), quint16(qva::kUpdateModeCommand & 0xFFFF)}));
  QVector<quint16> block{0, 1, 0, 0, 0, 1, 42};
  EXPECT_FALSE(Write(*link, qva::kBlockWriteRegister, block));
}

}  // namespace
}  // namespace kv
