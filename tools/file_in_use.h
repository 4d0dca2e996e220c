// SPDX-License-Identifier: GPL-3.0-or-later
// Whether a file another program holds open: here a workbook is in use when it cannot
// be opened for writing or a spreadsheet program's lock file ".~lock.<name>#" stands
// beside it (the office suites on this platform do not lock the file itself).
#pragma once

#include <QString>

namespace kv {

// False for a file that does not exist (nothing holds it).
bool IsFileInUse(const QString& fileName);

}  // namespace kv
