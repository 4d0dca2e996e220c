// SPDX-License-Identifier: GPL-3.0-or-later
#include "modbus/ui/modbus_tcpip_connection_editor_dlg.h"

#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QVBoxLayout>

#include "model/translate_qt.h"
#include "modbus/modbus_connection_handler.h"
#include "modbus/ui/link_dialog_parts.h"

namespace kv {

// The handler is held by reference and written in accept, so it must outlive the dialog.
TModbusTCPIPConnectionEditorDlg::TModbusTCPIPConnectionEditorDlg(TModbusConnectionHandler& handler, QWidget* parent)
    : QDialog(parent), FHandler(handler) {
  setObjectName(QStringLiteral("ModbusTCPIPConnectionEditorDlg"));
  setWindowTitle(LinkDialogTitle());
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  form->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
  FEdTCPIPPort = AddNumberRow(form, TrQ("TCP/IP port:"), "EdTCPIPPort", {}, 0, 65535);
  // The upper bound is the largest int, so the int casts in Values cannot overflow; the port range
  // 0..65535 likewise fits quint16.
  FEdConnectionTimeout = AddNumberRow(form, TrQ("Connection timeout [ms]:"), "EdConnectionTimeout", {}, 0, 2147483647);
  FEdReadTimeout = AddNumberRow(form, TrQ("Read timeout [ms]:"), "EdReadTimeout", {}, 0, 2147483647);
  FEdTimeout = AddNumberRow(form, TrQ("Total transaction timeout [ms]:"), "EdTimeout", {}, 0, 2147483647);
  layout->addLayout(form);
  layout->addStretch(1);
  layout->addWidget(MakeOkCancel(this));
  // This runs only after all four spin boxes exist, because SetValues dereferences each of them.
  SetValues(ReadTCPDialogValues(FHandler));
}

// Each cast drops any fraction toward zero, so a spin box showing 1500.7 yields 1500.
TTCPDialogValues TModbusTCPIPConnectionEditorDlg::Values() const {
  TTCPDialogValues v;
  v.Port = static_cast<quint16>(FEdTCPIPPort->value());
  v.ConnectionTimeout = static_cast<int>(FEdConnectionTimeout->value());
  v.ReadTimeout = static_cast<int>(FEdReadTimeout->value());
  v.Timeout = static_cast<int>(FEdTimeout->value());
  return v;
}

void TModbusTCPIPConnectionEditorDlg::SetValues(const TTCPDialogValues& v) {
  FEdTCPIPPort->setValue(v.Port);
  FEdConnectionTimeout->setValue(v.ConnectionTimeout);
  FEdReadTimeout->setValue(v.ReadTimeout);
  FEdTimeout->setValue(v.Timeout);
}

// The handler is updated before QDialog::accept closes the dialog; Cancel goes through reject, so
// the handler stays as it was.
void TModbusTCPIPConnectionEditorDlg::accept() {
  ApplyTCPDialogValues(FHandler, Values());
  QDialog::accept();
}

bool TCPIPConnectionDetails(TModbusConnectionHandler& handler, QWidget* parent) {
  // When the link is not TCP/IP, no dialog opens and the result is the same as Cancel.
  if (handler.ModbusConnectionType() != mctTCPIP) return false;
  TModbusTCPIPConnectionEditorDlg dlg(handler, parent);
  return dlg.exec() == QDialog::Accepted;
}

}  // namespace kv
