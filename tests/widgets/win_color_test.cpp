// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/win_color.h"

#include <gtest/gtest.h>

namespace kv {
namespace {

TEST(WinColor, BlueGreenRedBothWays) {
  const struct {
    uint32_t Win;
    const char* Rgb;
  } cases[] = {{0x514C49, "#494c51"}, {0xEACBB6, "#b6cbea"}, {9998470, "#869098"}, {11916795, "#fbd5b5"}};
  // A Windows colour keeps red in its low byte: 0x514C49 has red 0x49 and blue 0x51, so it shows
  // as #494c51, and converting back must give the same number.
  for (const auto& c : cases) {
    EXPECT_EQ(ColorFromWinColor(c.Win).name().toStdString(), c.Rgb);
    EXPECT_EQ(WinColorFromColor(QColor(QString::fromLatin1(c.Rgb))), c.Win);
  }
}

}  // namespace
}  // namespace kv
