// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QDialog>

#include "modbus/ui/connection_settings.h"

class QDoubleSpinBox;

namespace kv {

class TModbusConnectionHandler;

// The TCP link settings: the port and the three time-outs.
class TModbusTCPIPConnectionEditorDlg : public QDialog {
  Q_OBJECT
 public:
  explicit TModbusTCPIPConnectionEditorDlg(TModbusConnectionHandler& handler, QWidget* parent = nullptr);

  TTCPDialogValues Values() const;
  void SetValues(const TTCPDialogValues& values);

  void accept() override;

 private:
  TModbusConnectionHandler& FHandler;
  QDoubleSpinBox* FEdTCPIPPort;
  QDoubleSpinBox* FEdConnectionTimeout;
  QDoubleSpinBox* FEdReadTimeout;
  QDoubleSpinBox* FEdTimeout;
};

// Opens the TCP settings dialog when the TCP link is active; true when the user pressed OK.
bool TCPIPConnectionDetails(TModbusConnectionHandler& handler, QWidget* parent = nullptr);

}  // namespace kv
