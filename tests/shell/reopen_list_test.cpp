// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "base/ini_file.h"
#include "shell/reopen_list.h"

using namespace kv;

namespace {
// Each test gets a fresh temporary folder whose settings file already holds the [General] and
// [MBConnection] sections, so the tests can check that saving the reopen list leaves other owners'
// keys alone.
struct ReopenFixture : ::testing::Test {
  QTemporaryDir dir;
  QString iniName;
  void SetUp() override {
    iniName = dir.path() + "/Kelvanto.ini";
    QFile f(iniName);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[General]\nStyleName=Onyx Blue\n[MBConnection]\nBaudRate=38400\n");
  }
  // Creates an empty file and returns its full path, because an entry added with the required flag
  // set is only kept when its file exists.
  QString MakeFile(const QString& name) {
    const QString p = dir.path() + "/" + name;
    QFile f(p);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    return p;
  }
  // Reduces entries to bare file names in list order, so expectations do not depend on the
  // temporary folder's path.
  QStringList Names(const TReopenList& l) {
    QStringList out;
    for (const auto& i : l.Items()) out << QFileInfo(i.FileName).fileName();
    return out;
  }
  // Reads the saved list back through OpenCount and MenuPath0 to MenuPath(n-1) of [Reopen]; with
  // no count the default -1 makes the loop run zero times.
  QStringList SavedNames() {
    TIniFile ini(iniName.toStdString());
    QStringList out;
    const int n = ini.ReadInteger("Reopen", "OpenCount", -1);
    for (int i = 0; i < n; ++i)
      out << QFileInfo(QString::fromStdString(ini.ReadString("Reopen", "MenuPath" + std::to_string(i)))).fileName();
    return out;
  }
};
}  // namespace

TEST_F(ReopenFixture, MostRecentFirstNoDuplicatesEightAtMost) {
  TReopenList l;
  int rebuilt = 0;
  l.OnChanged = [&] { ++rebuilt; };
  l.SetIniFileName(iniName);
  EXPECT_EQ(l.Count(), 0);
  QStringList files;
  for (int i = 1; i <= 9; ++i) files << MakeFile(QString("f%1.kvset").arg(i));
  l.AddReopenItem(files[0], true);
  l.AddReopenItem(files[1], true);
  // Adding f1 again moves it to the front instead of adding a second entry, giving f1, f2.
  l.AddReopenItem(files[0], true);
  EXPECT_EQ(Names(l), QStringList({"f1.kvset", "f2.kvset"}));
  // The same file in other letter case is the same entry.
  l.AddReopenItem(dir.path() + "/F2.KVSET", false);
  EXPECT_EQ(Names(l), QStringList({"F2.KVSET", "f1.kvset"}));
  // Same name with other parameters is another entry.
  l.AddReopenItem(files[0], "-x", true);
  EXPECT_EQ(l.Count(), 3);

  TReopenList m;
  m.SetIniFileName(iniName);
  // Nine additions leave eight entries: f9 comes first and f1, the oldest, is pushed out.
  for (const auto& f : files) m.AddReopenItem(f, true);
  EXPECT_EQ(m.Count(), 8);
  EXPECT_EQ(Names(m).front(), "f9.kvset");
  EXPECT_FALSE(Names(m).contains("f1.kvset"));
  EXPECT_EQ(SavedNames(), Names(m));
  // Only l's handler is counted, so this shows that the first list's additions fired OnChanged.
  EXPECT_GT(rebuilt, 0);

  // The other owners' sections survive every save.
  TIniFile ini(iniName.toStdString());
  EXPECT_EQ(ini.ReadString("General", "StyleName"), "Onyx Blue");
  EXPECT_EQ(ini.ReadInteger("MBConnection", "BaudRate", 0), 38400);

  // A lower maximum drops the oldest; a negative one is 0.
  m.SetMaxReopen(3);
  EXPECT_EQ(Names(m), QStringList({"f9.kvset", "f8.kvset", "f7.kvset"}));
  EXPECT_EQ(SavedNames(), Names(m));
  // The negative maximum is treated as 0, so every entry is dropped.
  m.SetMaxReopen(-4);
  EXPECT_EQ(m.MaxReopen(), 0);
  EXPECT_EQ(m.Count(), 0);
}

TEST_F(ReopenFixture, MissingFilesAreSkippedOnLoadAndDroppedOnClick) {
  const QString a = MakeFile("a.kvset"), b = MakeFile("b.kvset"), c = MakeFile("c.kvset");
  {
    TReopenList l;
    l.SetIniFileName(iniName);
    l.AddReopenItem(a, "p", true);
    l.AddReopenItem(b, true);
    l.AddReopenItem(c, true);
    // The flag is set and the file is missing, so the count stays at 3.
    l.AddReopenItem(dir.path() + "/never.kvset", true);  // required but missing: ignored
    EXPECT_EQ(l.Count(), 3);
  }
  QFile::remove(b);
  TReopenList l;
  l.SetIniFileName(iniName);
  // A new list loads from the settings file and skips b, whose file was removed, so c and a
  // remain, and a keeps its parameters "p".
  EXPECT_EQ(Names(l), QStringList({"c.kvset", "a.kvset"}));
  EXPECT_EQ(l.Items()[1].Params, "p");

  // The window reports "opened" = whether the file exists; opening adds it again,
  // which the list ignores while it handles the click.
  QStringList clicked;
  l.OnReopenClick = [&](const QString& f, bool& opened, const QString& params) {
    clicked << QFileInfo(f).fileName() + "|" + params;
    opened = QFileInfo::exists(f);
    if (opened) l.AddReopenItem(f, "other", true);
  };
  // Index 1 is a, passed with its params "p". The file exists, so a moves to the front and the
  // handler's re-add with "other" adds no entry: the order becomes a, c.
  l.Click(1);
  EXPECT_EQ(clicked, QStringList({"a.kvset|p"}));
  EXPECT_EQ(Names(l), QStringList({"a.kvset", "c.kvset"}));
  EXPECT_EQ(SavedNames(), Names(l));

  QFile::remove(c);
  // Index 1 is now c, whose file is gone. The handler reports it as not opened, so it is dropped
  // from the list and from the saved file.
  l.Click(1);
  EXPECT_EQ(Names(l), QStringList({"a.kvset"}));
  EXPECT_EQ(SavedNames(), QStringList({"a.kvset"}));
}

TEST_F(ReopenFixture, CaptionsAndHints) {
  const QString a = MakeFile("Plant 1.kvset");
  TReopenList l;
  // Without SetIniFileName the list keeps entries but has nowhere to save them.
  l.AddReopenItem(a, true);  // no settings file: memory only
  EXPECT_EQ(l.Caption(0), "Plant 1.kvset");
  EXPECT_EQ(l.Hint(0), "Open Plant 1.kvset");
  l.SetShowPath(true);
  EXPECT_EQ(l.Caption(0), a);
  EXPECT_EQ(l.Hint(0), "Open " + a);
}

TEST_F(ReopenFixture, AnUnwritableSettingsFileKeepsTheListInMemory) {
  const QString a = MakeFile("a.kvset");
  TReopenList l;
  l.SetIniFileName(iniName);
  // The settings file is made read-only after loading. CanSave is false, additions still work in
  // memory, and the file's bytes stay unchanged.
  QFile::setPermissions(iniName, QFileDevice::ReadOwner | QFileDevice::ReadGroup);
  const QByteArray before = [&] {
    QFile f(iniName);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
  }();
  EXPECT_FALSE(l.CanSave());
  l.AddReopenItem(a, true);
  EXPECT_EQ(l.Count(), 1);
  QFile f(iniName);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), before);

  TReopenList gone;
  // The folder does not exist, so saving is reported impossible and the folder is never created.
  gone.SetIniFileName(dir.path() + "/no/such/folder/Kelvanto.ini");
  EXPECT_FALSE(gone.CanSave());
  gone.AddReopenItem(a, true);
  EXPECT_EQ(gone.Count(), 1);
  EXPECT_FALSE(QDir(dir.path() + "/no").exists());
}
