// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <initializer_list>
#include <string>

namespace kv {

// Puts the arguments in place of the "%s" of a (translated) message text, in order.
inline std::string FillText(const char* format, std::initializer_list<std::string> args) {
  std::string out;
  auto it = args.begin();
  for (const char* p = format; *p; ++p) {
    if (p[0] == '%' && p[1] == 's' && it != args.end()) {
      out += *it++;
      ++p;
    } else {
      out += *p;
    }
  }
  return out;
}

}  // namespace kv
