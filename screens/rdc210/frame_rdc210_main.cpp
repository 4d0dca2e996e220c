// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/rdc210/frame_rdc210_main.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStyle>
#include <QTimer>

#include "devices/rdc210/models/frame_rules.h"
#include "devices/rdc210/models/frame_status_read.h"
#include "devices/rdc210/models/frame_status_text.h"
#include "devices/rdc210/rdc210_labels.h"
#include "devices/rdc210/rdc210_properties.h"
#include "model/process_state.h"
#include "model/translate_qt.h"
#include "operations/device_link.h"
#include "operations/read_settings.h"
#include "operations/write_settings.h"
#include "screens/device_connection_model.h"
#include "screens/frame_device_connection.h"
#include "screens/rdc210/io/electrical_diagram.h"
#include "screens/rdc210/io/frame_export.h"
#include "screens/rdc210/io/frame_io_config.h"
#include "screens/rdc210/io/parameter_info_dlg.h"
#include "screens/rdc210/level3_password_dlg.h"
#include "screens/rdc210/predefined_applications_dlg.h"
#include "screens/rdc210/valve/frame_valve_configuration.h"
#include "update/version_handler.h"
#include "widgets/grid.h"
#include "widgets/grid_model.h"
#include "widgets/page_control.h"
#include "widgets/parameter_control_adapters.h"
#include "widgets/undock_dlg.h"

namespace kv {

namespace {

// The order in which every loop visits the four I/O kinds; FIOFrames is indexed by size_t(kind),
// so each kind maps to one fixed slot.
constexpr std::array<TIOKind, 4> kKinds{ioDigitalIn, ioDigitalOut, ioAnalogIn, ioAnalogOut};
// Longest wait, in milliseconds, for one step of a status read, manual action, row read or word
// write.
constexpr int kStepTimeoutMs = 10000;

// The row a control stands for: its tag, when that is a row of the handler.
TModbusParameter* RowOfControl(TParameterHandler* h, const IParameterControl* c) {
  // A null control gives nullptr. A tag outside 0..Count()-1 also gives nullptr, so a control
  // tagged -1, or with any tag past the last row, is treated as belonging to no row.
  if (!c) return nullptr;
  const int tag = c->Tag();
  return tag >= 0 && tag < h->Params()->Count() ? h->Param(tag) : nullptr;
}

// Read-only, unwrapped and in the system fixed-width font, so multi-column lines of status, errors
// and debug output stay aligned.
QPlainTextEdit* NewMemo(QWidget* parent, const char* name) {
  auto* m = new QPlainTextEdit(parent);
  m->setObjectName(QLatin1String(name));
  m->setReadOnly(true);
  m->setLineWrapMode(QPlainTextEdit::NoWrap);
  QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  m->setFont(f);
  return m;
}

QPushButton* NewButton(QWidget* parent, const char* name, const QString& text) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(QLatin1String(name));
  return b;
}

// A tab page that holds one control filling it, so that an undocked control docks back
// into the same place.
QWidget* Holder(QWidget* parent, QWidget* content, const char* name) {
  // Zero margins let the content fill the whole page. A null content gives an empty page whose
  // layout is filled later, as CreatePages does for the valve, quick setup and actions tabs.
  auto* w = new QWidget(parent);
  w->setObjectName(QLatin1String(name));
  auto* l = new QVBoxLayout(w);
  l->setContentsMargins(0, 0, 0, 0);
  if (content) l->addWidget(content);
  return w;
}

}  // namespace

// The timer exists before BuildControls, because the seconds spin box's handler sets its interval.
// Its first interval is set in SetupDevice, because the spin box gets its value before that
// handler is connected.
TFrameRDC210Main::TFrameRDC210Main(QWidget* parent) : TFrameDeviceBase(parent) {
  setObjectName(QStringLiteral("FrameRDC210Main"));
  DeviceName = QStringLiteral("RDC 210");
  FStatusTimer = new QTimer(this);
  FStatusTimer->setObjectName(QStringLiteral("TimerStatus"));
  connect(FStatusTimer, &QTimer::timeout, this, &TFrameRDC210Main::StatusTimerTick);
  BuildControls();
}

// Differs from the RDC 210 frame only by its names. IsRDC260 falls back on DeviceName while no
// description is set.
TFrameRDC260Main::TFrameRDC260Main(QWidget* parent) : TFrameRDC210Main(parent) {
  setObjectName(QStringLiteral("FrameRDC260Main"));
  DeviceName = QStringLiteral("RDC 260");
}

// Stops the timer first so no status tick runs during teardown. The info dialog is parented to the
// window, not to this frame, so it is deleted here explicitly. Undocked pages are docked back, and
// the connection page returned home, while our tabs still exist.
TFrameRDC210Main::~TFrameRDC210Main() {
  FStatusTimer->stop();
  if (FParameterInfoDlg) delete FParameterInfoDlg.data();
  // Pages keep pointers into the description's handler: unbind them before they go.
  if (TParameterHandler* h = ParamHandler()) h->ClearControls();
  UndockDlgList->DockAll();
  RestoreConnectionPage();
}

// Prefers the description's device type; before SetupDevice has set a description, the display
// name decides.
bool TFrameRDC210Main::IsRDC260() const {
  return DeviceProperties ? DeviceProperties->FDeviceType == dtRDC260 : DeviceName == QLatin1String("RDC 260");
}

// ---------------------------------------------------------------------------------------
// Controls

void TFrameRDC210Main::BuildControls() {
  // The main tabs fill the frame edge to edge; everything else hangs off them.
  auto* lay = new QVBoxLayout(this);
  lay->setContentsMargins(0, 0, 0, 0);
  FMainTabs = new TPageControl(this);
  FMainTabs->setObjectName(QStringLiteral("PCMain"));
  lay->addWidget(FMainTabs);

  // The application panel sits beside the tabs.
  FAppPanel = new QWidget(FMainTabs);
  // Lives in the tab bar's top-right corner, not on a page, so it stays visible whichever tab is
  // current.
  FAppPanel->setObjectName(QStringLiteral("PanelApplication"));
  auto* al = new QHBoxLayout(FAppPanel);
  al->setContentsMargins(4, 2, 4, 2);
  FBtnPredefined = NewButton(FAppPanel, "BtnPredefinedApplications", TrQ("P&redefined applications..."));
  FBtnParameterInfo = NewButton(FAppPanel, "BtnParameterInformation", TrQ("Parameter &information..."));
  al->addWidget(FBtnPredefined);
  al->addWidget(FBtnParameterInfo);
  FMainTabs->setCornerWidget(FAppPanel, Qt::TopRightCorner);
  connect(FBtnPredefined, &QPushButton::clicked, this, &TFrameRDC210Main::ShowPredefinedApplications);
  connect(FBtnParameterInfo, &QPushButton::clicked, this, &TFrameRDC210Main::ShowParameterInfo);

  // The order of these addTab calls fixes the indices CreatePages uses: 1 is the valve tab, 2
  // quick setup and 5 actions. Inserting a tab before them would place pages in the wrong tab.
  FConnectionTab = Holder(FMainTabs, nullptr, "TabConnection");
  FMainTabs->addTab(FConnectionTab, TrQ("Connection"));
  FMainTabs->addTab(Holder(FMainTabs, nullptr, "TabValveConfiguration"), TrQ("Valve configuration"));
  FMainTabs->addTab(Holder(FMainTabs, nullptr, "TabQuickSetup"), TrQ("Quick setup"));
  FIOPanel = BuildIOTab();
  FMainTabs->addTab(Holder(FMainTabs, FIOPanel, "TabIOConfiguration"), TrQ("I/O Configuration"));
  FStatusPanel = BuildStatusTab();
  FMainTabs->addTab(Holder(FMainTabs, FStatusPanel, "TabStatus"), TrQ("Status"));
  FMainTabs->addTab(Holder(FMainTabs, nullptr, "TabActions"), TrQ("Actions"));
  FDetailTabs = new TPageControl(FMainTabs);
  FDetailTabs->setObjectName(QStringLiteral("PCDetails"));
  FMainTabs->addTab(Holder(FMainTabs, FDetailTabs, "TabDetails"), TrQ("Details"));

  // A memo for the handler's debug lines beside a picture of the valve configuration; the tab
  // starts hidden and MainTabChanged fills the picture whenever it becomes current.
  auto* debug = new QWidget(FMainTabs);
  debug->setObjectName(QStringLiteral("TabDebug"));
  auto* dl = new QHBoxLayout(debug);
  FMemoDebug = NewMemo(debug, "MemoDebug");
  FImgDebug = new QLabel(debug);
  FImgDebug->setObjectName(QStringLiteral("ImgDebug"));
  dl->addWidget(FMemoDebug, 1);
  dl->addWidget(FImgDebug, 1);
  FMainTabs->addTab(debug, TrQ("Debug"));
  FMainTabs->setTabVisible(FMainTabs->indexOf(debug), false);

  // Never shown; ExportToExcel uses it only to write the workbook.
  FExport = new TFrameExport(this);
  FExport->setObjectName(QStringLiteral("FrameExport"));
  FExport->hide();

  // Undocking is handled per tab widget: the main tabs move a whole tab's content, the detail tabs
  // one page.
  FMainTabs->OnUndockCurrentTab = [this](TPageControl*) { UndockMainTab(); };
  FDetailTabs->OnUndockCurrentTab = [this](TPageControl*) { UndockDetailTab(); };
  connect(FMainTabs, &QTabWidget::currentChanged, this, &TFrameRDC210Main::MainTabChanged);
}

// Four I/O group boxes in a 2×2 grid inside a scroll area, with a check button on top and the
// error memo below.
QWidget* TFrameRDC210Main::BuildIOTab() {
  auto* panel = new QWidget(this);
  panel->setObjectName(QStringLiteral("PanelIO"));
  auto* v = new QVBoxLayout(panel);
  auto* top = new QHBoxLayout;
  FBtnDiagram = NewButton(panel, "BtnCreateElectricalDiagram", TrQ("Create &electrical diagram..."));
  FBtnCheckIO = NewButton(panel, "BtnCheckIOConfiguration", TrQ("&Check IO configuration"));
  top->addWidget(FBtnDiagram);
  top->addWidget(FBtnCheckIO);
  top->addStretch();
  v->addLayout(top);
  connect(FBtnDiagram, &QPushButton::clicked, this, &TFrameRDC210Main::CreateElectricalDiagram);
  connect(FBtnCheckIO, &QPushButton::clicked, this, [this] { UpdateSSRPanel(); });

  auto* scroll = new QScrollArea(panel);
  scroll->setObjectName(QStringLiteral("ScrollBoxIO"));
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* content = new QWidget;
  auto* grid = new QGridLayout(content);
  grid->setContentsMargins(0, 0, 0, 0);
  // Outputs fill the left column and inputs the right; digital kinds are in row 0 and analogue
  // kinds in row 1.
  const struct {
    TIOKind Kind;
    const char* Box;
    QString Caption;
    const char* Frame;
    int Row, Col;
  } boxes[] = {
      {ioDigitalOut, "GBDigitalOutputs", TrQ("Digital outputs:"), "IOFrame_DigitalOutputs", 0, 0},
      {ioDigitalIn, "GBDigitalInputs", TrQ("Digital inputs:"), "IOFrame_DigitalInputs", 0, 1},
      {ioAnalogOut, "GBAnalogOutputs", TrQ("Analog outputs:"), "IOFrame_AnalogOutputs", 1, 0},
      {ioAnalogIn, "GBAnalogInputs", TrQ("Analog inputs:"), "IOFrame_AnalogInputs", 1, 1},
  };
  for (const auto& b : boxes) {
    auto* box = new QGroupBox(b.Caption, content);
    box->setObjectName(QLatin1String(b.Box));
    auto* bl = new QVBoxLayout(box);
    auto* f = new TFrameIOConfig(box);
    f->setObjectName(QLatin1String(b.Frame));
    // Passes the frame's message requests on to ShowMessageDlg, reordering the arguments into the
    // order it takes.
    f->OnMessageDlg = [this](QObject*, const QString& msg, int helpCtx, QMessageBox::StandardButtons buttons,
                             QMessageBox::Icon type) { return ShowMessageDlg(msg, type, buttons, helpCtx); };
    FIOFrames[size_t(b.Kind)] = f;
    // Only the digital-output box gets the relay selector. It stays hidden until UpdateSSRPanel
    // finds at least one relay output.
    if (b.Kind == ioDigitalOut) {
      FSSRPanel = new QWidget(box);
      FSSRPanel->setObjectName(QStringLiteral("PanelSSR"));
      auto* sl = new QHBoxLayout(FSSRPanel);
      sl->setContentsMargins(0, 0, 0, 0);
      sl->setSpacing(5);  // the selector stands 5 pixels right of its label
      FLblSSR = new QLabel(rdc210::SSRLabelText(false), FSSRPanel);
      FLblSSR->setObjectName(QStringLiteral("LblSSR"));
      FCmbSSR = new QComboBox(FSSRPanel);
      FCmbSSR->setObjectName(QStringLiteral("CmbSSR"));
      FLblSSR->setBuddy(FCmbSSR);
      sl->addWidget(FLblSSR);
      sl->addWidget(FCmbSSR);
      sl->addStretch();
      bl->addWidget(FSSRPanel);
      FSSRPanel->hide();
      // activated fires only on a user choice, so the programmatic refills in UpdateSSRPanel and
      // SyncSSRSelectorWithAssignment do not land here; they also block the combo's signals.
      connect(FCmbSSR, &QComboBox::activated, this, &TFrameRDC210Main::SSRSelectorActivated);
    }
    bl->addWidget(f, 1);
    grid->addWidget(box, b.Row, b.Col);
  }
  scroll->setWidget(content);
  FIOScroll = scroll;
  v->addWidget(scroll, 1);

  auto* lbl = new QLabel(TrQ("IO configuration errors:"), panel);
  v->addWidget(lbl);
  FMemoIOErrors = NewMemo(panel, "MemoIOErrors");
  // Caps the memo's height so the I/O grids above keep most of the space.
  FMemoIOErrors->setMaximumHeight(110);
  lbl->setBuddy(FMemoIOErrors);
  v->addWidget(FMemoIOErrors);
  FChkShowIOErrors = new QCheckBox(TrQ("&Show error dialog when IO error occurs"), panel);
  FChkShowIOErrors->setObjectName(QStringLiteral("ChkShowIOErrors"));
  v->addWidget(FChkShowIOErrors);
  return panel;
}

// Status memo, the automatic-update row and the communication error memo; the stretch factors give
// the status memo three times the error memo's share of height.
QWidget* TFrameRDC210Main::BuildStatusTab() {
  auto* panel = new QWidget(this);
  panel->setObjectName(QStringLiteral("PanelStatus"));
  auto* v = new QVBoxLayout(panel);
  auto* lbl = new QLabel(
      TrQ("Control status / read-outs (make sure you have read settings before updating status):"), panel);
  v->addWidget(lbl);
  FMemoStatus = NewMemo(panel, "MemoStatus");
  lbl->setBuddy(FMemoStatus);
  v->addWidget(FMemoStatus, 3);
  auto* row = new QHBoxLayout;
  FChkUpdateStatus = new QCheckBox(TrQ("Update status &every"), panel);
  FChkUpdateStatus->setObjectName(QStringLiteral("ChkUpdateStatus"));
  FSpinSeconds = new QSpinBox(panel);
  FSpinSeconds->setObjectName(QStringLiteral("SpinSeconds"));
  // Between 1 second and 1 hour; the timer's interval is seconds × 1000 ms, so 5 gives 5000 ms.
  FSpinSeconds->setRange(1, 3600);
  FSpinSeconds->setValue(5);
  FSpinSeconds->setAccessibleName(TrQ("seconds"));
  auto* sec = new QLabel(TrQ("seconds"), panel);
  FBtnUpdateStatus = NewButton(panel, "BtnUpdateStatus", TrQ("&Update status"));
  FBtnDataAcq = NewButton(panel, "BtnDataAcquisition", TrQ("&Data Acquisition"));
  row->addWidget(FChkUpdateStatus);
  row->addWidget(FSpinSeconds);
  row->addWidget(sec);
  row->addSpacing(12);
  row->addWidget(FBtnUpdateStatus);
  row->addWidget(FBtnDataAcq);
  row->addStretch();
  v->addLayout(row);
  auto* el = new QLabel(TrQ("Communication errors:"), panel);
  v->addWidget(el);
  FMemoErrors = NewMemo(panel, "MemoErrors");
  el->setBuddy(FMemoErrors);
  v->addWidget(FMemoErrors, 1);

  connect(FChkUpdateStatus, &QCheckBox::clicked, this, &TFrameRDC210Main::UpdateStatusCheckClicked);
  // Changing the value while the timer runs takes effect at once, because setInterval restarts a
  // running QTimer.
  connect(FSpinSeconds, &QSpinBox::valueChanged, this, [this](int s) { FStatusTimer->setInterval(s * 1000); });
  // A manual status read needs a live connection; otherwise the user gets the standard
  // not-connected message.
  connect(FBtnUpdateStatus, &QPushButton::clicked, this, [this] {
    if (Connected())
      UpdateStatus();
    else
      ShowConnectionError();
  });
  connect(FBtnDataAcq, &QPushButton::clicked, this, [this] {
    if (OnDataAcquisition) OnDataAcquisition(this);
  });
  return panel;
}

// Looks tabs up by object name rather than by position, so hidden tabs do not shift the result; -1
// when no tab has that name.
int TFrameRDC210Main::MainTabIndex(const QString& objectName) const {
  for (int i = 0; i < FMainTabs->count(); ++i)
    if (FMainTabs->widget(i)->objectName() == objectName) return i;
  return -1;
}

// ---------------------------------------------------------------------------------------
// Set-up

void TFrameRDC210Main::InitStatusVars() {
  using namespace rdc210;
  *StatusVars = TLabelList{S1A, S02, S03, S05, S06, S04, S07, S08, S17, S16, S18, S38, S39, S40, S21,
                           S22, S29, S20, S13, S14, S15, S19, S24, S12, S11, S09, S10, S28, S32, S30,
                           S31, S33, S34, S35, S36, S37, I01, I02, I03, PAA, M01, SSt, SPp, F10};
}

// Replaces the whole list; these rows are handed to the parameter information dialog and to the
// export.
void TFrameRDC210Main::InitActionVars() {
  using namespace rdc210;
  *ActionVars = TLabelList{R06, R07, D10, D41, S70, L28};
}

// nullptr when the connection object is not a TFrameDeviceConnection; every caller checks the
// result.
TFrameDeviceConnection* TFrameRDC210Main::ConnectionPage() const {
  return dynamic_cast<TFrameDeviceConnection*>(DeviceConnection);
}

// False when no connection object was given yet.
bool TFrameRDC210Main::Connected() const { return DeviceConnection && DeviceConnection->Connected(); }

void TFrameRDC210Main::ShowConnectionError() {
  // The connection page's own words for a missing connection.
  ShowMessageDlg(conn::TxtNotConnected(), QMessageBox::Critical);
}

// Runs once per device. It binds the handlers, builds every page, adopts the connection page into
// the first tab, sets defaults, checks the I/O, and last collects the extra controls for parameter
// search and applies tab visibility.
void TFrameRDC210Main::SetupDevice(IFrameDeviceConnection* deviceConnection,
                                   TWaitForTransactionsEvent waitForTransactions, TEnableEvent enableReadWrite,
                                   TEnableEvent enableWrite, QProgressBar* pbModbus, bool noAutoUpdate,
                                   bool automaticUpdates) {
  TFrameDeviceBase::SetupDevice(deviceConnection, std::move(waitForTransactions), std::move(enableReadWrite),
                                std::move(enableWrite), pbModbus, noAutoUpdate, automaticUpdates);
  // Hidden while pages are created so the user does not see them being built; shown again once the
  // set-up is done.
  FMainTabs->hide();
  if (DeviceProperties && Link) DeviceProperties->SetMBHandler(&Link->Handler());
  for (TIOKind kind : kKinds)
    if (DeviceProperties) FIOFrames[size_t(kind)]->SetHandler(DeviceProperties->IOHandler(kind));

  // Controls built by CreatePages may raise change events; the flag makes UIEditExit,
  // UIControlChange and ParamChangedManually ignore them.
  FInternalCall = true;
  CreatePages();
  FInternalCall = false;
  FAlarmList.clear();
  // FAlarmList holds every label from AlarmE01 to AlarmA79, both ends included, in ascending
  // order; clearing it first keeps a second SetupDevice from doubling it.
  for (int l = rdc210::AlarmE01; l <= rdc210::AlarmA79; ++l) FAlarmList.push_back(l);

  FDeviceVersionHandler = new TVersionHandler(this);
  if (TFrameDeviceConnection* conn = ConnectionPage()) {
    // The page lives in the main window; while this frame exists it sits in our tab.
    FConnectionHome = conn->parentWidget();
    if (FConnectionHome)
      for (QBoxLayout* l : FConnectionHome->findChildren<QBoxLayout*>()) {
        const int i = l->indexOf(conn);
        if (i >= 0) {
          FConnectionHomeLayout = l;
          FConnectionHomeIndex = i;
          FConnectionHomeStretch = l->stretch(i);
          break;
        }
      }
    // Adding the page to our tab's layout reparents it into this frame.
    FConnectionTab->layout()->addWidget(conn);
    conn->show();
    conn->SetupVersionHandler(FDeviceVersionHandler, QStringLiteral("/Kelvanto/RDC210.txt"),
                              QStringLiteral("/Kelvanto/RDC210.pk.exe"), QStringLiteral("/Kelvanto"));
    // The controller is reached over RS-485 only.
    conn->SetSupportTCPIP(false);
    conn->SetMainSwitchLabel(quint16(rdc210::M01));
    conn->SetNewestMajorVer(rdc210::kNewestSupportedMajor);
    conn->SetNewestMinorVer(rdc210::kNewestSupportedMinor);
    conn->SetDeviceProperties(DeviceProperties);
    conn->SetDisplayDeviceSoftware(true);
    conn->SetDisplayClock(true);
    conn->SetDisplayMainSwitch(true);
    // Called after all the settings above, so the check runs with them in place.
    conn->CheckConnection();
  }
  // Pages are filled from the description before the I/O defaults are set, so the I/O checks below
  // see the current rows.
  SetUIParameters();
  if (DeviceProperties)
    for (TIOKind kind : kKinds) DeviceProperties->IOHandler(kind)->DefaultIOConfig();
  // The mirror register of the thermostat mode never gets the value 2.
  if (TParameterHandler* h = ParamHandler()) {
    bool known = false;
    for (const TWriteException& e : h->FWriteExceptions)
      if (e.ModBusAddress == kThermostatModeMirrorRegister) known = true;
    if (!known) h->FWriteExceptions.push_back({kThermostatModeMirrorRegister, 2});
  }
  // Checked at the end so the I/O marks and the write permission reflect the default
  // configuration.
  CheckIOConfig();

  // The spin box's handler is not yet connected when it gets its first value, so the first
  // interval is set here.
  FStatusTimer->setInterval(FSpinSeconds->value() * 1000);
  FMainTabs->setCurrentIndex(0);
  FDetailTabs->setCurrentIndex(0);
  // The relay label wording depends on the model, which IsRDC260 can decide only now that the
  // description is known.
  FLblSSR->setText(rdc210::SSRLabelText(IsRDC260()));
  FMainTabs->show();
  StepProgress(TrQ("Done"));
  using namespace rdc210;
  // Rows shown by a combined control of a page rather than a bound one.
  ForEachPage([this](TFrameRDC210Page* p) {
    // For each row listed, the first page that shows it under a combined control has that control
    // recorded, so FindParameter and the parameter information dialog can still find it.
    for (int r : {R01, R1A, R02, R2A, R2B, R2C, R2D, T26, T01, T1A, T1B, T1C, T1D, T1E, D1A, D1B, D2A, D2B, D3A, D03,
                  D3C, D4A, D4B, D08, R20, DX1, D10, D41, D43, R06, R07, S70, G14, L28})
      if (QWidget* c = p->ControlForRow(r)) AdditionalParamDict.insert(r, c);
  });
  // The clock button on the connection page stands for row G10.
  if (TFrameDeviceConnection* conn = ConnectionPage())
    if (auto* b = conn->findChild<QPushButton*>(QStringLiteral("BtnGetTime"))) AdditionalParamDict.insert(G10, b);
  DoneProgress(QString());
  ApplyTabVisibility();
}

// Keeps its own copy of every binding, so UpdateUIFromProperties can bind the same controls to a
// new description without rebuilding the pages.
void TFrameRDC210Main::AddParamControl(int index, const TParameterControls& mainControls,
                                       const TParameterControls& others) {
  FBindings.push_back({index, mainControls, others});
  TFrameDeviceBase::AddParamControl(index, mainControls, others);
}

// The page is registered and its callbacks are in place before SetupControls, so anything the page
// reports while building its controls reaches this frame, where FInternalCall filters it.
void TFrameRDC210Main::PreparePage(TFrameRDC210Page* page) {
  AddFrame(page);
  page->OnManualActionClick = [this](IParameterControl* c) { ManualActionClick(c); };
  page->OnUIControlChange = [this](IParameterControl* c) { UIControlChange(c); };
  page->OnUIEditExit = [this](IParameterControl* c) { UIEditExit(c); };
  page->OnParamChangedManually = [this](TFrameParameters*) { ParamChangedManually(); };
  page->SetDeviceProperties(DeviceProperties);
  page->SetupControls();
}

// The object name is "Frame" plus the caption with its spaces removed: a caption "Fan control"
// gives "FrameFancontrol".
TFrameRDC210Page* TFrameRDC210Main::AddDetailPage(TRDC210PageKind kind, const QString& progress) {
  StepProgress(progress);
  TFrameRDC210Page* page = CreateRDC210Page(kind, FDetailTabs);
  page->setObjectName(QStringLiteral("Frame") + RDC210PageCaption(kind).remove(QLatin1Char(' ')));
  FPages.insert(int(kind), page);
  FDetailTabs->addTab(page, RDC210PageCaption(kind));
  PreparePage(page);
  return page;
}

// Valve configuration, quick setup and actions go into their own main tabs; the twelve detail
// pages go into FDetailTabs in the order of the table below.
void TFrameRDC210Main::CreatePages() {
  InitProgress(21, TrQ("Create valves"));
  StepProgress(TrQ("Init Valves"));
  // Index 1 is the valve tab by the addTab order in BuildControls.
  QWidget* valveTab = FMainTabs->widget(1);
  FValveConfiguration = new TFrameValveConfiguration(valveTab);
  FValveConfiguration->setObjectName(QStringLiteral("FrameValveConfiguration"));
  valveTab->layout()->addWidget(FValveConfiguration);
  PreparePage(FValveConfiguration);

  StepProgress(TrQ("Create Quick setup"));
  QWidget* quickTab = FMainTabs->widget(2);
  TFrameRDC210Page* quick = CreateRDC210Page(TRDC210PageKind::QuickSetup, quickTab);
  quick->setObjectName(QStringLiteral("FrameQuickSetup"));
  quickTab->layout()->addWidget(quick);
  FPages.insert(int(TRDC210PageKind::QuickSetup), quick);
  StepProgress(TrQ("Init Quick setup"));
  // A factory reset from this page changes many rows at once, so every page is refilled from the
  // description.
  quick->OnFactoryReset = [this](TFrameRDC210Page*) { SetUIParameters(); };
  PreparePage(quick);

  StepProgress(TrQ("Create Manual actions"));
  QWidget* actionsTab = FMainTabs->widget(5);
  TFrameRDC210Page* actions = CreateRDC210Page(TRDC210PageKind::Actions, actionsTab);
  actions->setObjectName(QStringLiteral("FrameManualActions"));
  actionsTab->layout()->addWidget(actions);
  FPages.insert(int(TRDC210PageKind::Actions), actions);
  StepProgress(TrQ("Init Manual actions"));
  actions->OnExecuteActions = [this](const QList<int>& rows) { ExecuteActions(rows); };
  // An action counts as available only while the handler has its row and that row is visible for
  // the current parameter values.
  actions->OnIsRowEnabled = [this](int row) {
    TParameterHandler* h = ParamHandler();
    return h && h->Param(row) && h->Param(row)->Visible(h->Params());
  };
  actions->OnSetBoolRow = [this](int row, bool value) {
    if (TParameterHandler* h = ParamHandler())
      if (h->Param(row)) h->Param(row)->SetBoolVal(value);
  };
  PreparePage(actions);

  const struct {
    TRDC210PageKind Kind;
    const char* Progress;
  } details[] = {
      {TRDC210PageKind::EvaporatorControl, "Create and init Evaporator control"},
      {TRDC210PageKind::AirTemperatureControl, "Create and init Air temperature control"},
      {TRDC210PageKind::DefrostOptions, "Create and init Defrost options"},
      {TRDC210PageKind::DefrostStart, "Create and init Defrost start"},
      {TRDC210PageKind::DefrostStop, "Create and init Defrost stop"},
      {TRDC210PageKind::DefrostSequence, "Create and init Defrost sequence"},
      {TRDC210PageKind::FanControl, "Create and init Fan control"},
      {TRDC210PageKind::AlarmSettings, "Create and init Alarm settings"},
      {TRDC210PageKind::Miscellaneous, "Create and init Miscellaneous"},
      {TRDC210PageKind::EmergencyCooling, "Create and init Emergency cooling"},
      {TRDC210PageKind::ExternalReference, "Create and init External reference"},
      {TRDC210PageKind::System, "Create and init System"},
  };
  for (const auto& d : details) {
    TFrameRDC210Page* page = nullptr;
    StepProgress(TrQ(d.Progress));
    page = CreateRDC210Page(d.Kind, FDetailTabs);
    page->setObjectName(QStringLiteral("Frame") + RDC210PageCaption(d.Kind).remove(QLatin1Char(' ')));
    FPages.insert(int(d.Kind), page);
    FDetailTabs->addTab(page, RDC210PageCaption(d.Kind));
    // A factory reset from the defrost sequence page refreshes every page, as it does from quick
    // setup.
    if (d.Kind == TRDC210PageKind::DefrostSequence)
      page->OnFactoryReset = [this](TFrameRDC210Page*) { SetUIParameters(); };
    // Only the System page reads single rows and writes raw registers, through ReadRows and
    // WriteWords.
    if (d.Kind == TRDC210PageKind::System) {
      FSystemTab = page;
      page->OnReadRows = [this](const QList<int>& rows) { return ReadRows(rows); };
      page->OnWriteWords = [this](int start, const QVector<quint16>& words) { return WriteWords(start, words); };
    }
    PreparePage(page);
  }
  StepProgress(TrQ("Done creating frames"));
  // Choosing an application changes which tabs apply.
  FValveConfiguration->OnApplicationSelected = [this] { ApplyTabVisibility(); };
  // ConnectionPage() may be null, so nulls are removed from the list.
  AdditionalDockCtrls << ConnectionPage() << FIOScroll << FStatusPanel << FDetailTabs << FIOPanel;
  AdditionalDockCtrls.removeAll(nullptr);
  FinishPages(nullptr);
  // Undock sizes come from the settings file only when one is named.
  if (!SettingsFileName.isEmpty()) {
    const TIniFile ini(SettingsFileName.toStdString());
    LoadUndockSizes(ini);
  }
}

// Does nothing without a recorded home, or when the page is already there. The recorded index is
// clamped to the current count: index 3 in a layout now holding 2 items inserts at 2, the end.
void TFrameRDC210Main::RestoreConnectionPage() {
  TFrameDeviceConnection* conn = ConnectionPage();
  if (!conn || !FConnectionHome || conn->parentWidget() == FConnectionHome) return;
  // Give the page back to the window it came from before our tabs (its parent) go.
  conn->setParent(FConnectionHome);
  if (FConnectionHomeLayout)
    FConnectionHomeLayout->insertWidget(std::min(FConnectionHomeIndex, FConnectionHomeLayout->count()), conn,
                                        FConnectionHomeStretch);
  conn->show();
}

// ---------------------------------------------------------------------------------------
// Pages and rows

void TFrameRDC210Main::ForEachPage(const std::function<void(TFrameRDC210Page*)>& f) const {
  // The valve page first, then every other registered page; the valve page is skipped in the loop
  // because AddFrame also put it in Frames, and would otherwise be visited twice.
  if (FValveConfiguration) f(FValveConfiguration);
  for (TFrameParameters* p : Frames)
    if (auto* rp = dynamic_cast<TFrameRDC210Page*>(p); rp && rp != FValveConfiguration) f(rp);
}

// Commits a finished edit to its row; controls that stand for no row are ignored.
void TFrameRDC210Main::UIEditExit(IParameterControl* sender) {
  if (FInternalCall) return;
  TParameterHandler* h = ParamHandler();
  if (!h || !RowOfControl(h, sender)) return;  // not a row's control
  h->UpdateValueFromUIValueEdit(sender);
}

// Page visibility and defrost sequence updates run with I/O error reporting off. It is switched
// back on before UpdateSSRPanel, whose CheckIOConfig then reports once for the final state.
void TFrameRDC210Main::AfterRowChange() {
  FShowErrors = false;
  ForEachPage([](TFrameRDC210Page* p) { p->UpdateUIVisibility(); });
  for (TRDC210PageKind k : {TRDC210PageKind::DefrostSequence, TRDC210PageKind::QuickSetup})
    if (TFrameRDC210Page* p = Page(k)) p->UpdateDefrostSequence();
  FShowErrors = true;
  UpdateSSRPanel();
}

// Ignored while change events are disabled or during internal calls, so filling controls from the
// description does not write back into it.
void TFrameRDC210Main::UIControlChange(IParameterControl* sender) {
  if (!UIChangeEventsEnabled() || FInternalCall) return;
  TParameterHandler* h = ParamHandler();
  if (!h || !RowOfControl(h, sender)) return;
  FShowErrors = false;
  h->UpdateValueFromUIValueEnum(sender);
  AfterRowChange();
}

// A manual change can alter which rows apply, so the handler recomputes visibility before the
// pages follow.
void TFrameRDC210Main::ParamChangedManually() {
  if (!UIChangeEventsEnabled() || FInternalCall) return;
  TParameterHandler* h = ParamHandler();
  if (!h) return;
  h->UpdateUIVisible();
  AfterRowChange();
}

// Keeps the previous FInternalCall and restores it, so a call made while set-up has the flag on
// leaves it on.
void TFrameRDC210Main::SetUIParameters() {
  if (!UIChangeEventsEnabled()) return;
  TParameterHandler* h = ParamHandler();
  const bool was = FInternalCall;
  FInternalCall = true;
  if (h) h->UpdateUIValuesFromValues();
  ForEachPage([](TFrameRDC210Page* p) { p->SetUIValuesFromParams(); });
  for (TRDC210PageKind k : {TRDC210PageKind::DefrostSequence, TRDC210PageKind::QuickSetup})
    if (TFrameRDC210Page* p = Page(k)) p->UpdateDefrostSequence();
  FInternalCall = was;
}

// Collects everything the user edited into the description: bound rows, then page-specific values,
// then each bound I/O grid, then the RS-485 address from the connection page.
void TFrameRDC210Main::UpdatePropertiesFromUI() {
  if (TParameterHandler* h = ParamHandler()) h->UpdateValuesFromUIValues();
  ForEachPage([](TFrameRDC210Page* p) { p->GetParamsFromUIValues(); });
  for (TFrameIOConfig* f : FIOFrames)
    if (f && f->Handler()) f->GetIO();
  if (DeviceProperties)
    if (TFrameDeviceConnection* conn = ConnectionPage()) DeviceProperties->FDeviceAddress = conn->DeviceAddressRS485();
}

// With defaultConfig, each handler is reset to its default I/O configuration before its grid is
// bound to it.
void TFrameRDC210Main::BindIOFrames(bool defaultConfig) {
  if (!DeviceProperties) return;
  for (TIOKind kind : kKinds) {
    TIOHandler* h = DeviceProperties->IOHandler(kind);
    if (defaultConfig) h->DefaultIOConfig();
    FIOFrames[size_t(kind)]->SetHandler(h);
  }
}

// Switches the frame to another description, for example one loaded from a file. It rebinds
// controls, hands the description to every page, refills the UI and the I/O, and keeps the current
// tab when it is still visible.
void TFrameRDC210Main::UpdateUIFromProperties(TDeviceProperties* properties, bool defaultIOConfig,
                                              bool loadedFromFile) {
  if (!UIChangeEventsEnabled() || !properties) return;
  // Remembered so the same tab can be shown again at the end, if it is still visible.
  QWidget* active = FMainTabs->currentWidget();
  TDeviceProperties* old = DeviceProperties;
  DeviceProperties = properties;
  if (Link) properties->SetMBHandler(&Link->Handler());
  // Change events stay off while pages get the new description, so their control updates do not
  // write back into it.
  SetUIChangeEventsEnabled(false);
  if (old != properties && properties->IsSetUp()) {
    // The pages' controls now stand for the rows of the new description: bind them again
    // from our own record instead of building the pages again. The old description may
    // already be gone (a file was loaded), so nothing of it is touched.
    TParameterHandler* to = properties->ParamHandler();
    to->ClearControls();
    for (const TBinding& b : FBindings) {
      // A binding the new description cannot take is skipped, so the other rows are still bound.
      try {
        to->SetUIControls(b.Row, b.Main, b.Others);
      } catch (const EParameterBinding&) {
      }
    }
  }
  if (FValveConfiguration) {
    // Holds the valve page's own UI refresh while its description changes; it is released right
    // after.
    FValveConfiguration->HoldUIUpdates(true);
    FValveConfiguration->SetDeviceProperties(properties);
    FValveConfiguration->HoldUIUpdates(false);
  }
  // These three pages get the description first; the loop below then covers every page that does
  // not have it yet.
  for (TRDC210PageKind k : {TRDC210PageKind::System, TRDC210PageKind::QuickSetup, TRDC210PageKind::EvaporatorControl})
    if (TFrameRDC210Page* p = Page(k)) p->SetDeviceProperties(properties);
  ForEachPage([properties](TFrameRDC210Page* p) {
    if (p->DeviceProperties() != properties) p->SetDeviceProperties(properties);
  });
  SetUIChangeEventsEnabled(true);
  BindIOFrames(defaultIOConfig);
  if (TFrameDeviceConnection* conn = ConnectionPage()) {
    conn->SetDeviceProperties(properties);
    // A device from a file, or none connected, is no change of the address to follow.
    const bool ignore = loadedFromFile || !Connected();
    const bool was = conn->IgnoreChangeOfDevAddress();
    if (ignore) conn->SetIgnoreChangeOfDevAddress(true);
    if (conn->DeviceAddressRS485() != properties->FDeviceAddress) conn->SetDeviceAddress(properties->FDeviceAddress);
    conn->SetIgnoreChangeOfDevAddress(was);
  }
  SetUIParameters();
  // Makes UpdateSSRPanel first align the relay selector with where the loaded configuration puts
  // the relay.
  FSyncSSR = true;
  for (TIOKind kind : kKinds) properties->IOHandler(kind)->ConfigChanged();
  UpdateSSRPanel();
  ApplyTabVisibility();
  const int idx = FMainTabs->indexOf(active);
  // Falls back to the first tab when the remembered one is gone or now hidden.
  FMainTabs->setCurrentIndex(idx >= 0 && FMainTabs->isTabVisible(idx) ? idx : 0);
}

// Stops at the first page whose inputs fail and brings it into view, so the user sees the
// offending field; true only when every page passes.
bool TFrameRDC210Main::ValidInput() {
  for (TFrameParameters* p : Frames) {
    if (p->ValidInputs()) continue;
    QWidget* w = p;
    // Bring the page to the front: its own tab, and the Details tab for a detail page.
    const int detail = FDetailTabs->indexOf(w);
    if (detail >= 0) {
      FDetailTabs->setCurrentIndex(detail);
      FMainTabs->setCurrentIndex(MainTabIndex(QStringLiteral("TabDetails")));
    } else {
      // Selects each main tab that contains the page; at most one does, since each page sits in
      // one tab.
      for (int i = 0; i < FMainTabs->count(); ++i)
        if (FMainTabs->widget(i)->isAncestorOf(w)) FMainTabs->setCurrentIndex(i);
    }
    return false;
  }
  return true;
}

// Moving the focus makes the edited field lose it, which commits its text to its row. If the focus
// did not move, it is cleared instead. Pending events are then processed without user input, so
// the focus-out handlers run before saving.
void TFrameRDC210Main::PrepareForSave() {
  // An edit in progress is taken into its row when its field loses the focus.
  FBtnPredefined->setFocus();
  if (QWidget* f = QApplication::focusWidget(); f && f != FBtnPredefined) f->clearFocus();
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// ---------------------------------------------------------------------------------------
// Version and connection

void TFrameRDC210Main::DeviceVersionChanged(int major, int minor) {
  // The application panel is shown only for versions that rdc210::ShowsApplicationPanel accepts.
  TFrameDeviceBase::DeviceVersionChanged(major, minor);
  FAppPanel->setVisible(rdc210::ShowsApplicationPanel(major, minor));
  // Crossing 1.70 rebuilt the analogue-input functions: the grids show the new list.
  if (FValveConfiguration && DeviceProperties) CheckIOConfig();
}

// On connect the analogue-input handler may change with the device's version, so that grid is
// rebound to it and the I/O is checked again.
void TFrameRDC210Main::ConnectionStatusChanged(bool connected) {
  TFrameDeviceBase::ConnectionStatusChanged(connected);
  if (connected) {
    if (FValveConfiguration) FValveConfiguration->ConnectionChanged(true);
    for (TRDC210PageKind k : {TRDC210PageKind::QuickSetup, TRDC210PageKind::EvaporatorControl})
      if (TFrameRDC210Page* p = Page(k)) p->ForceUIUpdate();
    if (DeviceProperties) {
      // The analogue inputs are numbered the old way on controllers before 1.70: the
      // description rebuilds its list for the version, and the grid shows it.
      const TDeviceVersion v = CurrentDeviceVersion();
      // The version is changed only when it differs, so reconnecting to the same controller does
      // not rebuild the list.
      if (DeviceProperties->Version().Major != v.Major || DeviceProperties->Version().Minor != v.Minor)
        DeviceProperties->SetVersion(v);
      FIOFrames[size_t(ioAnalogIn)]->SetHandler(DeviceProperties->IOHandler(ioAnalogIn));
      CheckIOConfig();
    }
  } else if (FValveConfiguration) {
    FValveConfiguration->ConnectionChanged(false);
  }
  ApplyTabVisibility();
}

// The Actions tab appears only while read-write is enabled and a control mode has been chosen on
// the valve page.
void TFrameRDC210Main::EnableReadWrite(bool enabled) {
  TFrameDeviceBase::EnableReadWrite(enabled);
  const int actions = MainTabIndex(QStringLiteral("TabActions"));
  const bool mode = FValveConfiguration && FValveConfiguration->ModeChosen();
  FMainTabs->setTabVisible(actions, enabled && mode);
  for (TRDC210PageKind k : {TRDC210PageKind::Actions, TRDC210PageKind::System})
    if (TFrameRDC210Page* p = Page(k)) p->SetReadWriteEnabled(enabled);
}

// Every tab's visibility and the info button's state come from rdc210::TabVisibility for the
// chosen mode and the connection state.
void TFrameRDC210Main::ApplyTabVisibility() {
  const bool mode = FValveConfiguration && FValveConfiguration->ModeChosen();
  const rdc210::TTabVisibility v = rdc210::TabVisibility(mode, Connected());
  FMainTabs->setTabVisible(MainTabIndex(QStringLiteral("TabQuickSetup")), v.QuickSetup);
  FMainTabs->setTabVisible(MainTabIndex(QStringLiteral("TabIOConfiguration")), v.IOConfiguration);
  FMainTabs->setTabVisible(MainTabIndex(QStringLiteral("TabDetails")), v.Details);
  FMainTabs->setTabVisible(MainTabIndex(QStringLiteral("TabStatus")), v.Status);
  FMainTabs->setTabVisible(MainTabIndex(QStringLiteral("TabActions")), v.Actions);
  FBtnParameterInfo->setEnabled(v.ParameterInfo);
  if (TFrameRDC210Page* p = Page(TRDC210PageKind::System)) p->SetReadWriteEnabled(v.SystemReadWrite);
}

// ---------------------------------------------------------------------------------------
// Transactions

bool TFrameRDC210Main::InitTransaction(bool globalTransAction, bool checkValidPassword) {
  // With checkValidPassword, a refused or failed password check returns false before any state
  // changes, so no DoneTransaction is needed.
  if (checkValidPassword && !CheckValidPassword()) return false;
  // Remembers whether automatic status updates ran, so DoneTransaction can restart them.
  FRestartTimer = FStatusTimer->isActive();
  FStatusTimer->stop();
  FGlobalTransAction = globalTransAction;
  FTransactionOpen = true;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  FMainTabs->setEnabled(false);
  UndockDlgList->EnableDialogs(false);
  FAppPanel->setEnabled(false);
  TFrameDeviceBase::EnableReadWrite(false);
  ParamErrors.clear();
  FIOErrors.clear();
  FIOReadMessages.clear();
  FMemoErrors->clear();
  FMemoIOErrors->clear();
  // The memos are not repainted while errors accumulate; DoneTransaction appends them and turns
  // repainting back on.
  FMemoErrors->setUpdatesEnabled(false);
  FMemoIOErrors->setUpdatesEnabled(false);
  return true;
}

void TFrameRDC210Main::AppendErrors() {
  if (!ParamErrors.isEmpty()) FMemoErrors->appendPlainText(ParamErrors.join(QLatin1Char('\n')));
  if (!FIOErrors.isEmpty()) FMemoIOErrors->appendPlainText(FIOErrors.join(QLatin1Char('\n')));
}

// Undoes InitTransaction in reverse. EnableReadWrite here is this class's override, so the Actions
// tab follows the connection state as well.
void TFrameRDC210Main::DoneTransaction() {
  AppendErrors();
  FMemoErrors->setUpdatesEnabled(true);
  FMemoIOErrors->setUpdatesEnabled(true);
  RefreshDebugLists();
  QApplication::restoreOverrideCursor();
  FMainTabs->setEnabled(true);
  UndockDlgList->EnableDialogs(true);
  FAppPanel->setEnabled(true);
  EnableReadWrite(Connected());
  FGlobalTransAction = false;
  FTransactionOpen = false;
  if (FRestartTimer) FStatusTimer->start();
  FRestartTimer = false;
}

// Opens a transaction only when none is open, and marks it as its own, so EndTransaction closes
// only what this call opened.
void TFrameRDC210Main::StartTransaction() {
  // The connection page's own requests (clock, main switch) may come inside a read or a
  // write of ours: they must not clear what that transaction collected.
  if (FGlobalTransAction || FTransactionOpen) return;
  InitTransaction(false, false);
  FPageTransaction = true;
}

void TFrameRDC210Main::EndTransaction() {
  if (!FPageTransaction) return;
  FPageTransaction = false;
  DoneTransaction();
}

// OR-ing keeps a true already set by InitTransaction, which has stopped the timer itself, so the
// restart is not lost.
void TFrameRDC210Main::InitParameterRequest() {
  if (!FGlobalTransAction) {
    FRestartTimer = FRestartTimer || FStatusTimer->isActive();
    FStatusTimer->stop();
  }
  if (TParameterHandler* h = ParamHandler()) InitProgress(h->DownloadParamCount(), QString());
}

// Waits for the queued requests before collecting the handler's errors, so none of a request's
// errors are missed.
void TFrameRDC210Main::DoneParameterRequest() {
  if (TParameterHandler* h = ParamHandler(); h && h->MBHandler()) {
    WaitForTransactionsToFinish(h);
    h->FillErrors(ParamErrors);
  }
  DoneProgress(QString());
  // Inside a global transaction the timer is left for DoneTransaction to restart.
  if (!FGlobalTransAction && FRestartTimer) {
    FStatusTimer->start();
    FRestartTimer = false;
  }
}

void TFrameRDC210Main::RefreshDebugLists() {
  if (TParameterHandler* h = ParamHandler()) FMemoDebug->setPlainText(rdc210::DebugListLines(*h).join('\n'));
}

// Reads every setting from the controller, then refreshes pages, tabs, the temperature unit and
// the I/O; any operation error leaves the UI as it was and returns false.
bool TFrameRDC210Main::ReadParameters() {
  ParamErrors.clear();
  if (!DeviceProperties || !Link) {
    ParamErrors << TrQ("No device connected");
    return false;
  }
  bool ok = true;
  QStringList ioMessages;
  try {
    ioMessages = ReadSettings(*DeviceProperties, *Link);
  } catch (const EOperationError& e) {
    ParamErrors << e.Lines();
    ok = false;
  }
  // The I/O messages from the read are kept so CheckIOConfig shows them next to its own report.
  if (ok) {
    SetUIParameters();
    // The controller may run a control mode already: its tabs come as if it had been chosen.
    ApplyTabVisibility();
    if (TFrameRDC210Page* p = Page(TRDC210PageKind::System)) p->RefreshTemperatureUnit();
    // A kind that did not fit the functions shown now was reset; say so with the check's
    // report, which would otherwise replace it at once.
    FIOReadMessages = ioMessages;
    FSyncSSR = true;
    for (TIOKind kind : kKinds) DeviceProperties->IOHandler(kind)->ConfigChanged();
    BindIOFrames(false);
    UpdateSSRPanel();
  }
  // A controller that did not answer the read is not asked again for its switch and
  // clock: that would only add a time-out and a second error box.
  if (TFrameDeviceConnection* conn = ConnectionPage(); conn && ok) {
    conn->UpdateMainSwitchState();
    conn->GetTime();
  }
  return ok;
}

// Pages' values are collected first, then the controller's write state is read and a write plan
// made. Problems with the plan stop the write and become errors. The result is true only with no
// exception and no collected error.
bool TFrameRDC210Main::WriteParameters(bool turnOffAutomatically) {
  ParamErrors.clear();
  if (!DeviceProperties || !Link) {
    ParamErrors << TrQ("No device connected");
    return false;
  }
  UpdatePropertiesFromUI();
  bool ok = true;
  try {
    DeviceProperties->SetMBHandler(&Link->Handler());
    const TWriteState state = ReadWriteState(*DeviceProperties, *Link);
    // The user gave the commissioning password in this transaction's dialog; the plan
    // checks it again against what the controller holds.
    TCommissioningPasswordCheck check;
    const TWritePlan plan = PlanWrite(*DeviceProperties, state, QByteArray::number(state.CommissioningPassword),
                                      turnOffAutomatically, check);
    if (!plan.Ok())
      ParamErrors << plan.Problems;
    else
      ParamErrors << ExecuteWritePlan(plan, *Link);
  } catch (const EOperationError& e) {
    ParamErrors << e.Lines();
    ok = false;
  }
  // The write's errors are in ParamErrors now; left in the handler, the main switch
  // request below would report them a second time.
  if (TParameterHandler* h = ParamHandler()) h->ClearErrors();
  if (TFrameDeviceConnection* conn = ConnectionPage()) conn->UpdateMainSwitchState();
  return ok && ParamErrors.isEmpty();
}

// Blocks any further attempt once the stored count of wrong entries reaches
// rdc210::kMaxInvalidPasswordAttempts. The expected password is read from the controller before
// the dialog opens; a failed read shows the error and refuses.
bool TFrameRDC210Main::CheckValidPassword() {
  if (FInvalidWriteAttempts >= rdc210::kMaxInvalidPasswordAttempts) {
    ShowMessageDlg(rdc210::TooManyPasswordAttemptsText(DeviceName), QMessageBox::Critical);
    return false;
  }
  if (!DeviceProperties || !Link) return false;
  int valid = 0;
  try {
    valid = ReadWriteState(*DeviceProperties, *Link).CommissioningPassword;
  } catch (const EOperationError& e) {
    ShowMessageDlg(e.Lines().join('\n'), QMessageBox::Critical);
    return false;
  }
  TLevel3PasswordDlg dlg(window());
  dlg.ValidPassword = valid;
  dlg.InvalidAttempts = FInvalidWriteAttempts;
  dlg.SetDeviceID(DeviceName, Link->AddressText());
  dlg.OnMessage = [this](const QString& text, bool error) {
    ShowMessageDlg(text, error ? QMessageBox::Critical : QMessageBox::Warning);
  };
  dlg.exec();
  // Wrong entries count also when the user gives up afterwards: cancelling must not
  // restore the chances.
  FInvalidWriteAttempts = std::max(FInvalidWriteAttempts, dlg.InvalidAttempts);
  return rdc210::PasswordCheckPassed(dlg.OKPressed, FInvalidWriteAttempts);
}

// ---------------------------------------------------------------------------------------
// Status

void TFrameRDC210Main::StatusTimerTick() {
  // Skips ticks while disconnected or while a global read or write is running.
  if (!Connected() || FGlobalTransAction) return;
  UpdateStatus();
}

// Turning automatic updates on reads the status at once, then every interval. While automatic
// updates run, the manual update and data acquisition buttons are disabled.
void TFrameRDC210Main::UpdateStatusCheckClicked() {
  if (FChkUpdateStatus->isChecked() && !FStatusTimer->isActive()) {
    if (!Connected()) {
      FChkUpdateStatus->setChecked(false);
      ShowConnectionError();
      return;
    }
    UpdateStatus();
  }
  // The timer follows the box again here, so a box left checked and a stopped timer cannot
  // disagree.
  if (FChkUpdateStatus->isChecked())
    FStatusTimer->start();
  else
    FStatusTimer->stop();
  FBtnUpdateStatus->setEnabled(!FChkUpdateStatus->isChecked());
  FBtnDataAcq->setEnabled(!FChkUpdateStatus->isChecked());
}

// Disables read-write for the read, shows the status lines and the errors, then re-enables
// read-write according to the connection.
void TFrameRDC210Main::UpdateStatus() {
  if (!Connected() || !DeviceProperties || !Link) return;
  TFrameDeviceBase::EnableReadWrite(false);
  ParamErrors.clear();
  FIOErrors.clear();
  DeviceProperties->SetMBHandler(&Link->Handler());
  const rdc210::TStatusUpdate u = rdc210::ReadStatusUpdate(
      *DeviceProperties, *StatusVars, FAlarmList, [this](TModbusItemHandler& h, QStringList& errors) {
        return WaitForStep(h, *Link, QStringLiteral("status"), kStepTimeoutMs, errors, false);
      });
  FMemoStatus->setPlainText(u.MemoLines.join(QLatin1Char('\n')));
  ParamErrors << u.Errors;
  FIOErrors << u.IOErrors;
  // Unchecking the box and re-enabling the buttons gives the same state as the user unchecking it.
  if (u.Failed() && FChkUpdateStatus->isChecked()) {
    // A controller that stopped answering is not asked again every few seconds.
    FChkUpdateStatus->setChecked(false);
    FStatusTimer->stop();
    FBtnUpdateStatus->setEnabled(true);
    FBtnDataAcq->setEnabled(true);
  }
  FMemoErrors->setPlainText(ParamErrors.join(QLatin1Char('\n')));
  // The I/O memo is replaced only when the read found I/O errors, so an earlier I/O report stays
  // otherwise.
  if (!FIOErrors.isEmpty()) FMemoIOErrors->setPlainText(FIOErrors.join(QLatin1Char('\n')));
  TFrameDeviceBase::EnableReadWrite(Connected());
}

// ---------------------------------------------------------------------------------------
// I/O

void TFrameRDC210Main::SetIOMarks(bool ok) {
  // The icon goes on both the I/O tab and the check button; the "ioState" property lets a style
  // sheet tell the two states apart.
  const QIcon icon = style()->standardIcon(ok ? QStyle::SP_DialogApplyButton : QStyle::SP_MessageBoxCritical);
  FMainTabs->setTabIcon(MainTabIndex(QStringLiteral("TabIOConfiguration")), icon);
  FBtnCheckIO->setIcon(icon);
  FBtnCheckIO->setProperty("ioState", ok ? "ok" : "error");
}

// Per kind: a handler with errors only contributes its error lines. Otherwise the grid is filled.
// Too many functions, or a wrong input type, resets that kind to its default configuration and
// fills again; a line is added only if the problem remains.
void TFrameRDC210Main::CheckIOConfig() {
  if (!DeviceProperties) return;
  QStringList errors;
  FMemoIOErrors->clear();
  for (TIOKind kind : kKinds) {
    TIOHandler* h = DeviceProperties->IOHandler(kind);
    TFrameIOConfig* f = FIOFrames[size_t(kind)];
    if (f->Handler() != h) f->SetHandler(h);
    if (h->HasErrors()) {
      h->FillErrors(errors);
      continue;
    }
    bool tooMany = false, wrongType = false;
    f->SetIO(tooMany, wrongType);
    if (tooMany) {
      h->DefaultIOConfig();
      f->SetIO(tooMany, wrongType);
      if (tooMany) errors << rdc210::TooManyFunctionsLine(kind);
    }
    if (wrongType) {
      h->DefaultIOConfig();
      f->SetIO(tooMany, wrongType);
      if (wrongType) errors << rdc210::CurrentInputsLine();
    }
  }
  // Messages from the last read are shown before this check's report.
  if (!FIOReadMessages.isEmpty()) FMemoIOErrors->appendPlainText(FIOReadMessages.join(QLatin1Char('\n')));
  // With reporting off, or with nothing found, the else branch marks the I/O as OK and allows
  // writing when connected and the device software is accepted.
  if (FShowErrors && !errors.isEmpty()) {
    const QStringList report = rdc210::IOCheckReport(errors);
    FMemoIOErrors->appendPlainText(report.join(QLatin1Char('\n')));
    if (FChkShowIOErrors->isChecked()) ShowMessageDlg(report.join(QLatin1Char('\n')), QMessageBox::Critical);
    EnableWrite(false);
    SetIOMarks(false);
  } else {
    const bool accepted = !(ConnectionPage() && ConnectionPage()->WrongDeviceSW());
    EnableWrite(Connected() && accepted);
    SetIOMarks(true);
  }
}

// Runs only when exactly one relay output exists. The first visible relay output decides: on DO 5
// or DO 6 it selects that entry. The reserved channels are changed, then every output's physical
// position is restored, so the grid stays as it was read.
void TFrameRDC210Main::SyncSSRSelectorWithAssignment() {
  // After a read or a load the selector follows where the relay function actually is.
  TIOHandler* dout = DeviceProperties->IOHandler(ioDigitalOut);
  if (dout->NumSSRDO() != 1) return;
  TModBusIOList* list = dout->IOList();
  for (int i = 0; i < list->Count(); ++i) {
    TModBusIO* io = list->IO(i);
    if (!dout->FSSRDONames.contains(io->Name()) || !io->Visible(DeviceProperties->Params())) continue;
    if (io->FPhysicalIO == 5 || io->FPhysicalIO == 6) {
      const QSignalBlocker block(FCmbSSR);
      if (FCmbSSR->count() < 2) FCmbSSR->addItems({TrQ("DO 5"), TrQ("DO 6")});
      FCmbSSR->setCurrentIndex(io->FPhysicalIO == 6 ? 1 : 0);
      // The handler's reserved channels follow without moving anything.
      std::vector<int> positions;
      for (int k = 0; k < list->Count(); ++k) positions.push_back(list->IO(k)->FPhysicalIO);
      const rdc210::TSSRChannels ch = rdc210::SSRChannelsOfChoice(FCmbSSR->currentIndex());
      if (dout->SSRDO() != ch.First || dout->SSRDO2() != ch.Second) {
        dout->SetSSRChannels(ch.First, ch.Second);
        // SetSSRChannels may move outputs; restoring the saved positions keeps the assignment read
        // from the device.
        for (int k = 0; k < list->Count(); ++k) list->IO(k)->FPhysicalIO = positions[size_t(k)];
      }
    }
    return;
  }
}

// The sync runs once after a read or load. The selector is rebuilt from the relay output count and
// the current choice, the reserved channels follow the choice, and each I/O kind whose
// configuration changed, or holds an invalid physical position, is reset to its default.
void TFrameRDC210Main::UpdateSSRPanel() {
  if (!DeviceProperties) return;
  if (FSyncSSR) {
    FSyncSSR = false;
    SyncSSRSelectorWithAssignment();
  }
  TIOHandler* dout = DeviceProperties->IOHandler(ioDigitalOut);
  const int n = dout->NumSSRDO();
  FSSRPanel->setVisible(n >= 1);
  const rdc210::TSSRSelector s = rdc210::SSRSelector(n, FCmbSSR->currentIndex());
  {
    // Signals are blocked while the items are replaced, so refilling the combo does not reach
    // SSRSelectorActivated.
    const QSignalBlocker block(FCmbSSR);
    FCmbSSR->clear();
    FCmbSSR->addItems(s.Items);
    FCmbSSR->setCurrentIndex(s.Index);
    FCmbSSR->setEnabled(s.Enabled);
  }
  const rdc210::TSSRChannels ch = rdc210::SSRChannelsOfChoice(s.Index);
  if (dout->SSRDO() != ch.First || dout->SSRDO2() != ch.Second) dout->SetSSRChannels(ch.First, ch.Second);
  for (TIOKind kind : kKinds) {
    TIOHandler* h = DeviceProperties->IOHandler(kind);
    const bool changed = h->ConfigChanged();
    if (changed || h->InvalidPhysIO()) h->DefaultIOConfig();
  }
  CheckIOConfig();
}

// Applies the user's choice directly to the reserved channels and checks the I/O again.
void TFrameRDC210Main::SSRSelectorActivated(int index) {
  if (!DeviceProperties) return;
  const rdc210::TSSRChannels ch = rdc210::SSRChannelsOfChoice(index);
  DeviceProperties->IOHandler(ioDigitalOut)->SetSSRChannels(ch.First, ch.Second);
  CheckIOConfig();
}

// Each grid's edits are stored in its handler first, so the diagram uses the values on screen. The
// frame stays disabled while the diagram is made.
void TFrameRDC210Main::CreateElectricalDiagram() {
  if (!DeviceProperties) return;
  for (TFrameIOConfig* f : FIOFrames)
    if (f->Handler()) f->GetIO();
  setEnabled(false);
  RunElectricalDiagram(window(), DeviceProperties, DeviceName, this);
  setEnabled(true);
}

// ---------------------------------------------------------------------------------------
// Manual actions and the System page's requests

bool TFrameRDC210Main::MainSwitchOn(bool& known) {
  // known tells a switch that is off apart from a state that could not be read; on a failed read
  // the error is shown and known stays false.
  known = false;
  if (!DeviceProperties || !Link) return false;
  try {
    const bool on = ReadWriteState(*DeviceProperties, *Link).MainSwitchOn;
    known = true;
    return on;
  } catch (const EOperationError& e) {
    ShowMessageDlg(e.Lines().join('\n'), QMessageBox::Critical);
    return false;
  }
}

// Row G14 needs the main switch off, a confirmation and the password. Every other action needs the
// switch on and the password. Either way, nothing happens when the switch state cannot be read.
void TFrameRDC210Main::ManualActionClick(IParameterControl* control) {
  TParameterHandler* h = ParamHandler();
  TModbusParameter* p = h ? RowOfControl(h, control) : nullptr;
  if (!p) return;
  if (!Connected()) {
    ShowConnectionError();
    return;
  }
  bool known = false;
  const bool on = MainSwitchOn(known);
  if (!known) return;
  if (p->FWPXIndex == rdc210::G14) {
    if (on) {
      ShowMessageDlg(rdc210::MainSwitchOnForResetText(DeviceName), QMessageBox::Warning);
      return;
    }
    if (ShowMessageDlg(rdc210::FactoryResetQuestion(), QMessageBox::Question, QMessageBox::Yes | QMessageBox::No) !=
        QMessageBox::Yes)
      return;
    if (!CheckValidPassword()) return;
    RunManualAction(control);
    return;
  }
  if (!on) {
    ShowMessageDlg(rdc210::MainSwitchOffForActionText(DeviceName), QMessageBox::Warning);
    return;
  }
  if (!CheckValidPassword()) return;
  // The status timer is stopped during the action so its reads do not mix with the action's
  // requests.
  const bool running = FStatusTimer->isActive();
  FStatusTimer->stop();
  RunManualAction(control);
  if (running) FStatusTimer->start();
}

// Expects a handler, a link and a description: ManualActionClick calls it only after finding the
// row, which needs the handler, and after MainSwitchOn read the state, which needs the others.
void TFrameRDC210Main::RunManualAction(IParameterControl* control) {
  TParameterHandler* h = ParamHandler();
  ParamErrors.clear();
  FIOErrors.clear();
  DeviceProperties->SetMBHandler(&Link->Handler());
  h->ClearErrors();
  h->ExecuteManualAction(control);
  WaitForStep(*h, *Link, QStringLiteral("manual action"), kStepTimeoutMs, ParamErrors);
  FMemoErrors->setPlainText(ParamErrors.join(QLatin1Char('\n')));
}

// Runs only with the main switch on. A switch that is off gives a warning; a state that could not
// be read gives no second message, since MainSwitchOn already showed the error.
void TFrameRDC210Main::ExecuteActions(const QList<int>& rows) {
  TParameterHandler* h = ParamHandler();
  if (!h || !Connected()) return;
  bool known = false;
  if (!MainSwitchOn(known)) {
    if (known) ShowMessageDlg(rdc210::MainSwitchOffForActionText(DeviceName), QMessageBox::Warning);
    return;
  }
  const bool running = FStatusTimer->isActive();
  FStatusTimer->stop();
  ParamErrors.clear();
  h->ClearErrors();
  h->ExecuteManualActions(TLabelList(rows.begin(), rows.end()));
  WaitForStep(*h, *Link, QStringLiteral("manual actions"), kStepTimeoutMs, ParamErrors);
  FMemoErrors->setPlainText(ParamErrors.join(QLatin1Char('\n')));
  if (running) FStatusTimer->start();
}

// Used by the System page; errors go to the error memo only when the wait fails.
bool TFrameRDC210Main::ReadRows(const QList<int>& rows) {
  TParameterHandler* h = ParamHandler();
  if (!h || !Link || !Connected()) return false;
  DeviceProperties->SetMBHandler(&Link->Handler());
  h->ClearErrors();
  h->ReadValuesFromDevice(TLabelList(rows.begin(), rows.end()));
  QStringList errors;
  const bool ok = WaitForStep(*h, *Link, QStringLiteral("reading"), kStepTimeoutMs, errors);
  if (!ok) FMemoErrors->setPlainText(errors.join(QLatin1Char('\n')));
  return ok;
}

// Needs the password and the main switch handled before writing. MainSwitchOff reports in turnOff
// whether it must be switched off first. An exception skips the wait, and the switch state is
// refreshed whatever the outcome.
bool TFrameRDC210Main::WriteWords(int startRegister, const QVector<quint16>& words) {
  TParameterHandler* h = ParamHandler();
  TFrameDeviceConnection* conn = ConnectionPage();
  if (!h || !Link || !conn || !Connected()) return false;
  if (!CheckValidPassword()) return false;
  bool turnOff = false;
  if (!conn->MainSwitchOff(turnOff, DeviceName)) return false;
  QStringList errors;
  try {
    if (turnOff) SetMainSwitch(*DeviceProperties, *Link, false);
    DeviceProperties->SetMBHandler(&Link->Handler());
    h->ClearErrors();
    h->WriteValuesToDevice(uint16_t(startRegister), TWordList(words.begin(), words.end()));
  } catch (const EOperationError& e) {
    errors << e.Lines();
  }
  const bool ok = errors.isEmpty() && WaitForStep(*h, *Link, QStringLiteral("writing"), kStepTimeoutMs, errors);
  if (!ok) FMemoErrors->setPlainText(errors.join(QLatin1Char('\n')));
  conn->UpdateMainSwitchState();
  return ok;
}

// ---------------------------------------------------------------------------------------
// Buttons

void TFrameRDC210Main::ApplyPredefinedApplication(int application) {
  // Values below 1 are ignored, so a dialog that returned no application changes nothing.
  if (!DeviceProperties || application < 1) return;
  TRDC210Properties::ApplyPredefinedApplication(application, *DeviceProperties->Params());
  SetUIParameters();
  if (TParameterHandler* h = ParamHandler()) h->UpdateUIVisible();
  ForEachPage([](TFrameRDC210Page* p) { p->UpdateUIVisibility(); });
  UpdateSSRPanel();
  ApplyTabVisibility();
}

// Nothing changes unless the user accepts the dialog.
void TFrameRDC210Main::ShowPredefinedApplications() {
  TPredefinedApplicationsDlg dlg(window());
  if (dlg.exec() != QDialog::Accepted) return;
  ApplyPredefinedApplication(dlg.GetQuickApplicationType());
}

// The dialog is created once and reused; the QPointer becomes null if it is destroyed elsewhere,
// and then it is created again. Its values are refreshed at every showing.
void TFrameRDC210Main::ShowParameterInfo() {
  if (!DeviceProperties) return;
  if (!FParameterInfoDlg) {
    FParameterInfoDlg = new TParameterInfoDlg(window());
    FParameterInfoDlg->OnFindParameter = [this](const QString& code, bool& found) { found = FindParameter(code); };
  }
  FParameterInfoDlg->SetValues(DeviceProperties->FDeviceType, DeviceProperties->Params(), &AdditionalParamDict,
                               std::vector<int>(ActionVars->begin(), ActionVars->end()),
                               std::vector<int>(StatusVars->begin(), StatusVars->end()));
  FParameterInfoDlg->show();
  FParameterInfoDlg->raise();
}

// G11 to G12 or G13 lead to groups on the System page. Any other code is matched
// case-insensitively against the row labels, and the last matching row wins. The row's first bound
// widget, or else its recorded extra control, gets the focus and the mouse pointer.
bool TFrameRDC210Main::FindParameter(const QString& code) {
  if (!DeviceProperties) return false;
  const QString c = code.trimmed().toUpper();
  if (c == QLatin1String("G11") || c == QLatin1String("G12") || c == QLatin1String("G13")) {
    TFrameRDC210Page* system = Page(TRDC210PageKind::System);
    if (!system) return false;
    FMainTabs->setCurrentIndex(MainTabIndex(QStringLiteral("TabDetails")));
    FDetailTabs->setCurrentWidget(system);
    QApplication::processEvents();
    QWidget* group = system->ControlForRow(c == QLatin1String("G11") ? rdc210::G11
                                           : c == QLatin1String("G12") ? rdc210::G12
                                                                       : rdc210::G13);
    QCursor::setPos((group ? group : system)->mapToGlobal(QPoint(0, 0)));
    return true;
  }
  TModbusParameterList* params = DeviceProperties->Params();
  int row = -1;
  for (int i = 0; i < params->Count(); ++i)
    if (params->Items(i)->FWPXLabel.compare(c, Qt::CaseInsensitive) == 0) row = i;
  if (row < 0) {
    ShowMessageDlg(TrQ("Parameter with label %s was not found").replace(QLatin1String("%s"), code),
                   QMessageBox::Warning);
    return false;
  }
  QWidget* w = nullptr;
  TModbusParameter* p = DeviceProperties->ParamHandler()->Param(row);
  if (p && !p->FMainControls.empty())
    if (auto* wc = dynamic_cast<TWidgetParameterControl*>(p->FMainControls.front())) w = wc->Widget();
  if (!w) w = AdditionalParamDict.value(row);
  // A hidden control cannot be shown by switching tabs, so the search reports it as not found.
  if (!w || w->isHidden()) return false;
  // Walk up to the frame: every tab on the way must be shown; an undock window on the
  // way is brought to the front instead.
  QList<QPair<QTabWidget*, QWidget*>> tabs;
  for (QWidget* x = w; x && x != this; x = x->parentWidget()) {
    if (auto* dlg = qobject_cast<TUndockDlg*>(x)) {
      dlg->raise();
      dlg->activateWindow();
      tabs.clear();
      break;
    }
    QWidget* parent = x->parentWidget();
    // A tab page's parent is the tab widget's internal stacked widget, whose parent is the tab
    // widget itself; this pair is how a tab on the way is recognised.
    if (parent && qobject_cast<QStackedWidget*>(parent) && qobject_cast<QTabWidget*>(parent->parentWidget())) {
      auto* tw = static_cast<QTabWidget*>(parent->parentWidget());
      if (!tw->isTabVisible(tw->indexOf(x))) return false;
      tabs.prepend({tw, x});
    } else if (x != w && x->isHidden()) {
      return false;
    }
  }
  // Prepending made the list outermost first, so each outer tab is current before its inner tab is
  // selected.
  for (const auto& [tw, page] : tabs) {
    tw->setCurrentWidget(page);
    QApplication::processEvents();
  }
  if (w->isEnabled()) w->setFocus();
  QCursor::setPos(w->mapToGlobal(QPoint(0, 0)));
  return true;
}

// ---------------------------------------------------------------------------------------
// Export, picture, tabs

QImage TFrameRDC210Main::GetValveConfigImage(bool forExport) {
  // The flag stops MainTabChanged from grabbing again while this switches tabs: returning to the
  // Debug tab would otherwise start another grab.
  if (!FValveConfiguration) return {};
  FGettingValveConfigImage = true;
  const int previous = FMainTabs->currentIndex();
  FMainTabs->setCurrentIndex(MainTabIndex(QStringLiteral("TabValveConfiguration")));
  QApplication::processEvents();
  QWidget* src = forExport ? FValveConfiguration->ValvePanel() : FValveConfiguration->ScrollBox()->viewport();
  if (!src) src = FValveConfiguration;
  const QImage shot = src->grab().toImage().convertToFormat(QImage::Format_RGB888);
  // The smallest rectangle holding everything that is not white, one pixel wider all round.
  int left = shot.width(), top = shot.height(), right = -1, bottom = -1;
  for (int y = 0; y < shot.height(); ++y)
    for (int x = 0; x < shot.width(); ++x)
      if (shot.pixel(x, y) != qRgb(255, 255, 255)) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
  QImage result;
  if (right >= 0) {
    // The box is widened by one pixel each way and clipped to the image, so content touching an
    // edge gives no negative coordinates. For non-white pixels in x 10..20 and y 5..8, r covers x
    // 9..21 and y 4..9.
    const QRect r = QRect(QPoint(left - 1, top - 1), QPoint(right + 1, bottom + 1)).intersected(shot.rect());
    result = shot.copy(r.adjusted(0, 0, 1, 1).intersected(shot.rect()));
  }
  FMainTabs->setCurrentIndex(previous);
  FGettingValveConfigImage = false;
  return result;
}

// The valve picture is taken in its export form, and the rows of the four I/O grids are added up
// into one total for the export.
void TFrameRDC210Main::ExportToExcel(const QString& fileName, int deviceNum, bool lastDevice) {
  if (!DeviceProperties) return;
  const QImage image = GetValveConfigImage(true);
  int total = 0;
  for (TFrameIOConfig* f : FIOFrames) total += f->Grid()->Model()->RowCount();
  TFrameDeviceConnection* conn = ConnectionPage();
  // Device 1 asks for the workbook; later devices of the same export add to it.
  if (deviceNum <= 1) FExportFileName = fileName;
  FExport->ExportToExcel(image, deviceNum, FExportFileName, FIOFrames[size_t(ioDigitalIn)]->Grid(),
                         FIOFrames[size_t(ioDigitalOut)]->Grid(), FIOFrames[size_t(ioAnalogIn)]->Grid(),
                         FIOFrames[size_t(ioAnalogOut)]->Grid(), total,
                         conn ? conn->DeviceSerialNumber() : QString(), conn ? conn->DeviceHWVersion() : QString(),
                         conn ? conn->DeviceSWVersion() : QString(),
                         std::vector<int>(ActionVars->begin(), ActionVars->end()), ParamHandler(),
                         DeviceProperties->FDeviceType, lastDevice);
}

// Skipped while the picture is grabbed or while change events are off. The Actions page's
// visibility is refreshed on every tab change, and the Debug tab gets a new picture each time it
// is shown.
void TFrameRDC210Main::MainTabChanged(int index) {
  if (FGettingValveConfigImage || !UIChangeEventsEnabled()) return;
  if (TFrameRDC210Page* actions = Page(TRDC210PageKind::Actions)) actions->UpdateUIVisibility();
  if (FMainTabs->widget(index) && FMainTabs->widget(index)->objectName() == QLatin1String("TabDebug"))
    FImgDebug->setPixmap(QPixmap::fromImage(GetValveConfigImage(false)));
}

// The Debug tab is never undocked; any other tab's content moves into a dialog, or back again.
void TFrameRDC210Main::UndockMainTab() {
  QWidget* tab = FMainTabs->currentWidget();
  if (!tab || tab->objectName() == QLatin1String("TabDebug")) return;
  ToggleUndockTabContent(*UndockDlgList, FMainTabs);
}

void TFrameRDC210Main::UndockDetailTab() {
  QWidget* page = FDetailTabs->currentWidget();
  if (!page) return;
  // '&' is removed so the dialog title does not show the mnemonic marker.
  ToggleUndock(*UndockDlgList, page, FDetailTabs->tabText(FDetailTabs->currentIndex()).remove(QLatin1Char('&')));
}

// The link is set right after construction, before SetupDevice, which uses it to bind the
// description's Modbus handler.
TFrameDeviceBase* CreateRDC210Frame(TDeviceType type, QWidget* parent, TDeviceLink* link) {
  TFrameRDC210Main* frame = type == dtRDC260 ? new TFrameRDC260Main(parent) : new TFrameRDC210Main(parent);
  frame->Link = link;
  return frame;
}

}  // namespace kv
