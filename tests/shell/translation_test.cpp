// SPDX-License-Identifier: GPL-3.0-or-later
// Translation is process-wide (locale, bound domain): the checks run in a child process
// of this test program with the language set in its environment.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <clocale>

#include "base/translate.h"
#include "shell/open_save_handler.h"
#include "shell/reopen_list.h"

using namespace kv;

namespace {
bool InChild() { return qEnvironmentVariableIsSet("KV_TRANSLATION_CHILD"); }

// Runs the named child test with LANGUAGE=de on the C.UTF-8 locale (present on every
// system; gettext honours LANGUAGE with any locale other than plain "C").
void RunChild(const char* filter, const QString& programDir) {
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("KV_TRANSLATION_CHILD", "1");
  env.insert("KV_TRANSLATION_DIR", programDir);
  env.remove("LC_ALL");
  env.remove("LC_MESSAGES");
  env.insert("LANG", "C.UTF-8");
  env.insert("LANGUAGE", "de");
  p.setProcessEnvironment(env);
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(QCoreApplication::applicationFilePath(), {QString("--gtest_filter=") + filter});
  ASSERT_TRUE(p.waitForFinished(60000));
  EXPECT_EQ(p.exitCode(), 0) << p.readAll().toStdString();
}
}  // namespace

TEST(Translation, GermanFromTheCompiledCatalogue) {
  const QString bin = qEnvironmentVariable("KV_BIN_DIR");
  if (bin.isEmpty()) GTEST_SKIP() << "KV_BIN_DIR not set (run through ctest)";
  ASSERT_TRUE(QFile::exists(bin + "/locale/de/LC_MESSAGES/default.mo"));
  RunChild("TranslationChild.German", bin);
}

TEST(TranslationChild, German) {
  if (!InChild()) GTEST_SKIP() << "runs in the child process only";
  setlocale(LC_ALL, "");
  InitTranslation(qEnvironmentVariable("KV_TRANSLATION_DIR").toStdString());
  ASSERT_TRUE(TranslationActive());
  EXPECT_EQ(TranslationProblem(), "");
  EXPECT_STREQ(_("Open..."), "Öffnen...");
  EXPECT_STREQ(_("Recent files"), "Zuletzt geöffnete Dateien");
  EXPECT_STREQ(_("Dark Theme"), "Dunkles Design");
  EXPECT_STREQ(_("Device connected to:"), "Gerät angeschlossen an:");
  // The core's own texts go through the same catalogue.
  TOpenSaveHandler h;
  h.SetDefaultExt("kvset");
  EXPECT_EQ(h.SaveQuestionText(), QString::fromUtf8("Änderungen an Untitled.kvset speichern?"));
  EXPECT_EQ(QString::fromUtf8(_("Open ")), QString::fromUtf8("Öffnen: "));
  // A text without translation stays English.
  EXPECT_STREQ(_("No such text in any catalogue"), "No such text in any catalogue");
}

TEST(Translation, ACatalogueNotInUtf8SwitchesTranslationOff) {
  const QString msgfmt = QStandardPaths::findExecutable("msgfmt");
  if (msgfmt.isEmpty()) GTEST_SKIP() << "msgfmt not installed";
  QTemporaryDir dir;
  const QString lc = dir.path() + "/locale/de/LC_MESSAGES";
  ASSERT_TRUE(QDir().mkpath(lc));
  {
    QFile po(dir.path() + "/de.po");
    ASSERT_TRUE(po.open(QIODevice::WriteOnly));
    po.write("msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=ISO-8859-1\\n\"\n\n"
             "msgid \"Open...\"\nmsgstr \"\xD6" "ffnen...\"\n");
  }
  ASSERT_EQ(QProcess::execute(msgfmt, {"-o", lc + "/default.mo", dir.path() + "/de.po"}), 0);
  RunChild("TranslationChild.NotUtf8", dir.path());
}

TEST(TranslationChild, NotUtf8) {
  if (!InChild()) GTEST_SKIP() << "runs in the child process only";
  setlocale(LC_ALL, "");
  InitTranslation(qEnvironmentVariable("KV_TRANSLATION_DIR").toStdString());
  EXPECT_FALSE(TranslationActive());
  EXPECT_NE(TranslationProblem().find("UTF-8"), std::string::npos);
  EXPECT_STREQ(_("Open..."), "Open...");
}
