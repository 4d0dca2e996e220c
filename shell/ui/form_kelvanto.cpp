// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/ui/form_kelvanto.h"

#include "shell/ui/family_frames.h"
#include "model/translate_qt.h"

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
#include <QInputDialog>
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
#include "modbus/modbus_connection_handler.h"
#include "modbus/modbus_item_handler.h"
#include "operations/device_link.h"
#include "operations/write_settings.h"
#include "screens/frame_device_connection.h"
#include "screens/frame_plain_parameters.h"
#include "shell/device_operations_model.h"
#include "shell/panel_mode_model.h"
#include "tools/network_scan.h"
#include "tools/ui/compare_settings_dlg.h"
#include "tools/ui/copy_tool_dlg.h"
#include "tools/ui/multi_config_setup_dlg.h"
#include "tools/ui/scan_network_dlg.h"
#include "tools/ui/select_files_to_compare_dlg.h"
#include "model/outside_programs.h"
#include "model/process_state.h"
#include "shell/mail.h"
#include "screens/qva/frame_qva_main.h"
#include "shell/ui/about_dlg.h"
#include "shell/ui/connection_scan.h"
#include "shell/ui/dlg_splash.h"
#include "shell/ui/link_labels.h"
#include "shell/ui/select_initial_device_dlg.h"
#include "shell/ui/ui_common.h"
#include "shell/ui/update_windows.h"
#include "shell/ui/wait_message_dlg.h"
#include "shell/ui/write_main_switch_dlg.h"
#include "update/product_version.h"
#include "update/version_handler.h"
#include "widgets/export_to_excel_menu.h"
#include "widgets/visual_style.h"

namespace kv {

namespace {

// The maker's packages for this platform; the version file's checksum covers it.
constexpr const char* kPackageName = "Kelvanto.deb";

// Display name of a family for frames and menu captions; a type outside the three gives an empty
// string.
QString FamilyCaption(TDeviceType t) {
  switch (t) {
    case dtRDC210: return TrQ("RDC 210");
    case dtRDC260: return TrQ("RDC 260");
    case dtQVA: return TrQ("QVA");
    default: return {};
  }
}

}  // namespace

// A modal message box with the program title. Each of the four standard buttons present gets a
// translated caption and a fixed object name; Yes becomes the default when present, and Escape
// picks Cancel, else No. Example: Yes|No|Cancel answers Yes on Enter and Cancel on Escape; Yes|No
// answers No on Escape.
QMessageBox::StandardButton KvMessageBox(QWidget* parent, QMessageBox::Icon icon, const QString& text,
                                         QMessageBox::StandardButtons buttons) {
  QMessageBox box(icon, QStringLiteral("Kelvanto"), text, buttons, parent);
  struct Caption {
    QMessageBox::StandardButton Button;
    const char* Name;
    QString Text;
  };
  const Caption captions[] = {{QMessageBox::Ok, "BtnOK", TrQ("OK")},
                              {QMessageBox::Yes, "BtnYes", TrQ("&Yes")},
                              {QMessageBox::No, "BtnNo", TrQ("&No")},
                              {QMessageBox::Cancel, "BtnCancel", TrQ("Cancel")}};
  // button() gives null for a standard button the box was not asked for, so only present buttons
  // are changed.
  for (const Caption& c : captions)
    if (QAbstractButton* b = box.button(c.Button)) {
      b->setText(c.Text);
      b->setObjectName(QLatin1String(c.Name));
      SetAccessibleCaption(b, c.Text);
    }
  if (buttons & QMessageBox::Yes) box.setDefaultButton(QMessageBox::Yes);
  if (buttons & QMessageBox::Cancel) box.setEscapeButton(QMessageBox::Cancel);
  else if (buttons & QMessageBox::No) box.setEscapeButton(QMessageBox::No);
  // exec() returns the clicked standard button's value, cast back to the enum.
  return QMessageBox::StandardButton(box.exec());
}

TFormKelvanto::TFormKelvanto(TFormKelvantoOptions options, QWidget* parent)
    : QMainWindow(parent), FOptions(std::move(options)) {
  setObjectName(QStringLiteral("FormKelvanto"));
  setWindowIcon(ProgramIcon());
  // Files and links open with the desktop's handler.
  SetDesktopUrlOpener([](const QUrl& url) { return QDesktopServices::openUrl(url); });
  // Parameter controls stay quiet until the first show has run.
  SetUIChangeEventsEnabled(false);
  // ChangeDeviceType refuses while this is false; BuildDeviceFrame lowers it while a frame is
  // built and raises it again at the end.
  FAllowChangeFrame = true;

  // The order matters: panels look their buttons' actions up by object name, the connection page
  // goes into FClientArea and takes FPBModbus from the panels, and LoadSettings below writes into
  // the handler and page made here.
  BuildActions();
  BuildMenus();
  BuildPanels();
  CreateDeviceConnection();
  CreateDeviceLists();

  // The document and the recent files.
  FOpenSave.SetDefaultExt(QString::fromLatin1(kDocumentExt));
  // Pipe-separated pairs of caption and pattern, as the other filters in this file;
  // DialogNameFilters turns them into the dialog's name filters.
  FOpenSave.Filter = TrQ("Kelvanto file (*.kvset)|*.kvset");
  FOpenSave.CheckSaveMessage = TrQ("Save changes to %FileName?");
  // Maps the three-button box to the save answer; a box closed any other way counts as Cancel.
  FOpenSave.AskSave = [this](const QString& text) {
    switch (AskUser(QMessageBox::Question, text, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel)) {
      case QMessageBox::Yes: return TSaveAnswer::Yes;
      case QMessageBox::No: return TSaveAnswer::No;
      default: return TSaveAnswer::Cancel;
    }
  };
  // One runner for open and save dialogs. FilterIndex is 1-based: 2 selects filters[1], a value
  // out of range leaves the first filter. After Accept it writes back the chosen filter's 1-based
  // place, at least 1 when the chosen text is not in the list (indexOf -1 gives 0, raised to 1).
  auto runDialog = [this](TFileDialogRequest& req) -> QStringList {
    QFileDialog dlg(this, req.Title.isEmpty() ? (req.Save ? TrQ("Save As") : TrQ("Open")) : req.Title);
    dlg.setObjectName(req.Save ? QStringLiteral("SaveDialog") : QStringLiteral("OpenDialog"));
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    dlg.setAcceptMode(req.Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dlg.setFileMode(req.Save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    const QStringList filters = DialogNameFilters(req.Filter);
    dlg.setNameFilters(filters);
    if (req.FilterIndex >= 1 && req.FilterIndex <= filters.size()) dlg.selectNameFilter(filters[req.FilterIndex - 1]);
    dlg.setDefaultSuffix(req.DefaultExt);
    if (!req.InitialDir.isEmpty()) dlg.setDirectory(req.InitialDir);
    // Only the name part of req.FileName is preselected; the folder comes from InitialDir.
    if (!req.FileName.isEmpty()) dlg.selectFile(QFileInfo(req.FileName).fileName());
    if (dlg.exec() != QDialog::Accepted) return {};
    req.FilterIndex = std::max(1, int(filters.indexOf(dlg.selectedNameFilter())) + 1);
    return dlg.selectedFiles();
  };
  // Open hands back the selected files (one, in ExistingFile mode); save takes the first, or an
  // empty name when cancelled.
  FOpenSave.ExecuteOpenDialog = runDialog;
  FOpenSave.ExecuteSaveDialog = [runDialog](TFileDialogRequest& req) {
    const QStringList files = runDialog(req);
    return files.isEmpty() ? QString() : files.front();
  };
  // The folder of the opened file becomes the start folder of the next dialogs before the file is
  // loaded.
  FOpenSave.OnOpenFile = [this](const QStringList& files) {
    if (files.isEmpty()) return;
    FSettings.CurrentFileDir = QFileInfo(files.front()).absolutePath();
    LoadConfigurationFile(files.front());
  };
  FOpenSave.OnSaveFile = [this](const QString& fileName) { SaveConfigurationFile(fileName); };
  FOpenSave.OnFileNameChange = [this] { UpdateCaption(); };

  // Folders, the marker that suppresses automatic updates, the settings.
  FExePath = FOptions.ExePath.isEmpty() ? QString::fromStdString(ProgramDir()) : FOptions.ExePath;
  // The trailing slash lets file names be appended directly, as for the update marker below.
  if (!FExePath.endsWith(QLatin1Char('/'))) FExePath += QLatin1Char('/');
  // The marker file's presence alone turns automatic updates off and hides the Updates action.
  FNoAutoUpdate = QFileInfo::exists(FExePath + QStringLiteral("NoAutomaticUpdates.txt"));
  SetActionVisible(Action(QStringLiteral("ActionUpdates")), !FNoAutoUpdate);
  LoadSettings();
  // The handlers are set before SetIniFileName because that call loads the list at once, and a
  // load triggers OnChanged.
  FReopen.IniSection = QStringLiteral("Reopen");
  FReopen.SetShowPath(false);
  FReopen.OnChanged = [this] { RebuildReopenMenu(); };
  FReopen.OnReopenClick = [this](const QString& fileName, bool& opened, const QString&) {
    ReopenClick(fileName, opened);
  };
  FReopen.SetIniFileName(MainSettingsFileName());
  // Built once more by hand so the menu exists, disabled when empty, whatever the load did.
  RebuildReopenMenu();
  UpdateCaption();

  // FPBAll appears only during a run over all devices in TransferAllDevices.
  FPBAll->hide();
  // The connection page and the parameter list side by side need about 1280 pixels; a
  // smaller screen gets what it has.
  QSize size(1280, 800);
  // Example: an available area of 1366 by 728 times 0.95 gives 1298 by 692, bounded to 1280 by
  // 692; an area of 1024 by 600 gives 973 by 570, which the 800 by 600 minimum raises to 973 by
  // 600.
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    size = size.boundedTo(screen->availableGeometry().size() * 0.95);
  resize(size.expandedTo(QSize(800, 600)));
}

// FDontSaveIni is set by the uninstall start and by Install, which keeps the settings file as they
// left it.
TFormKelvanto::~TFormKelvanto() {
  if (!FDontSaveIni) SaveSettings();
  // The frame answers the page's events and the page talks over the handler: the frame
  // goes first, then the page, and the handler last (with the members).
  FreeDeviceFrame();
  delete FDeviceConnection;
  FDeviceConnection = nullptr;
  // The version task is stopped while the handler, a child of this window, still exists.
  if (FMainVersionHandler) FMainVersionHandler->TerminateTask();
  // The notification is made without a parent, so the window deletes it itself.
  delete FNotification;
}

// A pending action starts hidden and stays in FPendingActions, so SetActionVisible can never show
// it.
QAction* TFormKelvanto::MakeAction(const char* name, const QString& caption, bool pending) {
  auto* a = new QAction(caption, this);
  a->setObjectName(QLatin1String(name));
  if (pending) {
    FPendingActions.insert(a);
    a->setVisible(false);
  }
  return a;
}

// Searches every child of the window by object name; null when no action has that name, and most
// callers use the result without a check.
QAction* TFormKelvanto::Action(const QString& objectName) const { return findChild<QAction*>(objectName); }

void TFormKelvanto::SetActionVisible(QAction* a, bool visible) {
  if (a) a->setVisible(visible && !FPendingActions.contains(a));
}

void TFormKelvanto::BuildActions() {
  QAction* a = MakeAction("ActionFileOpen", TrQ("&Open..."));
  a->setShortcut(QKeySequence::Open);
  // Each open dialog starts in the folder last used for documents.
  connect(a, &QAction::triggered, this, [this] {
    FOpenSave.InitialOpenDir = FSettings.CurrentFileDir;
    FOpenSave.Open();
  });
  a = MakeAction("ActionFileSave", TrQ("&Save"));
  a->setShortcut(QKeySequence::Save);
  // Invalid input on the frame stops the save; PrepareForSave runs before FOpenSave calls
  // OnSaveFile. The remembered folder changes only when the save succeeded.
  connect(a, &QAction::triggered, this, [this] {
    if (FCurrentFrame && !FCurrentFrame->ValidInput()) return;
    if (FCurrentFrame) FCurrentFrame->PrepareForSave();
    FOpenSave.InitialSaveDir = FSettings.CurrentFileDir;
    if (FOpenSave.Save()) FSettings.CurrentFileDir = QFileInfo(FOpenSave.FileName()).absolutePath();
  });
  a = MakeAction("ActionFileSaveAs", TrQ("Save &As..."));
  a->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
  connect(a, &QAction::triggered, this, [this] {
    if (FCurrentFrame && !FCurrentFrame->ValidInput()) return;
    FOpenSave.InitialSaveDir = FSettings.CurrentFileDir;
    if (FOpenSave.SaveAs()) FSettings.CurrentFileDir = QFileInfo(FOpenSave.FileName()).absolutePath();
  });
  a = MakeAction("ActionOpenDataAcqFile", TrQ("Open &Data Acquisition File..."));
  // No sender and openFileMode on: a recording file is opened with no device screen behind it.
  connect(a, &QAction::triggered, this, [this] { OpenDataAcquisition(nullptr, true, false); });
  // Not in a menu: recording without a device, for demonstrations and training.
  a = MakeAction("ActionDataAcqSimulation", TrQ("Simulate data acquisition"));
  // Ctrl+Alt+Shift+S; added to the window with a window context, the shortcut works although no
  // menu holds the action.
  a->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::SHIFT | Qt::Key_S));
  a->setShortcutContext(Qt::WindowShortcut);
  addAction(a);
  connect(a, &QAction::triggered, this, [this] { OpenDataAcquisition(nullptr, false, true); });
  // Screens of later work: present in the action list, hidden until they exist.
  a = MakeAction("ActionFileCompareFiles", TrQ("Compare Files..."));
  connect(a, &QAction::triggered, this, [this] { CompareFiles(); });
  a = MakeAction("ActionExportToExcel", TrQ("Export Settings to Excel..."));
  // ExportFileNameHook, when set, replaces the save dialog; an empty name from either, or a
  // cancelled dialog, exports nothing.
  connect(a, &QAction::triggered, this, [this] {
    QString fileName;
    if (ExportFileNameHook) {
      fileName = ExportFileNameHook();
    } else {
      QFileDialog dlg(this, TrQ("Export Settings to Excel..."), FSettings.CurrentFileDir);
      dlg.setOption(QFileDialog::DontUseNativeDialog);
      dlg.setAcceptMode(QFileDialog::AcceptSave);
      dlg.setNameFilters(DialogNameFilters(TrQ("Excel files (*.xlsx)|*.xlsx")));
      dlg.setDefaultSuffix(QStringLiteral("xlsx"));
      if (dlg.exec() == QDialog::Accepted) fileName = dlg.selectedFiles().value(0);
    }
    if (!fileName.isEmpty()) ExportSettingsToExcel(fileName);
  });
  // The mobile app's exchange file: only the QVA frame has one.
  const QString mobileFilter = TrQ("Kelvanto mobile files (*.kelvantomobile)") + QStringLiteral("|*.kelvantomobile|") +
                               TrQ("All files (*.*)") + QStringLiteral("|*.*");
  a = MakeAction("ActionImportFromKelvantoMobile", TrQ("Import From Kelvanto Mobile..."));
  connect(a, &QAction::triggered, this, [this, mobileFilter] {
    // Both mobile actions do nothing unless the shown frame is a TFrameQVAMain; BuildDeviceFrame
    // also hides them for the other families.
    auto* qva = dynamic_cast<TFrameQVAMain*>(FCurrentFrame);
    if (!qva) return;
    TFileDialogRequest req;
    req.Title = TrQ("Import From Kelvanto Mobile...");
    req.Filter = mobileFilter;
    req.InitialDir = FSettings.CurrentFileDir;
    const QStringList files = FOpenSave.ExecuteOpenDialog(req);
    if (!files.isEmpty()) qva->ImportFromKelvantoMobile(files.front());
  });
  a = MakeAction("ActionExportToKelvantoMobile", TrQ("Export To Kelvanto Mobile..."));
  connect(a, &QAction::triggered, this, [this, mobileFilter] {
    auto* qva = dynamic_cast<TFrameQVAMain*>(FCurrentFrame);
    if (!qva) return;
    TFileDialogRequest req;
    req.Title = TrQ("Export To Kelvanto Mobile...");
    req.Filter = mobileFilter;
    req.DefaultExt = QStringLiteral("kelvantomobile");
    req.InitialDir = FSettings.CurrentFileDir;
    req.Save = true;
    // The mail goes out only when the export reported success and the file is on disk.
    const QString file = FOpenSave.ExecuteSaveDialog(req);
    if (file.isEmpty() || !qva->ExportToKelvantoMobile(file) || !QFileInfo::exists(file)) return;
    // The file goes to the app by mail.
    if (!SendFileByMail(TrQ("Kelvanto mobile file"), QString(), true, {file}))
      ShowMessageDlg(TrQ("Your default email program could not be started. Please try to manually send the file."),
                     QMessageBox::Critical);
  });
  a = MakeAction("ActionFileManualUpdate", TrQ("Manually Update Device Software..."));
  connect(a, &QAction::triggered, this, [this] { FDeviceConnection->UpdateDeviceSW(QString()); });
  a = MakeAction("ActionFileExit", TrQ("E&xit"));
  a->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Q), QKeySequence(Qt::ALT | Qt::Key_F4)});
  connect(a, &QAction::triggered, this, [this] {
    // Exit always asks: the document counts as changed from here on.
    FOpenSave.SetModified(true);
    close();
  });

  // A QActionGroup is exclusive by default, so checking one theme unchecks the other.
  FThemeGroup = new QActionGroup(this);
  a = MakeAction("ActionLightTheme", TrQ("&Light Theme"));
  a->setCheckable(true);
  FThemeGroup->addAction(a);
  connect(a, &QAction::triggered, this, [this] { SetTheme(false); });
  a = MakeAction("ActionDarkTheme", TrQ("&Dark Theme"));
  a->setCheckable(true);
  FThemeGroup->addAction(a);
  connect(a, &QAction::triggered, this, [this] { SetTheme(true); });
  // Made pending, so it stays hidden even when InitialShow asks for it.
  MakeAction("ActionOptionsChangeStyle", TrQ("Change Style..."), true);

  FFamilyGroup = new QActionGroup(this);
  const std::pair<const char*, TDeviceType> families[] = {
      {"ActionDeviceRDC210", dtRDC210}, {"ActionDeviceRDC260", dtRDC260}, {"ActionDeviceQVA", dtQVA}};
  // Same order as families above; the loop below walks the three pairs by index.
  const QString familyCaptions[] = {TrQ("Configure RDC 210"), TrQ("Configure RDC 260"), TrQ("Configure QVA")};
  for (int i = 0; i < 3; ++i) {
    a = MakeAction(families[i].first, familyCaptions[i]);
    a->setCheckable(true);
    FFamilyGroup->addAction(a);
    const TDeviceType t = families[i].second;
    // Whether ChangeDeviceType went through or was refused, the check is put back on the action
    // whose name is "ActionDevice" plus the upper-cased key of FDeviceType, so the object names
    // above have to match that form.
    connect(a, &QAction::triggered, this, [this, t] {
      ChangeDeviceType(t);
      // A refused change keeps the check on the family in use.
      for (QAction* f : FFamilyGroup->actions())
        f->setChecked(f->objectName() == QStringLiteral("ActionDevice") + FamilyKey(FDeviceType).toUpper());
    });
  }
  FModeGroup = new QActionGroup(this);
  a = MakeAction("ActionDeviceConfigureSingle", TrQ("Configure Single Device"));
  a->setCheckable(true);
  a->setChecked(true);
  FModeGroup->addAction(a);
  // A cancelled save prompt (New returns false) leaves panel mode on, and the check below puts
  // itself back on the multiple-device entry.
  connect(a, &QAction::triggered, this, [this] {
    // Leaving panel mode keeps only the selected device: the save prompt comes first, and
    // the document becomes untitled.
    if (FPanelMode && FOpenSave.New()) LeavePanelMode();
    Action(QLatin1String(FPanelMode ? "ActionDeviceConfigureMultiple" : "ActionDeviceConfigureSingle"))->setChecked(true);
  });
  a = MakeAction("ActionDeviceConfigureMultiple", TrQ("Configure Multiple Devices..."));
  a->setCheckable(true);
  FModeGroup->addAction(a);
  connect(a, &QAction::triggered, this, [this] {
    ConfigureMultipleDevices();
    // The check follows the mode, also when the set-up was cancelled.
    Action(QLatin1String(FPanelMode ? "ActionDeviceConfigureMultiple" : "ActionDeviceConfigureSingle"))->setChecked(true);
  });
  a = MakeAction("ActionDeviceRead", TrQ("Read settings"));
  a->setEnabled(false);  // until a device is connected
  // Over every device when the list holds several, else the shown one.
  connect(a, &QAction::triggered, this, [this] {
    // Panel mode with a single device reads only that device, like single mode.
    if (FPanelMode && FCurrentDeviceList && FCurrentDeviceList->Count() > 1)
      ReadAllDevices();
    else
      ReadSettings();
  });
  a = MakeAction("ActionDeviceWrite", TrQ("Write settings"));
  a->setEnabled(false);
  connect(a, &QAction::triggered, this, [this] {
    if (FPanelMode && FCurrentDeviceList && FCurrentDeviceList->Count() > 1)
      WriteAllDevices();
    else
      WriteSettings();
  });
  a = MakeAction("ActionDeviceCompareSettings", TrQ("Compare device settings..."));
  connect(a, &QAction::triggered, this, [this] { CompareDeviceSettings(); });
  a = MakeAction("ActionDeviceCopySettings", TrQ("Copy device settings..."));
  connect(a, &QAction::triggered, this, [this] { CopyDeviceSettings(); });

  a = MakeAction("ActionHelpRDC210DataSheet", TrQ("RDC 210 Datasheet..."));
  connect(a, &QAction::triggered, this, [this] { OpenDataSheet(ShellAddresses().RDC210DataSheet); });
  a = MakeAction("ActionHelpQVADataSheet", TrQ("QVA Datasheet..."));
  connect(a, &QAction::triggered, this, [this] { OpenDataSheet(ShellAddresses().QVADataSheet); });
  a = MakeAction("ActionUpdates", TrQ("&Updates..."));
  connect(a, &QAction::triggered, this, [this] {
    // The dialog works on a copy; the setting and the connection page change only when it is
    // accepted.
    bool automatic = FSettings.AutomaticUpdates;
    if (TAutomaticUpdatesDlg::Execute(automatic, FNoAutoUpdate,
                                      TProductVersionHandler::Instance().DisplayVersion(), this)) {
      FSettings.AutomaticUpdates = automatic;
      FDeviceConnection->SetAutomaticUpdates(automatic);
    }
  });
  a = MakeAction("ActionAbout", TrQ("&About Kelvanto"));
  connect(a, &QAction::triggered, this, [this] {
    TAboutKelvantoDlg dlg(this);
    dlg.exec();
  });
}

// The menus use the actions by object name, so BuildActions has to run first.
void TFormKelvanto::BuildMenus() {
  QMenuBar* bar = menuBar();
  bar->setObjectName(QStringLiteral("MainMenu"));
  QMenu* file = bar->addMenu(TrQ("&File"));
  file->setObjectName(QStringLiteral("MenuFile"));
  file->addAction(Action(QStringLiteral("ActionFileOpen")));
  // Filled and enabled by RebuildReopenMenu whenever the recent-files list changes.
  FMenuReopen = file->addMenu(TrQ("&Recent files"));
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
  // Named so the separator before the mobile entries can be found by name.
  sep->setObjectName(QStringLiteral("SepMobile"));
  file->addAction(Action(QStringLiteral("ActionImportFromKelvantoMobile")));
  file->addAction(Action(QStringLiteral("ActionExportToKelvantoMobile")));
  file->addSeparator();
  file->addAction(Action(QStringLiteral("ActionFileManualUpdate")));
  file->addSeparator();
  file->addAction(Action(QStringLiteral("ActionFileExit")));

  QMenu* options = bar->addMenu(TrQ("&Options"));
  options->setObjectName(QStringLiteral("MenuOptions"));
  options->addAction(Action(QStringLiteral("ActionLightTheme")));
  options->addAction(Action(QStringLiteral("ActionDarkTheme")));
  options->addSeparator();
  options->addAction(Action(QStringLiteral("ActionOptionsChangeStyle")));

  QMenu* device = bar->addMenu(TrQ("&Device"));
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

  QMenu* help = bar->addMenu(TrQ("&Help"));
  help->setObjectName(QStringLiteral("MenuHelp"));
  help->addAction(Action(QStringLiteral("ActionHelpRDC210DataSheet")));
  help->addAction(Action(QStringLiteral("ActionHelpQVADataSheet")));
  help->addSeparator();
  help->addAction(Action(QStringLiteral("ActionUpdates")));
  help->addSeparator();
  help->addAction(Action(QStringLiteral("ActionAbout")));
  // With collapsible separators, hidden entries leave no doubled or trailing lines: when the
  // mobile actions are hidden for a controller family, SepMobile and the next separator show as
  // one.
  for (QMenu* m : {file, options, device, help}) m->setSeparatorsCollapsible(true);
}

// A vertical stack: the progress panel and the read/write panel (one shown at a time), a rule,
// then the client area beside the panel-mode column.
void TFormKelvanto::BuildPanels() {
  auto* central = new QWidget(this);
  central->setObjectName(QStringLiteral("CentralWidget"));
  auto* outer = new QVBoxLayout(central);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);

  // Shown instead of the read/write panel while a controller's frame is built.
  FPanelProgress = new QWidget(central);
  // Takes the place of the read/write panel while BuildDeviceFrame builds a controller's pages.
  FPanelProgress->setObjectName(QStringLiteral("PanelProgress"));
  auto* ppl = new QHBoxLayout(FPanelProgress);
  ppl->setContentsMargins(8, 6, 15, 6);
  FPBDeviceChange = new QProgressBar(FPanelProgress);
  FPBDeviceChange->setObjectName(QStringLiteral("PBDeviceChange"));
  FPBDeviceChange->setAccessibleName(TrQ("Building the device pages"));
  ppl->addWidget(FPBDeviceChange);
  FPanelProgress->hide();
  outer->addWidget(FPanelProgress);

  auto* top = new QWidget(central);
  FPanelReadWrite = top;
  top->setObjectName(QStringLiteral("PanelReadWrite"));
  auto* tl = new QHBoxLayout(top);
  // The update status keeps 15 pixels from the panel's right edge.
  tl->setContentsMargins(8, 6, 15, 6);
  tl->setSpacing(8);
  auto* read = new QPushButton(TrQ("Read settings"), top);
  read->setObjectName(QStringLiteral("BtnReadParameters"));
  auto* write = new QPushButton(TrQ("Write settings"), top);
  write->setObjectName(QStringLiteral("BtnWriteParameters"));
  FBtnReadParameters = read;
  FBtnWriteParameters = write;
  // The buttons stand for the actions: same enabled state, same effect.
  const std::pair<QPushButton*, const char*> bound[] = {{read, "ActionDeviceRead"}, {write, "ActionDeviceWrite"}};
  for (const auto& [b, actionName] : bound) {
    SetAccessibleCaption(b, b->text());
    QAction* act = Action(QLatin1String(actionName));
    b->setEnabled(act->isEnabled());
    // The button follows every change of the action's enabled state, and a click triggers the
    // action, so the action's handler decides between one device and all devices.
    connect(act, &QAction::changed, b, [b, act] { b->setEnabled(act->isEnabled()); });
    connect(b, &QPushButton::clicked, act, &QAction::trigger);
    tl->addWidget(b);
  }
  // Starts with the not-yet text; each transfer replaces it with the run's last-sync text.
  FLblLastSync = new QLabel(LastSyncNotYetText(), top);
  FLblLastSync->setObjectName(QStringLiteral("LblLastSync"));
  tl->addWidget(FLblLastSync);
  FPBModbus = new QProgressBar(top);
  FPBModbus->setObjectName(QStringLiteral("PBModbus"));
  FPBModbus->setAccessibleName(TrQ("Pending Modbus transactions"));
  FPBModbus->setTextVisible(false);
  FPBModbus->setFixedSize(120, 12);
  // 0 to 100 only at first: WaitForTransactions and TModbusProgress set the maximum from the
  // pending count.
  FPBModbus->setRange(0, 100);
  FPBModbus->setValue(0);
  tl->addWidget(FPBModbus);
  FPBAll = new QProgressBar(top);
  FPBAll->setObjectName(QStringLiteral("PBAll"));
  FPBAll->setAccessibleName(TrQ("Devices done"));
  FPBAll->setFixedSize(120, 12);
  tl->addWidget(FPBAll);
  tl->addStretch(1);
  // Hidden until OnNewVersion; a click runs Install.
  FBtnInstallNewVersion = new QPushButton(TrQ("Install new Kelvanto version"), top);
  FBtnInstallNewVersion->setObjectName(QStringLiteral("BtnInstallNewVersion"));
  SetAccessibleCaption(FBtnInstallNewVersion, FBtnInstallNewVersion->text());
  FBtnInstallNewVersion->hide();
  connect(FBtnInstallNewVersion, &QPushButton::clicked, this, [this] { Install(); });
  tl->addWidget(FBtnInstallNewVersion);
  // Replaced when a check starts or ends, or cleared in InitialShow when no check runs.
  FLblUpdateStatus = new QLabel(TrQ("You are running an old version of Kelvanto"), top);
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
  // As wide as its longest button caption needs (translations differ in length).
  FPanelPanelMode->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
  FPanelPanelMode->setMinimumWidth(240);
  auto* pl = new QVBoxLayout(FPanelPanelMode);
  auto* title = new QLabel(TrQ("Multiple Devices"), FPanelPanelMode);
  title->setObjectName(QStringLiteral("LblMultipleDevices"));
  QFont tf = title->font();
  tf.setBold(true);
  title->setFont(tf);
  pl->addWidget(title);
  auto* select = new QLabel(TrQ("Select device to configure:"), FPanelPanelMode);
  select->setObjectName(QStringLiteral("LblSelectDevice"));
  pl->addWidget(select);
  FLBDevices = new QListWidget(FPanelPanelMode);
  FLBDevices->setObjectName(QStringLiteral("LBDevices"));
  select->setBuddy(FLBDevices);
  FLBDevices->setAccessibleName(select->text());
  // A new row switches the shown device. SwitchToDevice ignores rows outside panel mode; code that
  // moves the row without a switch blocks the list's signals.
  connect(FLBDevices, &QListWidget::currentRowChanged, this, [this](int k) { SwitchToDevice(k); });
  pl->addWidget(FLBDevices, 1);
  FGBGlobalMainSwitch = new QGroupBox(TrQ("Set main switch on all devices:"), FPanelPanelMode);
  FGBGlobalMainSwitch->setObjectName(QStringLiteral("GBGlobalMainSwitch"));
  auto* gl = new QHBoxLayout(FGBGlobalMainSwitch);
  auto* on = new QPushButton(TrQ("On"), FGBGlobalMainSwitch);
  on->setObjectName(QStringLiteral("BtnGlobalMainSwitchOn"));
  auto* off = new QPushButton(TrQ("Off"), FGBGlobalMainSwitch);
  off->setObjectName(QStringLiteral("BtnGlobalMainSwitchOff"));
  for (QPushButton* b : {on, off}) {
    SetAccessibleCaption(b, b->text());
    gl->addWidget(b);
  }
  pl->addWidget(FGBGlobalMainSwitch);
  // Captions carry their own & mnemonics; names and captions are paired so the connects below find
  // each button by name.
  const std::pair<const char*, QString> buttons[] = {
      {"BtnReadSelected", TrQ("Read settin&gs from selected device")},
      {"BtnWriteSelected", TrQ("&Write settings to selected device")},
      {"BtnCopySettings", TrQ("Cop&y device settings...")},
      {"BtnCompareSettings", TrQ("Co&mpare device settings...")}};
  for (const auto& [name, caption] : buttons) {
    auto* b = new QPushButton(caption, FPanelPanelMode);
    b->setObjectName(QLatin1String(name));
    SetAccessibleCaption(b, caption);
    b->setEnabled(false);  // they need a connected device
    pl->addWidget(b);
  }
  // The selected device alone, also in a list of several.
  connect(FPanelPanelMode->findChild<QPushButton*>(QStringLiteral("BtnReadSelected")), &QPushButton::clicked, this,
          [this] { ReadSettings(); });
  // The write button, like the read button above it, acts on the selected device even in a list of
  // several.
  connect(FPanelPanelMode->findChild<QPushButton*>(QStringLiteral("BtnWriteSelected")), &QPushButton::clicked, this,
          [this] { WriteSettings(); });
  connect(FPanelPanelMode->findChild<QPushButton*>(QStringLiteral("BtnCopySettings")), &QPushButton::clicked, this,
          [this] { CopyDeviceSettings(); });
  connect(FPanelPanelMode->findChild<QPushButton*>(QStringLiteral("BtnCompareSettings")), &QPushButton::clicked, this,
          [this] { CompareDeviceSettings(); });
  connect(on, &QPushButton::clicked, this, [this] { SetGlobalMainSwitch(true); });
  connect(off, &QPushButton::clicked, this, [this] { SetGlobalMainSwitch(false); });
  // The group decides for both buttons: it needs a connected device in panel mode.
  FGBGlobalMainSwitch->setEnabled(false);
  FPanelPanelMode->hide();
  body->addWidget(FPanelPanelMode);
  outer->addLayout(body, 1);
  setCentralWidget(central);
}

// Makes three new, empty lists, destroying any earlier ones, so every call drops all
// configurations; the current list follows FDeviceType, with any type but dtRDC260 and dtQVA
// taking the dtRDC210 list.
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

// One settings file feeds FSettings, the Modbus handler and the connection page; the addresses
// read from the same file then set the export identity and the update server.
void TFormKelvanto::LoadSettings() {
  const QString iniName = MainSettingsFileName();
  const TIniFile ini(iniName.toStdString());
  FSettings.Load(ini);
  FConnectionHandler->LoadFromIni(ini);
  FDeviceConnection->SetSelectedCOMPort(FSettings.COM);
  FDeviceConnection->SetAutoConnectOnDeviceIDChange(FSettings.AutoConnect);
  // No search while the window starts; the first show turns it back on.
  FDeviceConnection->SetFindConnectionOnUSBChange(false);
  ShellAddresses() = TShellAddresses::Load(iniName);
  SetStandardExportIdentity({TProductVersionHandler::Instance().DisplayVersion(), ShellAddresses().ContactMail});
  SetUpdateServerBaseAddress(ShellAddresses().UpdateServer);
  // The style at once: any name but the light one means the dark theme.
  SetTheme(FSettings.IsDarkStyle());
  // Runs after FSettings is loaded, since the folders it makes come from the settings.
  CreateStartFolders(FSettings, iniName);
}

// mkpath lets the first save make the settings folder; the file is read before writing so only the
// sections written here change.
void TFormKelvanto::SaveSettings() {
  const QString iniName = MainSettingsFileName();
  QDir().mkpath(QFileInfo(iniName).absolutePath());
  // Read again: other owners (recent files, connection) wrote their sections meanwhile.
  TIniFile ini(iniName.toStdString());
  if (FDeviceConnection) {
    FSettings.COM = FDeviceConnection->SelectedCOMPort();
    FSettings.AutoConnect = FDeviceConnection->AutoConnectOnDeviceIDChange();
    // Until the first show the page's search is forced off by LoadSettings, so reading it earlier
    // would store that forced value instead of the user's choice.
    if (!FInitialShow) FSettings.DetectOnUSBChange = FDeviceConnection->FindConnectionOnUSBChange();
  }
  FSettings.Save(ini);
  FConnectionHandler->SaveToIni(ini);
  ini.UpdateFile();
}

// Returns false and changes nothing when the style cannot be applied; on success the name is kept
// for saving and the matching theme entry is checked.
bool TFormKelvanto::SetTheme(bool dark) {
  const QString name = QString::fromLatin1(dark ? kDarkStyleName : kLightStyleName);
  if (!ApplyVisualStyle(name)) return false;
  FSettings.StyleName = name;
  Action(QLatin1String(dark ? "ActionDarkTheme" : "ActionLightTheme"))->setChecked(true);
  return true;
}

void TFormKelvanto::UpdateCaption() {
  // An untitled document leaves nothing after the dash.
  setWindowTitle(QStringLiteral("Kelvanto - ") + QFileInfo(FOpenSave.FileName()).fileName());
}

void TFormKelvanto::RebuildReopenMenu() {
  // No menu before BuildMenus has run.
  if (!FMenuReopen) return;
  // The old entries may be the sender of the click being handled: let them go later.
  for (QAction* a : FMenuReopen->actions()) {
    // Removed from the menu at once, deleted later by the event loop.
    FMenuReopen->removeAction(a);
    a->deleteLater();
  }
  for (int i = 0; i < FReopen.Count(); ++i) {
    auto* a = new QAction(FReopen.Caption(i), FMenuReopen);
    a->setObjectName(QStringLiteral("ReopenItem%1").arg(i));
    a->setStatusTip(FReopen.Hint(i));
    a->setToolTip(FReopen.Hint(i));
    // The click is queued: Click may change the list and so rebuild this menu, deleting the entry
    // whose triggered signal is still being delivered. i is the position at rebuild time.
    connect(a, &QAction::triggered, this, [this, i] {
      QMetaObject::invokeMethod(this, [this, i] { FReopen.Click(i); }, Qt::QueuedConnection);
    });
    FMenuReopen->addAction(a);
  }
  // An empty list leaves the submenu disabled.
  FMenuReopen->setEnabled(FReopen.Count() > 0);
}

// opened false for a missing file makes the list drop the entry. A cancelled save prompt returns
// with opened still true, so the entry moves to the top without a load. The AddReopenItem inside
// LoadConfigurationFile does nothing while the click runs; Click moves the entry itself.
void TFormKelvanto::ReopenClick(const QString& fileName, bool& opened) {
  opened = QFileInfo::exists(fileName);
  if (!opened || !FOpenSave.New()) return;
  FOpenSave.SetFileName(fileName);
  FSettings.CurrentFileDir = QFileInfo(fileName).absolutePath();
  LoadConfigurationFile(fileName);
}

QMessageBox::StandardButton TFormKelvanto::AskUser(QMessageBox::Icon icon, const QString& text,
                                                   QMessageBox::StandardButtons buttons) {
  // When MessageBoxHook is set it answers every question in place of a box.
  if (MessageBoxHook) return MessageBoxHook(icon, text, buttons);
  return KvMessageBox(this, icon, text, buttons);
}

QMessageBox::StandardButton TFormKelvanto::ShowMessageDlg(const QString& text, QMessageBox::Icon icon,
                                                          QMessageBox::StandardButtons buttons) {
  // While collecting, each text is inserted in sorted order and only once: "b", "a", "b" collect
  // as "a", "b". The caller gets Ok at once, also when it asked Yes or No.
  if (FCollectMessages) {
    const auto pos = std::lower_bound(FCollectedMessages.begin(), FCollectedMessages.end(), text);
    if (pos == FCollectedMessages.end() || *pos != text) FCollectedMessages.insert(pos, text);
    return QMessageBox::Ok;
  }
  return AskUser(icon, text, buttons);
}

// On starts a new, empty collection; off stops collecting and shows what was gathered, one per
// line, in a single critical box.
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

void TFormKelvanto::CreateDeviceConnection() {
  // The handler is owned by this window; the page has the client area as parent but is deleted
  // explicitly by the destructor, before the handler.
  FConnectionHandler = std::make_unique<TModbusConnectionHandler>();
  FDeviceConnection = new TFrameDeviceConnection(FClientArea);
  FDeviceConnection->setObjectName(QStringLiteral("FrameDeviceConnection"));
  FDeviceConnection->SetConnectionHandler(FConnectionHandler.get());
  FDeviceConnection->SetModbusProgress(FPBModbus);
  FDeviceConnection->OnMessageDlg = [this](QObject*, const QString& msg, int, QMessageBox::StandardButtons buttons,
                                           QMessageBox::Icon type) { return ShowMessageDlg(msg, type, buttons); };
  // The page's new address is copied into the shown device only when a frame exists and the index
  // is within the list.
  FDeviceConnection->OnDeviceAddressChange = [this](QObject*, quint32 address) {
    if (FCurrentFrame && FActiveDevice < FCurrentDeviceList->Count())
      FCurrentDeviceList->Items(FActiveDevice)->FDeviceAddress = address;
  };
  FDeviceConnection->OnWaitForTransactionsToFinish = [this](TModbusItemHandler* h) { WaitForTransactions(h); };
  FDeviceConnection->OnDeviceTypeChanged = [this](QObject*, TDeviceType t) {
    // Not while a read or write runs over the frame that would be replaced.
    if (!FTransferRunning) ChangeDeviceType(t);
  };
  FDeviceConnection->OnBeforeDeviceSoftwareUpdate = [this](QObject*) {
    // Without a frame nothing stands in the way of a device software update.
    return !FCurrentFrame || FCurrentFrame->CanPerformDeviceSoftwareUpdate();
  };
  FDeviceConnection->OnAfterDeviceSoftwareUpdate = [this](QObject*) {
    if (FCurrentFrame) FCurrentFrame->AfterDeviceSoftwareUpdate();
  };
  // An empty text hides the wait message; any other text shows it.
  FDeviceConnection->OnWaitMessage = [](const QString& text) {
    if (text.isEmpty())
      HideWaitMessage();
    else
      ShowWaitMessage(text);
  };
  // The page keeps its own width; the device frame takes the rest.
  auto* cl = static_cast<QVBoxLayout*>(FClientArea->layout());
  auto* row = new QHBoxLayout;
  row->setObjectName(QStringLiteral("ClientRow"));
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(4);
  // Stretch 0 for the page; BuildDeviceFrame adds the frame to this row with stretch 1.
  row->addWidget(FDeviceConnection, 0);
  cl->addLayout(row, 1);
}

// FCurrentFrame is cleared and the page loses its device properties before the delete, so nothing
// reached during the delete still finds the old frame or a device it showed.
void TFormKelvanto::FreeDeviceFrame() {
  if (!FCurrentFrame) return;
  TFrameDeviceBase* frame = FCurrentFrame;
  FCurrentFrame = nullptr;
  if (FDeviceConnection) FDeviceConnection->SetDeviceProperties(nullptr);
  delete frame;
}

bool TFormKelvanto::ChangeDeviceType(TDeviceType t) {
  // Refused while a frame is being built, for the family already in use and for dtUnknown. The
  // question is asked only while FConfirmDeviceChange is on; loading a file and the first show
  // turn it off around their calls.
  if (!FAllowChangeFrame || t == FDeviceType || t == dtUnknown) return false;
  if (FConfirmDeviceChange &&
      AskUser(QMessageBox::Warning,
              TrQ("Changing device type will delete all current configurations.") + QLatin1Char('\n') +
                  TrQ("Are you sure you want to continue?"),
              QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
    return false;
  if (FPanelMode && FOpenSave.New()) LeavePanelMode();
  // The frame shows a device of the lists: it goes before they are emptied.
  FreeDeviceFrame();
  // Every family starts empty.
  CreateDeviceLists();
  // Runs after the new lists exist, so the frame gets a device of the fresh list.
  BuildDeviceFrame(t);
  // The manual software update entry shows once a family has a frame.
  SetActionVisible(Action(QStringLiteral("ActionFileManualUpdate")), true);
  // Index 0 is the device the frame was built with.
  ActivateDevice(0);
  return true;
}

// Replaces the family frame; waits with the wait cursor, device lock and a blocked frame change,
// all undone by finish on every path.
void TFormKelvanto::BuildDeviceFrame(TDeviceType t) {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  FAllowChangeFrame = false;
  // A device of another family answering meanwhile must not start a second change.
  FDeviceConnection->SetLockDevice(true);
  FDeviceConnection->SetLockedDeviceType(t);
  // Only the two controller families show the build progress and keep UI change events off while
  // building.
  const bool controller = t == dtRDC210 || t == dtRDC260;
  // The flag is remembered so finish restores it rather than turning events on.
  const bool uiEvents = UIChangeEventsEnabled();
  if (controller) {
    FPBDeviceChange->setValue(0);
    FPanelProgress->show();
    FPanelReadWrite->hide();
    SetUIChangeEventsEnabled(false);
    // Lets the progress panel paint before the long build starts; keys and clicks stay queued.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  }
  // Runs once on the normal path and once before a rethrow in the catch, so a failed build never
  // leaves the cursor, the frame-change lock or the device lock in place.
  auto finish = [&] {
    QApplication::restoreOverrideCursor();
    FAllowChangeFrame = true;
    FDeviceConnection->SetLockDevice(false);
    if (controller) {
      FPanelProgress->hide();
      SetUIChangeEventsEnabled(uiEvents);
      FPanelReadWrite->show();
    }
  };
  try {
    FDeviceType = t;
    SetActionVisible(Action(QStringLiteral("ActionImportFromKelvantoMobile")), t == dtQVA);
    SetActionVisible(Action(QStringLiteral("ActionExportToKelvantoMobile")), t == dtQVA);
    FGBGlobalMainSwitch->setVisible(t != dtQVA);
    FCurrentDeviceList =
        t == dtRDC260 ? FRDC260Properties.get() : t == dtQVA ? FQVAProperties.get() : FRDC210Properties.get();
    // The frame needs at least one device: Items(0) is used below.
    if (FCurrentDeviceList->Count() == 0) FCurrentDeviceList->AddDevice();

    // The frame gets the client area as parent and the page's link; the link stays the page's.
    TFrameDeviceBase* frame = CreateFamilyFrame(t, FClientArea, &FDeviceConnection->DeviceLink());
    frame->DeviceName = FamilyCaption(t);
    frame->SettingsFileName = MainSettingsFileName();
    if (controller) {
      // Only controller frames get the build progress bar.
      frame->ProgressBar = FPBDeviceChange;
    }
    frame->OnMessageDlg = [this](QObject*, const QString& msg, int, QMessageBox::StandardButtons buttons,
                                 QMessageBox::Icon type) { return ShowMessageDlg(msg, type, buttons); };
    frame->OnDataAcquisition = [this](QObject* sender) { OpenDataAcquisition(sender, false, false); };
    // Beside the connection page, with stretch 1 so the frame takes the rest of the width.
    if (auto* row = FClientArea->findChild<QHBoxLayout*>(QStringLiteral("ClientRow"))) row->addWidget(frame, 1);
    FCurrentFrame = frame;

    TDeviceProperties* device = FCurrentDeviceList->Items(0);
    frame->DeviceProperties = device;
    // dtQVA takes the page's device address, the controllers the page's RS-485 address.
    device->FDeviceAddress =
        t == dtQVA ? FDeviceConnection->DeviceAddress() : FDeviceConnection->DeviceAddressRS485();
    frame->SetupDevice(
        FDeviceConnection, [this](TModbusItemHandler* h) { WaitForTransactions(h); },
        [this](QObject*, bool enabled) { EnableDeviceActions(enabled); },
        [this](QObject*, bool enabled) {
          // While a run over all devices holds FBreakEnable, the frame can disable writing but
          // cannot enable it.
          if (!(enabled && FBreakEnable)) Action(QStringLiteral("ActionDeviceWrite"))->setEnabled(enabled);
        },
        FPBModbus, FNoAutoUpdate, FSettings.AutomaticUpdates);

    const QString name = frame->DeviceName;
    // "%s" in the translated caption is replaced by the family name, as in the about box.
    Action(QStringLiteral("ActionDeviceRead"))->setText(TrQ("Read settings from %s").replace(QLatin1String("%s"), name));
    Action(QStringLiteral("ActionDeviceWrite"))->setText(TrQ("Write settings to %s").replace(QLatin1String("%s"), name));
    FBtnReadParameters->setText(Action(QStringLiteral("ActionDeviceRead"))->text());
    FBtnWriteParameters->setText(Action(QStringLiteral("ActionDeviceWrite"))->text());
    const QString key = QStringLiteral("ActionDevice") + FamilyKey(t).toUpper();
    for (QAction* f : FFamilyGroup->actions()) f->setChecked(f->objectName() == key);

    if (controller) {
      QStringList limits;
      // Controller lists are checked for float limits at once; any findings come in one critical
      // box.
      FCurrentDeviceList->CheckMaxMinLimitsForFloats(limits);
      if (!limits.isEmpty()) ShowMessageDlg(FloatLimitMessage(limits), QMessageBox::Critical);
    }
    // The read and write controls start from the page's present connection state.
    EnableDeviceActions(FDeviceConnection->Connected());
  } catch (...) {
    finish();
    throw;
  }
  finish();
}

void TFormKelvanto::ActivateDevice(int k) {
  // Ignored without a frame and for an index outside the list. The page takes the device's
  // properties before the frame redraws from them; LoadingFile() tells the frame whether a file
  // load is running.
  if (!FCurrentFrame || k < 0 || k >= FCurrentDeviceList->Count()) return;
  FActiveDevice = k;
  TDeviceProperties* device = FCurrentDeviceList->Items(k);
  FDeviceConnection->SetDeviceProperties(device);
  FCurrentFrame->UpdateUIFromProperties(device, false, LoadingFile());
}

void TFormKelvanto::EnableDeviceActions(bool connected) {
  // During a run over all devices a request to enable is ignored; a request to disable still
  // passes.
  if (connected && FBreakEnable) return;
  // While a transfer runs its end decides.
  if (FTransferRunning) return;
  // PanelEnabling decides three groups from the connection, the page's wrong-software flag and
  // panel mode: reading and writing, the selected-device buttons and the main switch group, and
  // copy and compare.
  const TPanelEnabling e = PanelEnabling(connected, FDeviceConnection->WrongDeviceSW(), FPanelMode, false);
  Action(QStringLiteral("ActionDeviceRead"))->setEnabled(e.ReadWrite);
  Action(QStringLiteral("ActionDeviceWrite"))->setEnabled(e.ReadWrite);
  for (const char* name : {"BtnReadSelected", "BtnWriteSelected"})
    if (auto* b = FPanelPanelMode->findChild<QPushButton*>(QLatin1String(name))) b->setEnabled(e.SelectedDevice);
  for (const char* name : {"BtnCopySettings", "BtnCompareSettings"})
    if (auto* b = FPanelPanelMode->findChild<QPushButton*>(QLatin1String(name))) b->setEnabled(e.CopyCompare);
  FGBGlobalMainSwitch->setEnabled(e.SelectedDevice);
}

void TFormKelvanto::EnableTransferControls(bool enabled) {
  // Only the menu bar's top-level menus are switched; their entries follow their menu.
  for (QMenu* m : menuBar()->findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly)) m->setEnabled(enabled);
  FPanelReadWrite->setEnabled(enabled);
  if (!enabled) {
    Action(QStringLiteral("ActionDeviceRead"))->setEnabled(false);
    Action(QStringLiteral("ActionDeviceWrite"))->setEnabled(false);
  } else {
    // Turning back on recomputes the read and write state from the connection instead of restoring
    // earlier values; it does so only once FTransferRunning is false.
    EnableDeviceActions(FDeviceConnection->Connected());
  }
}

void TFormKelvanto::WaitForTransactions(TModbusItemHandler* handler) {
  // A TCP link answers each request as it goes: nothing to show.
  if (FConnectionHandler->ModbusConnectionType() == mctTCPIP) return;
  // Example: 5 pending at first sets the maximum to 5 and the bar to 0; with 3 left it shows 2.
  // Each round waits up to 20 ms for events, keys and clicks excluded. With nothing pending the
  // maximum is 1 and the loop is skipped.
  const int first = FConnectionHandler->CountPendingTransactions();
  FPBModbus->setMaximum(std::max(1, first));
  for (int pending = first; pending > 0; pending = FConnectionHandler->CountPendingTransactions()) {
    FPBModbus->setValue(std::max(0, FPBModbus->maximum() - pending));
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::WaitForMoreEvents, 20);
  }
  // The handler's own results come back after the link's queue is empty; 500 rounds of
  // 20 ms at most.
  if (handler) WaitForTransactionsToFinish(*handler, 500 * 20);
  // The bar goes back to empty whatever the wait ended with.
  FPBModbus->setValue(0);
}

bool TFormKelvanto::CheckConnectionForTransfer(TDeviceTransferRun& run) {
  if (!FDeviceConnection->Connected()) {
    // Only a device of the family being configured counts as connected here: another
    // one would get this family's settings.
    const bool lock = FDeviceConnection->LockDevice();
    // The lock and its type are restored afterwards, so this check leaves the page's lock as it
    // found it.
    const TDeviceType locked = FDeviceConnection->LockedDeviceType();
    FDeviceConnection->SetLockDevice(true);
    FDeviceConnection->SetLockedDeviceType(FDeviceType);
    FDeviceConnection->CheckConnection();
    FDeviceConnection->SetLockDevice(lock);
    FDeviceConnection->SetLockedDeviceType(locked);
  }
  if (!FDeviceConnection->Connected()) {
    // The page shows the link's state; the box says that the transfer did not happen.
    run.ConnectionFailed(0);
    return false;
  }
  // Connected: the result is the page's software version check.
  return FDeviceConnection->CheckDeviceSoftwareVersion();
}

// The flag is cleared before the controls are enabled, since EnableDeviceActions does nothing
// while a transfer runs. The run's own errors and its connection errors come in separate boxes,
// each only when not empty.
void TFormKelvanto::FinishTransfer(TDeviceTransferRun& run) {
  if (!run.LastSync().isEmpty()) FLblLastSync->setText(run.LastSync());
  FLblLastSync->show();
  FTransferRunning = false;
  EnableTransferControls(true);
  if (const QString text = run.ErrorBoxText(); !text.isEmpty()) ShowMessageDlg(text, QMessageBox::Critical);
  if (const QString text = run.ConnectionErrorText(); !text.isEmpty()) ShowMessageDlg(text, QMessageBox::Critical);
}

namespace {
// The link's queue as a bar while the operations wait (RS-485: requests go one by one).
class TModbusProgress {
 public:
  // Keeps the bar in step with the link's queue for one operation; with TCP or without a bar it
  // does nothing. The maximum only grows: at 100 a count of 120 raises it to 120 and shows 0; then
  // 30 pending shows 90.
  TModbusProgress(TModbusConnectionHandler& handler, QProgressBar* bar) {
    if (handler.ModbusConnectionType() == mctTCPIP || !bar) return;
    FBar = bar;
    bar->setValue(0);
    // The lambda holds the handler by reference, so this object lives only inside the operation
    // that made it.
    FConnection = QObject::connect(&handler, &TModbusConnectionHandler::TransactionsChanged, bar, [&handler, bar] {
      const int pending = handler.CountPendingTransactions();
      if (pending > bar->maximum()) bar->setMaximum(pending);
      bar->setValue(pending > 0 ? bar->maximum() - pending : 0);
    });
  }
  ~TModbusProgress() {
    // Disconnects before the bar is reset; the QPointer skips a bar already deleted.
    QObject::disconnect(FConnection);
    if (FBar) FBar->setValue(0);
  }

 private:
  QMetaObject::Connection FConnection;
  QPointer<QProgressBar> FBar;
};
}  // namespace

// Reads the shown device. FTransferRunning is set before the controls go off and FinishTransfer
// clears it on every path past the guard; DoneTransaction follows only a successful
// InitTransaction.
bool TFormKelvanto::ReadSettings() {
  if (!FCurrentFrame || FTransferRunning) return false;
  FTransferRunning = true;
  EnableTransferControls(false);
  TModbusProgress progress(*FConnectionHandler, FPBModbus);
  TDeviceTransferRun run(tkRead, FPanelMode);
  bool ok = false;
  if (CheckConnectionForTransfer(run) && FCurrentFrame && FCurrentFrame->InitTransaction(false, false)) {
    // InitTransaction may have taken time; the connection is checked again right before the read.
    if (FDeviceConnection->Connected()) {
      run.StartDevice(true);
      FLblLastSync->setText(run.LastSync());
      FLblLastSync->show();
      ok = FCurrentFrame->ReadParameters();
      // The device's 1-based number, its parameter errors and last set to true, since this run has
      // one device.
      run.DeviceDone(FActiveDevice + 1, ok, FCurrentFrame->ParamErrors, true, QDateTime::currentDateTime());
    } else {
      run.ConnectionFailed(0);
    }
    FCurrentFrame->DoneTransaction();
  }
  FinishTransfer(run);
  return ok;
}

bool TFormKelvanto::WriteSettings() {
  if (!FCurrentFrame || FTransferRunning) return false;
  FTransferRunning = true;
  EnableTransferControls(false);
  TModbusProgress progress(*FConnectionHandler, FPBModbus);
  TDeviceTransferRun run(tkWrite, FPanelMode);
  bool ok = false;
  auto* plain = qobject_cast<TFramePlainParameters*>(FCurrentFrame);
  // The active device's properties and the page's link, used for the main switch check below.
  TDeviceProperties* device = FCurrentDeviceList->Items(FActiveDevice);
  TDeviceLink& link = FDeviceConnection->DeviceLink();
  const int number = FActiveDevice + 1;
  bool go = CheckConnectionForTransfer(run) && FCurrentFrame;
  if (go && FDeviceConnection->Connected()) {
    // The main switch must be off while a controller takes new settings; the user may let
    // us turn it off (and we do not turn it on again).
    try {
      // ReadWriteState or SetMainSwitch may throw EOperationError; its lines are recorded as a
      // failed device and no write follows.
      if (ReadWriteState(*device, link).MainSwitchOn) {
        // A refusal stops the write with the switch left on.
        go = TWriteMainSwitchDlg::Execute(FCurrentFrame->DeviceName, this);
        if (go) SetMainSwitch(*device, link, false);
      }
    } catch (const EOperationError& e) {
      run.StartDevice(true);
      run.DeviceDone(number, false, e.Lines(), true, QDateTime::currentDateTime());
      go = false;
    }
  }
  bool prompted = false;
  if (go && FCurrentFrame->InitTransaction(false, true)) {
    FCurrentFrame->UpdatePropertiesFromUI();
    // Asked only on a plain frame whose device has a password row and no stored password.
    // Cancelling stops the write; prompted marks that this write uses a password typed just now.
    if (plain && device->CommissioningPasswordRow() >= 0 && plain->CommissioningPassword.isEmpty()) {
      // The plain list has no field of its own for the controller's commissioning password.
      bool entered = false;
      const QString password = QInputDialog::getText(this, QStringLiteral("Kelvanto"),
                                                     TrQ("Commissioning password:"), QLineEdit::Password, QString(),
                                                     &entered);
      if (entered) plain->CommissioningPassword = password.toUtf8();
      go = entered;
      prompted = entered;
    }
    if (go && FDeviceConnection->Connected()) {
      run.StartDevice(true);
      FLblLastSync->setText(run.LastSync());
      FLblLastSync->show();
      // The 1-based device number, the frame's errors and last set to true go to the run below.
      ok = FCurrentFrame->WriteParameters(true);
      // A password typed in that did not work is asked again next time.
      if (!ok && prompted) plain->CommissioningPassword.clear();
      run.DeviceDone(number, ok, FCurrentFrame->ParamErrors, true, QDateTime::currentDateTime());
    } else if (go) {
      // The connection dropped between the check and the write.
      run.ConnectionFailed(0);
    }
    FCurrentFrame->DoneTransaction();
  }
  FinishTransfer(run);
  return ok;
}

// Signals are blocked while the list is filled so no device switch runs; row 0 matches
// FActiveDevice 0.
void TFormKelvanto::EnterPanelMode() {
  {
    const QSignalBlocker block(FLBDevices);
    FLBDevices->clear();
    FLBDevices->addItems(PanelDeviceEntries(FCurrentDeviceList->Count()));
    FLBDevices->setCurrentRow(0);
  }
  FActiveDevice = 0;
  FPanelMode = true;
  // Multi-device handling on the link only when more than one device is listed.
  FConnectionHandler->SetMultiDevices(FCurrentDeviceList->Count() > 1);
  FDeviceConnection->SetPanelMode(true);
  FPanelPanelMode->show();
  Action(QStringLiteral("ActionDeviceConfigureMultiple"))->setChecked(true);
  const QString name = FamilyCaption(FDeviceType);
  // Captions in their panel-mode form; the buttons copy the action texts.
  Action(QStringLiteral("ActionDeviceRead"))->setText(ReadSettingsCaption(name, true));
  Action(QStringLiteral("ActionDeviceWrite"))->setText(WriteSettingsCaption(name, true));
  FBtnReadParameters->setText(Action(QStringLiteral("ActionDeviceRead"))->text());
  FBtnWriteParameters->setText(Action(QStringLiteral("ActionDeviceWrite"))->text());
  EnableDeviceActions(FDeviceConnection->Connected());
}

// Deletes from the end so lower indexes stay valid: with four devices and row 2 kept, indexes 3, 1
// and 0 go and the kept device becomes index 0. A list with no row selected keeps the first
// device.
void TFormKelvanto::LeavePanelMode() {
  if (!FPanelMode) return;
  // Only the device selected in the list stays.
  const int keep = std::max(0, FLBDevices->currentRow());
  for (int i = FCurrentDeviceList->Count() - 1; i >= 0; --i)
    if (i != keep) FCurrentDeviceList->Delete(i);
  FActiveDevice = 0;
  FConnectionHandler->SetMultiDevices(false);
  // The frame shows the remaining device before panel mode ends.
  ActivateDevice(0);
  FPanelMode = false;
  FDeviceConnection->SetPanelMode(false);
  FPanelPanelMode->hide();
  {
    const QSignalBlocker block(FLBDevices);
    // Cleared with signals blocked so no switch to a missing row runs.
    FLBDevices->clear();
  }
  Action(QStringLiteral("ActionDeviceConfigureSingle"))->setChecked(true);
  const QString name = FamilyCaption(FDeviceType);
  Action(QStringLiteral("ActionDeviceRead"))->setText(ReadSettingsCaption(name, false));
  Action(QStringLiteral("ActionDeviceWrite"))->setText(WriteSettingsCaption(name, false));
  FBtnReadParameters->setText(Action(QStringLiteral("ActionDeviceRead"))->text());
  FBtnWriteParameters->setText(Action(QStringLiteral("ActionDeviceWrite"))->text());
  EnableDeviceActions(FDeviceConnection->Connected());
}

// Ends panel mode first, registers the file in the recent list only if it exists, and gathers
// every message of the load into one box at the end.
bool TFormKelvanto::LoadConfigurationFile(const QString& fileName) {
  LeavePanelMode();
  FReopen.AddReopenItem(fileName, true);
  CollectMessages(true);
  SetLoadingFile(true);
  bool loaded = false;
  // A file whose type cannot be read asks UnknownDeviceHook, or the user, for one.
  TDeviceType t = TDevicePropertiesList::ReadDeviceType(fileName);
  if (t == dtUnknown) {
    t = UnknownDeviceHook ? UnknownDeviceHook() : TDeviceType(TUnknownDeviceLoadErrorDlg::Execute(this));
  }
  int count = 0;
  if (t != dtUnknown) {
    const bool confirm = FConfirmDeviceChange;
    // The family change for a file happens without the confirmation question; the flag is restored
    // right after.
    FConfirmDeviceChange = false;
    ChangeDeviceType(t);
    FConfirmDeviceChange = confirm;
    QString error;
    // ChangeDeviceType returns false both for the same family and when refused, so FDeviceType ==
    // t is what tells whether the list belongs to the file's family.
    if (FDeviceType == t && FCurrentDeviceList->LoadFromFile(fileName, t, &error)) {
      loaded = true;
      // An empty file still leaves one device for the frame.
      if (FCurrentDeviceList->Count() == 0) FCurrentDeviceList->AddDevice();
      count = FCurrentDeviceList->Count();
      // Two or more devices switch to panel mode; one device stays in single mode.
      if (count >= 2)
        EnterPanelMode();
      else
        Action(QStringLiteral("ActionDeviceConfigureSingle"))->setChecked(true);
      ActivateDevice(0);
    } else {
      ShowMessageDlg(error.isEmpty() ? TrQ("The file could not be loaded.") : error, QMessageBox::Critical);
      // Whatever the list holds after the failed load is what the frame shows.
      if (FDeviceType == t && FCurrentFrame) {
        // Only when the frame is of the file's family; an empty list again gets one device.
        if (FCurrentDeviceList->Count() == 0) FCurrentDeviceList->AddDevice();
        ActivateDevice(0);
      }
    }
  }
  // The collected load errors come before the multiple-device note below.
  CollectMessages(false);
  if (count >= 2)
    ShowMessageDlg(TrQ("The loaded file contains configurations of multiple devices.") + QLatin1Char('\n') +
                   TrQ("Remember to check the Modbus Device ID for each device"));
  // LoadingFile() is true for the ActivateDevice calls made during the load.
  SetLoadingFile(false);
  return loaded;
}

void TFormKelvanto::SaveConfigurationFile(const QString& fileName) {
  // Added without the existence check: the file may not exist before this first save.
  FReopen.AddReopenItem(fileName, false);
  // Edits on screen go into the device properties before the list is written.
  if (FCurrentFrame) FCurrentFrame->UpdatePropertiesFromUI();
  QString error;
  if (!FCurrentDeviceList->SaveToFile(fileName, &error))
    ShowMessageDlg(error.isEmpty() ? TrQ("The file could not be saved.") : error, QMessageBox::Critical);
}

void TFormKelvanto::OpenDataSheet(const QString& url) { OpenUrl(QUrl(url)); }

// Queues InitialShow with a zero timer once; the queued flag keeps a second show before it runs
// from queuing it again.
void TFormKelvanto::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // The first show's work runs once the window is on screen, so its dialogs have a parent.
  if (FInitialShow && !FInitialShowQueued) {
    FInitialShowQueued = true;
    QTimer::singleShot(0, this, [this] { InitialShow(); });
  }
}

void TFormKelvanto::InitialShow() {
  // Runs once: the flag is cleared before any dialog below can show the window again.
  if (!FInitialShow) return;
  FInitialShow = false;
  SetActionVisible(Action(QStringLiteral("ActionOptionsChangeStyle")), false);

  // A child of the window; its results reach the update label and the install button through the
  // connections below.
  FMainVersionHandler = new TVersionHandler(this);
  FMainVersionHandler->SetBuildVersion(TProductVersionHandler::Instance().BuildVersion);
  FMainVersionHandler->StartDelayMs = FOptions.VersionCheckDelayMs;
  connect(FMainVersionHandler, &TVersionHandler::OnNewVersion, this, &TFormKelvanto::OnNewVersion);
  connect(FMainVersionHandler, &TVersionHandler::OnNoUpdates, this,
          [this] { FLblUpdateStatus->setText(TrQ("You are running the latest version of Kelvanto")); });
  auto failed = [this] {
    FLblUpdateStatus->setText(TrQ("Version check of Kelvanto failed. Please check your internet connection"));
  };
  connect(FMainVersionHandler, &TVersionHandler::OnError, this, failed);
  connect(FMainVersionHandler, &TVersionHandler::OnVersionCheckFailed, this, failed);
  // The check starts only when the marker file is absent and automatic updates are on.
  if (!FNoAutoUpdate && FSettings.AutomaticUpdates)
    StartVersionCheck();
  else
    FLblUpdateStatus->clear();  // without a check nobody knows whether this version is old

  // A device already on the chosen link sets the family without a question.
  FConfirmDeviceChange = false;
  // Only with a remembered COM port.
  if (!FSettings.COM.isEmpty()) FDeviceConnection->CheckConnection();
  FConfirmDeviceChange = true;

  const TCommandLine cmd = ParseCommandLine(FOptions.Arguments);
  // Waits the number of milliseconds given on the command line, blocking the window.
  if (cmd.WaitMs > 0) QThread::msleep(cmd.WaitMs);
  // Restores the setting that LoadSettings turned off for the start.
  FDeviceConnection->SetFindConnectionOnUSBChange(FSettings.DetectOnUSBChange);
  // Adapters coming and going are watched from now on.
  FDeviceConnection->SetDetectUSBChange(true);
  // Removes the settings file and blocks the save at exit, stops the version task, then ends
  // through TerminateHook or by leaving the event loop.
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
  // Only a loadable document given on the command line is tried; UI change events go on first.
  if (!cmd.FileName.isEmpty() && IsLoadableDocument(cmd.FileName)) {
    SetUIChangeEventsEnabled(true);
    // A file that cannot be loaded leaves the start as if none was given.
    try {
      loaded = LoadConfigurationFile(cmd.FileName);
    } catch (...) {
      loaded = false;
    }
    // Stored as an absolute path so the title and later saves do not depend on the working folder.
    if (loaded) FOpenSave.SetFileName(QFileInfo(cmd.FileName).absoluteFilePath());
  }
  if (!loaded && !FCurrentFrame) {
    // The splash stays on top, so it goes before the family choice dialog; the destructor clears
    // Instance(), so the delete further down is then of nullptr.
    delete TDlgSplash::Instance();
    // SelectInitialDeviceHook, when set, chooses the family in place of the dialog.
    const TDeviceType t = SelectInitialDeviceHook ? SelectInitialDeviceHook() : TSelectInitialDeviceDlg::Execute(false, this);
    const bool confirm = FConfirmDeviceChange;
    FConfirmDeviceChange = false;
    ChangeDeviceType(t);
    FConfirmDeviceChange = confirm;
    FActiveDevice = 0;
  }
  delete TDlgSplash::Instance();
  SetActionVisible(Action(QStringLiteral("ActionDeviceRDC260")), false);
  // The check follows the style actually in use, which may differ from the saved one when SetTheme
  // failed.
  Action(TKvStyle::Instance().Name() == QLatin1String(kLightStyleName) ? QStringLiteral("ActionLightTheme")
                                                                         : QStringLiteral("ActionDarkTheme"))
      ->setChecked(true);
  SetUIChangeEventsEnabled(true);
  activateWindow();
  raise();
  emit InitialShowFinished();
}

// Version file and package addresses are built under the base address from the settings; a
// download name already set keeps its folder and takes the package name.
void TFormKelvanto::StartVersionCheck() {
  SetUpdateServerBaseAddress(ShellAddresses().UpdateServer);
  TVersionHandler* h = FMainVersionHandler;
  h->URLPath = UpdateServerBaseAddress() + QStringLiteral("/Kelvanto/");
  h->VersionFileURL = h->URLPath + QStringLiteral("Kelvanto.txt");
  h->SetupFileURL = h->URLPath + QLatin1String(kPackageName);
  if (!h->SetupTempFileName.isEmpty())
    h->SetupTempFileName = QFileInfo(h->SetupTempFileName).absolutePath() + QLatin1Char('/') + QLatin1String(kPackageName);
  FLblUpdateStatus->setText(TrQ("Checking for new version of Kelvanto..."));
  h->CheckVersionAsTask();
}

// The install button takes the label's place and the floating notification appears.
void TFormKelvanto::OnNewVersion() {
  FBtnInstallNewVersion->show();
  FLblUpdateStatus->hide();
  ShowNotification();
}

void TFormKelvanto::ShowNotification() {
  // Made once without a parent and reused on later notices; its install button runs Install and
  // closes the notification when that succeeds.
  if (!FNotification) {
    FNotification = new TFormNewVersionNotification(nullptr);
    FNotification->SetApplicationName(QStringLiteral("Kelvanto"));
    FNotification->OnInstall = [this](bool& close) { close = Install(); };
  }
  FNotification->adjustSize();
  // The install button just shown may widen the window: settle its layout first.
  if (layout()) layout()->activate();
  // Shown first: only then does its frame (and so its outer size) exist.
  FNotification->show();
  // Placed after show(), once the notification's frame size is known.
  PlaceNotification();
}

// Puts the notification 40 pixels in from the window's bottom-right frame corner: a frame at (100,
// 50) of 1280 by 800 with a 300 by 120 notification gives (1040, 690). Does nothing while it is
// hidden.
void TFormKelvanto::PlaceNotification() {
  if (!FNotification || !FNotification->isVisible()) return;
  const QRect main = frameGeometry();
  const QSize own = FNotification->frameGeometry().size();
  FNotification->move(main.left() + main.width() - own.width() - 40, main.top() + main.height() - own.height() - 40);
}

// The notification keeps its place in the window's corner when the window moves or grows.
void TFormKelvanto::resizeEvent(QResizeEvent* event) {
  // Each move or resize of the window moves the notification with it.
  QMainWindow::resizeEvent(event);
  PlaceNotification();
}

void TFormKelvanto::moveEvent(QMoveEvent* event) {
  QMainWindow::moveEvent(event);
  PlaceNotification();
}

// Order: a verified package, then the save prompt (cancelling returns false without a message),
// then the settings are saved and the package is opened. Only after it opened is saving at exit
// blocked and the window closed without a second prompt.
bool TFormKelvanto::Install() {
  // The package is checked against the version file's checksum once more; the desktop's
  // package installer takes it from here. Without one that opened, the program stays.
  auto refuse = [this](const QString& why) {
    ShowMessageDlg(TrQ("The new version cannot be installed:") + QLatin1Char('\n') + why, QMessageBox::Critical);
    return false;
  };
  QString error;
  const QString package = FMainVersionHandler ? FMainVersionHandler->VerifiedDownload(&error) : QString();
  if (package.isEmpty()) return refuse(error);
  if (!FOpenSave.CanClose()) return false;
  SaveSettings();
  if (!OpenUrl(QUrl::fromLocalFile(package))) return refuse(TrQ("No program to install %1 was found").arg(package));
  FDontSaveIni = true;
  FClosingForInstall = true;
  if (FNotification) FNotification->hide();
  close();
  return true;
}

void TFormKelvanto::closeEvent(QCloseEvent* event) {
  // The save prompt is skipped when Install already asked; a refused prompt keeps the window open.
  if (!FClosingForInstall && !FOpenSave.CanClose()) {
    event->ignore();
    return;
  }
  if (FNotification) FNotification->close();
  event->accept();
}


// --- Multiple devices and the file tools -----------------------------------------------


void TFormKelvanto::SwitchToDevice(int k) {
  // Ignored outside panel mode, without a frame, for a row outside the list and for the device
  // already shown.
  if (!FPanelMode || !FCurrentFrame || k < 0 || k >= FCurrentDeviceList->Count() || k == FActiveDevice) return;
  if (FLBDevices->currentRow() != k) {
    // The row is moved with signals blocked so this call is not re-entered.
    const QSignalBlocker block(FLBDevices);
    FLBDevices->setCurrentRow(k);
  }
  ShowWaitMessage(TrQ("Updating to device ") + FLBDevices->item(k)->text());
  CollectMessages(true);
  // The edits belong to the device shown so far.
  FCurrentFrame->UpdatePropertiesFromUI();
  ActivateDevice(k);
  // Messages from the switch and the address change are gathered into one box.
  PointConnectionAtDevice(k);
  CollectMessages(false);
  HideWaitMessage();
}

void TFormKelvanto::PointConnectionAtDevice(int k) {
  if (k < 0 || k >= FCurrentDeviceList->Count()) return;
  // An address of 0 is never set; the page changes only when the address differs from its own.
  const quint32 address = FCurrentDeviceList->Items(k)->FDeviceAddress;
  if (address != 0 && address != FDeviceConnection->DeviceAddress()) FDeviceConnection->SetDeviceAddress(address);
}

std::vector<int> TFormKelvanto::FrameVariables(bool status) const {
  if (!FCurrentFrame) return {};
  // A copy of the frame's status or action variables as integers; empty when the frame has none.
  const TLabelList* l = status ? FCurrentFrame->StatusVars.get() : FCurrentFrame->ActionVars.get();
  return l ? std::vector<int>(l->begin(), l->end()) : std::vector<int>{};
}

bool TFormKelvanto::ReadAllDevices() { return TransferAllDevices(tkaRead); }
bool TFormKelvanto::WriteAllDevices() { return TransferAllDevices(tkaWrite); }

// One run over every device in panel mode. Writing asks once about the main switches and at most
// once for the password. allOk starts as go, so a cancelled password gives false, and any failed
// or unreachable device makes it false.
bool TFormKelvanto::TransferAllDevices(TTransferKindAll kind) {
  if (!FCurrentFrame || FTransferRunning || !FPanelMode) return false;
  const bool write = kind == tkaWrite;
  FTransferRunning = true;
  EnableTransferControls(false);
  TModbusProgress progress(*FConnectionHandler, FPBModbus);
  TDeviceTransferRun run(write ? tkWrite : tkRead, true);
  bool allOk = false;
  // One question for every device: each one's switch is turned off as it is written.
  bool go = CheckConnectionForTransfer(run);
  if (go && write)
    go = AskUser(QMessageBox::Warning, WriteAllMainSwitchQuestion(), QMessageBox::Yes | QMessageBox::No) ==
         QMessageBox::Yes;
  // The password question may set go false, which skips the loop while the clean-up below still
  // runs.
  if (go && FCurrentFrame->InitTransaction(true, write)) {
    auto* plain = qobject_cast<TFramePlainParameters*>(FCurrentFrame);
    if (write) {
      FCurrentFrame->UpdatePropertiesFromUI();
      if (plain && FCurrentDeviceList->Items(FActiveDevice)->CommissioningPasswordRow() >= 0 &&
          plain->CommissioningPassword.isEmpty()) {
        bool entered = false;
        const QString password = QInputDialog::getText(this, QStringLiteral("Kelvanto"),
                                                       TrQ("Commissioning password:"), QLineEdit::Password,
                                                       QString(), &entered);
        if (entered) plain->CommissioningPassword = password.toUtf8();
        go = entered;
      }
    }
    const int remembered = std::max(0, FLBDevices->currentRow());
    const int n = FCurrentDeviceList->Count();
    // Keeps the frame from re-enabling writing while devices change; the panel-mode column is
    // locked for the run.
    FBreakEnable = true;
    FPBAll->setRange(0, n);
    FPBAll->setValue(0);
    FPBAll->show();
    FPanelPanelMode->setEnabled(false);
    allOk = go;
    for (int i = 0; go && i < n; ++i) {
      {
        const QSignalBlocker block(FLBDevices);
        // Row moved with signals blocked: the loop switches devices itself.
        FLBDevices->setCurrentRow(i);
      }
      // Screen edits go to the device shown so far before the next one is shown.
      if (i != FActiveDevice) {
        FCurrentFrame->UpdatePropertiesFromUI();
        ActivateDevice(i);
      }
      // Each device is checked at its own address, also when it is the one shown.
      FDeviceConnection->SetForceAddressCheck(true);
      // With the forced check on, the page connects to this address even when it is already its
      // own.
      FDeviceConnection->SetDeviceAddress(FCurrentDeviceList->Items(i)->FDeviceAddress);
      FDeviceConnection->SetForceAddressCheck(false);
      if (FDeviceConnection->Connected()) {
        // true only for the first device, which also sets the last-sync text once.
        run.StartDevice(i == 0);
        if (i == 0) FLblLastSync->setText(run.LastSync());
        FLblLastSync->show();
        const bool ok = write ? FCurrentFrame->WriteParameters(true) : FCurrentFrame->ReadParameters();
        allOk = allOk && ok;
        // The device number is 1-based; the last flag is set only for the final device.
        run.DeviceDone(i + 1, ok, FCurrentFrame->ParamErrors, i == n - 1, QDateTime::currentDateTime());
      } else {
        allOk = false;
        run.ConnectionFailed(i + 1);
      }
      FPBAll->setValue(i + 1);
    }
    run.Finish();
    FBreakEnable = false;
    FPanelPanelMode->setEnabled(true);
    // Back to the device selected before the run.
    FLBDevices->setCurrentRow(remembered);
    // setCurrentRow above triggers SwitchToDevice only when the row or device changes; when the
    // remembered row is already the active device, the address is set here instead.
    if (remembered == FActiveDevice) PointConnectionAtDevice(remembered);
    FPBAll->setValue(0);
    FPBAll->hide();
    FCurrentFrame->DoneTransaction();
  }
  FinishTransfer(run);
  return allOk;
}

void TFormKelvanto::SetGlobalMainSwitch(bool on) {
  if (!FCurrentDeviceList || FTransferRunning) return;
  // The data acquisition address is restored after every device's switch was set.
  const quint32 remembered = FDeviceConnection->DataAqDeviceAddress();
  // One box for whatever went wrong on any device.
  CollectMessages(true);
  for (int i = 0; i < FCurrentDeviceList->Count(); ++i) {
    FDeviceConnection->SetDataAqDeviceAddress(FCurrentDeviceList->Items(i)->FDeviceAddress);
    // Each device in turn gets the switch through the data acquisition address.
    FDeviceConnection->SetMainSwitch(on);
  }
  FDeviceConnection->SetDataAqDeviceAddress(remembered);
  FDeviceConnection->UpdateMainSwitchState();
  CollectMessages(false);
}

bool TFormKelvanto::ConfigureMultipleDevices() {
  if (!FCurrentFrame || FTransferRunning) return false;
  // Controllers need the frame's consent; dtQVA always allows it. The save prompt comes before
  // anything changes.
  if (FDeviceType != dtQVA && !FCurrentFrame->AllowMultiConfig()) return false;
  if (!FOpenSave.New()) return false;
  // Devices of another family answering a scan must not replace the frame meanwhile.
  const bool lock = FDeviceConnection->LockDevice();
  // The old lock and type are restored right after the set-up dialog, accepted or not.
  const TDeviceType locked = FDeviceConnection->LockedDeviceType();
  FDeviceConnection->SetLockDevice(true);
  FDeviceConnection->SetLockedDeviceType(FDeviceType);
  TConnectionScan scanTarget(*FDeviceConnection, *FConnectionHandler);
  TMultiConfigSetupDlg dlg(this);
  dlg.DeviceAddressToStr = [this](quint32 a) { return FDeviceConnection->DeviceAddressToStr(a); };
  dlg.StrToDeviceAddress = [this](const QString& t) { return FDeviceConnection->StrToDeviceAddress(t); };
  // Each scan runs in its own dialog over the connection page; the addresses found are appended to
  // the set-up's list only when that dialog is accepted.
  dlg.OnScan = [this, &dlg, &scanTarget](std::vector<quint32>& found) {
    TScanNetworkDlg scan(&dlg);
    scan.SetDeviceConnection(&scanTarget);
    if (scan.exec() != QDialog::Accepted) return false;
    for (int i = 0; i < scan.FoundCount(); ++i) found.push_back(scan.GetAddress(i));
    return true;
  };
  dlg.SetCurrentDevices(DeviceAddresses(*FCurrentDeviceList));
  const bool ok = dlg.exec() == QDialog::Accepted;
  FDeviceConnection->SetLockDevice(lock);
  FDeviceConnection->SetLockedDeviceType(locked);
  if (!ok) return false;
  std::vector<quint32> addresses = dlg.Addresses();
  // A configuration without any device would leave the frame nothing to show.
  if (addresses.empty()) addresses.push_back(FCurrentDeviceList->Count() > 0 ? FCurrentDeviceList->Items(0)->FDeviceAddress : 1);
  // Address 0 becomes 1: a list of 0 and 5 becomes 1 and 5.
  for (quint32& a : addresses)
    if (a == 0) a = 1;
  if (!ApplyMultiConfig(*FCurrentDeviceList, addresses)) return false;
  // FPanelMode is cleared first so EnterPanelMode rebuilds the list even when panel mode was
  // already on.
  FPanelMode = false;
  EnterPanelMode();
  FActiveDevice = -1;
  ActivateDevice(0);
  PointConnectionAtDevice(0);
  Action(QStringLiteral("ActionDeviceConfigureMultiple"))->setChecked(true);
  return true;
}

void TFormKelvanto::ShowComparison(const TDevicePropertiesList& devices, const QStringList& names) {
  TCompareSettingsDlg dlg(this);
  // The device screen's status and action rows are indexes of its own family.
  const bool sameFamily = devices.DeviceType() == FDeviceType;
  // Status and action rows are passed only for the shown family; other families get empty lists.
  dlg.CompareSettings(devices, sameFamily ? FrameVariables(true) : std::vector<int>{}, names,
                      sameFamily ? FrameVariables(false) : std::vector<int>{});
  dlg.exec();
}

void TFormKelvanto::CompareDeviceSettings() {
  if (!FCurrentFrame || !FCurrentDeviceList) return;
  // Screen edits go into the properties before comparing.
  FCurrentFrame->UpdatePropertiesFromUI();
  ShowComparison(*FCurrentDeviceList, {});
}

void TFormKelvanto::CompareFiles() {
  TSelectFilesToCompareDlg dlg(this);
  dlg.InitialDir = FSettings.CurrentFileDir;
  dlg.MessageBoxHook = [this](QMessageBox::Icon icon, const QString& text, QMessageBox::StandardButtons buttons) {
    return AskUser(icon, text, buttons);
  };
  // The comparer's choices live in FFileComparer between calls and are copied back only when the
  // dialog is accepted.
  dlg.SetComparer(FFileComparer);
  if (dlg.exec() != QDialog::Accepted) return;
  dlg.GetComparer(FFileComparer);
  TComparedFiles files;
  QString error;
  if (!LoadComparedFiles(FFileComparer, dlg.GetDeviceInFiles(), FamilyFactory(), files, &error)) {
    ShowMessageDlg(error, QMessageBox::Critical);
    return;
  }
  ShowComparison(*files.Devices, files.Names);
}

void TFormKelvanto::CopyDeviceSettings() {
  if (!FCurrentFrame || !FCurrentDeviceList) return;
  FCurrentFrame->UpdatePropertiesFromUI();
  TCopyToolDlg dlg(this);
  // The source device is the selected row in panel mode, else the shown device.
  dlg.SetDevicePropertiesList(FCurrentDeviceList, FPanelMode ? std::max(0, FLBDevices->currentRow()) : FActiveDevice);
  dlg.exec();
  // The shown device may have taken new values.
  ActivateDevice(FActiveDevice);
}

void TFormKelvanto::ExportSettingsToExcel(const QString& fileName) {
  // Nothing is exported without a frame or with invalid input.
  if (!FCurrentFrame || !FCurrentFrame->ValidInput()) return;
  if (!FPanelMode) {
    // Single mode: device number 0 and the last flag set.
    FCurrentFrame->ExportToExcel(fileName, 0, true);
    return;
  }
  const int remembered = std::max(0, FLBDevices->currentRow());
  const int n = FCurrentDeviceList->Count();
  // Each row is selected with signals on, so SwitchToDevice shows that device before its part is
  // exported under its 1-based number; the last flag goes with the final device, and the
  // remembered row is selected again afterwards.
  for (int i = 0; i < n; ++i) {
    FLBDevices->setCurrentRow(i);
    FCurrentFrame->ExportToExcel(fileName, i + 1, i == n - 1);
  }
  FLBDevices->setCurrentRow(remembered);
}

}  // namespace kv
