// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "base/ini_file.h"
#include "shell/main_settings.h"
#include "update/product_version.h"

using namespace kv;

// Load from a file that does not exist yet overwrites every field with its default, including
// values set beforehand such as "junk" and 7. CreateStartFolders then makes the project folder and
// the folder holding the ini file.
TEST(MainSettings, DefaultsWithoutAFileAndTheFoldersAreMade) {
  QTemporaryDir dir;
  const QString iniName = dir.path() + "/sub/Kelvanto.ini";
  TIniFile ini(iniName.toStdString());  // no file yet
  TMainSettings s;
  s.StyleName = "junk";
  s.MinSampleTime = 7;
  s.Load(ini);
  EXPECT_EQ(s.StyleName, "Orrimet");
  EXPECT_FALSE(s.IsDarkStyle());
  // The default project folder is the product document folder with Projects appended by plain
  // concatenation.
  EXPECT_EQ(s.CurrentFileDir, TProductVersionHandler::Instance().GetProductDocDir() + "Projects");
  EXPECT_TRUE(s.AutomaticUpdates);
  EXPECT_EQ(s.COM, "");
  EXPECT_FALSE(s.AutoConnect);
  EXPECT_FALSE(s.DetectOnUSBChange);
  EXPECT_EQ(s.LastDiagramDir, "");
  EXPECT_EQ(s.DefaultDataFolder, "");
  EXPECT_EQ(s.DefaultAqSettingsFolder, "");
  EXPECT_FALSE(s.AllowAdditionalParams);
  EXPECT_EQ(s.MinSampleTime, 1000);

  // Redirects the project folder into the temporary directory, so the nested folders are created
  // there and not in the real documents folder.
  s.CurrentFileDir = dir.path() + "/docs/Projects";
  EXPECT_TRUE(CreateStartFolders(s, iniName));
  EXPECT_TRUE(QDir(s.CurrentFileDir).exists());
  EXPECT_TRUE(QDir(dir.path() + "/sub").exists());
}

// Saving over an existing file must keep the sections and keys that TMainSettings does not handle,
// here MBConnection/BaudRate and General/UnknownKey.
TEST(MainSettings, RoundTripKeepsOtherSections) {
  QTemporaryDir dir;
  const QString iniName = dir.path() + "/Kelvanto.ini";
  {
    QFile f(iniName);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[MBConnection]\nBaudRate=19200\n[General]\nStyleName=Onyx Blue\nUnknownKey=5\n");
  }
  TMainSettings s;
  {
    TIniFile ini(iniName.toStdString());
    s.Load(ini);
  }
  // Onyx Blue is read as a dark style, unlike the default Orrimet.
  EXPECT_TRUE(s.IsDarkStyle());
  // A path with a blank and a non-ASCII letter checks that text survives the round trip.
  s.CurrentFileDir = QString::fromUtf8("/tmp/Projekte ä");
  s.AutomaticUpdates = false;
  s.COM = "/dev/ttyUSB0";
  s.AutoConnect = true;
  s.DetectOnUSBChange = true;
  s.LastDiagramDir = "/d";
  s.DefaultDataFolder = "/data";
  s.DefaultAqSettingsFolder = "/aq";
  s.AllowAdditionalParams = true;
  s.MinSampleTime = 5'000'000'000LL;  // needs 64 bits
  {
    TIniFile ini(iniName.toStdString());
    s.Save(ini);
    // Asserted because the reload below reads what UpdateFile wrote to disk.
    ASSERT_TRUE(ini.UpdateFile());
  }
  TIniFile back(iniName.toStdString());
  TMainSettings r;
  r.Load(back);
  EXPECT_EQ(r.StyleName, "Onyx Blue");
  EXPECT_EQ(r.CurrentFileDir, s.CurrentFileDir);
  EXPECT_FALSE(r.AutomaticUpdates);
  EXPECT_EQ(r.COM, s.COM);
  EXPECT_TRUE(r.AutoConnect);
  EXPECT_TRUE(r.DetectOnUSBChange);
  EXPECT_EQ(r.LastDiagramDir, "/d");
  EXPECT_EQ(r.DefaultDataFolder, "/data");
  EXPECT_EQ(r.DefaultAqSettingsFolder, "/aq");
  EXPECT_TRUE(r.AllowAdditionalParams);
  EXPECT_EQ(r.MinSampleTime, 5'000'000'000LL);
  EXPECT_EQ(back.ReadInteger("MBConnection", "BaudRate", 0), 19200);
  EXPECT_EQ(back.ReadInteger("General", "UnknownKey", 0), 5);
}

// A leading /wait in either case gives 200 ms, and /Uninstall sets the flag. A document name is
// taken only as the first argument, and anything after the first argument is ignored.
TEST(MainSettings, CommandLine) {
  QTemporaryDir dir;
  const QString doc = dir.path() + "/Plant A.KvSet";
  const QString other = dir.path() + "/notes.txt";
  for (const QString& f : {doc, other}) {
    QFile file(f);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  struct Case {
    QStringList args;
    int waitMs;
    bool uninstall;
    QString file;
  };
  const Case cases[] = {
      {{}, 0, false, ""},
      {{"/wait"}, 200, false, ""},
      {{"/WAIT", doc}, 200, false, ""},  // only the first argument counts
      {{"/Uninstall"}, 0, true, ""},
      {{doc, "/wait"}, 0, false, doc},
  };
  for (const auto& c : cases) {
    const TCommandLine cl = ParseCommandLine(c.args);
    EXPECT_EQ(cl.WaitMs, c.waitMs) << c.args.join(' ').toStdString();
    EXPECT_EQ(cl.Uninstall, c.uninstall) << c.args.join(' ').toStdString();
    EXPECT_EQ(cl.FileName, c.file) << c.args.join(' ').toStdString();
  }
  // Accepts an existing file with the .KvSet extension in mixed case. Rejects other extensions,
  // missing files and folders.
  EXPECT_TRUE(IsLoadableDocument(doc));
  EXPECT_FALSE(IsLoadableDocument(other));
  EXPECT_FALSE(IsLoadableDocument(dir.path() + "/missing.kvset"));
  EXPECT_FALSE(IsLoadableDocument(dir.path()));  // a folder is no document
}

// RemoveSettingsFile reports success both when there is nothing to remove and after deleting an
// existing file.
TEST(MainSettings, UninstallRemovesTheSettingsFile) {
  QTemporaryDir dir;
  const QString iniName = dir.path() + "/Kelvanto.ini";
  EXPECT_TRUE(RemoveSettingsFile(iniName));  // nothing to remove is fine
  {
    QFile f(iniName);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[General]\nStyleName=Onyx Blue\n");
  }
  EXPECT_TRUE(RemoveSettingsFile(iniName));
  EXPECT_FALSE(QFileInfo::exists(iniName));
}
