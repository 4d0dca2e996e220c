// SPDX-License-Identifier: GPL-3.0-or-later
// The main window: menus and actions, the top panel with the synchronisation and update
// state, the client area for the device pages, the document (open, save, recent files)
// and the reactions to the program's own version check.
#pragma once
#include <QMainWindow>
#include <QMessageBox>
#include <QSet>
#include <QStringList>
#include <functional>
#include <memory>

#include "devices/device_properties.h"
#include "shell/main_settings.h"
#include "shell/open_save_handler.h"
#include "shell/reopen_list.h"
#include "tools/file_compare.h"

class QAction;
class QActionGroup;
class QLabel;
class QListWidget;
class QMenu;
class QProgressBar;
class QPushButton;
class QGroupBox;

namespace kv {

class TDevicePropertiesList;
class TDeviceTransferRun;
class TFormNewVersionNotification;
class TFrameDeviceBase;
class TFrameDeviceConnection;
class TModbusConnectionHandler;
class TModbusItemHandler;
class TVersionHandler;

enum TTransferKindAll { tkaRead, tkaWrite };

struct TFormKelvantoOptions {
  QStringList Arguments;  // the command line without the program name
  QString ExePath;        // the program's folder; empty: the running executable's
  // The pause before the background version check starts.
  int VersionCheckDelayMs = 2000;
};

class TFormKelvanto : public QMainWindow {
  Q_OBJECT
 public:
  explicit TFormKelvanto(TFormKelvantoOptions options = {}, QWidget* parent = nullptr);
  ~TFormKelvanto() override;

  // --- dialogs that tests may answer instead of the user --------------------------------
  // A message box; returns the button pressed. Unset: a real QMessageBox.
  std::function<QMessageBox::StandardButton(QMessageBox::Icon icon, const QString& text,
                                            QMessageBox::StandardButtons buttons)>
      MessageBoxHook;
  // The start-up family chooser. Unset: TSelectInitialDeviceDlg.
  std::function<TDeviceType()> SelectInitialDeviceHook;
  // The family for a file without one (dtUnknown: do not load). Unset: the dialog.
  std::function<TDeviceType()> UnknownDeviceHook;
  // Ends the process at once ("/uninstall"). Unset: QCoreApplication::exit(0).
  std::function<void()> TerminateHook;

  // --- state ----------------------------------------------------------------------------
  TOpenSaveHandler& OpenSaveHandler() { return FOpenSave; }
  TReopenList& ReopenMenu() { return FReopen; }
  const TMainSettings& Settings() const { return FSettings; }
  TDeviceType DeviceType() const { return FDeviceType; }
  TDevicePropertiesList* CurrentDeviceList() const { return FCurrentDeviceList; }
  bool PanelMode() const { return FPanelMode; }
  bool NoAutoUpdate() const { return FNoAutoUpdate; }
  bool AutomaticUpdates() const { return FSettings.AutomaticUpdates; }
  bool InitialShowDone() const { return !FInitialShow; }
  bool DontSaveIni() const { return FDontSaveIni; }
  const QString& ExePath() const { return FExePath; }
  TVersionHandler* MainVersionHandler() const { return FMainVersionHandler; }
  TFormNewVersionNotification* NewVersionNotification() const { return FNotification; }
  QAction* Action(const QString& objectName) const;
  TModbusConnectionHandler& ConnectionHandler() const { return *FConnectionHandler; }
  TFrameDeviceConnection* DeviceConnection() const { return FDeviceConnection; }
  // The device frame shown; none before the first family is chosen.
  TFrameDeviceBase* CurrentFrame() const { return FCurrentFrame; }
  int ActiveDevice() const { return FActiveDevice; }
  // The actions that belong to screens of later work: kept hidden whatever else asks.
  const QSet<QAction*>& PendingActions() const { return FPendingActions; }

  // --- multiple devices and the file tools ---------------------------------------------
  TKelvantoFileComparer& FileComparer() { return FFileComparer; }
  // The save dialog of the workbook export. Unset: a file dialog.
  std::function<QString()> ExportFileNameHook;
  // Reads or writes every device of the list in turn (panel mode); false when any failed
  // or the run did not start.
  bool ReadAllDevices();
  bool WriteAllDevices();
  // The main switch of every device of the list, in list order.
  void SetGlobalMainSwitch(bool on);
  // "Configure Multiple Devices...": the set-up dialog, then panel mode.
  bool ConfigureMultipleDevices();
  void CompareDeviceSettings();
  void CompareFiles();
  void CopyDeviceSettings();
  // Every device of the list into one workbook (panel mode), else the shown device.
  void ExportSettingsToExcel(const QString& fileName);
  // Shows device k as a click in the device list would.
  void SwitchToDevice(int k);

  // --- operations -----------------------------------------------------------------------
  // A message box, or while collecting: the text is kept and OK comes back at once.
  QMessageBox::StandardButton ShowMessageDlg(const QString& text, QMessageBox::Icon icon = QMessageBox::Information,
                                             QMessageBox::StandardButtons buttons = QMessageBox::Ok);
  // On: start collecting (cleared); off: show what was collected in one error box.
  void CollectMessages(bool on);
  bool CollectingMessages() const { return FCollectMessages; }
  // False when refused (frame being built, same family, the user said No).
  bool ChangeDeviceType(TDeviceType t);
  // Open, recent files and the command line come here. False when nothing was loaded.
  bool LoadConfigurationFile(const QString& fileName);
  // Reads the active device into the frame; false when it failed or did not start.
  bool ReadSettings();
  // Writes the frame's values to the active device; false when it failed or was stopped.
  bool WriteSettings();
  // Keeps the window painting while the link works off its queue (RS-485 only: a TCP
  // link answers at once); the bar shows what is left. User input waits meanwhile.
  void WaitForTransactions(TModbusItemHandler* handler);
  // Light or dark; false when the style could not be set.
  bool SetTheme(bool dark);
  // The save prompt, the settings, the verified package to the desktop, then the end.
  bool Install();
  void SaveSettings();
  // The first show's work (runs once, right after the window is shown).
  void InitialShow();
  // The recording workspace: from a device screen (sender, for its status rows and
  // controls), in open-file mode from the File menu, or simulating (Ctrl+Alt+Shift+S).
  void OpenDataAcquisition(QObject* sender, bool openFileMode, bool simulation);

 signals:
  void InitialShowFinished();

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void moveEvent(QMoveEvent* event) override;

 private:
  // 40 pixels inside the window's bottom-right corner.
  void PlaceNotification();
  QAction* MakeAction(const char* name, const QString& caption, bool pending = false);
  void BuildActions();
  void BuildMenus();
  void BuildPanels();
  void SetActionVisible(QAction* a, bool visible);
  void LoadSettings();
  void CreateDeviceLists();
  void BuildDeviceFrame(TDeviceType t);
  void FreeDeviceFrame();
  void ActivateDevice(int k);
  void CreateDeviceConnection();
  void EnableDeviceActions(bool connected);
  void EnableTransferControls(bool enabled);
  // Connects when needed and checks the device's software; false when the transfer
  // cannot start (the connection page or `run` has said why).
  bool CheckConnectionForTransfer(TDeviceTransferRun& run);
  void FinishTransfer(TDeviceTransferRun& run);
  void EnterPanelMode();
  void LeavePanelMode();
  // The connection page works with the address of the shown device (panel mode).
  void PointConnectionAtDevice(int k);
  bool TransferAllDevices(TTransferKindAll kind);
  void ShowComparison(const TDevicePropertiesList& devices, const QStringList& names);
  std::vector<int> FrameVariables(bool status) const;
  void UpdateCaption();
  void RebuildReopenMenu();
  void ReopenClick(const QString& fileName, bool& opened);
  void SaveConfigurationFile(const QString& fileName);
  void StartVersionCheck();
  void OnNewVersion();
  void ShowNotification();
  QMessageBox::StandardButton AskUser(QMessageBox::Icon icon, const QString& text, QMessageBox::StandardButtons buttons);
  void OpenDataSheet(const QString& url);

  TFormKelvantoOptions FOptions;
  std::unique_ptr<TModbusConnectionHandler> FConnectionHandler;
  TFrameDeviceConnection* FDeviceConnection = nullptr;
  TFrameDeviceBase* FCurrentFrame = nullptr;
  bool FBreakEnable = false;
  bool FTransferRunning = false;
  TMainSettings FSettings;
  TOpenSaveHandler FOpenSave;
  TReopenList FReopen;
  std::unique_ptr<TDevicePropertiesList> FRDC210Properties, FRDC260Properties, FQVAProperties;
  TDevicePropertiesList* FCurrentDeviceList = nullptr;
  TDeviceType FDeviceType = dtUnknown;
  bool FPanelMode = false;
  int FActiveDevice = 0;
  bool FAllowChangeFrame = true;
  bool FConfirmDeviceChange = false;
  bool FInitialShow = true;
  bool FInitialShowQueued = false;
  bool FNoAutoUpdate = false;
  bool FDontSaveIni = false;
  bool FClosingForInstall = false;
  bool FCollectMessages = false;
  QStringList FCollectedMessages;  // sorted, no duplicates
  QString FExePath;
  TVersionHandler* FMainVersionHandler = nullptr;
  TFormNewVersionNotification* FNotification = nullptr;
  QSet<QAction*> FPendingActions;
  TKelvantoFileComparer FFileComparer;

  // Widgets.
  QMenu* FMenuReopen = nullptr;
  QActionGroup* FThemeGroup = nullptr;
  QActionGroup* FFamilyGroup = nullptr;
  QActionGroup* FModeGroup = nullptr;
  QLabel* FLblLastSync = nullptr;
  QLabel* FLblUpdateStatus = nullptr;
  QProgressBar* FPBModbus = nullptr;
  QProgressBar* FPBAll = nullptr;
  QPushButton* FBtnInstallNewVersion = nullptr;
  QWidget* FClientArea = nullptr;
  QWidget* FPanelReadWrite = nullptr;
  QWidget* FPanelProgress = nullptr;
  QProgressBar* FPBDeviceChange = nullptr;
  QPushButton* FBtnReadParameters = nullptr;
  QPushButton* FBtnWriteParameters = nullptr;
  QWidget* FPanelPanelMode = nullptr;
  QListWidget* FLBDevices = nullptr;
  QGroupBox* FGBGlobalMainSwitch = nullptr;
};

// A message box whose buttons carry our translated captions.
QMessageBox::StandardButton KvMessageBox(QWidget* parent, QMessageBox::Icon icon, const QString& text,
                                         QMessageBox::StandardButtons buttons);

}  // namespace kv
