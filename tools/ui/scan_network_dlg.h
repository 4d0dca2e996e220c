// SPDX-License-Identifier: GPL-3.0-or-later
// "Scan modbus network for devices...": probes a range of addresses through the
// connection page and lists where a supported device answers. The walk is TNetworkScan's.
#pragma once
#include <QDialog>

#include <memory>

#include "tools/network_scan.h"

class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QSpinBox;

namespace kv {

class TIPv4Edit;

class TScanNetworkDlg : public QDialog {
  Q_OBJECT
 public:
  explicit TScanNetworkDlg(QWidget* parent = nullptr);
  ~TScanNetworkDlg() override;

  // Not owned. Shows the serial range or the IPv4 range, after the link.
  void SetDeviceConnection(IScanConnection* connection);

  // "Scan network".
  void ScanNetwork();
  void Stop();
  bool Scanning() const { return FScan && FScan->Running(); }

  int FoundCount() const;
  quint32 GetAddress(int index) const;
  // Probes of the last scan.
  int Probes() const { return FScan ? FScan->Probes() : 0; }

  QSpinBox* FirstSpin() const { return FSEFirst; }
  QSpinBox* LastSpin() const { return FSELast; }
  TIPv4Edit* FirstIP() const { return FEdFirstIP; }
  TIPv4Edit* LastIP() const { return FEdLastIP; }
  QListWidget* FoundList() const { return FLBFound; }

  // Called after each probe (tests stop a scan from here).
  std::function<void(int probes)> OnProbed;

  void reject() override;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void SetScanning(bool on);

  IScanConnection* FConnection = nullptr;
  std::unique_ptr<TNetworkScan> FScan;
  QSpinBox* FSEFirst;
  QSpinBox* FSELast;
  TIPv4Edit* FEdFirstIP;
  TIPv4Edit* FEdLastIP;
  QLabel* FLblProgress;
  QListWidget* FLBFound;
  QProgressBar* FPBScan;
  QPushButton* FBtnScan;
  QPushButton* FBtnStop;
  QPushButton* FBtnOK;
  QPushButton* FBtnCancel;
};

}  // namespace kv
