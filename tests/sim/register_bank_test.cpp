// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "sim/modbus_server.h"
#include "sim/register_bank.h"

namespace kv::sim {
namespace {

using Bytes = std::vector<uint8_t>;

// Rows before any "id" line belong to device 0, comments and blank lines are skipped, and a bare
// address ("9") takes value 0, so four rows come out.
TEST(RegisterMap, ReadsRangesHexValuesAndDeviceSections) {
  std::vector<TRegisterMapRow> rows;
  std::string error;
  ASSERT_TRUE(ParseRegisterMap("# comment\n100 7\n200-202 0x10  # trailing\n\nid 3\n5001 58\n9\n", rows, error))
      << error;
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0].DeviceId, 0);
  EXPECT_EQ(rows[1].First, 200);
  EXPECT_EQ(rows[1].Last, 202);
  EXPECT_EQ(rows[1].Value, 16);
  EXPECT_EQ(rows[2].DeviceId, 3);
  EXPECT_EQ(rows[2].Value, 58);
  EXPECT_EQ(rows[3].Value, 0);
}

TEST(RegisterMap, BadLinesAreReportedWithTheirNumber) {
  const std::pair<const char*, const char*> cases[] = {
      {"1 2\nx 1\n", "line 2"},        {"10-5 1\n", "line 1"},   {"70000 1\n", "line 1"},
      {"1 65536\n", "line 1"},         {"id 0\n", "line 1"},     {"1 2 3\n", "line 1"},
      {"\n\n1-x 4\n", "line 3"},
  };
  for (auto [text, where] : cases) {
    std::vector<TRegisterMapRow> rows;
    std::string error;
    EXPECT_FALSE(ParseRegisterMap(text, rows, error)) << text;
    EXPECT_NE(error.find(where), std::string::npos) << text << " -> " << error;
  }
}

TEST(FaultRule, ParsesEveryKindAndRejectsNonsense) {
  TFault f;
  std::string error;
  ASSERT_TRUE(ParseFault("2:exception:6@100-110", f, error)) << error;
  EXPECT_EQ(f.DeviceId, 2);
  EXPECT_EQ(f.Kind, TFaultKind::Exception);
  EXPECT_EQ(f.Arg, 6);
  EXPECT_EQ(f.First, 100);
  EXPECT_EQ(f.Last, 110);
  // Without an "@" range the fault applies to every register, shown as First -1.
  ASSERT_TRUE(ParseFault("0:delay:250", f, error));
  EXPECT_EQ(f.Kind, TFaultKind::Delay);
  EXPECT_EQ(f.First, -1);
  ASSERT_TRUE(ParseFault("1:clamp:60@3046", f, error)) << error;
  EXPECT_EQ(f.Kind, TFaultKind::Clamp);
  EXPECT_EQ(f.Arg, 60);
  EXPECT_EQ(f.First, 3046);
  // A clamp needs both a value and a range, and exception code 0 or device id 300 is refused.
  for (const char* bad : {"", "1", "1:boom", "x:noreply", "1:delay", "1:exception:0", "1:noreply@", "1:noreply@9-3",
                          "300:noreply", "1:clamp@3046", "1:clamp:60", "1:clamp:70000@3046"})
    EXPECT_FALSE(ParseFault(bad, f, error)) << bad;
}

TEST(RegisterBank, AnswersTheFourFunctionsAndRefusesWhatItCannotServe) {
  TRegisterBank bank;
  // Registers 10 to 19 all start at 5; the cases share this bank, so later replies depend on
  // earlier writes.
  bank.Map(10, 19, 5);
  struct Case {
    Bytes Request, Reply;
  } cases[] = {
      {{0x03, 0, 10, 0, 2}, {0x03, 4, 0, 5, 0, 5}},
      {{0x03, 0, 19, 0, 2}, {0x83, 2}},            // runs past the map
      {{0x03, 0, 10, 0, 0}, {0x83, 3}},            // no registers
      {{0x03, 0, 10, 0, 126}, {0x83, 3}},          // too many
      {{0x06, 0, 11, 0x12, 0x34}, {0x06, 0, 11, 0x12, 0x34}},
      {{0x06, 0, 9, 0, 1}, {0x86, 2}},
      {{0x10, 0, 12, 0, 2, 4, 0, 1, 0, 2}, {0x10, 0, 12, 0, 2}},
      {{0x10, 0, 12, 0, 2, 3, 0, 1, 0}, {0x90, 3}},  // byte count does not fit
      {{0x17, 0, 11, 0, 3, 0, 13, 0, 1, 2, 0, 9}, {0x17, 6, 0x12, 0x34, 0, 1, 0, 9}},  // write, then read
      {{0x04, 0, 10, 0, 1}, {0x84, 1}},
      {{0x03, 0}, {0x83, 3}},
  };
  // Function 0x17 writes 9 to register 13 before reading 11 to 13: 0x1234 from the 0x06 case, 1
  // from the 0x10 case, then 9. Reading 126 registers is refused because Modbus allows 125 at
  // most.
  for (const auto& c : cases) EXPECT_EQ(bank.Process(c.Request.data(), c.Request.size()), c.Reply) << int(c.Request[0]);
}

TEST(RegisterBank, ChecksumOfAKnownFrame) {
  // Modbus sends the CRC low byte first, so 0x0A84 appears on the line as 84 0A.
  const uint8_t frame[] = {0x01, 0x03, 0x00, 0x00, 0x00, 0x01};
  EXPECT_EQ(Crc16(frame, sizeof frame), 0x0A84);  // on the line: 84 0A
}

}  // namespace
}  // namespace kv::sim
