// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QPointer>
#include <QTimer>

#include <memory>

#include "operations/service_access.h"
#include "screens/frame_device_base.h"

class QCheckBox;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;

namespace kv {

class TDeviceLink;
class TFrameConnectionSettings;
class TFrameControlParameters;
class TFrameDeviceConnection;
class TFrameManualQVAActions;
class TFrameSettings;
class TPageControl;
class TQVAProperties;
class TVersionHandler;

// The device frame of the QVA valve actuator: the connection page, four parameter pages
// and the status read-out. Every read, write, action and status update first obtains the
// QVA's service access.
class TFrameQVAMain : public TFrameDeviceBase {
  Q_OBJECT
 public:
  explicit TFrameQVAMain(QWidget* parent = nullptr);
  ~TFrameQVAMain() override;

  // The link reads and writes go over (not owned).
  TDeviceLink* Link = nullptr;
  // Asks for the service password (the dialog unless replaced); nothing on Cancel.
  std::function<std::optional<uint32_t>(const QString& deviceText)> OnServicePasswordDlg;
  // How long the QVA is given to take new software after the last block.
  int UpdatePostTransferWaitMs = 30000;

  void InitStatusVars() override;
  void InitActionVars() override;
  void EnableReadWrite(bool enabled) override;
  void ConnectionStatusChanged(bool connected) override;
  void StartTransaction() override;
  void EndTransaction() override;
  void InitParameterRequest() override;
  void DoneParameterRequest() override;
  void SetUIParameters() override;
  TLabelList* GetDataAcqStatusVars() override { return &FDefaultStatus; }
  void UpdatePropertiesFromUI() override;
  void UpdateUIFromProperties(TDeviceProperties* properties, bool defaultIOConfig, bool loadedFromFile) override;
  bool ValidInput() override;
  void ExportToExcel(const QString& fileName, int deviceNum, bool lastDevice) override;
  void PrepareForSave() override;
  bool InitTransaction(bool globalTransAction, bool checkValidPassword) override;
  void DoneTransaction() override;
  bool ReadParameters() override;
  bool WriteParameters(bool turnOffAutomatically) override;
  void SetupDevice(IFrameDeviceConnection* deviceConnection, TWaitForTransactionsEvent waitForTransactions,
                   TEnableEvent enableReadWrite, TEnableEvent enableWrite, QProgressBar* pbModbus, bool noAutoUpdate,
                   bool automaticUpdates) override;
  bool CanPerformDeviceSoftwareUpdate() override { return true; }
  void AfterDeviceSoftwareUpdate() override {}

  // The link kind changed: the matching group of the connection settings can be edited.
  void UpdateModbusConnectionType();
  // The QVA side of the mobile app's exchange file; false with a message shown.
  bool ImportFromKelvantoMobile(const QString& fileName);
  bool ExportToKelvantoMobile(const QString& fileName);
  // Runs the QVA update dialog with `fileName` (empty: the user chooses); true when the
  // device took the new software.
  bool RunDeviceSoftwareUpdate(const QString& fileName);
  // Before a software transfer: service access, operation manual, the update-mode
  // command; and leaving update mode after a failed one.
  bool PrepareDeviceSoftwareUpdate();
  void ResetDeviceSoftwareMode();

  // Obtains the QVA's service access, asking for the password when needed.
  bool ServiceAccess();
  // The checks data acquisition asks before it writes to or reads from the QVA: writing
  // needs service access, reading is always allowed.
  bool DataAcqWriteCheck() override { return ServiceAccess(); }
  // One status update (the timer, the button and the start of automatic updates).
  void UpdateStatus();
  void SetOpeningDegree();
  void WriteName();
  void Calibrate();
  void ReadConnectionParams(const TLabelList& labels);
  void WriteConnectionParams(int startRegister, const TWordList& words);

  TPageControl* Tabs() const { return FTabs; }
  // Selects the tab that shows `page`.
  void ShowPage(QWidget* page);
  // A double click on the active tab: its content gets a window of its own.
  void UndockCurrentTab();
  TFrameControlParameters* ControlPage() const { return FFrameControlParameters; }
  TFrameSettings* SettingsPage() const { return FFrameSettings; }
  TFrameConnectionSettings* ConnectionSettingsPage() const { return FFrameConnectionSettings; }
  TFrameManualQVAActions* ActionsPage() const { return FManualActions; }
  QPlainTextEdit* StatusMemo() const { return FMemoStatus; }
  QPlainTextEdit* ErrorMemo() const { return FMemoErrors; }
  QCheckBox* AutoStatusBox() const { return FChkAutoStatus; }
  QSpinBox* StatusIntervalSpin() const { return FSpinInterval; }
  QTimer& StatusTimer() { return FStatusTimer; }
  int InvalidWriteAttempts() const { return FServiceAccess.InvalidAttempts(); }

 private:
  TQVAProperties* QVA() const;
  bool LinkConnected() const;
  void BuildStatusPanel();
  void RefreshStatusDisplay();
  // Clears "Update status every" and stops the timer.
  void StopAutomaticStatus();
  void ClearErrors();
  void ShowErrors();
  void PrepareTransfer();
  void FinishTransfer();
  void StopTimerForTransfer();
  void RestartTimerAfterTransfer();
  void AutoStatusToggled(bool on);
  // Wait for one step of requests; errors go to the frame's list.
  bool Wait(TModbusItemHandler& handler, const QString& what);
  void PageUIControlChange(IParameterControl* control);
  void PageUIEditExit(IParameterControl* control);
  void PageParamChangedManually();
  void PageManualActionClick(IParameterControl* control);
  void PagesUpdateVisibility();

  bool FInternalCall = false;
  bool FRestartTimer = false;
  bool FOldStatus = false;
  bool FGlobalTransAction = false;
  bool FInStatusUpdate = false;
  TLabelList FDefaultStatus;
  TQVAServiceAccess FServiceAccess;
  std::unique_ptr<TVersionHandler> FDeviceVersionHandler;
  TFrameControlParameters* FFrameControlParameters = nullptr;
  TFrameSettings* FFrameSettings = nullptr;
  TFrameConnectionSettings* FFrameConnectionSettings = nullptr;
  TFrameManualQVAActions* FManualActions = nullptr;
  QPointer<TFrameDeviceConnection> FConnectionFrame;
  QPointer<QWidget> FConnectionFrameParent;
  TPageControl* FTabs = nullptr;
  QWidget* FTabConnection = nullptr;
  QWidget* FPanelStatus = nullptr;
  QPlainTextEdit* FMemoStatus = nullptr;
  QPlainTextEdit* FMemoErrors = nullptr;
  QCheckBox* FChkAutoStatus = nullptr;
  QSpinBox* FSpinInterval = nullptr;
  QPushButton* FBtnUpdateStatus = nullptr;
  QPushButton* FBtnDataAcquisition = nullptr;
  QTimer FStatusTimer;
};

// The main window's way to a QVA frame, not yet set up. link: the link the frame talks
// over (not owned).
TFrameDeviceBase* CreateQVAFrame(QWidget* parent, TDeviceLink* link);

}  // namespace kv
