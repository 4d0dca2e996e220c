// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/rdc210/io/electrical_diagram.h"

namespace kv {

TCreatePdfDlg::TCreatePdfDlg(QWidget* parent) : QDialog(parent) {}

TElectricalDiagramHooks& ElectricalDiagramHooks() {
  static TElectricalDiagramHooks hooks;
  return hooks;
}

bool RunElectricalDiagram(QWidget*, TDeviceProperties*, const QString&, QWidget*) { return false; }

}  // namespace kv
