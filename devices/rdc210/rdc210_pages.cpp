// SPDX-License-Identifier: GPL-3.0-or-later
#include "devices/rdc210/rdc210_pages.h"

#include "devices/rdc210/rdc210_catalogue.h"

namespace kv::rdc210 {

namespace detail {
extern const char kPageTable[];
}

const TPageTable& Pages() {
  // The table is parsed on first use, with row codes turned into labels by LabelOfCode, and every
  // later call reuses it.
  static const TPageTable table(detail::kPageTable, LabelOfCode);
  return table;
}

}  // namespace kv::rdc210
