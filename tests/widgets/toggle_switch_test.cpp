// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/toggle_switch.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

namespace kv {
namespace {

TEST(ToggleSwitch, ClickAndSpaceFlipItAndTheCaptionFollows) {
  TToggleSwitch sw;
  sw.show();
  EXPECT_FALSE(sw.isChecked());
  EXPECT_EQ(sw.StateText(), QStringLiteral("Off"));
  QSignalSpy spy(&sw, &QAbstractButton::toggled);
  // A click on the centre of the switch flips it from off to on.
  QTest::mouseClick(&sw, Qt::LeftButton, {}, sw.rect().center());
  EXPECT_TRUE(sw.isChecked());
  EXPECT_EQ(sw.StateText(), QStringLiteral("On"));
  // text() follows the caption of the current state.
  EXPECT_EQ(sw.text(), QStringLiteral("On"));  // what assistive tools read

  // The first caption is for the checked state: the switch is on, so StateText becomes "Open" at
  // once.
  sw.SetStateCaptions(QStringLiteral("Open"), QStringLiteral("Close"));
  EXPECT_EQ(sw.StateText(), QStringLiteral("Open"));
  sw.setFocus();
  QTest::keyClick(&sw, Qt::Key_Space);
  EXPECT_FALSE(sw.isChecked());
  EXPECT_EQ(sw.text(), QStringLiteral("Close"));
  // Two toggles, one from the click and one from Space; changing the captions emits nothing.
  EXPECT_EQ(spy.count(), 2);
  // The longer caption fits.
  EXPECT_GE(sw.sizeHint().width(),
            TToggleSwitch::kTrackWidth + sw.fontMetrics().horizontalAdvance(QStringLiteral("Close")));
}

}  // namespace
}  // namespace kv
