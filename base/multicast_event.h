// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <algorithm>
#include <functional>
#include <vector>

namespace kv {

// An event with an ordered list of handlers, for classes that are not QObjects.
// Handlers run in the order they were added; a handler may add or remove handlers
// while the event runs (the change applies from the next call).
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
    auto copy = FHandlers;
    for (const auto& s : copy)
      if (s.Fn) s.Fn(args...);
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
