// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QByteArray>

#include "operations/write_settings.h"
#include "screens/frame_device_base.h"

namespace kv {

class TDeviceLink;
class TKvGrid;

// A device frame for any family that lists the device's parameters (code, name, value
// with unit, shown or not) in one read-only grid. It reads and writes the whole device
// through the shared device operations, so a device can be read, written, loaded and
// saved before its family has pages of its own.
class TFramePlainParameters : public TFrameDeviceBase {
  Q_OBJECT
 public:
  explicit TFramePlainParameters(QWidget* parent = nullptr);
  ~TFramePlainParameters() override;

  // The link reads and writes go over (not owned); none while not connected.
  TDeviceLink* Link = nullptr;
  // The commissioning password a write is checked against, for families that have one.
  QByteArray CommissioningPassword;

  TKvGrid* Grid() const { return FGrid; }

  void InitStatusVars() override {}
  void InitActionVars() override {}
  void UpdatePropertiesFromUI() override {}
  void UpdateUIFromProperties(TDeviceProperties* properties, bool defaultIOConfig, bool loadedFromFile) override;
  bool ValidInput() override { return true; }
  // The plain list has no workbook layout of its own: nothing is written.
  void ExportToExcel(const QString& fileName, int deviceNum, bool lastDevice) override;
  void PrepareForSave() override {}
  void DoneTransaction() override {}
  bool InitTransaction(bool globalTransAction, bool checkValidPassword) override;
  bool ReadParameters() override;
  bool WriteParameters(bool turnOffAutomatically) override;
  void DeviceVersionChanged(int major, int minor) override;
  void StyleChanged(const QString& styleName) override;
  // Every device of a multi-device configuration is read and written over the same link.
  bool AllowMultiConfig() const override { return true; }

  // Shows the description's values again.
  void RefreshGrid();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The name column takes the width the others leave.
  void FitColumns();

  TKvGrid* FGrid;
  int FNameWidth = 0;   // the name column's own width
  int FValueWidth = 0;  // the value column's own width
  TCommissioningPasswordCheck FPasswordCheck;
};

}  // namespace kv
