// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

#include "screens/rdc210/pages/rdc210_grouped_page.h"

namespace kv {

class TRDC210Properties;

// The system page: display settings, and the controller's own connection settings,
// which are read and written on their own (writing them ends the current connection).
class TFrameSystem : public TFrameRDC210GroupedPage {
  Q_OBJECT
 public:
  explicit TFrameSystem(QWidget* parent = nullptr);

  void SetDeviceProperties(TDeviceProperties* properties) override;
  void SetUIValuesFromParams() override { ShowConnectionSettings(); }
  void ConnectionChanged(bool connected) override;
  void SetReadWriteEnabled(bool enabled) override { ConnectionChanged(enabled); }
  // Applies the temperature unit of the page's unit row to the program (after a read).
  void RefreshTemperatureUnit() override;
  QWidget* ControlForRow(int row) const override;

  void ReadConnectionSettings();
  void WriteConnectionSettings();
  // Shows G11-G13 of the device object in the page's controls.
  void ShowConnectionSettings();

  QSpinBox* Address() const { return FAddress; }
  QComboBox* BaudRate() const { return FBaudRate; }
  QComboBox* SerialMode() const { return FSerialMode; }
  QPushButton* ReadButton() const { return FBtnRead; }
  QPushButton* WriteButton() const { return FBtnWrite; }

 protected:
  void FinishGroup(const rdc210::TPageGroup& group, QGroupBox* box, QGridLayout* grid) override;
  void AfterSetup() override;

 private:
  TRDC210Properties* Rdc() const;
  void FillConnectionLists();

  QSpinBox* FAddress = nullptr;
  QComboBox* FBaudRate = nullptr;
  QComboBox* FSerialMode = nullptr;
  QPushButton* FBtnRead = nullptr;
  QPushButton* FBtnWrite = nullptr;
};

}  // namespace kv
