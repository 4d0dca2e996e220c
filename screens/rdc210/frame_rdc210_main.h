// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QPointer>
#include <QStringList>

#include <array>

#include "devices/device_properties.h"
#include "screens/frame_device_base.h"
#include "screens/rdc210/io/parameter_info_dlg.h"
#include "screens/rdc210/pages/rdc210_page_factory.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTimer;
class QBoxLayout;

namespace kv {

class TDeviceLink;
class TFrameDeviceConnection;
class TFrameExport;
class TFrameIOConfig;
class TFrameValveConfiguration;
class TPageControl;
class TVersionHandler;

// The device frame of the RDC210 evaporator controller: the connection page, the valve
// configuration, Quick setup, the I/O assignment, the status read-out, the manual
// actions and the detail pages, and the commissioning password that guards every write.
class TFrameRDC210Main : public TFrameDeviceBase {
  Q_OBJECT
 public:
  explicit TFrameRDC210Main(QWidget* parent = nullptr);
  ~TFrameRDC210Main() override;

  // The link reads, writes and status updates go over (not owned).
  TDeviceLink* Link = nullptr;

  void InitStatusVars() override;
  void InitActionVars() override;
  void SetupDevice(IFrameDeviceConnection* deviceConnection, TWaitForTransactionsEvent waitForTransactions,
                   TEnableEvent enableReadWrite, TEnableEvent enableWrite, QProgressBar* pbModbus, bool noAutoUpdate,
                   bool automaticUpdates) override;
  bool ReadParameters() override;
  bool WriteParameters(bool turnOffAutomatically) override;
  bool InitTransaction(bool globalTransAction, bool checkValidPassword) override;
  void DoneTransaction() override;
  void StartTransaction() override;
  void EndTransaction() override;
  void InitParameterRequest() override;
  void DoneParameterRequest() override;
  void SetUIParameters() override;
  void UpdatePropertiesFromUI() override;
  void UpdateUIFromProperties(TDeviceProperties* properties, bool defaultIOConfig, bool loadedFromFile) override;
  bool ValidInput() override;
  void ExportToExcel(const QString& fileName, int deviceNum, bool lastDevice) override;
  void PrepareForSave() override;
  void DeviceVersionChanged(int major, int minor) override;
  void ConnectionStatusChanged(bool connected) override;
  void EnableReadWrite(bool enabled) override;
  // Binds as the base does, and keeps the binding for when another device is shown.
  void AddParamControl(int index, const TParameterControls& mainControls, const TParameterControls& others) override;
  // The controller can be set up together with others of its kind.
  bool AllowMultiConfig() const { return true; }

  // Asks for the commissioning password (after reading the valid one from the controller);
  // fails at once after four wrong entries on this frame.
  bool CheckValidPassword();
  // The data acquisition's check before it writes to the controller.
  bool DataAcqWriteCheck() override { return CheckValidPassword(); }
  int InvalidWriteAttempts() const { return FInvalidWriteAttempts; }

  // One update of the status tab; nothing without a connection.
  void UpdateStatus();
  // Checks the four I/O assignments, resets those that cannot stand and reports.
  void CheckIOConfig();
  // Shows the relay-output panel as the digital outputs need it and places the relay
  // functions; ends with the I/O check.
  void UpdateSSRPanel();
  // Applies the chosen predefined application (1..6) to the rows and shows it.
  void ApplyPredefinedApplication(int application);
  // Shows the control of the row with that code; false when it cannot be shown.
  bool FindParameter(const QString& code);
  // The valve picture, cropped to what is not white: of the valve panel for the workbook,
  // of the page's visible area for the debug tab.
  QImage GetValveConfigImage(bool forExport);
  // The tab rule: which tabs show for the chosen mode and the connection.
  void ApplyTabVisibility();
  // What a click on an action control does (the tag names the row).
  void ManualActionClick(IParameterControl* control);

  // For the main window and tests.
  TPageControl* MainTabs() const { return FMainTabs; }
  TPageControl* DetailTabs() const { return FDetailTabs; }
  TFrameIOConfig* IOFrame(TIOKind kind) const { return FIOFrames[size_t(kind)]; }
  TFrameValveConfiguration* ValveConfiguration() const { return FValveConfiguration; }
  TFrameRDC210Page* Page(TRDC210PageKind kind) const { return FPages.value(int(kind)); }
  QComboBox* SSRSelectorBox() const { return FCmbSSR; }
  QPlainTextEdit* StatusMemo() const { return FMemoStatus; }
  QPlainTextEdit* ErrorMemo() const { return FMemoErrors; }
  QPlainTextEdit* IOErrorMemo() const { return FMemoIOErrors; }
  QPlainTextEdit* DebugMemo() const { return FMemoDebug; }
  QWidget* ApplicationPanel() const { return FAppPanel; }
  TParameterInfoDlg* ParameterInfoDlg() const { return FParameterInfoDlg; }
  TFrameExport* ExportFrame() const { return FExport; }
  // The index of a main tab by its object name ("TabStatus", ...); -1 when unknown.
  int MainTabIndex(const QString& objectName) const;

 protected:
  bool IsRDC260() const;

 private:
  void BuildControls();
  QWidget* BuildIOTab();
  QWidget* BuildStatusTab();
  void CreatePages();
  void PreparePage(TFrameRDC210Page* page);
  TFrameRDC210Page* AddDetailPage(TRDC210PageKind kind, const QString& progress);
  void UIEditExit(IParameterControl* sender);
  void UIControlChange(IParameterControl* sender);
  void ParamChangedManually();
  void AfterRowChange();
  void ForEachPage(const std::function<void(TFrameRDC210Page*)>& f) const;
  void RunManualAction(IParameterControl* control);
  void ExecuteActions(const QList<int>& rows);
  bool ReadRows(const QList<int>& rows);
  bool WriteWords(int startRegister, const QVector<quint16>& words);
  bool MainSwitchOn(bool& known);
  bool Connected() const;
  TFrameDeviceConnection* ConnectionPage() const;
  void ShowConnectionError();
  void AppendErrors();
  void RefreshDebugLists();
  void StatusTimerTick();
  void UpdateStatusCheckClicked();
  void SSRSelectorActivated(int index);
  void SyncSSRSelectorWithAssignment();
  void BindIOFrames(bool defaultConfig);
  void UndockMainTab();
  void UndockDetailTab();
  void MainTabChanged(int index);
  void ShowPredefinedApplications();
  void ShowParameterInfo();
  void CreateElectricalDiagram();
  void SetIOMarks(bool ok);
  void RestoreConnectionPage();

  TPageControl* FMainTabs = nullptr;
  TPageControl* FDetailTabs = nullptr;
  QWidget* FAppPanel = nullptr;
  QPushButton* FBtnPredefined = nullptr;
  QPushButton* FBtnParameterInfo = nullptr;
  QWidget* FConnectionTab = nullptr;
  QWidget* FIOPanel = nullptr;
  QWidget* FIOScroll = nullptr;
  QWidget* FStatusPanel = nullptr;
  std::array<TFrameIOConfig*, 4> FIOFrames{};
  QPushButton* FBtnDiagram = nullptr;
  QPushButton* FBtnCheckIO = nullptr;
  QWidget* FSSRPanel = nullptr;
  QLabel* FLblSSR = nullptr;
  QComboBox* FCmbSSR = nullptr;
  QPlainTextEdit* FMemoIOErrors = nullptr;
  QCheckBox* FChkShowIOErrors = nullptr;
  QPlainTextEdit* FMemoStatus = nullptr;
  QCheckBox* FChkUpdateStatus = nullptr;
  QSpinBox* FSpinSeconds = nullptr;
  QPushButton* FBtnUpdateStatus = nullptr;
  QPushButton* FBtnDataAcq = nullptr;
  QPlainTextEdit* FMemoErrors = nullptr;
  QPlainTextEdit* FMemoDebug = nullptr;
  QLabel* FImgDebug = nullptr;
  QTimer* FStatusTimer = nullptr;
  TFrameExport* FExport = nullptr;

  TFrameValveConfiguration* FValveConfiguration = nullptr;
  QHash<int, TFrameRDC210Page*> FPages;  // by TRDC210PageKind
  QWidget* FSystemTab = nullptr;
  TLabelList FAlarmList;
  struct TBinding {
    int Row;
    TParameterControls Main, Others;
  };
  std::vector<TBinding> FBindings;  // every control binding the pages made, in order
  QStringList FIOErrors;
  QStringList FIOReadMessages;  // kinds reset after a read, until the next transaction
  bool FInternalCall = false;
  bool FShowErrors = true;
  bool FRestartTimer = false;
  bool FGlobalTransAction = false;
  bool FTransactionOpen = false;  // between InitTransaction and DoneTransaction
  bool FPageTransaction = false;  // opened by the connection page's StartTransaction
  bool FGettingValveConfigImage = false;
  bool FSyncSSR = true;
  QPointer<TParameterInfoDlg> FParameterInfoDlg;
  int FInvalidWriteAttempts = 0;
  TVersionHandler* FDeviceVersionHandler = nullptr;
  QString FExportFileName;
  // Where the connection page lived before this frame took it into its tab.
  QPointer<QWidget> FConnectionHome;
  QPointer<QBoxLayout> FConnectionHomeLayout;
  int FConnectionHomeIndex = -1;
  int FConnectionHomeStretch = 0;
};

// The RDC260 variant: its own name and picture; the rest follows from its description.
class TFrameRDC260Main : public TFrameRDC210Main {
  Q_OBJECT
 public:
  explicit TFrameRDC260Main(QWidget* parent = nullptr);
};

// The main window's way to a frame of this family (dtRDC210 or dtRDC260), not yet set up.
// link: the link the frame talks over (not owned).
TFrameDeviceBase* CreateRDC210Frame(TDeviceType type, QWidget* parent, TDeviceLink* link);

}  // namespace kv
