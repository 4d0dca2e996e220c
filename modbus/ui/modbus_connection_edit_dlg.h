// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QDialog>

#include "modbus/ui/connection_settings.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QTabWidget;

namespace kv {

class TModbusConnectionHandler;

// The serial link settings: port, line settings and the transaction timing.
class TModbusConnectionEditDlg : public QDialog {
  Q_OBJECT
 public:
  TModbusConnectionEditDlg(TModbusConnectionHandler& handler, const QString& caption, QWidget* parent = nullptr);

  TSerialDialogValues Values() const;
  void SetValues(const TSerialDialogValues& values);
  // Whether OK had to reopen the port (it names another one than the open port).
  bool Reopened() const { return FReopened; }

  void accept() override;

 private:
  void SetTransactionValues(const TTransactionValues& v);

  TModbusConnectionHandler& FHandler;
  QTabWidget* FPages;
  QComboBox* FCmbPort;
  QButtonGroup* FBaudRates;
  QButtonGroup* FParity;
  QButtonGroup* FStopBits;
  QDoubleSpinBox* FEdRefetchDelay;
  QDoubleSpinBox* FEdSendTimeout;
  QDoubleSpinBox* FEdReceiveTimeout;
  QDoubleSpinBox* FEdMaxRetries;
  QCheckBox* FChkUseFastValues;
  bool FReopened = false;
};

// Opens the serial settings dialog when the serial link is active; true when the user
// pressed OK.
bool RS485ConnectionDetails(TModbusConnectionHandler& handler, QWidget* parent = nullptr);

}  // namespace kv
