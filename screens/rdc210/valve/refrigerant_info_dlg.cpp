// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/rdc210/valve/refrigerant_info_dlg.h"

namespace kv {

bool HasRefrigerantInfo(const QString&) { return false; }
void ShowRefrigerantInfo(QWidget*, const QString&) {}

}  // namespace kv
