// SPDX-License-Identifier: GPL-3.0-or-later
// "Configure multiple devices setup": how many devices the configuration holds and the
// bus address of each; the addresses can come from a network scan. The address rules
// are in tools/copy_rules.h.
#pragma once
#include <QDialog>

#include <functional>
#include <vector>

class QSpinBox;

namespace kv {

class TKvGrid;

class TMultiConfigSetupDlg : public QDialog {
  Q_OBJECT
 public:
  explicit TMultiConfigSetupDlg(QWidget* parent = nullptr);

  // The address texts of the connection (a serial ID, or an IPv4 address on TCP); text
  // that does not convert gives 0. Unset: decimal numbers.
  std::function<QString(quint32)> DeviceAddressToStr;
  std::function<quint32(const QString&)> StrToDeviceAddress;
  // "Scan network for devices...": fills `found` in the order found; false: cancelled.
  // Without it the button is hidden.
  std::function<bool(std::vector<quint32>& found)> OnScan;

  // The addresses of the configured devices.
  void SetCurrentDevices(const std::vector<quint32>& configured);
  int DeviceCount() const;
  // The address in row n + 1 (n from 0).
  quint32 DeviceAddress(int n) const;
  std::vector<quint32> Addresses() const;

  QSpinBox* CountEditor() const { return FSENumDevices; }
  TKvGrid* Grid() const { return FGrid; }
  void Scan();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void ShowAddresses(const std::vector<quint32>& addresses);
  void CountChanged(int count);
  QString ToStr(quint32 a) const;

  QSpinBox* FSENumDevices;
  TKvGrid* FGrid;
  QPushButton* FBtnScan;
};

}  // namespace kv
