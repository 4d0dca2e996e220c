// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

namespace kv {

// Handlers called in the order they were added. Unlike a plain multicast event, a
// handler removed while the list runs is not called any more: a notification that
// makes a screen drop its fields must not reach the fields it just freed.
template <typename... Args>
class TNotificationList {
 public:
  using Handler = std::function<void(Args...)>;
  int Add(Handler h) {
    FHandlers.emplace_back(++FLastToken, std::move(h));
    return FLastToken;
  }
  void Remove(int token) {
    FHandlers.erase(std::remove_if(FHandlers.begin(), FHandlers.end(), [token](const auto& p) { return p.first == token; }),
                    FHandlers.end());
  }
  size_t Count() const { return FHandlers.size(); }
  void Invoke(Args... args) const {
    std::vector<int> tokens;
    for (const auto& p : FHandlers) tokens.push_back(p.first);
    for (int t : tokens) {
      auto it = std::find_if(FHandlers.begin(), FHandlers.end(), [t](const auto& p) { return p.first == t; });
      if (it == FHandlers.end()) continue;
      Handler h = it->second;  // the handler may remove itself while it runs
      if (h) h(args...);
    }
  }

 private:
  std::vector<std::pair<int, Handler>> FHandlers;
  int FLastToken = 0;
};

}  // namespace kv
