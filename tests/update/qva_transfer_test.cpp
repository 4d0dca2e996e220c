// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "tests/modbus/modbus_test_util.h"
#include "update/qva_software_transfer.h"

using namespace kv;

namespace {
// Each byte is i*7+1 cut to a char, so neighbouring bytes differ: bytes 0 and 1 are 1 and 8, and
// read as one big-endian word they give the 0x0108 checked below.
QByteArray Image(int bytes) {
  QByteArray b(bytes, '\0');
  for (int i = 0; i < bytes; ++i) b[i] = char(i * 7 + 1);
  return b;
}

// A device whose register 1 always names the same next block: enough to drive the
// transfer through every ending without the device's own update logic.
QByteArray MapWithNextBlock(int next) {
  return QByteArray("0 0\n1 ") + QByteArray::number(next) + "\n2-6 0\n200-201 0\n280-399 0\n";
}
}  // namespace

TEST(QVATransfer, BlocksAreBigEndianWordsOf112) {
  TQVASoftwareTransfer t(nullptr);
  QString error;
  // 225 bytes ends half a word into the data and is refused, while 224 bytes is exactly 112 words,
  // one block, and 226 bytes is 113 words, one word spilling into a second block.
  EXPECT_FALSE(t.LoadBytes(Image(225), &error));
  EXPECT_EQ(error, "Incorrect format of device software file");
  ASSERT_TRUE(t.LoadBytes(Image(224), &error));
  EXPECT_EQ(t.NumBlocks(), 1);
  EXPECT_EQ(t.FileWords()[0], 0x0108);
  ASSERT_TRUE(t.LoadBytes(Image(226), &error));
  EXPECT_EQ(t.NumBlocks(), 2);
  // Block numbers start at 1: the last block here holds six leading words, with 2 at index 1 for
  // the block asked for, followed by its single data word.
  QVector<quint16> second = t.BlockValues(2);
  EXPECT_EQ(second.mid(0, 6), (QVector<quint16>{0, 2, 0, 0, 0, 1}));
  EXPECT_EQ(second.size(), 7);
  EXPECT_EQ(t.BlockValues(1).size(), 6 + 112);
  EXPECT_FALSE(t.LoadFile("/nonexistent/qva.bin", &error));
  EXPECT_EQ(error, "Could not find selected device software file");
}

TEST(QVATransfer, EndingsAgainstADevice) {
  test::TTempDir dir;
  // next is what the device's register 1 reports after each block; transactions is how many fc=23
  // requests the simulator must have seen.
  struct Case { int next; int bytes; bool ok; int transactions; const char* message; bool reset; };
  const Case cases[] = {
      {2, 226, true, 2, "", false},          // block 1, then the last block 2
      {2, 224, true, 1, "", false},          // one block is also the last
      {65535, 226, false, 1, "Existing device software is equal to new device software", true},
      {0, 226, false, 1, "Error transferring device software", true},
      // Even a one-block image is not reported as updated when the device already runs it.
      {65535, 224, false, 1, "Existing device software is equal to new device software", true},
  };
  for (const auto& c : cases) {
    // A fresh simulator per case keeps the request log, and so the fc=23 count, from carrying over
    // between cases.
    test::TDevSim sim;
    ASSERT_TRUE(sim.StartTcp(MapWithNextBlock(c.next)));
    auto link = test::MakeTcpLink(sim.TcpPort());
    QString file = dir.Write("qva.bin", Image(c.bytes));
    TQVASoftwareTransfer t(link.get());
    // Zero wait keeps the loop fast; only the requests and reported messages are checked.
    t.PostTransferWaitMs = 0;
    QStringList messages;
    bool prepared = false, reset = false;
    // The assignment returns true, so preparation succeeds and the transfer goes on; every case
    // expects this hook to have run.
    t.OnPrepareDeviceSoftwareUpdate = [&] { return prepared = true; };
    t.OnResetDeviceSoftwareMode = [&] { reset = true; };
    t.OnError = [&](const QString& m) { messages << m; };
    t.OnInformation = [&](const QString& m) { messages << m; };
    // With next 2 and 226 bytes, block 1 then block 2 are written, two transactions; 65535 or 0
    // after the first block stops there with one transaction, a message and a reset.
    EXPECT_EQ(t.Execute(file), c.ok) << c.next;
    EXPECT_TRUE(prepared);
    EXPECT_EQ(t.IsUpdated(), c.ok);
    EXPECT_EQ(reset, c.reset);
    EXPECT_EQ(messages.join("|"), c.message);
    // fc=23 is the Modbus read/write-multiple-registers request, one per block sent.
    QStringList fc23 = sim.Requests().filter("fc=23");
    EXPECT_EQ(fc23.size(), c.transactions) << sim.Requests().join("\n").toStdString();
  }
}

TEST(QVATransfer, ResetWritesTwoZeroWordsAt200) {
  test::TDevSim sim;
  ASSERT_TRUE(sim.StartTcp(MapWithNextBlock(0)));
  auto link = test::MakeTcpLink(sim.TcpPort());
  TQVASoftwareTransfer t(link.get());
  EXPECT_TRUE(t.ResetUpdateMode());
  // Function 16 writes multiple registers: the two zero words go to registers 200 and 201 with
  // unit id 255.
  EXPECT_EQ(sim.Requests().filter("fc=16"), (QStringList{"id=255 fc=16 start=200 count=2"}));
}
