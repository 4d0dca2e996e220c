// SPDX-License-Identifier: GPL-3.0-or-later
#include "acquisition/ui/frame_data_acquisition.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextCursor>
#include <QTimer>
#include <QVBoxLayout>

#include "acquisition/acquisition_configuration.h"
#include "acquisition/ui/data_acquisition_grid.h"
#include "acquisition/ui/plots/data_acquisition_plot_list.h"
#include "acquisition/workspace/parameter_selection.h"
#include "acquisition/workspace/workspace_texts.h"
#include "devices/device_properties_list.h"
#include "model/translate_qt.h"
#include "widgets/visual_style.h"

namespace kv {
namespace {
const char* const kDataFilter = "Kelvanto Data Files (*.kvacq)";
const char* const kSettingsFilter = "Kelvanto DataAcq Settings Files (*.kvdas)";
const char* const kExportFilter =
    "CSV files (*.csv);;Text files (*.txt);;Tab delimited files (*.tab);;All files (*)";

// Creates a push button owned by `parent` and sets its object name, which `findChild` and style
// sheets can match.
QPushButton* Button(const QString& text, const char* name, QWidget* parent) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(QLatin1String(name));
  return b;
}
}  // namespace

// Starts with its own export options, and `FExportDataOptions` points at them, so `ExportData`
// always has an object to fill. `BuildUi` only creates widgets. The device list, `FDoc` and
// `GridHandler` exist only after `SetupDataAcq`, which most actions rely on.
TFrameDataAcquisition::TFrameDataAcquisition(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("FrameDataAcquisition"));
  FOwnExportOptions = std::make_unique<TExportDataOptions>();
  FExportDataOptions = FOwnExportOptions.get();
  BuildUi();
}

// A running recording is stopped before anything else, so its thread and subscriptions end while
// the frame is still whole.
TFrameDataAcquisition::~TFrameDataAcquisition() {
  if (FRunning) DoStop();
  // The device list outlives the frame, so its three callbacks, which capture `this`, are emptied
  // to keep it from calling into a destroyed frame.
  if (FAcqDeviceList) {
    FAcqDeviceList->FOnFileNameChanged = nullptr;
    FAcqDeviceList->FOnWriteDataConfig = nullptr;
    FAcqDeviceList->FOnReadDataConfig = nullptr;
  }
  // The pages subscribe to the device list; they go before it does.
  delete PlotHandler;
  PlotHandler = nullptr;
  delete GridHandler;
  GridHandler = nullptr;
}

// Builds four tabs (Settings, Plots, Data, Notes) over a bottom bar with Start, file and status
// labels, Export and Close, then connects every button to its slot. The Data tab stays empty until
// `SetupDataAcq` adds the grid handler.
void TFrameDataAcquisition::BuildUi() {
  auto* lay = new QVBoxLayout(this);
  PCDataAcq = new QTabWidget(this);
  PCDataAcq->setObjectName(QStringLiteral("PCDataAcq"));
  lay->addWidget(PCDataAcq, 1);

  // Settings page.
  TabSettings = new QWidget;
  TabSettings->setObjectName(QStringLiteral("TabSettings"));
  auto* sl = new QHBoxLayout(TabSettings);
  PanelSettingsLeft = new QWidget(TabSettings);
  PanelSettingsLeft->setObjectName(QStringLiteral("PanelSettingsLeft"));
  auto* ll = new QVBoxLayout(PanelSettingsLeft);
  ll->setContentsMargins(0, 0, 0, 0);
  auto* lblProject = new QLabel(TrQ("&Project name:"), PanelSettingsLeft);
  EdProjectName = new QLineEdit(PanelSettingsLeft);
  EdProjectName->setObjectName(QStringLiteral("EdProjectName"));
  lblProject->setBuddy(EdProjectName);
  ll->addWidget(lblProject);
  ll->addWidget(EdProjectName);
  auto* lblDevices = new QLabel(TrQ("De&vices:"), PanelSettingsLeft);
  // Column 0 holds the device ID and column 1 the name; `NameRows` reads them back by these
  // indexes.
  GridDevices = new QTableWidget(0, 2, PanelSettingsLeft);
  GridDevices->setObjectName(QStringLiteral("GridDevices"));
  GridDevices->setHorizontalHeaderLabels({TrQ("Device ID"), TrQ("Device name")});
  GridDevices->verticalHeader()->hide();
  GridDevices->horizontalHeader()->setStretchLastSection(true);
  GridDevices->setMinimumHeight(90);
  lblDevices->setBuddy(GridDevices);
  ll->addWidget(lblDevices);
  ll->addWidget(GridDevices, 1);

  // The checked state of this group box is the auto-store flag that `StartAcq` validates and
  // copies into the device list.
  GBAutoStore = new QGroupBox(TrQ("A&uto-store data"), PanelSettingsLeft);
  GBAutoStore->setObjectName(QStringLiteral("GBAutoStore"));
  GBAutoStore->setCheckable(true);
  auto* al = new QGridLayout(GBAutoStore);
  auto* lblEvery = new QLabel(TrQ("New file every:"), GBAutoStore);
  CmbNewFileEvery = new QComboBox(GBAutoStore);
  CmbNewFileEvery->setObjectName(QStringLiteral("CmbNewFileEvery"));
  // Items are added in enum order, so the combo index equals the `TNewFileEvery` value.
  // `SetupDataAcq` and `StartAcq` convert with plain int casts that depend on this order.
  for (TNewFileEvery e : {nfeNever, nfeDay, nfeWeek}) CmbNewFileEvery->addItem(NewFileEveryText(e));
  lblEvery->setBuddy(CmbNewFileEvery);
  auto* lblFolder = new QLabel(TrQ("Auto store &folder:"), GBAutoStore);
  EdAutoStoreFolder = new QLineEdit(GBAutoStore);
  EdAutoStoreFolder->setObjectName(QStringLiteral("EdAutoStoreFolder"));
  lblFolder->setBuddy(EdAutoStoreFolder);
  BtnSelectFolder = Button(QStringLiteral("..."), "BtnSelectFolder", GBAutoStore);
  BtnSelectFolder->setAccessibleName(TrQ("Select folder"));
  BtnSelectFolder->setFixedWidth(44);
  auto* memo = new QLabel(TrQ("If  Auto-store then files are stored in selected folder with naming: ") +
                              QLatin1Char('\n') + TrQ("[Project name]. From [From time] To [To date].kvacq"),
                          GBAutoStore);
  memo->setObjectName(QStringLiteral("MemoNaming"));
  memo->setWordWrap(true);
  al->addWidget(lblEvery, 0, 0);
  al->addWidget(CmbNewFileEvery, 0, 1, 1, 2);
  al->addWidget(lblFolder, 1, 0);
  al->addWidget(EdAutoStoreFolder, 1, 1);
  al->addWidget(BtnSelectFolder, 1, 2);
  al->addWidget(memo, 2, 0, 1, 3);
  ll->addWidget(GBAutoStore);

  auto* btns = new QGridLayout;
  BtnApplyNames = Button(TrQ("Apply &names"), "BtnApplyNames", PanelSettingsLeft);
  ChkSimulate = new QCheckBox(TrQ("Si&mulate data"), PanelSettingsLeft);
  ChkSimulate->setObjectName(QStringLiteral("ChkSimulate"));
  // Shown only by `SetSimulation(true)`.
  ChkSimulate->hide();
  BtnSaveSettings = Button(TrQ("Sa&ve settings"), "BtnSaveSettings", PanelSettingsLeft);
  BtnOpenSettings = Button(TrQ("Open se&ttings"), "BtnOpenSettings", PanelSettingsLeft);
  BtnAdditionalParams = Button(TrQ("Additional pa&rameters"), "BtnAdditionalParams", PanelSettingsLeft);
  // Stays hidden until the shortcut below fires or `SetAllowAdditionalParams(true)` is called.
  BtnAdditionalParams->hide();
  BtnOptions = Button(TrQ("Opt&ions"), "BtnOptions", PanelSettingsLeft);
  btns->addWidget(BtnApplyNames, 0, 0);
  btns->addWidget(ChkSimulate, 0, 1);
  btns->addWidget(BtnSaveSettings, 1, 0);
  btns->addWidget(BtnOpenSettings, 1, 1);
  btns->addWidget(BtnOptions, 2, 0);
  btns->addWidget(BtnAdditionalParams, 2, 1);
  ll->addLayout(btns);

  PanelSettingsRight = new QWidget(TabSettings);
  PanelSettingsRight->setObjectName(QStringLiteral("PanelSettingsRight"));
  auto* rl = new QVBoxLayout(PanelSettingsRight);
  rl->setContentsMargins(0, 0, 0, 0);
  auto* l1 = new QLabel(TrQ("Selected parameters (higlighted parameters can be changed when data acquisition is running):"),
                        PanelSettingsRight);
  l1->setWordWrap(true);
  auto* l2 = new QLabel(TrQ("Selected parameters will all be saved and can be plotted and/or shown in tables"),
                        PanelSettingsRight);
  l2->setWordWrap(true);
  BtnSelectParameters = Button(TrQ("Se&lect parameters"), "BtnSelectParameters", PanelSettingsRight);
  PCParameters = new QTabWidget(PanelSettingsRight);
  PCParameters->setObjectName(QStringLiteral("PCParameters"));
  auto* selRow = new QHBoxLayout;
  selRow->addWidget(BtnSelectParameters);
  selRow->addStretch();
  rl->addWidget(l1);
  rl->addWidget(l2);
  rl->addLayout(selRow);
  rl->addWidget(PCParameters, 1);
  // The stretch factors 2 and 3 give the left panel two fifths of the spare width and the right
  // panel three fifths.
  sl->addWidget(PanelSettingsLeft, 2);
  sl->addWidget(PanelSettingsRight, 3);
  PCDataAcq->addTab(TabSettings, TrQ("Settings"));

  // Plots, Data and Notes.
  TabPlots = new QWidget;
  TabPlots->setObjectName(QStringLiteral("TabPlots"));
  auto* pl = new QVBoxLayout(TabPlots);
  pl->setContentsMargins(0, 0, 0, 0);
  // Parented to `TabPlots`, but the destructor deletes it explicitly, earlier than Qt's child
  // cleanup would.
  PlotHandler = new TDataAcquisitionPlotList(TabPlots);
  pl->addWidget(PlotHandler);
  PCDataAcq->addTab(TabPlots, TrQ("Plots"));
  TabData = new QWidget;
  TabData->setObjectName(QStringLiteral("TabData"));
  // The layout is not kept in a variable; `SetupDataAcq` reaches it through `TabData->layout()` to
  // add the grid handler.
  new QVBoxLayout(TabData);
  TabData->layout()->setContentsMargins(0, 0, 0, 0);
  PCDataAcq->addTab(TabData, TrQ("Data"));
  TabNotes = new QWidget;
  TabNotes->setObjectName(QStringLiteral("TabNotes"));
  auto* nl = new QVBoxLayout(TabNotes);
  MemoNotes = new QPlainTextEdit(TabNotes);
  MemoNotes->setObjectName(QStringLiteral("MemoNotes"));
  MemoNotes->setAccessibleName(TrQ("Notes"));
  nl->addWidget(MemoNotes, 1);
  auto* nb = new QHBoxLayout;
  BtnClearNotes = Button(TrQ("Cl&ear"), "BtnClear", TabNotes);
  BtnAddDate = Button(TrQ("Add &date"), "BtnAddDate", TabNotes);
  BtnUndoClear = Button(TrQ("&Undo clear"), "BtnUndoClear", TabNotes);
  nb->addWidget(BtnClearNotes);
  nb->addWidget(BtnAddDate);
  nb->addWidget(BtnUndoClear);
  nb->addStretch();
  nl->addLayout(nb);
  PCDataAcq->addTab(TabNotes, TrQ("Notes"));

  // Bottom bar.
  auto* bar = new QHBoxLayout;
  BtnStart = Button(TrQ("&Start"), "BtnStart", this);
  BtnOpenFile = Button(TrQ("&Open file"), "BtnOpenFile", this);
  // Visible only in open-file mode, where it takes the place of Start.
  BtnOpenFile->hide();
  LblFileName = new QLabel(TrQ("File name:") + QLatin1Char(' '), this);
  LblFileName->setObjectName(QStringLiteral("LblFileName"));
  LblStatus = new QLabel(this);
  LblStatus->setObjectName(QStringLiteral("LblStatus"));
  auto* labels = new QVBoxLayout;
  labels->addWidget(LblFileName);
  labels->addWidget(LblStatus);
  BtnExport = Button(TrQ("E&xport"), "BtnExport", this);
  // Enabled only once a recording has started or a file has loaded, since there are no times to
  // export before then.
  BtnExport->setEnabled(false);
  BtnClose = Button(TrQ("&Close"), "BtnClose", this);
  bar->addWidget(BtnStart);
  bar->addWidget(BtnOpenFile);
  bar->addLayout(labels, 1);
  bar->addWidget(BtnExport);
  bar->addWidget(BtnClose);
  lay->addLayout(bar);

  connect(BtnSelectParameters, &QPushButton::clicked, this, &TFrameDataAcquisition::SelectParameters);
  connect(BtnApplyNames, &QPushButton::clicked, this, &TFrameDataAcquisition::ApplyNames);
  // One button serves both actions: while running it asks and then stops, otherwise it starts.
  connect(BtnStart, &QPushButton::clicked, this, [this] { FRunning ? (void)StopAcq(true) : (void)StartAcq(); });
  connect(BtnOpenFile, &QPushButton::clicked, this, &TFrameDataAcquisition::OpenFile);
  connect(BtnSaveSettings, &QPushButton::clicked, this, &TFrameDataAcquisition::SaveSettings);
  connect(BtnOpenSettings, &QPushButton::clicked, this, &TFrameDataAcquisition::OpenSettings);
  connect(BtnExport, &QPushButton::clicked, this, &TFrameDataAcquisition::ExportData);
  connect(BtnOptions, &QPushButton::clicked, this, &TFrameDataAcquisition::Options);
  connect(BtnAdditionalParams, &QPushButton::clicked, this, &TFrameDataAcquisition::AdditionalParams);
  connect(BtnClearNotes, &QPushButton::clicked, this, &TFrameDataAcquisition::ClearNotes);
  connect(BtnAddDate, &QPushButton::clicked, this, &TFrameDataAcquisition::AddDate);
  connect(BtnUndoClear, &QPushButton::clicked, this, &TFrameDataAcquisition::UndoClear);
  // Closing is delegated to `FOnClose`; if no handler is set, the button does nothing.
  connect(BtnClose, &QPushButton::clicked, this, [this] {
    if (FOnClose) FOnClose();
  });
  // Simulation lets a recording start without a connection, so the Start button's enabled state is
  // recomputed on every toggle.
  connect(ChkSimulate, &QCheckBox::toggled, this, [this](bool on) {
    if (FAcqDeviceList) FAcqDeviceList->SetSimulate(on);
    UpdateStartEnabled();
  });
  // The hidden way to the additional parameters: a shortcut anywhere in the workspace.
  auto* showAdd = new QAction(this);
  // `WidgetWithChildrenShortcut` makes Ctrl+Alt+Shift+A work only while focus is inside this frame
  // or its children.
  showAdd->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::SHIFT | Qt::Key_A));
  showAdd->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  addAction(showAdd);
  // The action only shows the button; nothing here hides it again.
  connect(showAdd, &QAction::triggered, BtnAdditionalParams, &QWidget::show);
  connect(BtnSelectFolder, &QPushButton::clicked, this, [this] {
    const QString dir = QFileDialog::getExistingDirectory(this, TrQ("Select folder"), EdAutoStoreFolder->text());
    // The path is stored with native separators; `StartAcq` converts it back with
    // `fromNativeSeparators` before handing it to the device list.
    if (!dir.isEmpty()) EdAutoStoreFolder->setText(QDir::toNativeSeparators(dir));
  });
}

// ---------------------------------------------------------------------------------------

void TFrameDataAcquisition::SetupDataAcq(TWorkspaceConnection* deviceConnection, TDataAcquisitionDeviceList* acqDeviceList,
                                         const QHash<int, QWidget*>* addParamDict, const TLabelList* statusVars,
                                         TDevicePropertiesList* devPropList) {
  // The pointers are stored, not owned: the destructor deletes none of them. Only `FDoc` is
  // created here, and it must exist before the grid handler below, which works on `FDoc->FGrids`.
  FDeviceConnection = deviceConnection;
  FAcqDeviceList = acqDeviceList;
  FAddParamDict = addParamDict;
  FStatusVars = statusVars;
  FDevPropList = devPropList;
  FDoc = std::make_unique<TAcqWorkspaceDocument>(acqDeviceList);

  // The device list reports file-name changes and config reads and writes through these callbacks,
  // which the destructor empties again.
  FAcqDeviceList->FOnFileNameChanged = [this](TDataAcquisitionDeviceList*) { UpdateFileLabel(); };
  FAcqDeviceList->FOnWriteDataConfig = [this](TDataAcquisitionDeviceList*, TIniFile& ini) { WriteDataConfig(ini); };
  FAcqDeviceList->FOnReadDataConfig = [this](TDataAcquisitionDeviceList*, const TIniFile& ini) { ReadDataConfig(ini); };

  LoadAdditionalParams();
  EdProjectName->setText(FAcqDeviceList->FProjectName);
  GBAutoStore->setChecked(FAcqDeviceList->FAutoStoreData);
  // The enum value becomes the combo index through the item order set in `BuildUi`.
  CmbNewFileEvery->setCurrentIndex(int(FAcqDeviceList->FNewFileEvery));
  // An empty stored folder falls back to `FDefaultDataFolder`, which stays empty unless
  // `SetDefaultDataFolder` accepted an existing folder.
  EdAutoStoreFolder->setText(QDir::toNativeSeparators(
      FAcqDeviceList->FAutoStoreFolder.isEmpty() ? FDefaultDataFolder : FAcqDeviceList->FAutoStoreFolder));
  FillDevicesGrid();
  FillParameterPages();

  PlotHandler->SetDevices(FAcqDeviceList);
  // The grid handler edits `FDoc->FGrids` directly, so grids rebuilt from the document show up
  // after `RebuildFrames`.
  GridHandler = new TFrameDataAcquisitionGridHandler(&FDoc->FGrids, TabData);
  GridHandler->FOnEditParam = [this](TDataAcquisitionItem* c) { EditParam(c); };
  GridHandler->FOnAsk = [this](const QString& q) { return Ask(q); };
  TabData->layout()->addWidget(GridHandler);
  // Run last, after the connection pointer is stored, because it reads the connection state.
  UpdateStartEnabled();
}

void TFrameDataAcquisition::SetDefaultDataFolder(const QString& folder) {
  // Empty or nonexistent folders are ignored, and the previous default is kept.
  if (!folder.isEmpty() && QDir(folder).exists()) FDefaultDataFolder = folder;
}

void TFrameDataAcquisition::SetAllowAdditionalParams(bool allow) {
  FAllowAdditionalParams = allow;
  // Passing false never hides a button that the shortcut has already shown.
  BtnAdditionalParams->setVisible(allow || BtnAdditionalParams->isVisible());
}

// Viewing a stored file hides Start and the Settings and Data tabs, shows Open file, makes the
// notes read-only and switches to the plots.
void TFrameDataAcquisition::SetOpenFileMode(bool on) {
  FOpenFileMode = on;
  BtnStart->setVisible(!on);
  BtnOpenFile->setVisible(on);
  PCDataAcq->setTabVisible(PCDataAcq->indexOf(TabSettings), !on);
  PCDataAcq->setTabVisible(PCDataAcq->indexOf(TabData), !on);
  MemoNotes->setReadOnly(on);
  if (PlotHandler) PlotHandler->SetViewingFile(on);
  if (on) PCDataAcq->setCurrentWidget(TabPlots);
}

void TFrameDataAcquisition::SetSimulation(bool on) {
  FSimulation = on;
  ChkSimulate->setVisible(on);
  ChkSimulate->setChecked(on);
  // Auto-store is turned off whenever simulation is switched on.
  if (on) GBAutoStore->setChecked(false);
  UpdateStartEnabled();
}

void TFrameDataAcquisition::LoadAdditionalParams() {
  // Silently skipped when there is no property list, no file name, or no file on disk. A failed
  // load is reported only when it produces a message.
  if (!FDevPropList || FAddParamsFile.isEmpty() || !QFileInfo::exists(FAddParamsFile)) return;
  QString err;
  if (!FDevPropList->LoadAdditionalParams(FAddParamsFile, &err) && !err.isEmpty()) Error(err);
}

void TFrameDataAcquisition::FillDevicesGrid() {
  // One row per device in the property list, or none without a list.
  GridDevices->setRowCount(FDevPropList ? FDevPropList->Count() : 0);
  for (int i = 0; i < GridDevices->rowCount(); ++i) {
    const quint32 a = FDevPropList->Items(i)->FDeviceAddress;
    // The connection's formatter is used when present; otherwise the address is shown in decimal.
    auto* id = new QTableWidgetItem(FDeviceConnection && FDeviceConnection->AddressToStr
                                        ? FDeviceConnection->AddressToStr(a)
                                        : QString::number(a));
    // Without `ItemIsEditable` the ID cell is read-only. The name cell keeps the default flags and
    // can be edited.
    id->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    GridDevices->setItem(i, 0, id);
    // A device already in the acquisition keeps its name.
    QString name = TrQ("Device") + QLatin1Char(' ') + QString::number(i + 1);
    // The last acquisition device whose `FDeviceIndex` matches the row and whose name is non-empty
    // wins. With entries 0 and 2 both at index 1 and named, row 1 shows entry 2's name.
    if (FAcqDeviceList)
      for (int d = 0; d < FAcqDeviceList->Count(); ++d)
        if (FAcqDeviceList->Items(d)->FDeviceIndex == i && !FAcqDeviceList->Items(d)->FDeviceName.isEmpty())
          name = FAcqDeviceList->Items(d)->FDeviceName;
    GridDevices->setItem(i, 1, new QTableWidgetItem(name));
  }
  GridDevices->resizeColumnToContents(0);
}

void TFrameDataAcquisition::FillParameterPages() {
  while (PCParameters->count()) delete PCParameters->widget(0);
  // Without a device list the parameter tabs stay empty.
  if (!FAcqDeviceList) return;
  for (int d = 0; d < FAcqDeviceList->Count(); ++d) {
    const TDataAcquisitionDevice* dev = FAcqDeviceList->Items(d);
    auto* list = new QListWidget(PCParameters);
    list->setObjectName(QStringLiteral("LBSelected"));
    QColor hl = StyleColors().Highlight;
    hl.setAlpha(70);
    // Curves that can be changed while recording form the highlighted group.
    for (int pass = 0; pass < 2; ++pass)
      for (int k = 0; k < dev->Count(); ++k) {
        if (dev->Items(k)->CanEditParam() != (pass == 0)) continue;
        auto* it = new QListWidgetItem(dev->Items(k)->Title(), list);
        if (pass == 0) it->setBackground(hl);
      }
    PCParameters->addTab(list, dev->FDeviceName);
  }
}

void TFrameDataAcquisition::UpdateStartEnabled() {
  // `Connected` is a callable member, so it is null-checked before it is called.
  const bool connected = FDeviceConnection && FDeviceConnection->Connected && FDeviceConnection->Connected();
  // Start stays enabled while running so it can act as Stop, and it is also enabled when connected
  // or simulating.
  BtnStart->setEnabled(FRunning || connected || ChkSimulate->isChecked());
}

std::vector<TDeviceNameRow> TFrameDataAcquisition::NameRows() const {
  std::vector<TDeviceNameRow> rows;
  for (int i = 0; i < GridDevices->rowCount(); ++i) {
    // A missing cell gives an empty ID. With no `StrToAddress`, `toUInt` turns such text, or any
    // non-numeric text, into 0.
    const QString id = GridDevices->item(i, 0) ? GridDevices->item(i, 0)->text() : QString();
    const quint32 a = FDeviceConnection && FDeviceConnection->StrToAddress ? FDeviceConnection->StrToAddress(id)
                                                                            : id.toUInt();
    rows.push_back({a, GridDevices->item(i, 1) ? GridDevices->item(i, 1)->text() : QString()});
  }
  return rows;
}

bool TFrameDataAcquisition::DefaultControlVisible(int label) const {
  // A set `FControlVisible` decides alone. The dictionary and device checks below are used only
  // without it.
  if (FControlVisible) return FControlVisible(label);
  if (FAddParamDict) {
    auto it = FAddParamDict->find(label);
    // An additional-parameter widget counts only if it exists and is not hidden.
    if (it != FAddParamDict->end() && it.value() && !it.value()->isHidden()) return true;
  }
  // The device screen binds its controls to the shown device's rows; any device of the
  // configuration may be the shown one.
  for (int i = 0; FDevPropList && i < FDevPropList->Count(); ++i) {
    // `dynamic_cast` gives null for items that are not `TModbusParameter`, so those devices are
    // skipped.
    auto* p = dynamic_cast<TModbusParameter*>(FDevPropList->Items(i)->Params()->Items(label));
    if (!p) continue;
    for (IParameterControl* c : p->FMainControls)
      if (c && c->IsVisible()) return true;
  }
  return false;
}

// One selection page is built per device, named from the grid row with the same index, or empty
// when the grid has fewer rows.
void TFrameDataAcquisition::SelectParameters() {
  if (!FDevPropList) return;
  const auto rows = NameRows();
  std::vector<TSelectionPage> pages;
  for (int i = 0; i < FDevPropList->Count(); ++i)
    pages.push_back(BuildSelectionPage(FDevPropList->Items(i), i,
                                       i < int(rows.size()) ? rows[size_t(i)].Name : QString(), FStatusVars,
                                       [this](int label) { return DefaultControlVisible(label); }));
  TSelectParametersDlg dlg(&pages, this);
  if (ExecDialog(dlg) == QDialog::Accepted) {
    // The links are stored before the selection is applied and checked after, so plots and grids
    // are matched again against the new curve set before the data frames are rebuilt.
    FDoc->FPlots = PlotHandler->PlotDocs();
    PlotHandler->StoreLinkedItems();
    FDoc->FGrids.StoreLinkedItems();
    ApplySelection(pages, *FAcqDeviceList);
    PlotHandler->CheckLinkedItems();
    FDoc->FGrids.CheckLinkedItems();
    GridHandler->RebuildFrames();
  }
  // Runs on cancel too, so the pages always mirror the device list.
  FillParameterPages();
}

void TFrameDataAcquisition::ApplyNames() {
  // Qualified with `kv::` to call the free function, not this member of the same name.
  kv::ApplyNames(*FAcqDeviceList, NameRows());
  FillParameterPages();
  PlotHandler->UpdateNames();
  GridHandler->UpdateNames();
}

// ---------------------------------------------------------------------------------------

bool TFrameDataAcquisition::StartAcq() {
  // Returns false without a message when already running or before `SetupDataAcq` has supplied a
  // list.
  if (FRunning || !FAcqDeviceList) return false;
  if (FAcqDeviceList->Count() == 0) {
    Error(TrQ("No parameters included in Data Acquisition"));
    PCDataAcq->setCurrentWidget(TabSettings);
    BtnSelectParameters->setFocus();
    return false;
  }
  const bool autoStore = GBAutoStore->isChecked();
  // Auto-store names its files after the project and a folder, so both must be non-empty. Focus
  // goes to the missing field.
  if (autoStore) {
    if (EdProjectName->text().trimmed().isEmpty()) {
      Error(TrQ("Project name cannot be empty when \"Auto store\" is selected"));
      PCDataAcq->setCurrentWidget(TabSettings);
      EdProjectName->setFocus();
      EdProjectName->selectAll();
      return false;
    }
    if (EdAutoStoreFolder->text().trimmed().isEmpty()) {
      Error(TrQ("Auto store folder cannot be empty when \"Auto store\" is selected"));
      PCDataAcq->setCurrentWidget(TabSettings);
      EdAutoStoreFolder->setFocus();
      EdAutoStoreFolder->selectAll();
      return false;
    }
  }
  LblFileName->setText(TrQ("Data not saved."));
  // The panel's values are copied into the device list before `Start`, which works from the list's
  // own fields.
  FAcqDeviceList->FProjectName = EdProjectName->text().trimmed();
  FAcqDeviceList->FAutoStoreData = autoStore;
  FAcqDeviceList->FAutoStoreFolder = QDir::fromNativeSeparators(EdAutoStoreFolder->text().trimmed());
  // `std::max` maps an index of -1 (no current item) to 0, which is `nfeNever`.
  FAcqDeviceList->FNewFileEvery = TNewFileEvery(std::max(0, CmbNewFileEvery->currentIndex()));
  FAcqDeviceList->SetSimulate(ChkSimulate->isChecked());

  // The returned tokens are kept so that `DoStop`, or the failure path below, can unsubscribe
  // exactly these handlers.
  FTokNewTime = FAcqDeviceList->FOnNewTime.Add([this](TDataAcquisitionDeviceList*, double t) {
    // Times are in days, as from `NowAsDays`, so multiplying by 86400 gives seconds. A step of
    // 0.0001 day shows as 8.64.
    const double interval = (t - FLatestTime) * 86400.0;
    FLatestTime = t;
    LblStatus->setText(SampleStatusText(FStartStatusStr, t, interval));
  });
  FTokDoneSaving = FAcqDeviceList->FOnDoneSaving.Add([this](TDataAcquisitionDeviceList* l, const QString& name) {
    // The notes are complete only now: write the description once more.
    if (!l->WriteDataConfig(name)) Error(l->LastError());
  });

  bool ok = true;
  if (autoStore) {
    // Auto-store starts saving with an empty name. Otherwise a cancelled save dialog (empty name)
    // starts a recording that is not saved.
    ok = FAcqDeviceList->Start(true, QString(), 120);
  } else {
    const QString name = FileDialog(TrQ("Save measurements to file?"), FDefaultDataFolder, TrQ(kDataFilter),
                                    QStringLiteral("kvacq"), true);
    ok = name.isEmpty() ? FAcqDeviceList->Start(false, QString(), 120) : FAcqDeviceList->Start(true, name, 120);
  }
  // On failure the handlers are removed and the list stopped before the error shows, so a failed
  // start leaves no subscriptions behind.
  if (!ok) {
    const QString err = FAcqDeviceList->LastError();
    FAcqDeviceList->FOnDoneSaving.Remove(FTokDoneSaving);
    FAcqDeviceList->FSaveToFile = false;  // nothing was written worth completing
    FAcqDeviceList->Stop();
    FAcqDeviceList->FOnNewTime.Remove(FTokNewTime);
    LblFileName->setText(TrQ("File name:") + QLatin1Char(' '));
    Error(err);
    return false;
  }

  // Each curve gets its own value-changed subscription, which appends a note. The curve pointer is
  // stored with its token for removal in `DoStop`.
  for (int d = 0; d < FAcqDeviceList->Count(); ++d)
    for (int k = 0; k < FAcqDeviceList->Items(d)->Count(); ++k) {
      TDataAcquisitionItem* c = FAcqDeviceList->Items(d)->Items(k);
      const int tok = c->FOnValueChanged.Add([this](TDataAcquisitionItem* curve, TModbusItem*, float newValue, float oldValue) {
        MemoNotes->appendPlainText(ValueChangedNote(NowAsDays(), curve, newValue, oldValue));
      });
      FValueChangedTokens.emplace_back(c, tok);
    }
  // Both times start at now, so the first `FOnNewTime` interval is measured from the start.
  FStartTime = FLatestTime = NowAsDays();
  FStartStatusStr = StartStatusText(FStartTime);
  LblStatus->setText(FStartStatusStr);
  BtnExport->setEnabled(true);
  SetRunningUi(true);
  if (FSimulation) ChkSimulate->setEnabled(false);  // stays so after the stop
  // Plots are preferred, then grids, with the Plots tab as the fallback when neither exists.
  if (PlotHandler->PlotCount() > 0) PCDataAcq->setCurrentWidget(TabPlots);
  else if (GridHandler->GetHasGrids()) PCDataAcq->setCurrentWidget(TabData);
  else PCDataAcq->setCurrentWidget(TabPlots);

  if (FDevPropList) FRunnerDevices = AcqRunnerDevices(*FDevPropList);
  TAcqDeviceConnection* conn = FDeviceConnection ? &FDeviceConnection->Acq : nullptr;
  // The simulator gets default-constructed user-level events, while the real runner gets the
  // frame's read and write checks. Both share the sample time, device snapshot, list, connection
  // and runner event.
  if (ChkSimulate->isChecked())
    FAcqRunnerThread = std::make_unique<TDataAcquisitionSimulate>(TValidUserLevelEvent(), TValidUserLevelEvent(),
                                                                  FMinSampleTime, &FRunnerDevices, FAcqDeviceList, conn,
                                                                  &FRunnerEvent);
  else
    FAcqRunnerThread = std::make_unique<TDataAcquisitionRunner>(FOnValidUserLevelWrite, FOnValidUserLevelRead,
                                                                FMinSampleTime, &FRunnerDevices, FAcqDeviceList, conn,
                                                                &FRunnerEvent);
  // `finished` is emitted from the runner's thread; a queued connection runs `OnThreadFinished` on
  // the frame's thread through its event loop.
  connect(FAcqRunnerThread.get(), &QThread::finished, this, &TFrameDataAcquisition::OnThreadFinished,
          Qt::QueuedConnection);
  // The event is reset before the thread starts.
  FRunnerEvent.Reset();
  FAcqRunnerThread->start();
  return true;
}

void TFrameDataAcquisition::SetRunningUi(bool running) {
  // The flag is set before `UpdateStartEnabled` because that call reads `FRunning`.
  FRunning = running;
  BtnStart->setText(running ? TrQ("&Stop") : TrQ("&Start"));
  PanelSettingsLeft->setEnabled(!running);
  PanelSettingsRight->setEnabled(!running);
  GridHandler->SetRunning(running);
  UpdateStartEnabled();
}

bool TFrameDataAcquisition::StopAcq(bool ask) {
  // Returns true when nothing runs or the stop completed, and false only when the user declines.
  if (!FRunning) return true;
  if (ask && !Ask(TrQ("Are you sure you want to stop?"))) return false;
  DoStop();
  return true;
}

void TFrameDataAcquisition::DoStop() {
  // `FStopping` turns a nested call during a stop, such as from the destructor or a thread notice,
  // into a no-op.
  if (FStopping) return;
  FStopping = true;
  if (FAcqRunnerThread) {
    // Disconnected first, so the thread's `finished` signal from this deliberate stop does not
    // reach `OnThreadFinished`.
    disconnect(FAcqRunnerThread.get(), nullptr, this, nullptr);
    FAcqRunnerThread->Stop();
    FAcqRunnerThread.reset();
  }
  // Unsubscribe before the list stops: its done-saving event writes the notes.
  for (auto& [c, tok] : FValueChangedTokens) c->FOnValueChanged.Remove(tok);
  FValueChangedTokens.clear();
  // A failing `Stop` is reported, but the unsubscribing and UI reset still follow.
  if (!FAcqDeviceList->Stop()) Error(FAcqDeviceList->LastError());
  FAcqDeviceList->FOnNewTime.Remove(FTokNewTime);
  FAcqDeviceList->FOnDoneSaving.Remove(FTokDoneSaving);
  SetRunningUi(false);
  FStopping = false;
}

void TFrameDataAcquisition::OnThreadFinished() {
  // Ignored when the stop already happened, for instance through `DoStop` disconnecting and
  // resetting the thread.
  if (!FRunning || !FAcqRunnerThread) return;
  const QString why = FAcqRunnerThread->ErrorText();
  // The thread is gone, so the recording ends whatever the answer: keeping the window in
  // its recording state with nothing recording would only mislead.
  if (!why.isEmpty()) Error(why);
  DoStop();
}

// ---------------------------------------------------------------------------------------

void TFrameDataAcquisition::WriteDataConfig(TIniFile& ini) {
  // The document is refreshed from the live plots and notes just before it is written.
  FDoc->FPlots = PlotHandler->PlotDocs();
  FDoc->FNotes = MemoNotes->toPlainText().split(QLatin1Char('\n'));
  // Splitting empty text yields one empty line, so an empty memo is stored as no notes at all.
  if (MemoNotes->toPlainText().isEmpty()) FDoc->FNotes.clear();
  FDoc->WriteDataConfig(ini);
}

void TFrameDataAcquisition::ReadDataConfig(const TIniFile& ini) {
  // The reverse of `WriteDataConfig`: the document is read, then plots, grids and notes are
  // restored from it.
  FDoc->ReadDataConfig(ini);
  PlotHandler->SetPlotDocs(FDoc->FPlots);
  GridHandler->RebuildFrames();
  MemoNotes->setPlainText(FDoc->FNotes.join(QLatin1Char('\n')));
}

void TFrameDataAcquisition::UpdateFileLabel() {
  LblFileName->setText(TrQ("File name:") + QLatin1Char(' ') + QDir::toNativeSeparators(FAcqDeviceList->FFileName));
}

void TFrameDataAcquisition::OpenFile() {
  // The start folder is the auto-store folder when auto-store is checked, otherwise the default
  // data folder.
  const QString dir = GBAutoStore->isChecked() ? EdAutoStoreFolder->text() : FDefaultDataFolder;
  const QString name = FileDialog(TrQ("Open measurements from file"), dir, TrQ(kDataFilter), QStringLiteral("kvacq"), false);
  if (name.isEmpty()) return;
  // The plots are used again for the recording's own (their curves go first: the load
  // replaces the curves they show).
  PlotHandler->ClearPlotItems();
  GridHandler->ClearGrids();
  if (!FAcqDeviceList->LoadFile(name)) {
    // A failed load also clears the plots, whose items were already emptied above.
    PlotHandler->ClearPlots();
    Error(FAcqDeviceList->LastError());
    return;
  }
  BtnExport->setEnabled(true);
  FAcqDeviceList->FFileName = name;
  UpdateFileLabel();
  // Times stay 0 unless a device has samples. The search runs from the last device and stops at
  // the first one with curves, even if that device has no samples.
  FStartTime = FLatestTime = 0;
  for (int d = FAcqDeviceList->Count() - 1; d >= 0; --d) {
    const TDataAcquisitionDevice* dev = FAcqDeviceList->Items(d);
    if (dev->Count() == 0) continue;
    if (dev->Samples().Count()) {
      FStartTime = dev->Samples().Time(0);
      FLatestTime = dev->Samples().LastTime();
    }
    break;
  }
  // Parameter pages are rebuilt after the load because the load determines the curves they list.
  FillParameterPages();
  PlotHandler->UpdatePlotsNotRunning();
}

void TFrameDataAcquisition::SaveSettings() {
  const QString name = FileDialog(TrQ("Save settings"), FDefaultAqSettingsFolder, TrQ(kSettingsFilter),
                                  QStringLiteral("kvdas"), true);
  if (name.isEmpty()) return;
  // The chosen file's folder becomes the start folder for the next settings dialog.
  FDefaultAqSettingsFolder = QFileInfo(name).absolutePath();
  TIniFile ini(name.toStdString());
  // Emptied first, so keys from an older settings file do not survive the rewrite.
  ini.Clear();
  FAcqDeviceList->WriteSettingsConfig(ini);
  FDoc->FPlots = PlotHandler->PlotDocs();
  FDoc->WriteSettingsConfig(ini);
  std::string err;
  // Nothing reaches the disk until `UpdateFile`; its error text is shown when it fails.
  if (!ini.UpdateFile(&err)) Error(QString::fromStdString(err));
}

void TFrameDataAcquisition::OpenSettings() {
  const QString name = FileDialog(TrQ("Open settings"), FDefaultAqSettingsFolder, TrQ(kSettingsFilter),
                                  QStringLiteral("kvdas"), false);
  if (name.isEmpty() || !FDevPropList) return;
  FDefaultAqSettingsFolder = QFileInfo(name).absolutePath();
  TIniFile ini(name.toStdString());
  if (!ini.LoadError().empty()) {
    Error(QString::fromStdString(ini.LoadError()));
    return;
  }
  // Every parameter is first marked as not acquired, so only those named in the file end up
  // selected after `ReadSettingsConfig`.
  for (int i = 0; i < FDevPropList->Count(); ++i) {
    TModbusParameterList* p = FDevPropList->Items(i)->Params();
    for (int k = 0; k < p->Count(); ++k)
      if (TModbusItem* it = p->Items(k)) it->FInDataAcquision = false;
  }
  PlotHandler->ClearPlots();
  FDoc->FGrids.Clear();
  FAcqDeviceList->ReadSettingsConfig(AcqConfigDevices(*FDevPropList), ini);
  FDoc->ReadSettingsConfig(ini);
  PlotHandler->SetPlotDocs(FDoc->FPlots);
  GridHandler->RebuildFrames();
  // Names from the device grid are pushed into the list, and pages, plots and grids are refreshed.
  ApplyNames();
}

void TFrameDataAcquisition::ExportData() {
  const QString name = FileDialog(TrQ("Export data"), FDefaultDataFolder, TrQ(kExportFilter), QString(), true);
  if (name.isEmpty()) return;
  // The offered range is the loaded or recorded span; both values are 0 before any recording or
  // file.
  FExportDataOptions->FromDateTime = FStartTime;
  FExportDataOptions->ToDateTime = FLatestTime;
  TExportDataDlg dlg(FExportDataOptions, this);
  dlg.FOnError = FOnError;
  if (ExecDialog(dlg) != QDialog::Accepted) return;
  QString err;
  if (!ExportDataToText(*FAcqDeviceList, *FExportDataOptions, name, &err)) Error(err);
}

void TFrameDataAcquisition::Options() {
  // The dialog starts from the current minimum sample time, which the next `StartAcq` passes to
  // its runner.
  TAcqOptionsDlg dlg(FMinSampleTime, this);
  if (ExecDialog(dlg) == QDialog::Accepted) FMinSampleTime = dlg.MinSampleTime();
}

void TFrameDataAcquisition::AdditionalParams() {
  // Without a file name the action does nothing.
  if (FAddParamsFile.isEmpty()) return;
  TAdditionalParamsDlg dlg(FAddParamsFile, this);
  dlg.FOnError = FOnError;
  if (ExecDialog(dlg) != QDialog::Accepted || !FDevPropList) return;
  // The configuration loads the file again: the old additional rows go first.
  FDevPropList->ClearAdditionalParams();
  LoadAdditionalParams();
}

void TFrameDataAcquisition::EditParam(TDataAcquisitionItem* curve) {
  // Editing is allowed only while recording and only for curves that report they can be edited.
  if (!FRunning || !curve || !curve->CanEditParam()) return;
  TEditParamDlg dlg(this);
  dlg.SetValue(curve);
  // A visible floating data window that overlaps the edit dialog is moved to its right. If the
  // dialog's right edge is x=600, the window moves to x=610 and keeps its y.
  if (TFloatingDataDlg* f = GridHandler->FloatingDlg(); f && f->isVisible()) {
    dlg.adjustSize();
    const QRect d(dlg.mapToGlobal(QPoint(0, 0)), dlg.size());
    if (f->frameGeometry().intersects(d)) f->move(d.right() + 10, f->y());
  }
  if (ExecDialog(dlg) == QDialog::Accepted) dlg.GetValue(curve);
}

void TFrameDataAcquisition::ClearNotes() {
  // The whole text is backed up as lines before clearing, for `UndoClear`.
  FBackupLines = MemoNotes->toPlainText().split(QLatin1Char('\n'));
  MemoNotes->clear();
}

void TFrameDataAcquisition::AddDate() {
  MemoNotes->appendPlainText(AddDateNote(NowAsDays()));
  // The cursor goes to the end so typing continues after the date line.
  MemoNotes->moveCursor(QTextCursor::End);
  MemoNotes->setFocus();
}

void TFrameDataAcquisition::UndoClear() {
  // The backup is appended after any text typed since the clear, not swapped in for it.
  for (const QString& l : UndoClearLines(FBackupLines)) MemoNotes->appendPlainText(l);
}

bool TFrameDataAcquisition::CanClose(bool askStop) {
  // A frame that is not recording can always close. Otherwise the result is `StopAcq`'s, which is
  // false only if the user declines to stop.
  if (!FRunning) return true;
  return StopAcq(askStop);
}

// ---------------------------------------------------------------------------------------

int TFrameDataAcquisition::ExecDialog(QDialog& dlg) { return FOnExecDialog ? FOnExecDialog(dlg) : dlg.exec(); }

QString TFrameDataAcquisition::FileDialog(const QString& caption, const QString& dir, const QString& filter,
                                          const QString& defExt, bool save) {
  // A set hook replaces the Qt dialog entirely. An empty result means cancel to every caller.
  if (FOnFileDialog) return FOnFileDialog(caption, dir, filter, defExt, save);
  QFileDialog dlg(this, caption, dir, filter);
  dlg.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  // Save accepts new names, while open requires an existing file.
  dlg.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  // The suffix is added when the typed name has none, so "run1" becomes "run1.kvacq".
  if (!defExt.isEmpty()) dlg.setDefaultSuffix(defExt);
  if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return QString();
  return dlg.selectedFiles().first();
}

// Errors go through `FOnError` when one is set, via `ShowAcqError`.
void TFrameDataAcquisition::Error(const QString& text) { ShowAcqError(this, FOnError, text); }

// Questions go through `FOnAsk` when one is set, via `AskAcqQuestion`.
bool TFrameDataAcquisition::Ask(const QString& text) { return AskAcqQuestion(this, FOnAsk, text); }

// ---------------------------------------------------------------------------------------

TDataAcquisitionDlg::TDataAcquisitionDlg(QWidget* parent) : QDialog(parent) {
  // Hosts a single frame that fills the dialog without margins and has a maximize button.
  setObjectName(QStringLiteral("DataAcquisitionDlg"));
  setWindowTitle(TrQ("Data acquisition"));
  setWindowFlag(Qt::WindowMaximizeButtonHint, true);
  auto* lay = new QVBoxLayout(this);
  lay->setContentsMargins(0, 0, 0, 0);
  FFrame = new TFrameDataAcquisition(this);
  lay->addWidget(FFrame);
  // The frame's Close button closes the dialog, which runs `closeEvent` and therefore
  // `ConfirmClose`.
  FFrame->FOnClose = [this] { close(); };
  resize(1100, 720);
}

int TDataAcquisitionDlg::exec() {
  // The zero-delay timer runs `OpenFile` only once the modal loop below is running, so the file
  // dialog opens over a shown window.
  if (FFrame->GetOpenFileMode()) QTimer::singleShot(0, FFrame, [this] { FFrame->OpenFile(); });
  return QDialog::exec();
}

bool TDataAcquisitionDlg::ConfirmClose() {
  // `FClosing` is already set when this confirmed close re-enters through `reject`. The second
  // call returns true without asking again.
  if (FClosing) return true;
  // A recording is stopped first (after its own question), so that the sample files are
  // flushed and the notes written before the window goes.
  if (!FFrame->CanClose(true)) return false;
  // When `FAskOnClose` is set, the user is asked a second time, after any stop.
  if (FAskOnClose && !AskAcqQuestion(this, FFrame->FOnAsk, TrQ("Are you sure you want to close Data Acquisition?")))
    return false;
  FClosing = true;
  return true;
}

void TDataAcquisitionDlg::closeEvent(QCloseEvent* e) {
  if (!ConfirmClose()) {
    e->ignore();
    return;
  }
  // `QDialog::closeEvent` calls `reject()` on a visible dialog, which reaches `ConfirmClose` with
  // `FClosing` still true.
  QDialog::closeEvent(e);
  // Reset so the next close asks again.
  FClosing = false;
}

void TDataAcquisitionDlg::reject() {
  // Escape and the close button both come here; a refused confirmation keeps the dialog open.
  if (!ConfirmClose()) return;
  QDialog::reject();
  FClosing = false;
}

}  // namespace kv
