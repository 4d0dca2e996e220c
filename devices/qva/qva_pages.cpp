// SPDX-License-Identifier: GPL-3.0-or-later
#include "devices/qva/qva_pages.h"

#include <QHash>
#include <QStringList>
#include <algorithm>
#include <stdexcept>

#include "devices/qva/qva_catalogue.h"

namespace kv::qva {

namespace detail {
extern const char kPageTable[];
}

namespace {

std::vector<TPageRows> ParseTable() {
  QHash<QString, int> labelOfCode;
  const auto& rows = ParameterRows();
  for (size_t i = 0; i < rows.size(); ++i) labelOfCode.insert(rows[i].Code, int(i));
  std::vector<TPageRows> out;
  const QStringList lines = QString::fromUtf8(detail::kPageTable).split(QLatin1Char('\n'));
  for (const QString& raw : lines) {
    const QString line = raw.trimmed();
    if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
    const QStringList cols = raw.split(QLatin1Char('\t'));
    if (cols.size() != 3) throw std::logic_error("page table: line without three columns: " + raw.toStdString());
    static const QStringList kinds = {"bound", "kept", "status", "readout", "actions"};
    const int kind = int(kinds.indexOf(cols[0].trimmed()));
    if (kind < 0) throw std::logic_error("page table: unknown kind " + cols[0].toStdString());
    TPageRows r;
    r.Kind = TPageRowKind(kind);
    r.Page = cols[1].trimmed();
    for (const QString& c : cols[2].split(QLatin1Char(','), Qt::SkipEmptyParts)) {
      const auto it = labelOfCode.constFind(c.trimmed());
      if (it == labelOfCode.constEnd()) throw std::logic_error("page table: no row " + c.toStdString());
      r.Labels.push_back(*it);
    }
    out.push_back(std::move(r));
  }
  return out;
}

}  // namespace

const std::vector<TPageRows>& PageTable() {
  static const std::vector<TPageRows> table = ParseTable();
  return table;
}

std::vector<int> PageRows(const QString& page) {
  std::vector<int> out;
  for (const TPageRows& r : PageTable())
    if ((r.Kind == prkBound || r.Kind == prkKept) && (page.isEmpty() || r.Page == page))
      out.insert(out.end(), r.Labels.begin(), r.Labels.end());
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

std::vector<int> RowsOfKind(TPageRowKind kind) {
  std::vector<int> out;
  for (const TPageRows& r : PageTable())
    if (r.Kind == kind) out.insert(out.end(), r.Labels.begin(), r.Labels.end());
  return out;
}

bool IsActionRow(int label) {
  static const std::vector<int> actions = RowsOfKind(prkActions);
  return std::find(actions.begin(), actions.end(), label) != actions.end();
}

}  // namespace kv::qva
