// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QString>
#include <vector>

#include "devices/conditions/page_table.h"

// Which rows the pages of the RDC210/RDC260 device frame show (rdc210_pages.tsv).
namespace kv::rdc210 {

using ::kv::TPageRowKind;
using ::kv::TPageRows;
using ::kv::prkBound;
using ::kv::prkKept;
using ::kv::prkStatus;
using ::kv::prkReadout;
using ::kv::prkActions;

// The parsed table (parsed once per process).
const TPageTable& Pages();
inline const std::vector<TPageRows>& PageTable() { return Pages().Lines(); }
inline std::vector<int> PageRows(const QString& page = QString()) { return Pages().PageRows(page); }
inline std::vector<int> RowsOfKind(TPageRowKind kind) { return Pages().RowsOfKind(kind); }
inline bool IsActionRow(int label) { return Pages().IsActionRow(label); }

}  // namespace kv::rdc210
