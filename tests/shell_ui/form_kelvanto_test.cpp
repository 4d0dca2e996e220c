// SPDX-License-Identifier: GPL-3.0-or-later
// The main window offscreen: settings and style at start, the command line, documents,
// recent files, closing, family changes and message collecting.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "base/ini_file.h"
#include "devices/device_family_registry.h"
#include "devices/device_properties_list.h"
#include "screens/rdc210/frame_rdc210_main.h"
#include "shell/main_settings.h"
#include "shell/ui/form_kelvanto.h"
#include "shell/ui/update_windows.h"
#include "widgets/visual_style.h"

using namespace kv;

namespace {

// Each test gets a fresh temporary program folder holding the marker file, no settings file, and
// the light style. Every message box is routed through the hook into questions and answered with
// answer.
struct FormTest : ::testing::Test {
  QTemporaryDir exeDir;  // the program folder as the window sees it
  QStringList questions;  // every message box text, in order
  // Defaults to No. Tests that need a family change or a Cancel set this before the action that
  // asks.
  QMessageBox::StandardButton answer = QMessageBox::No;

  void SetUp() override {
    // Most tests run without a version check: the marker file beside the "program".
    QFile marker(exeDir.filePath("NoAutomaticUpdates.txt"));
    // Only the marker's presence matters; opening it for writing creates it empty, and QFile
    // closes it at the end of SetUp.
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    QFile::remove(MainSettingsFileName());
    // The style is a process-wide instance, so a dark style left by an earlier test would leak
    // into this one.
    ApplyVisualStyle(QString::fromLatin1(kStyleLight));
  }

  // The window is only constructed here, not shown. The hooks keep the family chooser and every
  // message box from blocking: the chooser always yields RDC210, and each box returns answer
  // whatever buttons it offers.
  std::unique_ptr<TFormKelvanto> Make(const QStringList& args = {}) {
    TFormKelvantoOptions o;
    o.Arguments = args;
    o.ExePath = exeDir.path();
    o.VersionCheckDelayMs = 10;
    auto f = std::make_unique<TFormKelvanto>(o);
    f->SelectInitialDeviceHook = [] { return dtRDC210; };
    f->MessageBoxHook = [this](QMessageBox::Icon, const QString& text, QMessageBox::StandardButtons) {
      questions << text;
      return answer;
    };
    return f;
  }
  static void ShowAndWait(TFormKelvanto& f) {
    f.show();
    // Polls for up to 5 s until the window reports that its first show has finished.
    QTRY_VERIFY_WITH_TIMEOUT(f.InitialShowDone(), 5000);
  }
  static void WriteSettings(const QByteArray& text) {
    QFileInfo fi(MainSettingsFileName());
    // The folder may have been removed by an earlier test, so it is created before the file is
    // written.
    QDir().mkpath(fi.absolutePath());
    QFile f(fi.absoluteFilePath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
  }
  static QString ReadSetting(const char* section, const char* key) {
    const TIniFile ini(MainSettingsFileName().toStdString());
    // "<missing>" lets a test tell an absent key apart from an empty value.
    return QString::fromStdString(ini.ReadString(section, key, "<missing>"));
  }
  // A configuration file with `count` devices of a family.
  static QString MakeConfig(const QString& path, TDeviceType t, int count) {
    TDevicePropertiesList list(t, FamilyFactory());
    for (int i = 0; i < count; ++i) list.AddDevice();
    QString error;
    // EXPECT rather than ASSERT, because GoogleTest's ASSERT macros work only in functions
    // returning void.
    EXPECT_TRUE(list.SaveToFile(path, &error)) << error.toStdString();
    return path;
  }
};

}  // namespace

TEST_F(FormTest, WithoutSettingsFileStartsLightWithDefaultsAndMakesFolders) {
  const QString docs = TMainSettings::DefaultCurrentFileDir();
  // Both folders are removed first, so the test can see the window create them.
  QDir(docs).removeRecursively();
  QDir(QFileInfo(MainSettingsFileName()).absolutePath()).removeRecursively();
  {
    auto f = Make();
    EXPECT_EQ(TKvStyle::Instance().Name(), QString::fromLatin1(kStyleLight));
    EXPECT_TRUE(f->Action("ActionLightTheme")->isChecked());
    EXPECT_TRUE(f->Settings().AutomaticUpdates);
    EXPECT_EQ(f->Settings().MinSampleTime, 1000);
    EXPECT_EQ(f->Settings().CurrentFileDir, docs);
    EXPECT_TRUE(QFileInfo(docs).isDir());
    EXPECT_TRUE(QFileInfo(QFileInfo(MainSettingsFileName()).absolutePath()).isDir());
    // The title is already set at construction, before any show.
    EXPECT_EQ(f->windowTitle(), "Kelvanto - Untitled.kvset");
    ShowAndWait(*f);
    // The marker file hides "Updates..." and no check ran: the window claims nothing
    // about how old this version is.
    EXPECT_TRUE(f->NoAutoUpdate());
    EXPECT_FALSE(f->Action("ActionUpdates")->isVisible());
    EXPECT_EQ(f->findChild<QLabel*>("LblUpdateStatus")->text(), "");
    EXPECT_EQ(f->DeviceType(), dtRDC210);
    EXPECT_TRUE(f->Action("ActionDeviceRDC210")->isChecked());
    EXPECT_FALSE(f->Action("ActionDeviceRDC260")->isVisible());
    EXPECT_FALSE(f->Action("ActionOptionsChangeStyle")->isVisible());
  }
  // Written at exit with the defaults.
  EXPECT_EQ(ReadSetting("General", "StyleName"), "Orrimet");
  EXPECT_EQ(ReadSetting("General", "MinSampleTime"), "1000");
}

TEST_F(FormTest, DarkStyleNameSwitchesToDarkAtCreationAndThemeChoiceIsStored) {
  WriteSettings("[General]\nStyleName=Onyx Blue\nLastDiagramDir=/somewhere/diagrams\n");
  // SetUp applied the light style, so any switch to dark below comes from the settings file.
  ASSERT_FALSE(TKvStyle::Instance().IsDark());
  {
    auto f = Make();
    // The dark name in the settings file switches the style during construction, before the first
    // show.
    EXPECT_TRUE(TKvStyle::Instance().IsDark());
    ShowAndWait(*f);
    EXPECT_TRUE(f->Action("ActionDarkTheme")->isChecked());
    EXPECT_FALSE(f->Action("ActionLightTheme")->isChecked());
    f->Action("ActionLightTheme")->trigger();
    EXPECT_FALSE(TKvStyle::Instance().IsDark());
    EXPECT_TRUE(f->Action("ActionLightTheme")->isChecked());
  }
  EXPECT_EQ(ReadSetting("General", "StyleName"), "Orrimet");
  // Keys the window does not change, such as LastDiagramDir, survive the rewrite at exit.
  EXPECT_EQ(ReadSetting("General", "LastDiagramDir"), "/somewhere/diagrams");
}

TEST_F(FormTest, UninstallDeletesSettingsAndWritesNothing) {
  WriteSettings("[General]\nStyleName=Orrimet\n");
  bool terminated = false;
  {
    auto f = Make({"/UNINSTALL"});
    // The hook replaces the real termination so that the test keeps running.
    f->TerminateHook = [&] { terminated = true; };
    ShowAndWait(*f);
    EXPECT_TRUE(terminated);
    EXPECT_FALSE(QFileInfo::exists(MainSettingsFileName()));
  }
  // Destroying the window after an uninstall must not write the settings file back.
  EXPECT_FALSE(QFileInfo::exists(MainSettingsFileName()));
}

TEST_F(FormTest, CommandLineFileIsLoadedInsteadOfAskingTheFamily) {
  QTemporaryDir dir;
  const QString qva = MakeConfig(dir.filePath("valve.KVSET"), dtQVA, 1);
  QFile other(dir.filePath("valve.txt"));
  // The copy has the same content under another extension, so only the file name decides whether
  // it is loaded.
  ASSERT_TRUE(QFile::copy(qva, other.fileName()));
  struct Case {
    QString arg;
    TDeviceType family;
    bool asked;
  };
  const Case cases[] = {{qva, dtQVA, false},
                        {other.fileName(), dtRDC210, true},  // not a configuration file by its name
                        {dir.filePath("missing.kvset"), dtRDC210, true}};
  for (const Case& c : cases) {
    auto f = Make({c.arg});
    bool asked = false;
    f->SelectInitialDeviceHook = [&] {
      asked = true;
      return dtRDC210;
    };
    ShowAndWait(*f);
    EXPECT_EQ(f->DeviceType(), c.family) << c.arg.toStdString();
    EXPECT_EQ(asked, c.asked) << c.arg.toStdString();
    // The title uses the file name as given, with its upper-case extension.
    if (!c.asked) EXPECT_EQ(f->windowTitle(), "Kelvanto - valve.KVSET");
    EXPECT_TRUE(questions.isEmpty());
  }
}

TEST_F(FormTest, WaitSwitchDelaysTheFirstShow) {
  auto timeFirstShow = [this](const QStringList& args) {
    auto f = Make(args);
    QElapsedTimer t;
    t.start();
    // InitialShow is called directly, so the timer measures only the first show itself.
    f->InitialShow();
    return t.elapsed();
  };
  // The switch adds its pause to whatever the first show costs on a busy machine.
  const qint64 waited = timeFirstShow({"/wait"});
  const qint64 plain = timeFirstShow({});
  // The pause is at least 190 ms. The run without the switch, though it also has a startup cost,
  // must be faster.
  EXPECT_GE(waited, 190);
  EXPECT_LT(plain, waited);
}

TEST_F(FormTest, RecentFilesOpenExistingAndDropMissingOnClick) {
  QTemporaryDir dir;
  const QString a = MakeConfig(dir.filePath("a.kvset"), dtQVA, 1);
  const QString b = MakeConfig(dir.filePath("b.kvset"), dtRDC210, 1);
  auto f = Make();
  ShowAndWait(*f);
  f->ReopenMenu().AddReopenItem(a, true);
  f->ReopenMenu().AddReopenItem(b, true);
  QMenu* menu = f->findChild<QMenu*>("MenuReopen");
  ASSERT_EQ(menu->actions().size(), 2);
  // The entry added last appears first: b was added after a.
  EXPECT_EQ(menu->actions()[0]->text(), "b.kvset");
  EXPECT_EQ(menu->actions()[0]->statusTip(), "Open b.kvset");

  QFile::remove(b);
  menu->actions()[0]->trigger();
  // After b vanishes, its entry is dropped when clicked and no message box appears. QTRY_COMPARE
  // polls because the change may arrive through the event loop.
  QTRY_COMPARE(f->ReopenMenu().Count(), 1);
  EXPECT_EQ(f->ReopenMenu().Items()[0].FileName, a);
  EXPECT_TRUE(questions.isEmpty());

  menu->actions()[0]->trigger();
  QTRY_COMPARE(f->DeviceType(), dtQVA);
  EXPECT_EQ(f->windowTitle(), "Kelvanto - a.kvset");
  EXPECT_TRUE(f->Action("ActionDeviceQVA")->isChecked());
  // Opening a file also moves the current file folder to that file's directory.
  EXPECT_EQ(f->Settings().CurrentFileDir, dir.path());
  // Loading a file changes the family without the question.
  EXPECT_TRUE(questions.isEmpty());
}

TEST_F(FormTest, UntitledSaveOpensSaveAsAndCancelKeepsModified) {
  auto f = Make();
  ShowAndWait(*f);
  f->OpenSaveHandler().SetModified(true);
  bool sawDialog = false;
  // The timer fires inside the modal Save As dialog's own event loop, notes that it is a save
  // dialog, and rejects it.
  QTimer::singleShot(200, [&] {
    auto* dlg = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    sawDialog = dlg && dlg->acceptMode() == QFileDialog::AcceptSave;
    if (dlg) dlg->reject();
  });
  // A rejected Save As makes Save return false and leaves the document modified and untitled.
  EXPECT_FALSE(f->OpenSaveHandler().Save());
  EXPECT_TRUE(sawDialog);
  EXPECT_TRUE(f->OpenSaveHandler().Modified());
  EXPECT_EQ(f->windowTitle(), "Kelvanto - Untitled.kvset");
}

TEST_F(FormTest, SaveAsWritesTheFileAndTakesItsName) {
  QTemporaryDir dir;
  const QString target = dir.filePath("plant.kvset");
  auto f = Make();
  ShowAndWait(*f);
  // The controller's settings are saved once an evaporator control mode is chosen.
  static_cast<TFrameRDC210Main*>(f->CurrentFrame())->ApplyPredefinedApplication(1);
  // The hook returns the path in place of a real file dialog.
  f->OpenSaveHandler().ExecuteSaveDialog = [&](TFileDialogRequest&) { return target; };
  f->Action("ActionFileSaveAs")->trigger();
  // The saved file must record its family, and the title and first recent entry take its name.
  EXPECT_EQ(TDevicePropertiesList::ReadDeviceType(target), dtRDC210);
  EXPECT_EQ(f->windowTitle(), "Kelvanto - plant.kvset");
  EXPECT_EQ(f->ReopenMenu().Items().value(0).FileName, target);
  EXPECT_FALSE(f->OpenSaveHandler().Modified());
}

TEST_F(FormTest, ExitAlwaysAsksTheCloseButtonOnlyWhenModified) {
  auto f = Make();
  ShowAndWait(*f);
  answer = QMessageBox::Cancel;
  // With Cancel as the answer, Exit asks about saving even on a fresh document, and the window
  // stays open.
  f->Action("ActionFileExit")->trigger();
  ASSERT_EQ(questions.size(), 1);
  EXPECT_EQ(questions[0], "Save changes to Untitled.kvset?");
  EXPECT_TRUE(f->isVisible());  // Cancel keeps the window

  f->OpenSaveHandler().SetModified(false);
  questions.clear();
  // Once the document is unmodified, closing the window asks nothing.
  EXPECT_TRUE(f->close());
  EXPECT_TRUE(questions.isEmpty());
  EXPECT_FALSE(f->isVisible());
}

TEST_F(FormTest, LoadingFilesByTheirFamilyAndDeviceCount) {
  QTemporaryDir dir;
  auto f = Make();
  ShowAndWait(*f);

  // Three devices: panel mode with three entries and the reminder.
  MakeConfig(dir.filePath("three.kvset"), dtQVA, 3);
  EXPECT_TRUE(f->LoadConfigurationFile(dir.filePath("three.kvset")));
  EXPECT_EQ(f->DeviceType(), dtQVA);
  EXPECT_TRUE(f->PanelMode());
  auto* list = f->findChild<QListWidget*>("LBDevices");
  ASSERT_EQ(list->count(), 3);
  EXPECT_EQ(list->item(2)->text(), "Device 3");
  EXPECT_TRUE(f->findChild<QWidget*>("PanelPanelMode")->isVisible());
  ASSERT_EQ(questions.size(), 1);
  // Loading three devices produces exactly one reminder box, about the multiple configurations.
  EXPECT_TRUE(questions[0].startsWith("The loaded file contains configurations of multiple devices.\n"));

  // Picking another device in the list switches to it.
  list->setCurrentRow(2);
  EXPECT_EQ(f->CurrentDeviceList()->Count(), 3);
  // "Configure Single Device" keeps only the selected one (the document is unchanged, so
  // no save prompt).
  questions.clear();
  f->Action("ActionDeviceConfigureSingle")->trigger();
  EXPECT_FALSE(f->PanelMode());
  EXPECT_EQ(f->CurrentDeviceList()->Count(), 1);
  EXPECT_TRUE(f->Action("ActionDeviceConfigureSingle")->isChecked());
  EXPECT_TRUE(questions.isEmpty());
  EXPECT_EQ(f->windowTitle(), "Kelvanto - Untitled.kvset");

  // Loading a one-device file: single mode.
  f->LoadConfigurationFile(dir.filePath("three.kvset"));
  ASSERT_TRUE(f->PanelMode());
  questions.clear();
  MakeConfig(dir.filePath("one.kvset"), dtRDC210, 1);
  EXPECT_TRUE(f->LoadConfigurationFile(dir.filePath("one.kvset")));
  EXPECT_EQ(f->DeviceType(), dtRDC210);
  EXPECT_FALSE(f->PanelMode());
  EXPECT_EQ(f->CurrentDeviceList()->Count(), 1);
  EXPECT_FALSE(f->findChild<QWidget*>("PanelPanelMode")->isVisible());
  EXPECT_TRUE(questions.isEmpty());

  // No family in the file and the user names none: nothing changes, later boxes still show.
  QFile junk(dir.filePath("junk.kvset"));
  ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
  junk.write("[Something]\nKey=1\n");
  junk.close();
  int asked = 0;
  f->UnknownDeviceHook = [&] {
    ++asked;
    return dtUnknown;
  };
  // The hook is asked once; returning dtUnknown makes the load fail and keeps the RDC210 family.
  EXPECT_FALSE(f->LoadConfigurationFile(junk.fileName()));
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(f->DeviceType(), dtRDC210);
  // The failed load must also switch message collecting off again. Otherwise the next box would be
  // swallowed instead of reaching the hook.
  EXPECT_FALSE(f->CollectingMessages());
  EXPECT_EQ(f->ShowMessageDlg("still shown"), answer);
  EXPECT_EQ(questions, QStringList{"still shown"});
}

TEST_F(FormTest, FamilyChangeAsksAndNoKeepsEverything) {
  auto f = Make();
  ShowAndWait(*f);
  TDevicePropertiesList* before = f->CurrentDeviceList();
  answer = QMessageBox::No;
  f->Action("ActionDeviceQVA")->trigger();
  ASSERT_EQ(questions.size(), 1);
  EXPECT_EQ(questions[0],
            "Changing device type will delete all current configurations.\nAre you sure you want to continue?");
  EXPECT_EQ(f->DeviceType(), dtRDC210);
  // The pointer is the same, so answering No leaves the device list object itself untouched, not a
  // rebuilt copy.
  EXPECT_EQ(f->CurrentDeviceList(), before);
  EXPECT_TRUE(f->Action("ActionDeviceRDC210")->isChecked());

  answer = QMessageBox::Yes;
  f->Action("ActionDeviceQVA")->trigger();
  EXPECT_EQ(questions.size(), 2);
  EXPECT_EQ(f->DeviceType(), dtQVA);
  EXPECT_TRUE(f->Action("ActionDeviceQVA")->isChecked());
  EXPECT_EQ(f->CurrentDeviceList()->DeviceType(), dtQVA);
  // Answering Yes replaces the list with a fresh one holding a single QVA device.
  EXPECT_EQ(f->CurrentDeviceList()->Count(), 1);
}

TEST_F(FormTest, CollectedMessagesShowOnceSortedWithoutDuplicates) {
  auto f = Make();
  f->CollectMessages(true);
  // While collecting, every box returns Ok at once, even when Yes|No is offered, and nothing
  // reaches the hook.
  EXPECT_EQ(f->ShowMessageDlg("b problem", QMessageBox::Warning, QMessageBox::Yes | QMessageBox::No), QMessageBox::Ok);
  f->ShowMessageDlg("a problem");
  f->ShowMessageDlg("b problem");
  EXPECT_TRUE(questions.isEmpty());
  f->CollectMessages(false);
  // Turning collecting off shows one box with the texts deduplicated, sorted and joined by
  // newlines. For example, "b", "a", "b" becomes "a problem\nb problem".
  EXPECT_EQ(questions, QStringList{"a problem\nb problem"});
  f->CollectMessages(true);
  f->CollectMessages(false);
  // An empty collection shows no box at all.
  EXPECT_EQ(questions.size(), 1);  // nothing collected: no box
}

TEST_F(FormTest, LaterScreensStayHiddenAndControlsCarryNames) {
  auto f = Make();
  ShowAndWait(*f);
  // The mobile exchange belongs to the QVA alone.
  EXPECT_FALSE(f->Action("ActionImportFromKelvantoMobile")->isVisible());
  EXPECT_FALSE(f->Action("ActionExportToKelvantoMobile")->isVisible());
  EXPECT_TRUE(f->Action("ActionFileManualUpdate")->isVisible());
  // The family question must be answered Yes for the switch to QVA to happen.
  answer = QMessageBox::Yes;
  f->Action("ActionDeviceQVA")->trigger();
  EXPECT_TRUE(f->Action("ActionImportFromKelvantoMobile")->isVisible());
  EXPECT_TRUE(f->Action("ActionExportToKelvantoMobile")->isVisible());
  for (const char* name : {"ActionFileOpen", "ActionFileSave", "ActionFileSaveAs", "ActionOpenDataAcqFile", "ActionExportToExcel", "ActionFileExit", "ActionAbout",
                           "ActionHelpRDC210DataSheet", "ActionHelpQVADataSheet", "ActionDeviceQVA", "ActionDeviceRead",
                           "ActionDeviceWrite", "ActionFileCompareFiles", "ActionDeviceConfigureMultiple"})
    EXPECT_TRUE(f->Action(name)->isVisible()) << name;
  EXPECT_EQ(f->Action("ActionFileOpen")->shortcut(), QKeySequence(QKeySequence::Open));
  EXPECT_EQ(f->Action("ActionFileSaveAs")->shortcut(), QKeySequence("Ctrl+Shift+S"));
  auto* install = f->findChild<QPushButton*>("BtnInstallNewVersion");
  ASSERT_NE(install, nullptr);
  EXPECT_FALSE(install->isVisible());
  EXPECT_EQ(install->accessibleName(), "Install new Kelvanto version");
  EXPECT_EQ(f->findChild<QLabel*>("LblLastSync")->text(), "Settings synchronized: not yet");
  // The update status keeps 15 pixels from the panel's right edge.
  auto* status = f->findChild<QLabel*>("LblUpdateStatus");
  // QRect::right() is x + width - 1. The label's right edge plus 1, subtracted from the parent's
  // width, must therefore leave exactly 15 pixels.
  EXPECT_EQ(status->parentWidget()->width() - status->geometry().right() - 1, 15);
  ASSERT_NE(f->findChild<QWidget*>("ClientArea"), nullptr);
}

TEST_F(FormTest, UpdatesDialogOkTakesTheCheckBox) {
  auto f = Make();
  ShowAndWait(*f);
  ASSERT_TRUE(f->AutomaticUpdates());
  bool manualOnly = false;
  auto answerDialog = [&](bool ok) {
    // ok is captured by value because the timer fires after answerDialog returns. manualOnly is
    // captured by reference because it lives in the test body, which is still running inside the
    // modal dialog.
    QTimer::singleShot(100, [&, ok] {
      auto* dlg = qobject_cast<TAutomaticUpdatesDlg*>(QApplication::activeModalWidget());
      if (!dlg) return;
      manualOnly = !dlg->findChild<QGroupBox*>("GBAutomaticUpdates")->isVisible();
      dlg->findChild<QCheckBox*>("CBAutomaticUpdates")->setChecked(false);
      if (ok)
        dlg->findChild<QPushButton*>("BtnOK")->click();
      else
        dlg->reject();
    });
  };
  answerDialog(false);
  f->Action("ActionUpdates")->trigger();
  // The check box was cleared, but the dialog was rejected, so the setting stays on.
  EXPECT_TRUE(f->AutomaticUpdates());  // closed without OK: unchanged
  answerDialog(true);
  f->Action("ActionUpdates")->trigger();
  EXPECT_FALSE(f->AutomaticUpdates());
  EXPECT_TRUE(manualOnly);  // the marker file beside the program hides the automatic group
}
