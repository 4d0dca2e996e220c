// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/ipv4_edit.h"

#include <gtest/gtest.h>

#include <QTest>

namespace kv {
namespace {

TEST(IPv4Edit, TypedKeysAreKeptOnlyWhileTheyCanStillFormAnAddress) {
  const struct {
    const char* Typed;
    const char* Shown;
    bool Complete;
    uint32_t Address;
  } cases[] = {
      {"256", "25", false, 0},                  // the 6 would make a part above 255
      {"10.1.2.3", "10.1.2.3", true, 0x0A010203},
      {"10.1.2", "10.1.2", false, 0},
      {"1.2.3.4.5", "1.2.3.45", true, 0x0102032D},  // no fifth part: the dot is refused
      {"192.168.a1.1", "192.168.1.1", true, 0xC0A80101},
      {"1234", "123", false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Typed);
    TIPv4Edit edit;
    edit.show();
    QTest::keyClicks(&edit, QString::fromLatin1(c.Typed));
    EXPECT_EQ(edit.text(), QString::fromLatin1(c.Shown));
    EXPECT_EQ(edit.IsComplete(), c.Complete);
    EXPECT_EQ(edit.Address(), c.Address);
  }
}

// The first part sits in the top byte: 0xC0A80114 splits into C0, A8, 01 and 14, which are 192,
// 168, 1 and 20.
TEST(IPv4Edit, AddressRoundTrip) {
  TIPv4Edit edit;
  edit.SetAddress(0xC0A80114);
  EXPECT_EQ(edit.text(), QStringLiteral("192.168.1.20"));
  EXPECT_EQ(edit.Address(), 0xC0A80114u);
}

}  // namespace
}  // namespace kv
