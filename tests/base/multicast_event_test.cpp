// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "base/multicast_event.h"

TEST(MulticastEvent, CallsInSubscriptionOrderAndSurvivesRemovalDuringCall) {
  kv::TMulticastEvent<int> ev;
  std::vector<std::string> calls;
  kv::TMulticastEvent<int>::Token second = 0;
  ev.Add([&](int v) { calls.push_back("a" + std::to_string(v)); ev.Remove(second); });
  second = ev.Add([&](int v) { calls.push_back("b" + std::to_string(v)); });
  ev.Add([&](int v) { calls.push_back("c" + std::to_string(v)); });
  ev(1);
  ev(2);
  EXPECT_EQ(calls, (std::vector<std::string>{"a1", "b1", "c1", "a2", "c2"}));
  EXPECT_EQ(ev.Count(), 2u);
}
