// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include "shell/mail.h"
#include "tests/support/test_support.h"

using namespace kv;

TEST(Mail, EscapesEverySpecialCharacterAndNothingElse) {
  struct Case {
    QString in;
    QString out;
  };
  const Case cases[] = {
      {"\n", "%0A"}, {"\r", "%0D"}, {" ", "%20"},  {"\"", "%22"}, {"#", "%23"},
      {"%", "%25"},  {"+", "%2B"},  {"<", "%3C"},  {">", "%3E"},  {"?", "%3F"},
      {"a&b=c/d:e;f,g'h", "a&b=c/d:e;f,g'h"},
      {QString::fromUtf8("Kälte 100%"), QString::fromUtf8("Kälte%20100%25")},
  };
  for (const auto& c : cases) EXPECT_EQ(MailEscape(c.in), c.out) << c.in.toStdString();
}

TEST(Mail, MailtoLink) {
  EXPECT_EQ(BuildMailtoUrl("a@x.org;b@y.org", "Kelvanto mobile file", "Plant #2\nsee file"),
            "mailto:a@x.org,b@y.org?subject=Kelvanto%20mobile%20file&body=Plant%20%232%0Asee%20file");
  EXPECT_EQ(BodyWithAttachmentNote("Hello", {"/p/a.kvset", "/p/b.kvset"}),
            "Hello\nProject file could not be attached automatically. Please manually attach the project "
            "file:\n/p/a.kvset\n/p/b.kvset");
  EXPECT_EQ(BodyWithAttachmentNote("Hello", {}), "Hello");
}

TEST(Mail, TheCutNeverSplitsAnEscape) {
  // Where the '%' of the escape nearest to the limit stands decides the cut.
  struct Case {
    int percentAt;  // index of '%' counted from the limit (limit - 1 is the last kept character)
    int length;
  };
  const int limit = kMaxMailCommandLength;
  const Case cases[] = {{limit - 1, limit - 1}, {limit - 2, limit - 2}, {limit - 3, limit}, {limit, limit}};
  for (const auto& c : cases) {
    QString text(limit + 10, QLatin1Char('a'));
    text.replace(c.percentAt, 3, "%23");
    const QString cut = CutMailCommand(text);
    EXPECT_EQ(cut.size(), c.length) << c.percentAt;
    EXPECT_EQ(cut, text.left(c.length));
  }
  EXPECT_EQ(CutMailCommand("short"), "short");

  // Whole links: a body of escapes of any phase never ends in a broken escape.
  const QRegularExpression brokenEnd("%[0-9A-F]?$");
  for (int pad = 0; pad < 3; ++pad) {
    const QString url = BuildMailtoUrl("a@x.org", QString(pad, 'x'), QString(20000, '#'));
    EXPECT_LE(url.size(), limit);
    EXPECT_GE(url.size(), limit - 2);
    EXPECT_FALSE(brokenEnd.match(url).hasMatch()) << url.right(5).toStdString();
  }
}

namespace {
// PATH set for one test and restored after it.
struct PathGuard {
  QByteArray old = qgetenv("PATH");
  explicit PathGuard(const QString& path) { qputenv("PATH", path.toUtf8()); }
  ~PathGuard() { qputenv("PATH", old); }
};
}  // namespace

TEST(Mail, XdgEmailGetsArgumentsAndAttachments) {
  test::TRecordedOutsidePrograms outside;
  SetOutsidePrograms(&outside);
  QTemporaryDir dir;
  const QString script = dir.path() + "/xdg-email";
  {
    QFile f(script);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("#!/bin/sh\n");
  }
  QFile::setPermissions(script, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  PathGuard path(dir.path() + ":/usr/bin:/bin");
  const QString attachment = dir.path() + "/Plant 1; rm -rf.kvset";
  EXPECT_TRUE(SendFileByMail("Kelvanto mobile file", "", true, {attachment}, "a@x.org; b@y.org"));
  ASSERT_EQ(outside.Detached.size(), 1);
  EXPECT_EQ(outside.Detached[0].Program, script);
  // One argument each, the attachment's blanks and ';' included: no shell ever sees them.
  EXPECT_EQ(outside.Detached[0].Arguments, QStringList({"--utf8", "--subject", "Kelvanto mobile file", "--attach",
                                                        attachment, "a@x.org", "b@y.org"}));
  EXPECT_TRUE(outside.Opened.isEmpty());
  // The mail program did not start: the link goes to the desktop instead.
  outside.Clear();
  outside.DetachAnswer = false;
  EXPECT_TRUE(SendFileByMail("s", "", true, {}, "a@x.org"));
  EXPECT_EQ(outside.Opened.size(), 1);
  SetOutsidePrograms(nullptr);
}

TEST(Mail, WithoutXdgEmailTheLinkGoesToTheDesktop) {
  test::TRecordedOutsidePrograms outside;
  SetOutsidePrograms(&outside);
  QTemporaryDir empty;
  PathGuard path(empty.path());
  EXPECT_TRUE(SendFileByMail("Kelvanto mobile file", "", true, {"/p/a b.kvset"}, "a@x.org"));
  EXPECT_TRUE(outside.Detached.isEmpty());
  ASSERT_EQ(outside.Opened.size(), 1);
  EXPECT_EQ(outside.Opened[0].toString(QUrl::FullyEncoded),
            "mailto:a@x.org?subject=Kelvanto%20mobile%20file&body=Project%20file%20could%20not%20be%20attached%"
            "20automatically.%20Please%20manually%20attach%20the%20project%20file:%0A/p/a%20b.kvset");
  // Nothing could be started: the caller tells the user.
  outside.OpenAnswer = false;
  EXPECT_FALSE(SendFileByMail("s", "b", true, {}));
  SetOutsidePrograms(nullptr);
}
