// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/rdc210/io/parameter_info_dlg.h"

namespace kv {

TParameterInfoDlg::TParameterInfoDlg(QWidget* parent) : QDialog(parent) {}
TParameterInfoDlg::~TParameterInfoDlg() = default;

void TParameterInfoDlg::SetValues(TDeviceType deviceType, TModbusParameterList* params,
                                  const QHash<int, QWidget*>* additionalControls, const std::vector<int>& actionRows,
                                  const std::vector<int>& statusRows) {
  FDeviceType = deviceType;
  FParams = params;
  FAdditional = additionalControls;
  FActionRows = actionRows;
  FStatusRows = statusRows;
}
void TParameterInfoDlg::UpdateParams() {}
void TParameterInfoDlg::GetInfo() {}
void TParameterInfoDlg::FindParameter() {}
void TParameterInfoDlg::ClearResults() {}

}  // namespace kv
