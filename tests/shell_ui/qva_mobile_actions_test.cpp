// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's exchange with the mobile app: the QVA's settings go to a file, the
// file is handed to the mail program (or the user is told it could not be), and an
// import brings the settings back.
#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include "tests/support/test_support.h"
#include "devices/device_properties_list.h"
#include "devices/qva/qva_labels.h"
#include "devices/qva/qva_properties.h"
#include "shell/mail.h"
#include "shell/main_settings.h"
#include "screens/frame_device_base.h"
#include "shell/ui/form_kelvanto.h"
#include "widgets/visual_style.h"

using namespace kv;

TEST(QvaMobileActions, ExportHandsOverByMailAndImportRestores) {
  QTemporaryDir exeDir, files;
  QFile marker(exeDir.filePath("NoAutomaticUpdates.txt"));
  ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
  QFile::remove(MainSettingsFileName());
  ApplyVisualStyle(QString::fromLatin1(kStyleLight));
  TFormKelvantoOptions o;
  o.ExePath = exeDir.path();
  o.VersionCheckDelayMs = 10;
  TFormKelvanto f(o);
  QStringList messages;
  f.SelectInitialDeviceHook = [] { return dtQVA; };
  f.MessageBoxHook = [&](QMessageBox::Icon, const QString& text, QMessageBox::StandardButtons) {
    messages << text;
    return QMessageBox::Yes;
  };
  f.show();
  QTRY_VERIFY_WITH_TIMEOUT(f.InitialShowDone(), 5000);
  if (!dynamic_cast<TQVAProperties*>(f.CurrentDeviceList()->Items(f.ActiveDevice())))
    f.Action("ActionDeviceQVA")->trigger();
  auto* qva = dynamic_cast<TQVAProperties*>(f.CurrentDeviceList()->Items(f.ActiveDevice()));
  ASSERT_NE(qva, nullptr);
  qva->MBItem(qva::ID56)->SetIntValue(33);
  qva->SetQVAName("Freezer 4");
  f.CurrentFrame()->UpdateUIFromProperties(qva, false, true);

  // No mail program on this machine: the user is told to send the file by hand.
  const QByteArray path = qgetenv("PATH");
  qputenv("PATH", files.path().toLocal8Bit());
  test::Outside().Clear();
  test::Outside().OpenAnswer = false;
  const QString file = files.filePath("valve.kelvantomobile");
  f.OpenSaveHandler().ExecuteSaveDialog = [&](TFileDialogRequest& req) {
    EXPECT_TRUE(req.Filter.startsWith("Kelvanto mobile files (*.kelvantomobile)|*.kelvantomobile"));
    return file;
  };
  f.Action("ActionExportToKelvantoMobile")->trigger();
  qputenv("PATH", path);
  ASSERT_TRUE(QFile::exists(file));
  EXPECT_EQ(messages,
            QStringList{"Your default email program could not be started. Please try to manually send the file."});

  qva->MBItem(qva::ID56)->SetIntValue(90);
  qva->SetQVAName("Other");
  f.CurrentFrame()->UpdateUIFromProperties(qva, false, true);
  f.OpenSaveHandler().ExecuteOpenDialog = [&](TFileDialogRequest&) { return QStringList{file}; };
  f.Action("ActionImportFromKelvantoMobile")->trigger();
  EXPECT_EQ(qva->MBItem(qva::ID56)->IntValue(), 33);
  EXPECT_EQ(qva->QVAName(), "Freezer 4");
  test::Outside().Clear();
}
