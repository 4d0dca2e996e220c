// SPDX-License-Identifier: GPL-3.0-or-later
// Writes cell tables into .xlsx workbooks: a new workbook with one sheet, or one more
// sheet in an existing workbook that keeps every other part of it as it was.
#pragma once

#include "tools/cell_table.h"

#include <QString>
#include <QStringList>

namespace kv {

// A name the spreadsheet accepts for a sheet: at most 31 characters, none of the
// characters [ ] : * ? / and backslash (replaced by "_"), not empty, and not one of `taken` (compared without case; a
// " (2)", " (3)", ... is appended then).
QString ValidSheetName(const QString& wanted, const QStringList& taken = {});

// Replaces `fileName` with a new workbook holding `table` in one sheet. The file is
// written beside the target and renamed over it, so a failure leaves the old file.
bool WriteWorkbook(const QString& fileName, const QString& sheetName, const TCellTable& table,
                   QString* error = nullptr);

// Adds `table` as a new sheet to the workbook `fileName`; the other sheets, their
// styles, strings, images and every other part stay as they are. The sheet name is
// made unique. A file that is no workbook is refused with an error and left untouched.
// `usedSheetName` receives the name the sheet got.
bool AddSheetToWorkbook(const QString& fileName, const QString& sheetName, const TCellTable& table,
                        QString* error = nullptr, QString* usedSheetName = nullptr);

// The sheet names of a workbook in their order (empty with `error` when unreadable).
QStringList WorkbookSheetNames(const QString& fileName, QString* error = nullptr);

}  // namespace kv
