// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <algorithm>
#include <functional>
#include <vector>

namespace kv {

// An event with an ordered list of handlers, for classes that are not QObjects.
// Handlers run in the order they were added. A handler may add or remove handlers
// while the event runs: one added then waits for the next call, one removed is not
// called any more, even in the running call (a notification that makes a screen drop
// its fields must not reach the fields it just freed).
template <typename... Args>
class TMulticastEvent {
 public:
  using Handler = std::function<void(Args...)>;
  using Token = int;

  Token Add(Handler h) {
    Token t = ++FNextToken;
    FHandlers.push_back({t, std::move(h)});
    return t;
  }
  void Remove(Token t) {
    FHandlers.erase(std::remove_if(FHandlers.begin(), FHandlers.end(), [t](const Slot& s) { return s.Id == t; }),
                    FHandlers.end());
  }
  void Clear() { FHandlers.clear(); }
  size_t Count() const { return FHandlers.size(); }
  bool Empty() const { return FHandlers.empty(); }

  void Invoke(Args... args) const {
    std::vector<Token> tokens;
    tokens.reserve(FHandlers.size());
    for (const auto& s : FHandlers) tokens.push_back(s.Id);
    for (Token t : tokens) {
      auto it = std::find_if(FHandlers.begin(), FHandlers.end(), [t](const Slot& s) { return s.Id == t; });
      if (it == FHandlers.end()) continue;
      Handler h = it->Fn;  // a copy: the handler may remove itself while it runs
      if (h) h(args...);
    }
  }
  void operator()(Args... args) const { Invoke(args...); }

 private:
  struct Slot {
    Token Id;
    Handler Fn;
  };
  std::vector<Slot> FHandlers;
  Token FNextToken = 0;
};

}  // namespace kv
