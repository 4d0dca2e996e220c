// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/qva/frame_qva_main.h"

#include <QApplication>
#include <QCheckBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include "devices/qva/qva_exchange_file.h"
#include "devices/qva/qva_frame_model.h"
#include "devices/qva/qva_labels.h"
#include "devices/qva/qva_properties.h"
#include "devices/qva/qva_update_mode.h"
#include "model/process_state.h"
#include "model/translate_qt.h"
#include "operations/device_link.h"
#include "operations/read_settings.h"
#include "operations/write_settings.h"
#include "screens/frame_device_connection.h"
#include "screens/qva/device_software_update_dlg.h"
#include "screens/qva/frame_qva_export.h"
#include "screens/qva/frame_qva_pages.h"
#include "screens/qva/service_password_dlg.h"
#include "update/version_handler.h"
#include "widgets/page_control.h"
#include "widgets/undock_dlg.h"

namespace kv {

using namespace qva;

namespace {
// These indices follow the addTab order in the constructor. setTabVisible and setCurrentIndex use
// them, so moving a tab there needs the same change here.
enum { tabConnection, tabControl, tabSettings, tabConnectionSettings, tabActions, tabStatus };
// Upper bound in milliseconds for one device step. It is passed through Link->WaitMs before each
// wait.
constexpr int kStepTimeoutMs = 30000;
// Used both for the timer and as the spin box's start value, so the two agree at start: 60 s gives
// 60000 ms.
constexpr int kDefaultStatusSeconds = 60;
}  // namespace

// All six tabs are built here, but the connection tab starts empty and gets the shared connection
// page only in SetupDevice. The pages receive their description and handlers there too, so
// SetupDevice must run before any page event matters.
TFrameQVAMain::TFrameQVAMain(QWidget* parent) : TFrameDeviceBase(parent) {
  setObjectName(QStringLiteral("FrameQVAMain"));
  DeviceName = TrQ("QVA");
  FDefaultStatus = DefaultStatusLabels();
  auto* lay = new QVBoxLayout(this);
  lay->setContentsMargins(0, 0, 0, 0);
  FTabs = new TPageControl(this);
  FTabs->setObjectName(QStringLiteral("PageControl"));
  lay->addWidget(FTabs);
  // Each tab holds its content in a holder of its own, so that the content can be
  // undocked into a window and come back while the tab stays.
  const auto holder = [](QWidget* content, const char* name) {
    auto* h = new QWidget;
    h->setObjectName(QLatin1String(name));
    auto* v = new QVBoxLayout(h);
    v->setContentsMargins(0, 0, 0, 0);
    if (content) v->addWidget(content);
    return h;
  };
  FTabConnection = holder(nullptr, "TabConnection");
  FTabs->addTab(FTabConnection, TrQ("&Connection"));
  FFrameControlParameters = new TFrameControlParameters;
  FFrameSettings = new TFrameSettings;
  FFrameConnectionSettings = new TFrameConnectionSettings;
  FManualActions = new TFrameManualQVAActions;
  FTabs->addTab(holder(FFrameControlParameters, "TabControl"), TrQ("C&ontrol"));
  FTabs->addTab(holder(FFrameSettings, "TabSettings"), TrQ("&Settings"));
  FTabs->addTab(holder(FFrameConnectionSettings, "TabConnectionSettings"), TrQ("Connection s&ettings"));
  FTabs->addTab(holder(FManualActions, "TabActions"), TrQ("&Actions"));
  BuildStatusPanel();
  FTabs->addTab(holder(FPanelStatus, "TabStatus"), TrQ("S&tatus"));
  FTabs->OnUndockCurrentTab = [this](TPageControl*) { UndockCurrentTab(); };
  FStatusTimer.setInterval(kDefaultStatusSeconds * 1000);
  connect(&FStatusTimer, &QTimer::timeout, this, [this] {
    // The timer does nothing while the link is down.
    if (LinkConnected()) UpdateStatus();
  });
  OnServicePasswordDlg = [this](const QString& deviceText) { return TServicePasswordDlg::Execute(deviceText, this); };
  FServiceAccess.OnAskPassword = [this](int) -> std::optional<uint32_t> {
    // The password goes to the device the link talks to, so the dialog names that one:
    // the description's address lags behind when the link kind was switched on the
    // connection page (that connects without a new address for the description).
    const quint32 address = Link ? Link->Address() : (DeviceProperties ? DeviceProperties->FDeviceAddress : 1);
    const QString text = Link ? Link->AddressText(address) : QString::number(address);
    return OnServicePasswordDlg ? OnServicePasswordDlg(text) : std::nullopt;
  };
}

// The timer stops first, so that no status read starts while the frame is being taken apart.
TFrameQVAMain::~TFrameQVAMain() {
  FStatusTimer.stop();
  // Undocked contents first go home, or the connection page would come back into a
  // tab that is about to go.
  UndockDlgList->DockAll();
  // The connection page belongs to the main window: give it back before the tabs go.
  if (FConnectionFrame) {
    // The page outlives this frame: the next family's frame must not reach us through it.
    FConnectionFrame->OnUpdateDeviceSoftware = nullptr;
    FConnectionFrame->hide();
    // FConnectionFrameParent was recorded in SetupDevice, and the page goes back to it hidden.
    FConnectionFrame->setParent(FConnectionFrameParent);
  }
}

void TFrameQVAMain::UndockCurrentTab() { ToggleUndockTabContent(*UndockDlgList, FTabs, this); }

// Selects the tab whose holder contains page. If no holder contains it, for example while it sits
// in an undocked window, the current tab stays.
void TFrameQVAMain::ShowPage(QWidget* page) {
  for (int i = 0; i < FTabs->count(); ++i)
    if (FTabs->widget(i)->isAncestorOf(page)) FTabs->setCurrentIndex(i);
}

// Null when no description is set or the description is not a QVA one. Callers check for this
// before use.
TQVAProperties* TFrameQVAMain::QVA() const { return dynamic_cast<TQVAProperties*>(DeviceProperties); }

// With a connection page, its state decides. Without one, having a link counts as connected.
bool TFrameQVAMain::LinkConnected() const {
  if (DeviceConnection) return DeviceConnection->Connected();
  return Link != nullptr;
}

void TFrameQVAMain::BuildStatusPanel() {
  FPanelStatus = new QWidget;
  FPanelStatus->setObjectName(QStringLiteral("PanelStatus"));
  auto* v = new QVBoxLayout(FPanelStatus);
  auto* lblStatus = new QLabel(
      TrQ("Device status / read-outs (make sure you have read settings before updating status):"), FPanelStatus);
  FMemoStatus = new QPlainTextEdit(FPanelStatus);
  FMemoStatus->setObjectName(QStringLiteral("MemoStatus"));
  FMemoStatus->setReadOnly(true);
  FMemoStatus->setLineWrapMode(QPlainTextEdit::NoWrap);
  // The status memo uses the system's fixed-width font without wrapping, so the columns of
  // read-outs stay aligned.
  QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  FMemoStatus->setFont(mono);
  lblStatus->setBuddy(FMemoStatus);
  auto* lblErrors = new QLabel(TrQ("Communication errors:"), FPanelStatus);
  FMemoErrors = new QPlainTextEdit(FPanelStatus);
  FMemoErrors->setObjectName(QStringLiteral("MemoErrors"));
  FMemoErrors->setReadOnly(true);
  FMemoErrors->setMaximumHeight(90);
  lblErrors->setBuddy(FMemoErrors);
  v->addWidget(lblStatus);
  v->addWidget(FMemoStatus, 1);
  v->addWidget(lblErrors);
  v->addWidget(FMemoErrors);
  auto* h = new QHBoxLayout;
  FChkAutoStatus = new QCheckBox(TrQ("&Update status every"), FPanelStatus);
  FChkAutoStatus->setObjectName(QStringLiteral("ChkAutoStatus"));
  FSpinInterval = new QSpinBox(FPanelStatus);
  FSpinInterval->setObjectName(QStringLiteral("SpinStatusInterval"));
  // A value of 0 keeps AutoStatusToggled from starting the timer.
  FSpinInterval->setRange(0, 3600);
  FSpinInterval->setValue(kDefaultStatusSeconds);
  FSpinInterval->setAccessibleName(TrQ("seconds"));
  auto* lblSeconds = new QLabel(TrQ("seconds"), FPanelStatus);
  FBtnUpdateStatus = new QPushButton(TrQ("U&pdate status"), FPanelStatus);
  FBtnUpdateStatus->setObjectName(QStringLiteral("BtnUpdateStatus"));
  FBtnDataAcquisition = new QPushButton(TrQ("&Data Acquisition"), FPanelStatus);
  FBtnDataAcquisition->setObjectName(QStringLiteral("BtnDataAcquisition"));
  h->addWidget(FChkAutoStatus);
  h->addWidget(FSpinInterval);
  h->addWidget(lblSeconds);
  h->addSpacing(16);
  h->addWidget(FBtnUpdateStatus);
  h->addStretch();
  h->addWidget(FBtnDataAcquisition);
  v->addLayout(h);
  // The new interval also takes effect on a running timer, which QTimer restarts with the new
  // value.
  connect(FSpinInterval, &QSpinBox::valueChanged, this, [this](int s) { FStatusTimer.setInterval(s * 1000); });
  connect(FChkAutoStatus, &QCheckBox::toggled, this, [this](bool on) { AutoStatusToggled(on); });
  // When not connected, the press only asks the connection page to check the link, and no status
  // is read.
  connect(FBtnUpdateStatus, &QPushButton::clicked, this, [this] {
    if (!LinkConnected()) {
      if (FConnectionFrame) FConnectionFrame->CheckConnection();
      return;
    }
    UpdateStatus();
  });
  connect(FBtnDataAcquisition, &QPushButton::clicked, this, [this] {
    if (OnDataAcquisition) OnDataAcquisition(this);
  });
}

// The manual button is off while automatic updates are on. Turning them on runs one update at
// once. The timer starts only if that update left the box checked and the interval is above zero.
void TFrameQVAMain::AutoStatusToggled(bool on) {
  FBtnUpdateStatus->setEnabled(!on);
  if (!on) {
    FStatusTimer.stop();
    return;
  }
  if (FStatusTimer.isActive()) return;
  if (!LinkConnected()) {
    if (FConnectionFrame) FConnectionFrame->CheckConnection();
    // The box is unchecked with its signals blocked, so this function is not entered again through
    // toggled.
    QSignalBlocker block(FChkAutoStatus);
    FChkAutoStatus->setChecked(false);
    FBtnUpdateStatus->setEnabled(true);
    return;
  }
  UpdateStatus();
  // A status update that failed switched the box off again.
  if (FChkAutoStatus->isChecked() && FSpinInterval->value() > 0) FStatusTimer.start(FSpinInterval->value() * 1000);
}

void TFrameQVAMain::InitStatusVars() {
  *StatusVars = StatusVarLabels();
  FDefaultStatus = DefaultStatusLabels();
}

void TFrameQVAMain::InitActionVars() { *ActionVars = ActionLabels(); }

// Wires each page to this frame and to the QVA description, moves the main window's connection
// page into the first tab, and shows the current state of the link. FInternalCall stays set
// throughout, so change events the pages fire while their controls are set up are ignored. The
// tabs stay hidden until the end.
void TFrameQVAMain::SetupDevice(IFrameDeviceConnection* deviceConnection, TWaitForTransactionsEvent waitForTransactions,
                                TEnableEvent enableReadWrite, TEnableEvent enableWrite, QProgressBar* pbModbus,
                                bool noAutoUpdate, bool automaticUpdates) {
  TFrameDeviceBase::SetupDevice(deviceConnection, std::move(waitForTransactions), std::move(enableReadWrite),
                                std::move(enableWrite), pbModbus, noAutoUpdate, automaticUpdates);
  FTabs->hide();
  FInternalCall = true;
  for (TFrameQVAPage* page : std::initializer_list<TFrameQVAPage*>{FFrameControlParameters, FFrameSettings,
                                                                   FFrameConnectionSettings, FManualActions}) {
    page->QVAProperties = QVA();
    page->OnUIControlChange = [this](IParameterControl* c) { PageUIControlChange(c); };
    page->OnUIEditExit = [this](IParameterControl* c) { PageUIEditExit(c); };
    page->OnParamChangedManually = [this](TFrameParameters*) { PageParamChangedManually(); };
    page->OnManualActionClick = [this](IParameterControl* c) { PageManualActionClick(c); };
    AddFrame(page);
    // Without a QVA description the pages keep their handlers but get no controls.
    // UpdateUIFromProperties sets the controls up later.
    if (QVA()) page->SetupControls();
  }
  FFrameControlParameters->OnODChanged = [this](QObject*) { SetOpeningDegree(); };
  FFrameSettings->OnNameChanged = [this](QObject*) { WriteName(); };
  FManualActions->OnCalibrate = [this](QObject*) { Calibrate(); };
  FFrameConnectionSettings->OnReadConnectionParams = [this](QObject*, const TLabelList& l) { ReadConnectionParams(l); };
  FFrameConnectionSettings->OnWriteConnectionParams = [this](QObject*, int start, const TWordList& w) {
    WriteConnectionParams(start, w);
  };
  // The status panel is registered as an extra dockable control, so it can be undocked like the
  // pages.
  AdditionalDockCtrls = {FPanelStatus};
  FinishPages(nullptr);
  // The version handler is owned by this frame and handed to the connection page as a plain
  // pointer, so it lives as long as the frame.
  FDeviceVersionHandler = std::make_unique<TVersionHandler>();
  FConnectionFrame = dynamic_cast<TFrameDeviceConnection*>(deviceConnection);
  if (FConnectionFrame) {
    FConnectionFrameParent = FConnectionFrame->parentWidget();
    FTabConnection->layout()->addWidget(FConnectionFrame);
    FConnectionFrame->show();
    FConnectionFrame->SetupVersionHandler(FDeviceVersionHandler.get(), QStringLiteral("/Kelvanto/QVA.txt"),
                                          QStringLiteral("/Kelvanto/QVA.bin.exe"), QStringLiteral("/Kelvanto"));
    FConnectionFrame->SetSupportTCPIP(true);
    FConnectionFrame->SetMainSwitchLabel(0);
    FConnectionFrame->SetNewestMajorVer(15);
    FConnectionFrame->SetNewestMinorVer(21);
    FConnectionFrame->SetDisplayClock(false);
    FConnectionFrame->SetDisplayMainSwitch(false);
    FConnectionFrame->SetDisplayDeviceSoftware(true);
    // useDefault = false switches off the connection page's own update path. This frame's dialog
    // runs instead and reports whether the QVA was updated.
    FConnectionFrame->OnUpdateDeviceSoftware = [this](QObject*, const QString& fileName, bool& useDefault,
                                                      bool& updated) {
      useDefault = false;
      updated = RunDeviceSoftwareUpdate(fileName);
    };
    FConnectionFrame->SetDeviceProperties(DeviceProperties);
  }
  UpdateModbusConnectionType();
  // The current link state is applied once here, since no change event has arrived yet.
  ConnectionStatusChanged(LinkConnected());
  SetUIParameters();
  FInternalCall = false;
  FTabs->setCurrentIndex(tabConnection);
  FTabs->show();
}

void TFrameQVAMain::UpdateModbusConnectionType() {
  // Without a link, the connection settings are shown as for TCP/IP.
  const bool tcp = Link ? Link->Handler().ModbusConnectionType() == mctTCPIP : true;
  FFrameConnectionSettings->SetTcpLink(tcp);
}

void TFrameQVAMain::EnableReadWrite(bool enabled) {
  TFrameDeviceBase::EnableReadWrite(enabled);
  // Actions is hidden whenever read and write are off, for example during a transaction, and comes
  // back with them.
  FTabs->setTabVisible(tabActions, enabled);
  FFrameControlParameters->EnableReadWrite(enabled);
  FFrameSettings->EnableReadWrite(enabled);
  FFrameConnectionSettings->EnableReadWrite(enabled);
  FManualActions->EnableReadWrite(enabled);
  // The manual status button is usable only when reads are allowed and automatic updates are off.
  FBtnUpdateStatus->setEnabled(enabled && !FChkAutoStatus->isChecked());
}

void TFrameQVAMain::ConnectionStatusChanged(bool connected) {
  TFrameDeviceBase::ConnectionStatusChanged(connected);
  // Actions and Status are shown only while connected. A later EnableReadWrite(false) can hide
  // Actions again.
  FTabs->setTabVisible(tabActions, connected);
  FTabs->setTabVisible(tabStatus, connected);
  FFrameConnectionSettings->EnableReadWrite(connected);
  UpdateModbusConnectionType();
}

void TFrameQVAMain::StartTransaction() {
  TFrameDeviceBase::StartTransaction();
  // The base start is followed by this frame's own lock-up, as a non-global transaction without a
  // password check.
  InitTransaction(false, false);
}

void TFrameQVAMain::EndTransaction() {
  TFrameDeviceBase::EndTransaction();
  DoneTransaction();
}

void TFrameQVAMain::InitParameterRequest() {
  TFrameDeviceBase::InitParameterRequest();
  PrepareTransfer();
}

void TFrameQVAMain::DoneParameterRequest() {
  TFrameDeviceBase::DoneParameterRequest();
  FinishTransfer();
}

// Fills the UI from the values under FInternalCall, then puts back the caller's flag, so nested
// calls from SetupDevice or UpdateUIFromProperties keep their own setting. Visibility is updated
// last, after every value is set.
void TFrameQVAMain::SetUIParameters() {
  TParameterHandler* h = ParamHandler();
  if (!h) return;
  const bool was = FInternalCall;
  FInternalCall = true;
  h->UpdateUIValuesFromValues();
  for (TFrameParameters* page : Frames) page->SetUIValuesFromParams();
  h->UpdateUIVisible();
  PagesUpdateVisibility();
  FInternalCall = was;
}

void TFrameQVAMain::PagesUpdateVisibility() {
  for (TFrameParameters* page : Frames) page->UpdateUIVisibility();
}

void TFrameQVAMain::UpdatePropertiesFromUI() {
  if (TParameterHandler* h = ParamHandler()) h->UpdateValuesFromUIValues();
  for (TFrameParameters* page : Frames) page->GetParamsFromUIValues();
  // The address on the connection page is copied into the description, so a later write or save
  // uses it.
  if (DeviceProperties && FConnectionFrame) DeviceProperties->FDeviceAddress = FConnectionFrame->DeviceAddress();
}

// Rebinds every page to the new description. The handler's controls are dropped and each page is
// set up again, which collects fresh binding problems in UIErrList. The tab that was active is
// kept if it is still visible.
void TFrameQVAMain::UpdateUIFromProperties(TDeviceProperties* properties, bool defaultIOConfig, bool loadedFromFile) {
  (void)defaultIOConfig;
  const int active = FTabs->currentIndex();
  DeviceProperties = properties;
  const bool was = FInternalCall;
  FInternalCall = true;
  if (TParameterHandler* h = ParamHandler()) h->ClearControls();
  UIErrList.clear();
  for (TFrameParameters* f : Frames) {
    auto* page = static_cast<TFrameQVAPage*>(f);
    page->QVAProperties = QVA();
    if (QVA()) page->SetupControls();
  }
  FTabs->setCurrentIndex(active >= 0 && FTabs->isTabVisible(active) ? active : tabConnection);
  if (FConnectionFrame && properties) {
    FConnectionFrame->SetDeviceProperties(properties);
    // For a loaded file, or while offline, the new address is shown with address-change handling
    // suppressed, and the earlier setting is then put back. While connected, the change is handled
    // normally.
    if (loadedFromFile || !LinkConnected()) {
      const bool ignore = FConnectionFrame->IgnoreChangeOfDevAddress();
      FConnectionFrame->SetIgnoreChangeOfDevAddress(true);
      FConnectionFrame->SetDeviceAddress(properties->FDeviceAddress);
      FConnectionFrame->SetIgnoreChangeOfDevAddress(ignore);
    } else {
      FConnectionFrame->SetDeviceAddress(properties->FDeviceAddress);
    }
  }
  FFrameConnectionSettings->EnableReadWrite(LinkConnected());
  FInternalCall = was;
  // Called after the flag is put back, because SetUIParameters sets and restores its own guard.
  SetUIParameters();
}

// Stops at the first page with invalid input, so later pages are not checked.
bool TFrameQVAMain::ValidInput() {
  for (TFrameParameters* page : Frames)
    if (!page->ValidInputs()) return false;
  return true;
}

// Taking focus to the tabs makes an edit in progress lose focus, so its exit handler runs before
// the save.
void TFrameQVAMain::PrepareForSave() { FTabs->setFocus(); }

// --- page events ---

void TFrameQVAMain::PageUIControlChange(IParameterControl* control) {
  // Tag is the control's parameter index, and tags outside the list are ignored, as are changes
  // made while the UI is being filled. Choice-type changes are taken at once and may show or hide
  // other controls.
  if (FInternalCall) return;
  TParameterHandler* h = ParamHandler();
  if (!h || control->Tag() < 0 || control->Tag() >= h->Params()->Count()) return;
  h->UpdateValueFromUIValueEnum(control);
  PagesUpdateVisibility();
}

void TFrameQVAMain::PageUIEditExit(IParameterControl* control) {
  if (FInternalCall) return;
  TParameterHandler* h = ParamHandler();
  if (!h || control->Tag() < 0 || control->Tag() >= h->Params()->Count()) return;
  // Edited values are taken only on exit, without a visibility update.
  h->UpdateValueFromUIValueEdit(control);
}

void TFrameQVAMain::PageParamChangedManually() {
  if (FInternalCall) return;
  if (TParameterHandler* h = ParamHandler()) h->UpdateUIVisible();
  PagesUpdateVisibility();
}

void TFrameQVAMain::PageManualActionClick(IParameterControl* control) {
  if (FInternalCall) return;
  TParameterHandler* h = ParamHandler();
  if (!h || !Link || control->Tag() < 0 || control->Tag() >= h->Params()->Count()) return;
  // A manual action needs service access. The status timer pauses around the action and restarts
  // only if it ran before.
  if (!ServiceAccess()) return;
  FOldStatus = FStatusTimer.isActive();
  FStatusTimer.stop();
  ClearErrors();
  // The description is pointed at the link's handler before each device operation, so the action
  // goes over the current link.
  DeviceProperties->SetMBHandler(&Link->Handler());
  h->ExecuteManualAction(control);
  // Errors from the wait are named by the parameter's description.
  Wait(*h, h->Param(control->Tag())->Description());
  ShowErrors();
  if (FOldStatus) FStatusTimer.start();
}

// --- errors and waiting ---

void TFrameQVAMain::ClearErrors() {
  ParamErrors.clear();
  FMemoErrors->clear();
  if (TParameterHandler* h = ParamHandler()) h->ClearErrors();
}

void TFrameQVAMain::ShowErrors() {
  FMemoErrors->setPlainText(ParamErrors.join('\n'));
}

// First waits for pending transactions, then for the handler's step, and appends any errors to
// ParamErrors. Link must be set, which each caller checks beforehand.
bool TFrameQVAMain::Wait(TModbusItemHandler& handler, const QString& what) {
  WaitForTransactionsToFinish(nullptr);
  return WaitForStep(handler, *Link, what, Link->WaitMs(kStepTimeoutMs), ParamErrors);
}

// --- service access ---

bool TFrameQVAMain::ServiceAccess() {
  // After four failed attempts, no password is asked and the device is not contacted.
  if (FServiceAccess.InvalidAttempts() >= 4) {
    ShowMessageDlg(TQVAServiceAccess::TooManyAttemptsText(), QMessageBox::Critical);
    return false;
  }
  if (!Link) return false;
  TQVAServiceAccess::TResult r;
  // An operation error becomes lines in the error memo instead of leaving the frame, and access is
  // then refused.
  try {
    r = FServiceAccess.Obtain(*Link);
  } catch (const EOperationError& e) {
    ParamErrors << e.Lines();
    FMemoErrors->setPlainText(ParamErrors.join('\n'));
    return false;
  }
  if (r == TQVAServiceAccess::sarTooManyAttempts)
    ShowMessageDlg(TQVAServiceAccess::TooManyAttemptsText(), QMessageBox::Critical);
  return r == TQVAServiceAccess::sarGranted;
}

// --- transactions ---

void TFrameQVAMain::StopTimerForTransfer() {
  // Inside a global transaction, the timer state taken at its start is kept. Nested transfers
  // therefore cannot overwrite FRestartTimer with false.
  if (FGlobalTransAction) return;
  FRestartTimer = FStatusTimer.isActive();
  if (FRestartTimer) {
    FStatusTimer.stop();
    WaitForTransactionsToFinish(nullptr);
  }
}

void TFrameQVAMain::RestartTimerAfterTransfer() {
  if (FRestartTimer && !FGlobalTransAction) FStatusTimer.start();
}

void TFrameQVAMain::PrepareTransfer() {
  StopTimerForTransfer();
  // The progress bar's maximum is the number of parameters to transfer, at least 1.
  if (PBModbus && ParamHandler()) PBModbus->setMaximum(std::max(1, ParamHandler()->DownloadParamCount()));
}

void TFrameQVAMain::FinishTransfer() {
  WaitForTransactionsToFinish(nullptr);
  // Handler errors are merged into ParamErrors, skipping texts already there.
  if (TParameterHandler* h = ParamHandler(); h && h->HasErrors())
    for (const QString& e : h->Errors())
      if (!ParamErrors.contains(e)) ParamErrors << e;
  RestartTimerAfterTransfer();
}

// Locks the whole frame: timer paused, wait cursor, tabs and undocked windows disabled, old errors
// cleared, and the error memo not repainted. DoneTransaction must follow to undo each step. The
// result is always true.
bool TFrameQVAMain::InitTransaction(bool globalTransAction, bool checkValidPassword) {
  (void)checkValidPassword;
  StopTimerForTransfer();
  FGlobalTransAction = globalTransAction;
  // Qt stacks override cursors, so each call needs the matching restore in DoneTransaction.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  FTabs->setEnabled(false);
  if (UndockDlgList) UndockDlgList->EnableDialogs(false);
  EnableReadWrite(false);
  ClearErrors();
  FMemoErrors->setUpdatesEnabled(false);
  return true;
}

void TFrameQVAMain::DoneTransaction() {
  FMemoErrors->setPlainText(ParamErrors.join('\n'));
  FMemoErrors->setUpdatesEnabled(true);
  QApplication::restoreOverrideCursor();
  FTabs->setEnabled(true);
  if (UndockDlgList) UndockDlgList->EnableDialogs(true);
  EnableReadWrite(true);
  // The flag is cleared before RestartTimerAfterTransfer, which does nothing inside a global
  // transaction.
  FGlobalTransAction = false;
  RestartTimerAfterTransfer();
}

bool TFrameQVAMain::ReadParameters() {
  // Only ParamErrors decides the result, and nothing is shown in a dialog here. A refused service
  // access returns false with no line added.
  ParamErrors.clear();
  if (!DeviceProperties || !Link) {
    ParamErrors << TrQ("No device connected");
    return false;
  }
  if (!ServiceAccess()) return false;
  PrepareTransfer();
  try {
    ReadSettings(*DeviceProperties, *Link);
  } catch (const EOperationError& e) {
    ParamErrors << e.Lines();
  }
  FinishTransfer();
  const bool ok = ParamErrors.isEmpty();
  // A read with errors leaves the screen as it was.
  if (ok) {
    SetUIParameters();
    RefreshStatusDisplay();
  }
  return ok;
}

bool TFrameQVAMain::WriteParameters(bool turnOffAutomatically) {
  (void)turnOffAutomatically;  // the QVA has no main switch
  ParamErrors.clear();
  if (!DeviceProperties || !Link) {
    ParamErrors << TrQ("No device connected");
    return false;
  }
  if (!ServiceAccess()) return false;
  PrepareTransfer();
  // The UI's values go into the description before the write is planned.
  UpdatePropertiesFromUI();
  try {
    // The connection settings stay out of the write (the description's write-all rows
    // leave them out); the device is marked as configured at the end.
    TCommissioningPasswordCheck noPassword;
    // The plan starts from an empty write state, no password and an empty password check. A plan
    // with problems writes nothing and returns its problems as errors.
    const TWritePlan plan = PlanWrite(*DeviceProperties, TWriteState{}, QByteArray(), false, noPassword);
    if (!plan.Ok()) ParamErrors << plan.Problems;
    else ParamErrors << ExecuteWritePlan(plan, *Link);
  } catch (const EOperationError& e) {
    ParamErrors << e.Lines();
  }
  FinishTransfer();
  return ParamErrors.isEmpty();
}

// --- the pages' device actions ---

void TFrameQVAMain::SetOpeningDegree() {
  TParameterHandler* h = ParamHandler();
  if (!h || !Link || !LinkConnected() || !ServiceAccess()) return;
  ClearErrors();
  // OD_ID 1 writes the value as an integer to ID4. Any other choice writes it as a float to ID203.
  const int label = FFrameControlParameters->OD_ID() == 1 ? ID4 : ID203;
  if (label == ID4) h->SetIntVal(ID4, int(FFrameControlParameters->ODValue()));
  else h->SetFloatVal(ID203, float(FFrameControlParameters->ODValue()));
  DeviceProperties->SetMBHandler(&Link->Handler());
  h->WriteValueToDevice(label);
  Wait(*h, TrQ("Set Opening Degree"));
  ShowErrors();
}

void TFrameQVAMain::WriteName() {
  TParameterHandler* h = ParamHandler();
  // Like the other page actions, this does nothing without a connected link and service access.
  if (!h || !Link || !LinkConnected() || !ServiceAccess()) return;
  ClearErrors();
  DeviceProperties->SetMBHandler(&Link->Handler());
  // The eight name registers in one write.
  h->WriteValuesToDevice(ID53, ID53g - ID53 + 1);
  Wait(*h, TrQ("QVA name:"));
  ShowErrors();
}

void TFrameQVAMain::Calibrate() {
  TParameterHandler* h = ParamHandler();
  if (!h || !Link || !LinkConnected() || !ServiceAccess()) return;
  ClearErrors();
  DeviceProperties->SetMBHandler(&Link->Handler());
  h->WriteValueToDevice(ID17);
  Wait(*h, h->Param(ID17)->Description());
  ShowErrors();
}

// Unlike the page actions above, the connection settings need only a link, not a connected one.
void TFrameQVAMain::ReadConnectionParams(const TLabelList& labels) {
  TParameterHandler* h = ParamHandler();
  if (!h || !Link || !ServiceAccess()) return;
  ClearErrors();
  DeviceProperties->SetMBHandler(&Link->Handler());
  h->ReadValuesFromDevice(labels);
  Wait(*h, TrQ("Read connection settings"));
  ShowErrors();
}

void TFrameQVAMain::WriteConnectionParams(int startRegister, const TWordList& words) {
  TParameterHandler* h = ParamHandler();
  if (!h || !Link || !ServiceAccess()) return;
  ClearErrors();
  DeviceProperties->SetMBHandler(&Link->Handler());
  // startRegister is narrowed to 16 bits here.
  h->WriteValuesToDevice(uint16_t(startRegister), words);
  Wait(*h, TrQ("Write connection settings"));
  ShowErrors();
}

// --- status ---

void TFrameQVAMain::UpdateStatus() {
  TParameterHandler* h = ParamHandler();
  if (!h || !Link || !LinkConnected() || FInStatusUpdate) return;
  // The timer waits while this update waits for the device, so that ticks never pile up
  // into updates inside updates.
  FInStatusUpdate = true;
  const bool timerWasOn = FStatusTimer.isActive();
  FStatusTimer.stop();
  // The timer restarts only if it ran before and the box is still checked. A failed read unchecks
  // the box, which keeps the timer off.
  const auto done = [&] {
    if (timerWasOn && FChkAutoStatus->isChecked()) FStatusTimer.start();
    FInStatusUpdate = false;
  };
  if (!ServiceAccess()) {
    // A silent device would otherwise be asked again at every tick.
    StopAutomaticStatus();
    ShowErrors();
    done();
    return;
  }
  EnableReadWrite(false);
  ClearErrors();
  FMemoErrors->setUpdatesEnabled(false);
  WaitForTransactionsToFinish(nullptr);
  DeviceProperties->SetMBHandler(&Link->Handler());
  // Only the status labels are read, not the whole parameter list.
  const TLabelList labels = StatusReadLabels(*h->Params());
  h->ReadValuesFromDevice(labels);
  Wait(*h, TrQ("Update status"));
  RefreshStatusDisplay();
  // Any error ends automatic updates.
  if (!ParamErrors.isEmpty()) StopAutomaticStatus();
  ShowErrors();
  FMemoErrors->setUpdatesEnabled(true);
  EnableReadWrite(true);
  done();
}

void TFrameQVAMain::StopAutomaticStatus() {
  // When automatic updates are already off, nothing changes, including the manual button's state.
  if (!FChkAutoStatus->isChecked()) return;
  QSignalBlocker block(FChkAutoStatus);
  FChkAutoStatus->setChecked(false);
  FStatusTimer.stop();
  FBtnUpdateStatus->setEnabled(true);
}

// On any error the memo stays empty, and the handler's errors join ParamErrors for the caller to
// show. Otherwise the read-outs are formatted with the default status labels.
void TFrameQVAMain::RefreshStatusDisplay() {
  FMemoStatus->clear();
  TParameterHandler* h = ParamHandler();
  if (!h) return;
  if (h->HasErrors() || !ParamErrors.isEmpty()) {
    for (const QString& e : h->Errors())
      if (!ParamErrors.contains(e)) ParamErrors << e;
    return;
  }
  FMemoStatus->setPlainText(BuildStatusDisplay(*h, FDefaultStatus).join('\n'));
}

// --- mobile exchange, export, software update ---

bool TFrameQVAMain::ImportFromKelvantoMobile(const QString& fileName) {
  if (!QVA()) return false;
  // Only an error status shows a message, and any other failure returns false silently. The UI is
  // refreshed only on success.
  const TExchangeImportResult r = qva::ImportFromKelvantoMobile(fileName, *QVA());
  if (r.Status == TExchangeImportResult::eirError) ShowMessageDlg(r.Message, QMessageBox::Critical);
  if (r.Ok()) SetUIParameters();
  return r.Ok();
}

bool TFrameQVAMain::ExportToKelvantoMobile(const QString& fileName) {
  if (!QVA()) return false;
  UpdatePropertiesFromUI();
  // The connected device's version is passed only while connected, and stays empty otherwise.
  std::optional<TFirmwareVersion> connected;
  if (DeviceConnection && DeviceConnection->Connected())
    connected = TFirmwareVersion{CurrentMajorVersion(), CurrentMinorVersion()};
  QString error;
  if (!qva::ExportToKelvantoMobile(fileName, *QVA(), connected, &error)) {
    ShowMessageDlg(error, QMessageBox::Critical);
    return false;
  }
  return true;
}

void TFrameQVAMain::ExportToExcel(const QString& fileName, int deviceNum, bool lastDevice) {
  if (!QVA()) return;
  UpdatePropertiesFromUI();
  // A fresh export grid is built for each call and destroyed on return. The workbook name returned
  // by Export is not used.
  TFrameQVAExport exporter(this);
  // Without a connection page, the controller info stays empty.
  if (FConnectionFrame) exporter.SetControllerInfo(FConnectionFrame->DeviceSWVersion(), FConnectionFrame->DeviceHWVersion(),
                                                  FConnectionFrame->DeviceSerialNumber());
  exporter.Fill(*QVA());
  exporter.Export(fileName, deviceNum, lastDevice);
}

bool TFrameQVAMain::PrepareDeviceSoftwareUpdate() {
  TParameterHandler* h = ParamHandler();
  if (!h || !Link || !ServiceAccess()) return false;
  ClearErrors();
  DeviceProperties->SetMBHandler(&Link->Handler());
  // Manual operation first, so that the valve stands still during the update.
  h->WriteValueToDevice(ID1, 1);
  // Update mode is requested only if the switch to manual operation succeeded.
  if (!Wait(*h, TrQ("QVA operation:"))) return false;
  h->WriteValueToDevice(kUpdateModeRegister, kUpdateModeCommand, true);
  return Wait(*h, TrQ("Device software update"));
}

void TFrameQVAMain::ResetDeviceSoftwareMode() {
  TParameterHandler* h = ParamHandler();
  if (!h || !Link) return;
  DeviceProperties->SetMBHandler(&Link->Handler());
  // Writes 0 where PrepareDeviceSoftwareUpdate wrote kUpdateModeCommand. The result of the wait is
  // not returned.
  h->WriteValueToDevice(kUpdateModeRegister, 0u, true);
  Wait(*h, TrQ("Device software update"));
}

bool TFrameQVAMain::RunDeviceSoftwareUpdate(const QString& fileName) {
  if (!Link) return false;
  // The dialog is modal over the main window and runs its transfers on the link's handler.
  TDeviceSoftwareUpdateDlg dlg(&Link->Handler(), fileName, window());
  dlg.PostTransferWaitMs = UpdatePostTransferWaitMs;
  dlg.OnBeforeDeviceSoftwareUpdate = [this] {
    // The connection page's hook, when set, can refuse the update. Without a page or a hook, the
    // update goes ahead.
    return !FConnectionFrame || !FConnectionFrame->OnBeforeDeviceSoftwareUpdate ||
           FConnectionFrame->OnBeforeDeviceSoftwareUpdate(FConnectionFrame);
  };
  dlg.OnPrepareDeviceSoftwareUpdate = [this] { return PrepareDeviceSoftwareUpdate(); };
  dlg.OnResetDeviceSoftwareMode = [this] { ResetDeviceSoftwareMode(); };
  dlg.OnMessage = [this](const QString& text, QMessageBox::Icon type) { ShowMessageDlg(text, type); };
  // No status reads between the blocks or while the QVA takes the new software: the
  // status timer stands still while the dialog is up.
  const bool statusWasRunning = FStatusTimer.isActive();
  FStatusTimer.stop();
  dlg.exec();
  const bool updated = dlg.IsUpdated();
  // New software means a restart that takes a while: automatic updates stay off until
  // the user starts them again. Otherwise the QVA runs on as before.
  if (updated) StopAutomaticStatus();
  else if (statusWasRunning && FChkAutoStatus->isChecked()) FStatusTimer.start();
  return updated;
}

TFrameDeviceBase* CreateQVAFrame(QWidget* parent, TDeviceLink* link) {
  auto* frame = new TFrameQVAMain(parent);
  // The link is set right after creation, but SetupDevice still has to run before the frame is
  // used.
  frame->Link = link;
  return frame;
}

}  // namespace kv
