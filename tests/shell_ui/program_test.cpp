// SPDX-License-Identifier: GPL-3.0-or-later
// The kelvanto program itself, started offscreen with a private home: one instance per
// user, and German texts from the built catalogue.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "tests/shell_ui/shell_ui_test_support.h"
#include "tests/support/test_support.h"

using namespace kv;

namespace {

// Path of the built kelvanto binary in the test binary directory.
QString Program() { return test::BinDir() + "/kelvanto"; }

// A private home whose settings switch the version check off (no network in tests).
struct Home {
  QTemporaryDir dir;
  Home() {
    // The settings file sits under the private data folder. It turns AutomaticUpdates off.
    const QString settings = dir.path() + "/data/Orrimet/Kelvanto";
    QDir().mkpath(settings);
    QFile f(settings + "/Kelvanto.ini");
    if (f.open(QIODevice::WriteOnly)) f.write("[General]\nAutomaticUpdates=0\n");
  }
  // Environment for child processes: the private home, its folders and the offscreen platform.
  QStringList Env() const { return test::PrivateEnvironment(dir.path()); }
};

}  // namespace

TEST(KelvantoProgram, SecondStartRaisesTheFirstAndEnds) {
  Home home;
  QProcess first;
  first.setEnvironment(home.Env());
  first.start(Program(), {"--family", "rdc210", "--trace"});
  ASSERT_TRUE(first.waitForStarted(5000));
  QByteArray out;
  // With --trace the program prints "shown" on standard output. This polls for up to about 10 s in
  // 100 ms steps.
  for (int i = 0; i < 100 && !out.contains("shown"); ++i) {
    first.waitForReadyRead(100);
    out += first.readAllStandardOutput();
  }
  ASSERT_TRUE(out.contains("shown")) << first.readAllStandardError().toStdString();

  QProcess second;
  second.setEnvironment(home.Env());
  // A second start with a file argument under the same home must end on its own with code 0 and
  // never open a window.
  second.start(Program(), {"--trace", "/tmp/some.kvset"});
  EXPECT_TRUE(second.waitForFinished(10000));
  EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(second.exitCode(), 0);
  EXPECT_FALSE(second.readAllStandardOutput().contains("shown"));  // it never got a window

  // The first instance reports "raised" after the second start has contacted it, and it keeps
  // running.
  for (int i = 0; i < 50 && !out.contains("raised"); ++i) {
    first.waitForReadyRead(100);
    out += first.readAllStandardOutput();
  }
  EXPECT_TRUE(out.contains("raised"));
  EXPECT_EQ(first.state(), QProcess::Running);
  first.kill();
  first.waitForFinished(5000);
  if (second.state() != QProcess::NotRunning) {
    second.kill();
    second.waitForFinished(5000);
  }
}

TEST(KelvantoProgram, GermanStartShowsGermanCaptions) {
  Home home;
  QStringList env = home.Env();
  // LANGUAGE=de with LC_ALL empty selects German. --print-captions prints one "name<TAB>caption"
  // line per item and exits.
  env << "LANG=C.UTF-8" << "LANGUAGE=de" << "LC_ALL=";
  QProcess p;
  p.setEnvironment(env);
  p.start(Program(), {"--family", "rdc210", "--print-captions"});
  ASSERT_TRUE(p.waitForFinished(20000));
  const QString out = QString::fromUtf8(p.readAllStandardOutput());
  EXPECT_TRUE(out.contains("MenuFile\t&Datei\n")) << out.toStdString();
  EXPECT_TRUE(out.contains(QString::fromUtf8("ActionFileOpen\tÖ&ffnen...\n")));
  EXPECT_TRUE(out.contains("LblLastSync\tEinstellungen synchronisiert: noch nicht\n"));
}
