// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/multicast_event.h"

// A handler removed during a call is not reached in that call; one added during a call
// waits for the next; a handler may remove itself and the rest still run.
TEST(MulticastEvent, ChangesDuringACall) {
  kv::TMulticastEvent<int> ev;
  std::vector<std::string> calls;
  kv::TMulticastEvent<int>::Token second = 0, self = 0;
  ev.Add([&](int v) {
    calls.push_back("a" + std::to_string(v));
    ev.Remove(second);
    if (v == 1) ev.Add([&](int w) { calls.push_back("n" + std::to_string(w)); });
  });
  second = ev.Add([&](int v) { calls.push_back("b" + std::to_string(v)); });
  self = ev.Add([&](int v) {
    calls.push_back("s" + std::to_string(v));
    ev.Remove(self);
  });
  ev.Add([&](int v) { calls.push_back("c" + std::to_string(v)); });
  ev(1);
  ev(2);
  EXPECT_EQ(calls, (std::vector<std::string>{"a1", "s1", "c1", "a2", "c2", "n2"}));
  EXPECT_EQ(ev.Count(), 3u);
}

// The case the removal rule exists for: a handler frees an object whose own handler
// comes later in the same call.
TEST(MulticastEvent, FreedSubscriberIsNotReached) {
  kv::TMulticastEvent<> ev;
  struct TField {
    kv::TMulticastEvent<>& Event;
    kv::TMulticastEvent<>::Token Token;
    int* Hits;
    TField(kv::TMulticastEvent<>& e, int* hits) : Event(e), Hits(hits) { Token = e.Add([this] { ++*Hits; }); }
    ~TField() { Event.Remove(Token); }
  };
  int hits = 0;
  std::unique_ptr<TField> field;
  ev.Add([&] { field.reset(); });
  field = std::make_unique<TField>(ev, &hits);
  ev();
  EXPECT_EQ(hits, 0);
  EXPECT_EQ(ev.Count(), 1u);

  // Clearing during a call stops the handlers still to come.
  kv::TMulticastEvent<> cleared;
  int later = 0;
  cleared.Add([&] { cleared.Clear(); });
  cleared.Add([&] { ++later; });
  cleared();
  EXPECT_EQ(later, 0);
  EXPECT_TRUE(cleared.Empty());
}
