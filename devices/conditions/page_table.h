// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QString>
#include <functional>
#include <vector>

// Which catalogue rows the pages of a device frame show: a table kept beside each
// family's catalogue, so that the pages and the headless program select the same rows.
// Lines are "kind<TAB>page<TAB>code,code,..." or, for rows that sit in a group box of the
// page, "kind<TAB>page<TAB>group<TAB>code,code,..."; "#" starts a comment line.
namespace kv {

enum TPageRowKind {
  prkBound,    // the page binds a control to the row
  prkKept,     // the page keeps the row's value in controls of its own
  prkStatus,   // read by a status update
  prkReadout,  // shown first in the status read-out and offered to data acquisition
  prkActions,  // commands of the frame rather than settings
};

// One line of the table: the rows of one kind on one page, in binding order.
struct TPageRows {
  TPageRowKind Kind = prkBound;
  QString Page;
  // The caption of the group box the rows sit in ("Tab|Group:" on pages with tabs); empty
  // when the table gives none.
  QString Group;
  std::vector<int> Labels;
};

class TPageTable {
 public:
  // Parses the table; a code that names no row (labelOf answers -1) or a malformed line is
  // a fault of the program and throws std::logic_error.
  TPageTable(const char* text, const std::function<int(const QString& code)>& labelOf);

  const std::vector<TPageRows>& Lines() const { return FLines; }
  // The rows bound or kept on one page (or on every page when page is empty), ascending,
  // each once.
  std::vector<int> PageRows(const QString& page = QString()) const;
  // The bound and kept lines of one page, in table order (the order the page shows its
  // groups in).
  std::vector<TPageRows> PageLines(const QString& page) const;
  // The rows of one kind, in table order.
  std::vector<int> RowsOfKind(TPageRowKind kind) const;
  bool IsActionRow(int label) const;

 private:
  std::vector<TPageRows> FLines;
  std::vector<int> FActions;
};

}  // namespace kv
