// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "shell/wait_message_state.h"

using namespace kv;

// Hide with nothing shown fires no change. The first Show creates the message with Line1, a nested
// Show only sets Line2, and one Hide ends everything, giving three changes.
TEST(WaitMessage, NestedShowChangesOnlyTheSecondLineAndOneHideEndsIt) {
  TWaitMessageState w;
  int changes = 0;
  w.OnChanged = [&] { ++changes; };
  w.Hide();  // nothing to hide
  EXPECT_FALSE(w.Exists());
  EXPECT_EQ(changes, 0);

  w.Show("Updating to device Device 2");
  EXPECT_TRUE(w.Exists());
  EXPECT_TRUE(w.Visible());
  EXPECT_EQ(w.UsageCount(), 1);
  EXPECT_EQ(w.Line1(), "Updating to device Device 2");
  EXPECT_EQ(w.Line2(), "");

  w.Show("Reading");
  EXPECT_EQ(w.UsageCount(), 1);  // only creation counts
  EXPECT_EQ(w.Line1(), "Updating to device Device 2");
  EXPECT_EQ(w.Line2(), "Reading");

  w.Hide();
  EXPECT_FALSE(w.Exists());
  EXPECT_FALSE(w.Visible());
  EXPECT_EQ(w.UsageCount(), 0);
  EXPECT_EQ(changes, 3);
}

// While SplashPresent returns true, Show passes its text to OnSplashStatus. The message then
// exists but is not visible. Once the splash is gone, Show makes it visible and leaves the splash
// status untouched.
TEST(WaitMessage, TextGoesToTheSplashWhileItIsPresent) {
  TWaitMessageState w;
  bool splash = true;
  QString status;
  w.SplashPresent = [&] { return splash; };
  w.OnSplashStatus = [&](const QString& t) { status = t; };
  w.Show("Loading");
  EXPECT_EQ(status, "Loading");
  EXPECT_TRUE(w.Exists());
  EXPECT_FALSE(w.Visible());
  w.Hide();
  splash = false;
  w.Show("Saving");
  EXPECT_EQ(status, "Loading");
  EXPECT_TRUE(w.Visible());
  EXPECT_EQ(w.Line1(), "Saving");
}
