// SPDX-License-Identifier: GPL-3.0-or-later
// The "Connection" page every device frame shows: choose the link, connect, identify the
// device, show its information, clock, main switch and software state. Everything that
// talks to the device goes through operations/; the rules and texts are in
// device_connection_model.h.
#pragma once
#include <QDateTime>
#include <QPointer>
#include <QProgressBar>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>

#include "devices/device_properties.h"
#include "operations/identify.h"
#include "screens/device_connection_intf.h"
#include "screens/frame_common_base.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QToolButton;

namespace kv {

class TCOMPortCombo;
class TDeviceLink;
class TIniFile;
class TIPv4Edit;
class TKvGrid;
class TModbusConnectionHandler;
class TModbusItemHandler;
class TpkzUSB;
class TToggleSwitch;
class TVersionHandler;

// What the "Update WPX device software" dialog of the RDC210/RDC260 needs from the
// connection page: the package, the link and what to do around the update.
struct TWPXUpdateRequest {
  QString FileName;  // empty: the user chooses the package
  QString PortName;
  bool Mode8E1 = false;
  int ModbusAddr = 1;
  std::function<void()> OnDisconnect, OnReconnect;
  std::function<void(bool& allowed)> OnBefore;
  std::function<void()> OnAfter;
};
// Runs that dialog and tells whether the device was updated. The RDC210 screens set it
// (they sit above this page); unset, the page has no way to update such a device.
using TWPXUpdateRunner = std::function<bool(QWidget* parent, const TWPXUpdateRequest& request)>;
TWPXUpdateRunner& WPXUpdateRunner();

class TFrameDeviceConnection : public TFrameCommonBase, public IFrameDeviceConnection {
  Q_OBJECT
 public:
  explicit TFrameDeviceConnection(QWidget* parent = nullptr);
  ~TFrameDeviceConnection() override;

  // --- Events (besides those of IFrameDeviceConnection and OnMessageDlg) ---
  // The user chose another device address (serial ID or IPv4 number).
  std::function<void(QObject* sender, quint32 deviceAddress)> OnDeviceAddressChange;
  // Called with no handler before a batch of requests; the main window shows its progress.
  std::function<void(TModbusItemHandler* handler)> OnWaitForTransactionsToFinish;
  // A valid device of this family answered a check.
  std::function<void(QObject* sender, TDeviceType type)> OnDeviceTypeChanged;
  // Asked before a device software update starts; false refuses it.
  std::function<bool(QObject* sender)> OnBeforeDeviceSoftwareUpdate;
  // Runs the device frame's own software update (the QVA's) and clears `useDefault`, or
  // leaves `useDefault` set to have this page run the WPX update dialog (RDC210/RDC260);
  // `updated` tells whether the device took the software. Unset: the default.
  std::function<void(QObject* sender, const QString& fileName, bool& useDefault, bool& updated)>
      OnUpdateDeviceSoftware;
  std::function<void(QObject* sender)> OnAfterDeviceSoftwareUpdate;
  // Shows a wait message; an empty text hides it. Without a handler nothing is shown.
  std::function<void(const QString& text)> OnWaitMessage;
  // Asks whether the switch of `deviceName`, which is on, may be turned off before a
  // write (the main window's dialog); without it a message box asks.
  std::function<bool(const QString& deviceName)> OnWriteMainSwitchDlg;

  // --- Set-up ---
  // The shared link; not owned. The page connects, identifies and reads over it.
  void SetConnectionHandler(TModbusConnectionHandler* handler);
  TModbusConnectionHandler* ConnectionHandler() const { return FModbusConnectionHandler; }
  // The link as the operations see it (address, port, time-out); valid once a handler is set.
  TDeviceLink& DeviceLink();
  // The description of the device shown (main switch, clock); not owned, may be null.
  void SetDeviceProperties(TDeviceProperties* device) { FDevice = device; }
  TDeviceProperties* DeviceProperties() const { return FDevice; }
  // The label of the main switch parameter; 0: the family has none.
  void SetMainSwitchLabel(quint16 label) { FMainSwitchLabel = label; }
  quint16 MainSwitchLabel() const { return FMainSwitchLabel; }
  void SetNewestMajorVer(int v) { FNewestMajorVer = v; }
  void SetNewestMinorVer(int v) { FNewestMinorVer = v; }
  int NewestMajorVer() const { return FNewestMajorVer; }
  int NewestMinorVer() const { return FNewestMinorVer; }
  // The version handler that checks for and downloads device software; not owned.
  void SetupVersionHandler(TVersionHandler* handler, const QString& versionFileURL, const QString& setupFileURL,
                           const QString& stdURLPath);
  void SetDisplayClock(bool show);
  void SetDisplayMainSwitch(bool show);
  void SetDisplayDeviceSoftware(bool show);
  void SetSupportTCPIP(bool support);
  bool SupportTCPIP() const { return FSupportTCPIP; }
  void SetModbusProgress(QProgressBar* bar) { FModbusProgress = bar; }

  // --- IFrameDeviceConnection ---
  bool Connected() const override { return FConnected; }
  void EnableReadWrite(bool enabled) override;
  void SetNoAutoUpdate(bool noAutoUpdate) override;
  void SetAutomaticUpdates(bool automaticUpdates) override;
  bool NoAutoUpdate() const { return FNoAutoUpdate; }
  bool AutomaticUpdates() const { return FAutomaticUpdates; }

  // --- Operations ---
  // Connects to the chosen address and identifies the device; shows the outcome.
  void CheckConnection();
  bool ValidDeviceType() const;
  TDeviceType DeviceType() const;
  int DeviceTypeID() const { return FDeviceTypeID; }
  // Shows the information block of whatever device answers, supported or not.
  void ReadUnknownDeviceInfo();
  // Re-reads the device's version; false (with a warning) when it is not the one in use.
  bool CheckDeviceSoftwareVersion();
  // A serial adapter came or went (the page's own poll, or the main window).
  void USBAttached();
  void USBRemoved();
  bool MainSwitchOn();
  // When the switch is on, asks whether it may be turned off for a write.
  bool MainSwitchOff(bool& turnOffAutomatically, const QString& deviceName);
  void UpdateMainSwitchState();
  void SetMainSwitch(bool value);
  void GetTime();
  void UpdateDeviceSW(const QString& fileName);
  // Sizes and stacks the groups.
  void RePositionInfo();
  QString DeviceAddressToStr(quint32 address) const;
  quint32 StrToDeviceAddress(const QString& text) const;
  // Re-reads the present serial ports; true when the old selection was found again.
  bool RefreshCOMPorts(bool checkConnection);

  // --- Properties ---
  quint32 DeviceAddress() const;
  void SetDeviceAddress(quint32 address);
  quint32 DeviceAddressRS485() const;
  quint32 DeviceAddressTCPIP() const;
  quint32 DataAqDeviceAddress() const;
  void SetDataAqDeviceAddress(quint32 address);
  QString SelectedCOMPort() const;
  void SetSelectedCOMPort(const QString& port);
  QString DeviceSWVersion() const { return FIdentity.SWVersion; }
  QString DeviceHWVersion() const { return FIdentity.HWVersion; }
  QString DeviceSerialNumber() const { return FIdentity.SerialNumber; }
  int CurrentMajorVer() const;
  int CurrentMinorVer() const;
  bool AutoConnectOnDeviceIDChange() const;
  void SetAutoConnectOnDeviceIDChange(bool on);
  bool FindConnectionOnUSBChange() const;
  void SetFindConnectionOnUSBChange(bool on);
  // Whether the page polls the port list itself for adapters coming and going.
  bool DetectUSBChange() const { return FUSB != nullptr; }
  void SetDetectUSBChange(bool on);
  bool LockDevice() const { return FLockDevice; }
  void SetLockDevice(bool lock) { FLockDevice = lock; }
  TDeviceType LockedDeviceType() const { return FLockedDeviceType; }
  void SetLockedDeviceType(TDeviceType type) { FLockedDeviceType = type; }
  bool PanelMode() const { return FPanelMode; }
  void SetPanelMode(bool on) { FPanelMode = on; }
  bool ForceAddressCheck() const { return FForceAddressCheck; }
  void SetForceAddressCheck(bool on) { FForceAddressCheck = on; }
  bool IgnoreChangeOfDevAddress() const { return FIgnoreChangeOfDevAddress; }
  void SetIgnoreChangeOfDevAddress(bool on) { FIgnoreChangeOfDevAddress = on; }
  bool WrongDeviceSW() const { return FWrongDeviceSW; }
  // The identity of the last check (type, information lines, version).
  const TDeviceIdentity& Identity() const { return FIdentity; }
  // Counts the checks run (for the connect timer's callers and tests).
  int CheckCount() const { return FCheckCount; }

  // The page's choices in the settings file: General/COM, AutoConnect, DetectOnUSBChange.
  void LoadFromIni(const TIniFile& ini);
  void SaveToIni(TIniFile& ini) const;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void BuildControls();
  void LinkKindClicked();
  void DeviceIDChanged();
  void ConnectTimerTick();
  void StatusUpdate(bool newDeviceType);
  void ReadDeviceInformation();
  void ResetInfoGrid();
  void ShowInfo(const QStringList& headers, const QStringList& values);
  void ReportVersion(int major, int minor);
  void StartVersionCheck();
  void MainSwitchClicked();
  void SyncClock();
  void WaitMessage(const QString& text);
  void ApplyLinkToHandler();
  void UpdateSoftwareGroupVisibility();
  // The description the main switch and the clock are read through: the device frame's
  // when it is of the connected family, else one of the page's own.
  TDeviceProperties* Description();
  bool HasMainSwitch();
  void ShowDevicePicture();
  bool SerialLink() const;
  void COMPortChosen();

  TModbusConnectionHandler* FModbusConnectionHandler = nullptr;
  std::unique_ptr<TDeviceLink> FLink;
  TDeviceProperties* FDevice = nullptr;
  std::unique_ptr<TDeviceProperties> FFamilyDevice;
  QStringList FUnknownHeaders, FUnknownValues;  // an answering device that does not count
  QStringList FWaitTexts;
  QString FCheckedPort;
  TDeviceIdentity FIdentity;
  int FDeviceTypeID = 0;
  int FCurrentMajor = 0, FCurrentMinor = 0;
  quint16 FMainSwitchLabel = 0;
  bool FConnected = false;
  int FNewestMajorVer = 0, FNewestMinorVer = 0;
  QPointer<QProgressBar> FModbusProgress;
  bool FInternalCall = false, FInCheckConnection = false, FInUSBChange = false;
  bool FNoAutoUpdate = false, FAutomaticUpdates = false;
  bool FWrongDeviceSW = false;
  bool FIgnoreChangeOfDevAddress = false, FPanelMode = false, FForceAddressCheck = false;
  bool FLockDevice = false;
  TDeviceType FLockedDeviceType = dtUnknown;
  QPointer<TVersionHandler> FDeviceVersionHandler;
  bool FSupportTCPIP = true;
  bool FDisplayClock = true, FDisplayMainSwitch = true, FDisplayDeviceSoftware = true;
  int FCheckCount = 0;
  TpkzUSB* FUSB = nullptr;
  QTimer FConnectTimer;

  // Controls, named as in the design.
  QRadioButton* RBModbusRTU = nullptr;
  QRadioButton* RBModbusTCP = nullptr;
  QGroupBox* GBConnection = nullptr;
  TCOMPortCombo* CBCOMPort = nullptr;
  QPushButton* BtnConnect = nullptr;
  QPushButton* BtnRefreshCOMPorts = nullptr;
  QPushButton* BtnConnectionSettings = nullptr;
  QToolButton* BtnClearCOMPort = nullptr;
  QSpinBox* SEDeviceID = nullptr;
  QCheckBox* CBAutoConnect = nullptr;
  QCheckBox* CBDetectOnUSBChange = nullptr;
  QWidget* PnlStatus = nullptr;
  QLabel* LblStatus = nullptr;
  QLabel* ImgOK = nullptr;
  QLabel* ImgFail = nullptr;
  QGroupBox* GBConnectionTCP = nullptr;
  TIPv4Edit* EdIPAddress = nullptr;
  QPushButton* BtnConnectTCP = nullptr;
  QPushButton* BtnConnectionSettingsTCP = nullptr;
  QGroupBox* GBDeviceInfo = nullptr;
  TKvGrid* GridDeviceInfo = nullptr;
  QGroupBox* GBClock = nullptr;
  QLabel* LblControllerTime = nullptr;
  QPushButton* BtnReadTime = nullptr;
  QPushButton* BtnSyncClock = nullptr;
  QGroupBox* GBMainSwitch = nullptr;
  TToggleSwitch* TSMainSwitch = nullptr;
  QGroupBox* GBDeviceSoftware = nullptr;
  QLabel* LblDeviceSoftwareStatus = nullptr;
  QPushButton* BtnUpdateDeviceSW = nullptr;
  QLabel* ImgDevice = nullptr;
};

}  // namespace kv
