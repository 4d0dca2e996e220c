// SPDX-License-Identifier: GPL-3.0-or-later
#include "devices/conditions/page_table.h"

#include <QStringList>
#include <algorithm>
#include <stdexcept>

namespace kv {

// Each non-blank line that is not a comment becomes one TPageRows, in table order, with codes
// mapped to labels by labelOf. The first fault throws and ends construction.
TPageTable::TPageTable(const char* text, const std::function<int(const QString& code)>& labelOf) {
  static const QStringList kinds = {"bound", "kept", "status", "readout", "actions"};
  const QStringList lines = QString::fromUtf8(text).split(QLatin1Char('\n'));
  for (const QString& raw : lines) {
    const QString line = raw.trimmed();
    if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
    // Columns are split on tabs from the untrimmed line and trimmed one by one, so spaces alone
    // never separate columns.
    const QStringList cols = raw.split(QLatin1Char('\t'));
    if (cols.size() != 3 && cols.size() != 4)
      throw std::logic_error("page table: line without three or four columns: " + raw.toStdString());
    // The kind is its index in kinds, which follows TPageRowKind: "bound" gives prkBound,
    // "actions" gives prkActions.
    const int kind = int(kinds.indexOf(cols[0].trimmed()));
    if (kind < 0) throw std::logic_error("page table: unknown kind " + cols[0].toStdString());
    TPageRows r;
    r.Kind = TPageRowKind(kind);
    r.Page = cols[1].trimmed();
    if (cols.size() == 4) r.Group = cols[2].trimmed();
    // Codes come from the last column, with empty pieces skipped: "a,,b," yields two codes.
    for (const QString& c : cols.back().split(QLatin1Char(','), Qt::SkipEmptyParts)) {
      const int label = labelOf(c.trimmed());
      if (label < 0) throw std::logic_error("page table: no row " + c.toStdString());
      r.Labels.push_back(label);
    }
    FLines.push_back(std::move(r));
  }
  // Built once after all lines are read, so IsActionRow searches a single vector.
  FActions = RowsOfKind(prkActions);
}

std::vector<int> TPageTable::PageRows(const QString& page) const {
  std::vector<int> out;
  for (const TPageRows& r : FLines)
    if ((r.Kind == prkBound || r.Kind == prkKept) && (page.isEmpty() || r.Page == page))
      out.insert(out.end(), r.Labels.begin(), r.Labels.end());
  // Sorting then removing adjacent duplicates lists a row once even when several lines name it:
  // [7,3] and [3,5] give [3,5,7].
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

std::vector<TPageRows> TPageTable::PageLines(const QString& page) const {
  std::vector<TPageRows> out;
  for (const TPageRows& r : FLines)
    if ((r.Kind == prkBound || r.Kind == prkKept) && r.Page == page) out.push_back(r);
  return out;
}

std::vector<int> TPageTable::RowsOfKind(TPageRowKind kind) const {
  std::vector<int> out;
  for (const TPageRows& r : FLines)
    if (r.Kind == kind) out.insert(out.end(), r.Labels.begin(), r.Labels.end());
  return out;
}

bool TPageTable::IsActionRow(int label) const {
  return std::find(FActions.begin(), FActions.end(), label) != FActions.end();
}

}  // namespace kv
