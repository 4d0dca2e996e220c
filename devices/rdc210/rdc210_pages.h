// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QString>
#include <vector>

// Which rows the pages of the RDC210/RDC260 device frame show: a table kept beside the
// catalogue, so that the pages and the headless program select the same rows.
namespace kv::rdc210 {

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
  std::vector<int> Labels;
};

// The parsed table in table order (parsed once per process; a code that names no row
// of the catalogue is a fault of the program and throws std::logic_error).
const std::vector<TPageRows>& PageTable();

// The rows bound or kept on one page (or on every page when page is empty), ascending,
// each once.
std::vector<int> PageRows(const QString& page = QString());
// The rows of one kind, in table order.
std::vector<int> RowsOfKind(TPageRowKind kind);
bool IsActionRow(int label);

}  // namespace kv::rdc210
