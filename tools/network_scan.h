// SPDX-License-Identifier: GPL-3.0-or-later
// The network scan without its dialog: probe each address of a range through the
// connection the user works with, exactly as if the user had typed each one, and list
// the addresses where a supported device answers.
#pragma once
#include <QString>
#include <QStringList>

#include <functional>

namespace kv {

// What the scan needs of the connection page.
class IScanConnection {
 public:
  virtual ~IScanConnection() = default;
  virtual bool Tcp() const = 0;
  virtual quint32 DeviceAddress() const = 0;
  // Connects to the address and probes the device type.
  virtual void SetDeviceAddress(quint32 address) = 0;
  virtual bool Connected() const = 0;
  virtual bool ValidDeviceType() const = 0;
  // Set: a device address is checked again even when it did not change.
  virtual void SetForceAddressCheck(bool on) = 0;
  virtual QString DeviceAddressToStr(quint32 address) const = 0;
  virtual quint32 StrToDeviceAddress(const QString& text) const = 0;
};

// The serial range of the dialog.
inline constexpr int kScanFirstMin = 0, kScanFirstMax = 100, kScanFirstDefault = 1;
inline constexpr int kScanLastMin = 0, kScanLastMax = 125, kScanLastDefault = 100;

class TNetworkScan {
 public:
  explicit TNetworkScan(IScanConnection& connection) : FConnection(connection) {}

  // Lets pending window messages run (the dialog's Stop comes in there).
  std::function<void()> ProcessEvents;
  // Before each probe: the address as text.
  std::function<void(quint32 address, const QString& text)> OnProbe;
  // After each probe (found or not).
  std::function<void(quint32 address)> OnProbed;
  std::function<void(const QString& text)> OnFound;

  // Probes first..last inclusive (nothing when first > last); the connection's address
  // of before is restored afterwards, also after Stop.
  void Run(quint32 first, quint32 last);
  // Honoured before the next address.
  void Stop() { FStopped = true; }
  bool Stopped() const { return FStopped; }
  bool Running() const { return FRunning; }
  int Probes() const { return FProbes; }

  const QStringList& Found() const { return FFound; }
  int FoundCount() const { return int(FFound.size()); }
  // The index-th address found, in the order found.
  quint32 GetAddress(int index) const;

 private:
  void Pump() {
    if (ProcessEvents) ProcessEvents();
  }

  IScanConnection& FConnection;
  QStringList FFound;
  bool FStopped = false;
  bool FRunning = false;
  int FProbes = 0;
};

}  // namespace kv
