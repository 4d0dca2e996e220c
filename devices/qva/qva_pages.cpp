// SPDX-License-Identifier: GPL-3.0-or-later
#include "devices/qva/qva_pages.h"

#include "devices/qva/qva_catalogue.h"

namespace kv::qva {

namespace detail {
extern const char kPageTable[];
}

const TPageTable& Pages() {
  // The table is parsed on the first call only, and its codes resolve to labels through
  // LabelOfCode.
  static const TPageTable table(detail::kPageTable, LabelOfCode);
  return table;
}

}  // namespace kv::qva
