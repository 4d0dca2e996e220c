// SPDX-License-Identifier: GPL-3.0-or-later
#include "devices/rdc210/rdc210_pages.h"

#include <QHash>

#include "devices/rdc210/rdc210_catalogue.h"

namespace kv::rdc210 {

namespace detail {
extern const char kPageTable[];
}

const TPageTable& Pages() {
  static const TPageTable table(detail::kPageTable, [](const QString& code) {
    static const QHash<QString, int> labels = [] {
      QHash<QString, int> h;
      const auto& rows = ParameterRows();
      for (size_t i = 0; i < rows.size(); ++i) h.insert(rows[i].Code, int(i));
      return h;
    }();
    return labels.value(code, -1);
  });
  return table;
}

}  // namespace kv::rdc210
