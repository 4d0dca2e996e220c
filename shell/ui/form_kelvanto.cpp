// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/ui/form_kelvanto.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QProgressBar>
#include <QUrl>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include "base/ini_file.h"
#include "devices/device_family_registry.h"
#include "devices/device_properties_list.h"
#include "model/process_state.h"
#include "shell/mail.h"
#include "shell/ui/about_dlg.h"
#include "shell/ui/dlg_splash.h"
#include "shell/ui/link_labels.h"
#include "shell/ui/select_initial_device_dlg.h"
#include "shell/ui/ui_common.h"
#include "shell/ui/update_windows.h"
#include "shell/ui/wait_message_dlg.h"
#include "update/product_version.h"
#include "update/version_handler.h"
#include "widgets/visual_style.h"

namespace kv {

namespace {

// The maker's packages for this platform; the version file's checksum covers it.
constexpr const char* kPackageName = "Kelvanto.deb";

QString FamilyCaption(TDeviceType t) {
  switch (t) {
    case dtRDC210: return Q(_("RDC 210"));
    case dtRDC260: return Q(_("RDC 260"));
    case dtQVA: return Q(_("QVA"));
    default: return {};
  }
}

}  // namespace

QMessageBox::StandardButton KvMessageBox(QWidget* parent, QMessageBox::Icon icon, const QString& text,
                                         QMessageBox::StandardButtons buttons) {
  QMessageBox box(icon, QStringLiteral("Kelvanto"), text, buttons, parent);
  struct Caption {
    QMessageBox::StandardButton Button;
    const char* Name;
    QString Text;
  };
  const Caption captions[] = {{QMessageBox::Ok, "BtnOK", Q(_("OK"))},
                              {QMessageBox::Yes, "BtnYes", Q(_("&Yes"))},
                              {QMessageBox::No, "BtnNo", Q(_("&No"))},
                              {QMessageBox::Cancel, "BtnCancel", Q(_("Cancel"))}};
  for (const Caption& c : captions)
    if (QAbstractButton* b = box.button(c.Button)) {
      b->setText(c.Text);
      b->setObjectName(QLatin1String(c.Name));
      SetAccessibleCaption(b, c.Text);
    }
  if (buttons & QMessageBox::Yes) box.setDefaultButton(QMessageBox::Yes);
  if (buttons & QMessageBox::Cancel) box.setEscapeButton(QMessageBox::Cancel);
  else if (buttons & QMessageBox::No) box.setEscapeButton(QMessageBox::No);
  return QMessageBox::StandardButton(box.exec());
}

TFormKelvanto::TFormKelvanto(TFormKelvantoOptions options, QWidget* parent)
    : QMainWindow(parent), FOptions(std::move(options)) {
  setObjectName(QStringLiteral("FormKelvanto"));
  setWindowIcon(ProgramIcon());
  // Without xdg-email a mail goes out as a mailto link through the desktop.
  SetMailUrlOpener([](const QUrl& url) { return QDesktopServices::openUrl(url); });
  // Parameter controls stay quiet until the first show has run.
  SetUIChangeEventsEnabled(false);
  FAllowChangeFrame = true;

  BuildActions();
  BuildMenus();
  BuildPanels();
  CreateDeviceLists();

  // The document and the recent files.
  FOpenSave.SetDefaultExt(QString::fromLatin1(kDocumentExt));
  FOpenSave.Filter = Q(_("Kelvanto file (*.kvset)|*.kvset"));
  FOpenSave.CheckSaveMessage = Q(_("Save changes to %FileName?"));
  FOpenSave.AskSave = [this](const QString& text) {
    switch (AskUser(QMessageBox::Question, text, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel)) {
      case QMessageBox::Yes: return TSaveAnswer::Yes;
      case QMessageBox::No: return TSaveAnswer::No;
      default: return TSaveAnswer::Cancel;
    }
  };
  auto runDialog = [this](TFileDialogRequest& req) -> QStringList {
    QFileDialog dlg(this, req.Title.isEmpty() ? (req.Save ? Q(_("Save As")) : Q(_("Open"))) : req.Title);
    dlg.setObjectName(req.Save ? QStringLiteral("SaveDialog") : QStringLiteral("OpenDialog"));
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    dlg.setAcceptMode(req.Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dlg.setFileMode(req.Save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    const QStringList filters = DialogNameFilters(req.Filter);
    dlg.setNameFilters(filters);
    if (req.FilterIndex >= 1 && req.FilterIndex <= filters.size()) dlg.selectNameFilter(filters[req.FilterIndex - 1]);
    dlg.setDefaultSuffix(req.DefaultExt);
    if (!req.InitialDir.isEmpty()) dlg.setDirectory(req.InitialDir);
    if (!req.FileName.isEmpty()) dlg.selectFile(QFileInfo(req.FileName).fileName());
    if (dlg.exec() != QDialog::Accepted) return {};
    req.FilterIndex = std::max(1, int(filters.indexOf(dlg.selectedNameFilter())) + 1);
    return dlg.selectedFiles();
  };
  FOpenSave.ExecuteOpenDialog = runDialog;
  FOpenSave.ExecuteSaveDialog = [runDialog](TFileDialogRequest& req) {
    const QStringList files = runDialog(req);
    return files.isEmpty() ? QString() : files.front();
  };
  FOpenSave.OnOpenFile = [this](const QStringList& files) {
    if (files.isEmpty()) return;
    FSettings.CurrentFileDir = QFileInfo(files.front()).absolutePath();
    LoadConfigurationFile(files.front());
  };
  FOpenSave.OnSaveFile = [this](const QString& fileName) { SaveConfigurationFile(fileName); };
  FOpenSave.OnFileNameChange = [this] { UpdateCaption(); };

  // Folders, the marker that suppresses automatic updates, the settings.
  FExePath = FOptions.ExePath.isEmpty() ? QString::fromStdString(ProgramDir()) : FOptions.ExePath;
  if (!FExePath.endsWith(QLatin1Char('/'))) FExePath += QLatin1Char('/');
  FNoAutoUpdate = QFileInfo::exists(FExePath + QStringLiteral("NoAutomaticUpdates.txt"));
  SetActionVisible(Action(QStringLiteral("ActionUpdates")), !FNoAutoUpdate);
  LoadSettings();
  FReopen.IniSection = QStringLiteral("Reopen");
  FReopen.SetShowPath(false);
  FReopen.OnChanged = [this] { RebuildReopenMenu(); };
  FReopen.OnReopenClick = [this](const QString& fileName, bool& opened, const QString&) {
    ReopenClick(fileName, opened);
  };
  FReopen.SetIniFileName(MainSettingsFileName());
  RebuildReopenMenu();
  UpdateCaption();

  FPBAll->hide();
  resize(1024, 720);
}

TFormKelvanto::~TFormKelvanto() {
  if (!FDontSaveIni) SaveSettings();
  if (FMainVersionHandler) FMainVersionHandler->TerminateTask();
  delete FNotification;
}

QAction* TFormKelvanto::MakeAction(const char* name, const QString& caption, bool pending) {
  auto* a = new QAction(caption, this);
  a->setObjectName(QLatin1String(name));
  if (pending) {
    FPendingActions.insert(a);
    a->setVisible(false);
  }
  return a;
}

QAction* TFormKelvanto::Action(const QString& objectName) const { return findChild<QAction*>(objectName); }

void TFormKelvanto::SetActionVisible(QAction* a, bool visible) {
  if (a) a->setVisible(visible && !FPendingActions.contains(a));
}

void TFormKelvanto::BuildActions() {
  QAction* a = MakeAction("ActionFileOpen", Q(_("&Open...")));
  a->setShortcut(QKeySequence::Open);
  connect(a, &QAction::triggered, this, [this] {
    FOpenSave.InitialOpenDir = FSettings.CurrentFileDir;
    FOpenSave.Open();
  });
  a = MakeAction("ActionFileSave", Q(_("&Save")));
  a->setShortcut(QKeySequence::Save);
  connect(a, &QAction::triggered, this, [this] {
    FOpenSave.InitialSaveDir = FSettings.CurrentFileDir;
    if (FOpenSave.Save()) FSettings.CurrentFileDir = QFileInfo(FOpenSave.FileName()).absolutePath();
  });
  a = MakeAction("ActionFileSaveAs", Q(_("Save &As...")));
  a->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
  connect(a, &QAction::triggered, this, [this] {
    FOpenSave.InitialSaveDir = FSettings.CurrentFileDir;
    if (FOpenSave.SaveAs()) FSettings.CurrentFileDir = QFileInfo(FOpenSave.FileName()).absolutePath();
  });
  // Screens of later work: present in the action list, hidden until they exist.
  MakeAction("ActionOpenDataAcqFile", Q(_("Open Data Acquisition File...")), true);
  MakeAction("ActionFileCompareFiles", Q(_("Compare Files...")), true);
  MakeAction("ActionExportToExcel", Q(_("Export Settings to Excel...")), true);
  MakeAction("ActionImportFromKelvantoMobile", Q(_("Import From Kelvanto Mobile...")), true);
  MakeAction("ActionExportToKelvantoMobile", Q(_("Export To Kelvanto Mobile...")), true);
  MakeAction("ActionFileManualUpdate", Q(_("Manually Update Device Software...")), true);
  a = MakeAction("ActionFileExit", Q(_("E&xit")));
  a->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Q), QKeySequence(Qt::ALT | Qt::Key_F4)});
  connect(a, &QAction::triggered, this, [this] {
    // Exit always asks: the document counts as changed from here on.
    FOpenSave.SetModified(true);
    close();
  });

  FThemeGroup = new QActionGroup(this);
  a = MakeAction("ActionLightTheme", Q(_("&Light Theme")));
  a->setCheckable(true);
  FThemeGroup->addAction(a);
  connect(a, &QAction::triggered, this, [this] { SetTheme(false); });
  a = MakeAction("ActionDarkTheme", Q(_("&Dark Theme")));
  a->setCheckable(true);
  FThemeGroup->addAction(a);
  connect(a, &QAction::triggered, this, [this] { SetTheme(true); });
  MakeAction("ActionOptionsChangeStyle", Q(_("Change Style...")), true);

  FFamilyGroup = new QActionGroup(this);
  const std::pair<const char*, TDeviceType> families[] = {
      {"ActionDeviceRDC210", dtRDC210}, {"ActionDeviceRDC260", dtRDC260}, {"ActionDeviceQVA", dtQVA}};
  const QString familyCaptions[] = {Q(_("Configure RDC 210")), Q(_("Configure RDC 260")), Q(_("Configure QVA"))};
  for (int i = 0; i < 3; ++i) {
    a = MakeAction(families[i].first, familyCaptions[i]);
    a->setCheckable(true);
    FFamilyGroup->addAction(a);
    const TDeviceType t = families[i].second;
    connect(a, &QAction::triggered, this, [this, t] {
      ChangeDeviceType(t);
      // A refused change keeps the check on the family in use.
      for (QAction* f : FFamilyGroup->actions())
        f->setChecked(f->objectName() == QStringLiteral("ActionDevice") + FamilyKey(FDeviceType).toUpper());
    });
  }
  FModeGroup = new QActionGroup(this);
  a = MakeAction("ActionDeviceConfigureSingle", Q(_("Configure Single Device")));
  a->setCheckable(true);
  a->setChecked(true);
  FModeGroup->addAction(a);
  connect(a, &QAction::triggered, this, [this] {
    // Leaving panel mode keeps only the selected device: the save prompt comes first, and
    // the document becomes untitled.
    if (FPanelMode && FOpenSave.New()) LeavePanelMode();
    Action(QLatin1String(FPanelMode ? "ActionDeviceConfigureMultiple" : "ActionDeviceConfigureSingle"))->setChecked(true);
  });
  a = MakeAction("ActionDeviceConfigureMultiple", Q(_("Configure Multiple Devices...")), true);
  a->setCheckable(true);
  FModeGroup->addAction(a);
  MakeAction("ActionDeviceRead", Q(_("Read settings")), true);
  MakeAction("ActionDeviceWrite", Q(_("Write settings")), true);
  MakeAction("ActionDeviceCompareSettings", Q(_("Compare device settings...")), true);
  MakeAction("ActionDeviceCopySettings", Q(_("Copy device settings...")), true);

  a = MakeAction("ActionHelpRDC210DataSheet", Q(_("RDC 210 Datasheet...")));
  connect(a, &QAction::triggered, this, [this] { OpenDataSheet(ShellAddresses().RDC210DataSheet); });
  a = MakeAction("ActionHelpQVADataSheet", Q(_("QVA Datasheet...")));
  connect(a, &QAction::triggered, this, [this] { OpenDataSheet(ShellAddresses().QVADataSheet); });
  a = MakeAction("ActionUpdates", Q(_("&Updates...")));
  connect(a, &QAction::triggered, this, [this] {
    bool automatic = FSettings.AutomaticUpdates;
    if (TAutomaticUpdatesDlg::Execute(automatic, FNoAutoUpdate,
                                      TProductVersionHandler::Instance().DisplayVersion(), this))
      FSettings.AutomaticUpdates = automatic;
  });
  a = MakeAction("ActionAbout", Q(_("&About Kelvanto")));
  connect(a, &QAction::triggered, this, [this] {
    TAboutKelvantoDlg dlg(this);
    dlg.exec();
  });
}

void TFormKelvanto::BuildMenus() {
  QMenuBar* bar = menuBar();
  bar->setObjectName(QStringLiteral("MainMenu"));
  QMenu* file = bar->addMenu(Q(_("&File")));
  file->setObjectName(QStringLiteral("MenuFile"));
  file->addAction(Action(QStringLiteral("ActionFileOpen")));
  FMenuReopen = file->addMenu(Q(_("&Recent files")));
  FMenuReopen->setObjectName(QStringLiteral("MenuReopen"));
  file->addAction(Action(QStringLiteral("ActionFileSave")));
  file->addAction(Action(QStringLiteral("ActionFileSaveAs")));
  file->addSeparator();
  file->addAction(Action(QStringLiteral("ActionOpenDataAcqFile")));
  file->addSeparator();
  file->addAction(Action(QStringLiteral("ActionFileCompareFiles")));
  file->addSeparator();
  file->addAction(Action(QStringLiteral("ActionExportToExcel")));
  QAction* sep = file->addSeparator();
  sep->setObjectName(QStringLiteral("SepMobile"));
  file->addAction(Action(QStringLiteral("ActionImportFromKelvantoMobile")));
  file->addAction(Action(QStringLiteral("ActionExportToKelvantoMobile")));
  file->addSeparator();
  file->addAction(Action(QStringLiteral("ActionFileManualUpdate")));
  file->addSeparator();
  file->addAction(Action(QStringLiteral("ActionFileExit")));

  QMenu* options = bar->addMenu(Q(_("&Options")));
  options->setObjectName(QStringLiteral("MenuOptions"));
  options->addAction(Action(QStringLiteral("ActionLightTheme")));
  options->addAction(Action(QStringLiteral("ActionDarkTheme")));
  options->addSeparator();
  options->addAction(Action(QStringLiteral("ActionOptionsChangeStyle")));

  QMenu* device = bar->addMenu(Q(_("&Device")));
  device->setObjectName(QStringLiteral("MenuDevice"));
  device->addAction(Action(QStringLiteral("ActionDeviceRDC210")));
  device->addAction(Action(QStringLiteral("ActionDeviceRDC260")));
  device->addAction(Action(QStringLiteral("ActionDeviceQVA")));
  device->addSeparator();
  device->addAction(Action(QStringLiteral("ActionDeviceConfigureSingle")));
  device->addAction(Action(QStringLiteral("ActionDeviceConfigureMultiple")));
  device->addSeparator();
  device->addAction(Action(QStringLiteral("ActionDeviceRead")));
  device->addAction(Action(QStringLiteral("ActionDeviceWrite")));

  QMenu* help = bar->addMenu(Q(_("&Help")));
  help->setObjectName(QStringLiteral("MenuHelp"));
  help->addAction(Action(QStringLiteral("ActionHelpRDC210DataSheet")));
  help->addAction(Action(QStringLiteral("ActionHelpQVADataSheet")));
  help->addSeparator();
  help->addAction(Action(QStringLiteral("ActionUpdates")));
  help->addSeparator();
  help->addAction(Action(QStringLiteral("ActionAbout")));
  for (QMenu* m : {file, options, device, help}) m->setSeparatorsCollapsible(true);
}

void TFormKelvanto::BuildPanels() {
  auto* central = new QWidget(this);
  central->setObjectName(QStringLiteral("CentralWidget"));
  auto* outer = new QVBoxLayout(central);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);

  auto* top = new QWidget(central);
  top->setObjectName(QStringLiteral("PanelReadWrite"));
  auto* tl = new QHBoxLayout(top);
  // The update status keeps 15 pixels from the panel's right edge.
  tl->setContentsMargins(8, 6, 15, 6);
  tl->setSpacing(8);
  auto* read = new QPushButton(Q(_("Read settings")), top);
  read->setObjectName(QStringLiteral("BtnReadParameters"));
  auto* write = new QPushButton(Q(_("Write settings")), top);
  write->setObjectName(QStringLiteral("BtnWriteParameters"));
  for (QPushButton* b : {read, write}) {
    SetAccessibleCaption(b, b->text());
    b->hide();  // with their actions, until reading and writing exist
    tl->addWidget(b);
  }
  FLblLastSync = new QLabel(Q(_("Settings synchronized: not yet")), top);
  FLblLastSync->setObjectName(QStringLiteral("LblLastSync"));
  tl->addWidget(FLblLastSync);
  FPBModbus = new QProgressBar(top);
  FPBModbus->setObjectName(QStringLiteral("PBModbus"));
  FPBModbus->setAccessibleName(Q(_("Pending Modbus transactions")));
  FPBModbus->setTextVisible(false);
  FPBModbus->setFixedSize(120, 12);
  FPBModbus->setRange(0, 100);
  FPBModbus->setValue(0);
  tl->addWidget(FPBModbus);
  FPBAll = new QProgressBar(top);
  FPBAll->setObjectName(QStringLiteral("PBAll"));
  FPBAll->setAccessibleName(Q(_("Devices done")));
  FPBAll->setFixedSize(120, 12);
  tl->addWidget(FPBAll);
  tl->addStretch(1);
  FBtnInstallNewVersion = new QPushButton(Q(_("Install new Kelvanto version")), top);
  FBtnInstallNewVersion->setObjectName(QStringLiteral("BtnInstallNewVersion"));
  SetAccessibleCaption(FBtnInstallNewVersion, FBtnInstallNewVersion->text());
  FBtnInstallNewVersion->hide();
  connect(FBtnInstallNewVersion, &QPushButton::clicked, this, [this] { Install(); });
  tl->addWidget(FBtnInstallNewVersion);
  FLblUpdateStatus = new QLabel(Q(_("You are running an old version of Kelvanto")), top);
  FLblUpdateStatus->setObjectName(QStringLiteral("LblUpdateStatus"));
  FLblUpdateStatus->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  tl->addWidget(FLblUpdateStatus);
  outer->addWidget(top);

  auto* line = new QFrame(central);
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Sunken);
  outer->addWidget(line);

  auto* body = new QHBoxLayout;
  body->setContentsMargins(0, 0, 0, 0);
  body->setSpacing(0);
  // The device connection page and the device frames go here.
  FClientArea = new QWidget(central);
  FClientArea->setObjectName(QStringLiteral("ClientArea"));
  auto* cl = new QVBoxLayout(FClientArea);
  cl->setContentsMargins(0, 0, 0, 0);
  body->addWidget(FClientArea, 1);

  FPanelPanelMode = new QWidget(central);
  FPanelPanelMode->setObjectName(QStringLiteral("PanelPanelMode"));
  FPanelPanelMode->setFixedWidth(240);
  auto* pl = new QVBoxLayout(FPanelPanelMode);
  auto* title = new QLabel(Q(_("Multiple Devices")), FPanelPanelMode);
  title->setObjectName(QStringLiteral("LblMultipleDevices"));
  QFont tf = title->font();
  tf.setBold(true);
  title->setFont(tf);
  pl->addWidget(title);
  auto* select = new QLabel(Q(_("Select device to configure:")), FPanelPanelMode);
  select->setObjectName(QStringLiteral("LblSelectDevice"));
  pl->addWidget(select);
  FLBDevices = new QListWidget(FPanelPanelMode);
  FLBDevices->setObjectName(QStringLiteral("LBDevices"));
  select->setBuddy(FLBDevices);
  FLBDevices->setAccessibleName(select->text());
  connect(FLBDevices, &QListWidget::currentRowChanged, this, [this](int k) {
    if (!FPanelMode || k < 0 || k == FActiveDevice) return;
    ShowWaitMessage(Q(_("Updating to device ")) + FLBDevices->item(k)->text());
    CollectMessages(true);
    FActiveDevice = k;
    CollectMessages(false);
    HideWaitMessage();
  });
  pl->addWidget(FLBDevices, 1);
  FGBGlobalMainSwitch = new QGroupBox(Q(_("Set main switch on all devices:")), FPanelPanelMode);
  FGBGlobalMainSwitch->setObjectName(QStringLiteral("GBGlobalMainSwitch"));
  auto* gl = new QHBoxLayout(FGBGlobalMainSwitch);
  auto* on = new QPushButton(Q(_("On")), FGBGlobalMainSwitch);
  on->setObjectName(QStringLiteral("BtnGlobalMainSwitchOn"));
  auto* off = new QPushButton(Q(_("Off")), FGBGlobalMainSwitch);
  off->setObjectName(QStringLiteral("BtnGlobalMainSwitchOff"));
  for (QPushButton* b : {on, off}) {
    SetAccessibleCaption(b, b->text());
    gl->addWidget(b);
  }
  pl->addWidget(FGBGlobalMainSwitch);
  const std::pair<const char*, QString> buttons[] = {
      {"BtnReadSelected", Q(_("Read settings from selected device"))},
      {"BtnWriteSelected", Q(_("Write settings to selected device"))},
      {"BtnCopySettings", Q(_("Copy device settings..."))},
      {"BtnCompareSettings", Q(_("Compare device settings..."))}};
  for (const auto& [name, caption] : buttons) {
    auto* b = new QPushButton(caption, FPanelPanelMode);
    b->setObjectName(QLatin1String(name));
    SetAccessibleCaption(b, caption);
    b->setEnabled(false);  // they need a connected device
    pl->addWidget(b);
  }
  on->setEnabled(false);
  off->setEnabled(false);
  FPanelPanelMode->hide();
  body->addWidget(FPanelPanelMode);
  outer->addLayout(body, 1);
  setCentralWidget(central);
}

void TFormKelvanto::CreateDeviceLists() {
  FRDC210Properties = std::make_unique<TDevicePropertiesList>(dtRDC210, FamilyFactory());
  FRDC260Properties = std::make_unique<TDevicePropertiesList>(dtRDC260, FamilyFactory());
  FQVAProperties = std::make_unique<TDevicePropertiesList>(dtQVA, FamilyFactory());
  switch (FDeviceType) {
    case dtRDC260: FCurrentDeviceList = FRDC260Properties.get(); break;
    case dtQVA: FCurrentDeviceList = FQVAProperties.get(); break;
    default: FCurrentDeviceList = FRDC210Properties.get(); break;
  }
}

void TFormKelvanto::LoadSettings() {
  const QString iniName = MainSettingsFileName();
  const TIniFile ini(iniName.toStdString());
  FSettings.Load(ini);
  ShellAddresses() = TShellAddresses::Load(iniName);
  // The style at once: any name but the light one means the dark theme.
  SetTheme(FSettings.IsDarkStyle());
  CreateStartFolders(FSettings, iniName);
}

void TFormKelvanto::SaveSettings() {
  const QString iniName = MainSettingsFileName();
  QDir().mkpath(QFileInfo(iniName).absolutePath());
  // Read again: other owners (recent files, connection) wrote their sections meanwhile.
  TIniFile ini(iniName.toStdString());
  FSettings.Save(ini);
  ini.UpdateFile();
}

bool TFormKelvanto::SetTheme(bool dark) {
  const QString name = QString::fromLatin1(dark ? kDarkStyleName : kLightStyleName);
  if (!ApplyVisualStyle(name)) return false;
  FSettings.StyleName = name;
  Action(QLatin1String(dark ? "ActionDarkTheme" : "ActionLightTheme"))->setChecked(true);
  return true;
}

void TFormKelvanto::UpdateCaption() {
  setWindowTitle(QStringLiteral("Kelvanto - ") + QFileInfo(FOpenSave.FileName()).fileName());
}

void TFormKelvanto::RebuildReopenMenu() {
  if (!FMenuReopen) return;
  // The old entries may be the sender of the click being handled: let them go later.
  for (QAction* a : FMenuReopen->actions()) {
    FMenuReopen->removeAction(a);
    a->deleteLater();
  }
  for (int i = 0; i < FReopen.Count(); ++i) {
    auto* a = new QAction(FReopen.Caption(i), FMenuReopen);
    a->setObjectName(QStringLiteral("ReopenItem%1").arg(i));
    a->setStatusTip(FReopen.Hint(i));
    a->setToolTip(FReopen.Hint(i));
    connect(a, &QAction::triggered, this, [this, i] {
      QMetaObject::invokeMethod(this, [this, i] { FReopen.Click(i); }, Qt::QueuedConnection);
    });
    FMenuReopen->addAction(a);
  }
  FMenuReopen->setEnabled(FReopen.Count() > 0);
}

void TFormKelvanto::ReopenClick(const QString& fileName, bool& opened) {
  opened = QFileInfo::exists(fileName);
  if (!opened || !FOpenSave.New()) return;
  FOpenSave.SetFileName(fileName);
  FSettings.CurrentFileDir = QFileInfo(fileName).absolutePath();
  LoadConfigurationFile(fileName);
}

QMessageBox::StandardButton TFormKelvanto::AskUser(QMessageBox::Icon icon, const QString& text,
                                                   QMessageBox::StandardButtons buttons) {
  if (MessageBoxHook) return MessageBoxHook(icon, text, buttons);
  return KvMessageBox(this, icon, text, buttons);
}

QMessageBox::StandardButton TFormKelvanto::ShowMessageDlg(const QString& text, QMessageBox::Icon icon,
                                                          QMessageBox::StandardButtons buttons) {
  if (FCollectMessages) {
    const auto pos = std::lower_bound(FCollectedMessages.begin(), FCollectedMessages.end(), text);
    if (pos == FCollectedMessages.end() || *pos != text) FCollectedMessages.insert(pos, text);
    return QMessageBox::Ok;
  }
  return AskUser(icon, text, buttons);
}

void TFormKelvanto::CollectMessages(bool on) {
  if (on) {
    FCollectedMessages.clear();
    FCollectMessages = true;
    return;
  }
  FCollectMessages = false;
  if (!FCollectedMessages.isEmpty()) {
    const QString text = FCollectedMessages.join(QLatin1Char('\n'));
    FCollectedMessages.clear();
    AskUser(QMessageBox::Critical, text, QMessageBox::Ok);
  }
}

bool TFormKelvanto::ChangeDeviceType(TDeviceType t) {
  if (!FAllowChangeFrame || t == FDeviceType || t == dtUnknown) return false;
  if (FConfirmDeviceChange &&
      AskUser(QMessageBox::Warning,
              Q(_("Changing device type will delete all current configurations.")) + QLatin1Char('\n') +
                  Q(_("Are you sure you want to continue?")),
              QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
    return false;
  if (FPanelMode && FOpenSave.New()) LeavePanelMode();
  // Every family starts empty.
  CreateDeviceLists();
  BuildDeviceFrame(t);
  FActiveDevice = 0;
  return true;
}

void TFormKelvanto::BuildDeviceFrame(TDeviceType t) {
  FAllowChangeFrame = false;
  FDeviceType = t;
  SetActionVisible(Action(QStringLiteral("ActionImportFromKelvantoMobile")), t == dtQVA);
  SetActionVisible(Action(QStringLiteral("ActionExportToKelvantoMobile")), t == dtQVA);
  FGBGlobalMainSwitch->setVisible(t != dtQVA);
  FCurrentDeviceList = t == dtRDC260 ? FRDC260Properties.get() : t == dtQVA ? FQVAProperties.get() : FRDC210Properties.get();
  if (FCurrentDeviceList->Count() == 0) FCurrentDeviceList->AddDevice();
  const QString name = FamilyCaption(t);
  Action(QStringLiteral("ActionDeviceRead"))->setText(Q(_("Read settings from %s")).replace(QLatin1String("%s"), name));
  Action(QStringLiteral("ActionDeviceWrite"))->setText(Q(_("Write settings to %s")).replace(QLatin1String("%s"), name));
  const QString key = QStringLiteral("ActionDevice") + FamilyKey(t).toUpper();
  for (QAction* f : FFamilyGroup->actions()) f->setChecked(f->objectName() == key);
  SetActionVisible(Action(QStringLiteral("ActionFileManualUpdate")), true);
  FAllowChangeFrame = true;
}

void TFormKelvanto::EnterPanelMode() {
  const QSignalBlocker block(FLBDevices);
  FLBDevices->clear();
  for (int i = 1; i <= FCurrentDeviceList->Count(); ++i)
    FLBDevices->addItem(Q(_("Device")) + QLatin1Char(' ') + QString::number(i));
  FLBDevices->setCurrentRow(0);
  FActiveDevice = 0;
  FPanelMode = true;
  FPanelPanelMode->show();
  Action(QStringLiteral("ActionDeviceConfigureMultiple"))->setChecked(true);
  const QString name = FamilyCaption(FDeviceType);
  Action(QStringLiteral("ActionDeviceRead"))->setText(Q(_("Read settings from all")) + QLatin1Char(' ') + name);
  Action(QStringLiteral("ActionDeviceWrite"))->setText(Q(_("Write settings to all")) + QLatin1Char(' ') + name);
}

void TFormKelvanto::LeavePanelMode() {
  if (!FPanelMode) return;
  // Only the device selected in the list stays.
  const int keep = std::max(0, FLBDevices->currentRow());
  for (int i = FCurrentDeviceList->Count() - 1; i >= 0; --i)
    if (i != keep) FCurrentDeviceList->Delete(i);
  FActiveDevice = 0;
  FPanelMode = false;
  FPanelPanelMode->hide();
  {
    const QSignalBlocker block(FLBDevices);
    FLBDevices->clear();
  }
  Action(QStringLiteral("ActionDeviceConfigureSingle"))->setChecked(true);
  const QString name = FamilyCaption(FDeviceType);
  Action(QStringLiteral("ActionDeviceRead"))->setText(Q(_("Read settings from")) + QLatin1Char(' ') + name);
  Action(QStringLiteral("ActionDeviceWrite"))->setText(Q(_("Write settings to")) + QLatin1Char(' ') + name);
}

bool TFormKelvanto::LoadConfigurationFile(const QString& fileName) {
  LeavePanelMode();
  FReopen.AddReopenItem(fileName, true);
  CollectMessages(true);
  SetLoadingFile(true);
  bool loaded = false;
  TDeviceType t = TDevicePropertiesList::ReadDeviceType(fileName);
  if (t == dtUnknown) {
    t = UnknownDeviceHook ? UnknownDeviceHook() : TDeviceType(TUnknownDeviceLoadErrorDlg::Execute(this));
  }
  int count = 0;
  if (t != dtUnknown) {
    const bool confirm = FConfirmDeviceChange;
    FConfirmDeviceChange = false;
    ChangeDeviceType(t);
    FConfirmDeviceChange = confirm;
    QString error;
    if (FDeviceType == t && FCurrentDeviceList->LoadFromFile(fileName, t, &error)) {
      loaded = true;
      if (FCurrentDeviceList->Count() == 0) FCurrentDeviceList->AddDevice();
      count = FCurrentDeviceList->Count();
      if (count >= 2)
        EnterPanelMode();
      else
        Action(QStringLiteral("ActionDeviceConfigureSingle"))->setChecked(true);
      FActiveDevice = 0;
    } else {
      ShowMessageDlg(error.isEmpty() ? Q(_("The file could not be loaded.")) : error, QMessageBox::Critical);
    }
  }
  CollectMessages(false);
  if (count >= 2)
    ShowMessageDlg(Q(_("The loaded file contains configurations of multiple devices.")) + QLatin1Char('\n') +
                   Q(_("Remember to check the Modbus Device ID for each device")));
  SetLoadingFile(false);
  return loaded;
}

void TFormKelvanto::SaveConfigurationFile(const QString& fileName) {
  FReopen.AddReopenItem(fileName, false);
  QString error;
  if (!FCurrentDeviceList->SaveToFile(fileName, &error))
    ShowMessageDlg(error.isEmpty() ? Q(_("The file could not be saved.")) : error, QMessageBox::Critical);
}

void TFormKelvanto::OpenDataSheet(const QString& url) { OpenUrl(QUrl(url)); }

void TFormKelvanto::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // The first show's work runs once the window is on screen, so its dialogs have a parent.
  if (FInitialShow && !FInitialShowQueued) {
    FInitialShowQueued = true;
    QTimer::singleShot(0, this, [this] { InitialShow(); });
  }
}

void TFormKelvanto::InitialShow() {
  if (!FInitialShow) return;
  FInitialShow = false;
  SetActionVisible(Action(QStringLiteral("ActionOptionsChangeStyle")), false);

  FMainVersionHandler = new TVersionHandler(this);
  FMainVersionHandler->SetBuildVersion(TProductVersionHandler::Instance().BuildVersion);
  FMainVersionHandler->StartDelayMs = FOptions.VersionCheckDelayMs;
  connect(FMainVersionHandler, &TVersionHandler::OnNewVersion, this, &TFormKelvanto::OnNewVersion);
  connect(FMainVersionHandler, &TVersionHandler::OnNoUpdates, this,
          [this] { FLblUpdateStatus->setText(Q(_("You are running the latest version of Kelvanto"))); });
  auto failed = [this] {
    FLblUpdateStatus->setText(Q(_("Version check of Kelvanto failed. Please check your internet connection")));
  };
  connect(FMainVersionHandler, &TVersionHandler::OnError, this, failed);
  connect(FMainVersionHandler, &TVersionHandler::OnVersionCheckFailed, this, failed);
  if (!FNoAutoUpdate && FSettings.AutomaticUpdates) StartVersionCheck();

  FConfirmDeviceChange = true;

  const TCommandLine cmd = ParseCommandLine(FOptions.Arguments);
  if (cmd.WaitMs > 0) QThread::msleep(cmd.WaitMs);
  if (cmd.Uninstall) {
    RemoveSettingsFile(MainSettingsFileName());
    FDontSaveIni = true;
    if (FMainVersionHandler) FMainVersionHandler->TerminateTask();
    if (TerminateHook)
      TerminateHook();
    else {
      hide();
      QCoreApplication::exit(0);
    }
    return;
  }
  bool loaded = false;
  if (!cmd.FileName.isEmpty() && IsLoadableDocument(cmd.FileName)) {
    SetUIChangeEventsEnabled(true);
    // A file that cannot be loaded leaves the start as if none was given.
    try {
      loaded = LoadConfigurationFile(cmd.FileName);
    } catch (...) {
      loaded = false;
    }
    if (loaded) FOpenSave.SetFileName(QFileInfo(cmd.FileName).absoluteFilePath());
  }
  if (!loaded) {
    delete TDlgSplash::Instance();
    const TDeviceType t = SelectInitialDeviceHook ? SelectInitialDeviceHook() : TSelectInitialDeviceDlg::Execute(false, this);
    const bool confirm = FConfirmDeviceChange;
    FConfirmDeviceChange = false;
    ChangeDeviceType(t);
    FConfirmDeviceChange = confirm;
    FActiveDevice = 0;
  }
  delete TDlgSplash::Instance();
  SetActionVisible(Action(QStringLiteral("ActionDeviceRDC260")), false);
  Action(TKvStyle::Instance().Name() == QLatin1String(kLightStyleName) ? QStringLiteral("ActionLightTheme")
                                                                         : QStringLiteral("ActionDarkTheme"))
      ->setChecked(true);
  SetUIChangeEventsEnabled(true);
  activateWindow();
  raise();
  emit InitialShowFinished();
}

void TFormKelvanto::StartVersionCheck() {
  SetUpdateServerBaseAddress(ShellAddresses().UpdateServer);
  TVersionHandler* h = FMainVersionHandler;
  h->URLPath = UpdateServerBaseAddress() + QStringLiteral("/Kelvanto/");
  h->VersionFileURL = h->URLPath + QStringLiteral("Kelvanto.txt");
  h->SetupFileURL = h->URLPath + QLatin1String(kPackageName);
  if (!h->SetupTempFileName.isEmpty())
    h->SetupTempFileName = QFileInfo(h->SetupTempFileName).absolutePath() + QLatin1Char('/') + QLatin1String(kPackageName);
  FLblUpdateStatus->setText(Q(_("Checking for new version of Kelvanto...")));
  h->CheckVersionAsTask();
}

void TFormKelvanto::OnNewVersion() {
  FBtnInstallNewVersion->show();
  FLblUpdateStatus->hide();
  ShowNotification();
}

void TFormKelvanto::ShowNotification() {
  if (!FNotification) {
    FNotification = new TFormNewVersionNotification(nullptr);
    FNotification->SetApplicationName(QStringLiteral("Kelvanto"));
    FNotification->OnInstall = [this](bool& close) { close = Install(); };
  }
  FNotification->adjustSize();
  // Shown first: only then does its frame (and so its outer size) exist.
  FNotification->show();
  const QRect main = frameGeometry();
  const QSize own = FNotification->frameGeometry().size();
  FNotification->move(main.left() + main.width() - own.width() - 40, main.top() + main.height() - own.height() - 40);
}

bool TFormKelvanto::Install() {
  if (!FOpenSave.CanClose()) return false;
  SaveSettings();
  const QString package = FMainVersionHandler ? FMainVersionHandler->SetupTempFileName : QString();
  // The package was checked against the version file's checksum when it was downloaded;
  // the desktop's package installer takes it from here.
  if (!package.isEmpty() && QFileInfo::exists(package)) OpenUrl(QUrl::fromLocalFile(package));
  FDontSaveIni = true;
  FClosingForInstall = true;
  if (FNotification) FNotification->hide();
  close();
  return true;
}

void TFormKelvanto::closeEvent(QCloseEvent* event) {
  if (!FClosingForInstall && !FOpenSave.CanClose()) {
    event->ignore();
    return;
  }
  if (FNotification) FNotification->close();
  event->accept();
}

}  // namespace kv
