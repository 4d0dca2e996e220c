// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

#include <functional>

#include "model/modbus_item_list.h"
#include "screens/frame_parameters.h"

class QComboBox;
class QLineEdit;
class QSpinBox;
class QVBoxLayout;

namespace kv {

class TIPv4Edit;
class TNumericalInput;
class TQVAProperties;
class TWidgetParameterControl;

// What every page of the QVA frame shares: the description it edits, and rows laid out as
// caption, control and unit in a group's grid, each bound to its catalogue row.
class TFrameQVAPage : public TFrameParameters {
  Q_OBJECT
 public:
  explicit TFrameQVAPage(QWidget* parent = nullptr);

  // Not owned; the description the page edits.
  TQVAProperties* QVAProperties = nullptr;
  virtual void EnableReadWrite(bool enabled) { (void)enabled; }

 protected:
  QGroupBox* AddGroup(QVBoxLayout* lay, const QString& title, QGridLayout*& grid);
  // Adds and binds one row: its caption (the description and ":" unless given), the
  // control its type needs and its unit; returns the control's widget.
  QWidget* AddRow(QGridLayout* grid, int label, const QString& caption = QString());
  QLabel* AddNote(QVBoxLayout* lay, const QStringList& lines, const char* name);
  QPushButton* MakeButton(const char* name, const QString& caption, QWidget* parent);
  // The bound control of a row (nullptr when the row is not on this page).
  TWidgetParameterControl* ControlOf(int label) const;

 private:
  QHash<int, TWidgetParameterControl*> FControls;
};

// "Control": operation, setpoints and the valve set-up.
class TFrameControlParameters : public TFrameQVAPage {
  Q_OBJECT
 public:
  explicit TFrameControlParameters(QWidget* parent = nullptr);
  std::function<void(QObject* sender)> OnODChanged;
  // The opening degree to write: the manual input's when it is enabled, else the Modbus
  // setpoint's; OD_ID is 1 for the first, 2 for the second.
  int OD_ID() const;
  double ODValue() const;
  void SetupControls() override;
  void UpdateUIVisibility() override;
  void EnableReadWrite(bool enabled) override;

  QPushButton* BtnSetOD = nullptr;
  QPushButton* BtnDetectValve = nullptr;

 private:
  QGridLayout* FControlGrid = nullptr;
  QLabel* FNoteOD = nullptr;
  QLabel* FNoteDetect = nullptr;
  QSpinBox* FSpinOD = nullptr;
  TNumericalInput* FInpModbusOD = nullptr;
  int FRowOD = 0, FRowModbusOD = 0;
};

// "Settings": alarms, lost steps, service, display, heartbeat and the device's name.
class TFrameSettings : public TFrameQVAPage {
  Q_OBJECT
 public:
  explicit TFrameSettings(QWidget* parent = nullptr);
  std::function<void(QObject* sender)> OnNameChanged;
  void SetupControls() override;
  void SetUIValuesFromParams() override;
  void GetParamsFromUIValues() override;
  void EnableReadWrite(bool enabled) override;
  // Checks the name when the user leaves the edit; refuses characters the device cannot
  // keep, selecting the text and keeping the focus there.
  bool CheckName();

  QLineEdit* EdName = nullptr;
  QPushButton* BtnWriteName = nullptr;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QGroupBox* FNameGroup = nullptr;
};

// "Connection settings": the Ethernet and RS-485 settings, read and written as blocks of
// their own.
class TFrameConnectionSettings : public TFrameQVAPage {
  Q_OBJECT
 public:
  explicit TFrameConnectionSettings(QWidget* parent = nullptr);
  std::function<void(QObject* sender, const TLabelList& labels)> OnReadConnectionParams;
  std::function<void(QObject* sender, int startRegister, const TWordList& words)> OnWriteConnectionParams;
  void SetupControls() override;
  void SetUIValuesFromParams() override;
  void EnableReadWrite(bool enabled) override;
  // The group of the link in use is the one that can be edited.
  void SetTcpLink(bool tcp);
  void ReadConnectionSettings();
  void WriteConnectionSettings();

  QGroupBox* GBEthernet = nullptr;
  QGroupBox* GBRS485 = nullptr;
  QComboBox* CmbIPMode = nullptr;
  TNumericalInput* InpPort = nullptr;
  TIPv4Edit* EdIP = nullptr;
  TIPv4Edit* EdGateway = nullptr;
  TIPv4Edit* EdSubnet = nullptr;
  QSpinBox* SpinNetAddress = nullptr;
  QComboBox* CmbBaud = nullptr;
  QComboBox* CmbParity = nullptr;
  QComboBox* CmbStopBits = nullptr;
  QComboBox* CmbEnable = nullptr;
  QPushButton* BtnRead = nullptr;
  QPushButton* BtnWrite = nullptr;

 private:
  void UpdateIPEnabling();
  bool FTcp = true;
};

// "Actions": alarm reset, service, reboot, factory reset and calibration.
class TFrameManualQVAActions : public TFrameQVAPage {
  Q_OBJECT
 public:
  explicit TFrameManualQVAActions(QWidget* parent = nullptr);
  std::function<void(QObject* sender)> OnCalibrate;
  void SetupControls() override;
  void EnableReadWrite(bool enabled) override;

  QList<QPushButton*> ActionButtons;
};

}  // namespace kv
