// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/rdc210/io/wpx_update_dlg.h"

namespace kv {

TUpdateDeviceSoftwareDlg::TUpdateDeviceSoftwareDlg(QWidget* parent) : QDialog(parent) {}
TUpdateDeviceSoftwareDlg::~TUpdateDeviceSoftwareDlg() = default;
void TUpdateDeviceSoftwareDlg::SetUpdateFile(const QString& fileName) { FUpdate.PackagePath = fileName; }
void TUpdateDeviceSoftwareDlg::RunUpdate() {}
void TUpdateDeviceSoftwareDlg::reject() { QDialog::reject(); }
void TUpdateDeviceSoftwareDlg::Browse() {}
void TUpdateDeviceSoftwareDlg::SetBusy(bool busy) { FBusy = busy; }

}  // namespace kv
