// SPDX-License-Identifier: GPL-3.0-or-later
// The program's own version check against a real HTTP server on loopback: the status
// texts, the notification in the window's corner, and Install handing the verified
// package to the desktop.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include "tests/support/test_support.h"
#include "shell/main_settings.h"
#include "shell/ui/form_kelvanto.h"
#include "shell/ui/link_labels.h"
#include "shell/ui/update_windows.h"
#include "update/version_handler.h"
#include "widgets/visual_style.h"

using namespace kv;

namespace {

// python's http.server serving a folder on a free loopback port.
class HttpServer {
 public:
  // Starts Python's http.server on port 0, so the system picks a free port, then reads its output
  // for up to 10 seconds until a "port N" appears. If none appears, FPort stays 0, and every test
  // checks Port() > 0 before going on.
  explicit HttpServer(const QString& dir) {
    // Both output streams are read as one, so the regular expression sees the port wherever the
    // server prints it.
    FProc.setProcessChannelMode(QProcess::MergedChannels);
    // "-u" turns off Python's output buffering, so the port line arrives at once instead of
    // waiting in a buffer.
    FProc.start("python3", {"-u", "-m", "http.server", "0", "--bind", "127.0.0.1", "--directory", dir});
    QElapsedTimer t;
    t.start();
    QByteArray out;
    static const QRegularExpression re("port (\\d+)");
    while (t.elapsed() < 10000 && FPort == 0) {
      FProc.waitForReadyRead(200);
      // Output is collected across reads, because the port line may arrive split over two reads.
      out += FProc.readAll();
      const auto m = re.match(QString::fromUtf8(out));
      if (m.hasMatch()) FPort = m.captured(1).toInt();
    }
  }
  // Waits up to 3 seconds after the kill, so the server has ended before the test's folders are
  // removed.
  ~HttpServer() {
    FProc.kill();
    FProc.waitForFinished(3000);
  }
  QString Base() const { return QStringLiteral("http://127.0.0.1:%1").arg(FPort); }
  int Port() const { return FPort; }

 private:
  QProcess FProc;
  int FPort = 0;
};

// Each test starts a real form against a server serving `root`. `questions` collects every message
// box text, and `opened` sees each URL handed to the desktop.
struct UpdateCheckTest : ::testing::Test {
  QTemporaryDir exeDir;  // no marker file: the check runs
  QTemporaryDir root;
  QStringList questions;
  const QList<QUrl>& opened = test::Outside().Opened;

  void SetUp() override {
    QDir(root.path()).mkpath("Kelvanto");
    // Clearing the record means opens from an earlier test do not count in this one.
    test::Outside().Clear();
  }
  void TearDown() override {
    // Clears the update server address, so one set while this test ran does not carry into the
    // next.
    SetUpdateServerBaseAddress({});
  }
  // Writes the version file and the package under Kelvanto/, where the server offers them as
  // /Kelvanto/Kelvanto.txt and /Kelvanto/Kelvanto.deb.
  void Publish(const QByteArray& versionFile, const QByteArray& package) {
    QFile v(root.filePath("Kelvanto/Kelvanto.txt"));
    ASSERT_TRUE(v.open(QIODevice::WriteOnly));
    v.write(versionFile);
    QFile p(root.filePath("Kelvanto/Kelvanto.deb"));
    ASSERT_TRUE(p.open(QIODevice::WriteOnly));
    p.write(package);
  }
  // Writes a settings file whose UpdateServer entry names the loopback server; every test calls it
  // before Show.
  static void PointSettingsAt(const QString& server) {
    QFileInfo fi(MainSettingsFileName());
    QDir().mkpath(fi.absolutePath());
    QFile f(fi.absoluteFilePath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[General]\nUpdateServer=" + server.toUtf8() + "\n");
  }
  std::unique_ptr<TFormKelvanto> Show() {
    TFormKelvantoOptions o;
    o.ExePath = exeDir.path();
    // A 10 ms delay starts the version check almost at once after the window shows.
    o.VersionCheckDelayMs = 10;
    auto f = std::make_unique<TFormKelvanto>(o);
    f->SelectInitialDeviceHook = [] { return dtRDC210; };
    // Records every message box and answers Cancel, so a save prompt declines and an error box
    // never blocks the test.
    f->MessageBoxHook = [this](QMessageBox::Icon, const QString& text, QMessageBox::StandardButtons) {
      questions << text;
      return QMessageBox::Cancel;
    };
    f->show();
    EXPECT_TRUE(QTest::qWaitFor([&] { return f->InitialShowDone(); }, 5000));
    return f;
  }
};

}  // namespace

TEST_F(UpdateCheckTest, NewerVersionShowsNotificationAndInstallOpensVerifiedPackage) {
  HttpServer server(root.path());
  ASSERT_GT(server.Port(), 0);
  const QByteArray package = "a package of the next version";
  // The version file holds a version line, then the package's SHA-256 in hex; Install later checks
  // the downloaded package against this sum.
  Publish("99.0.0.1\nsha256=" + QCryptographicHash::hash(package, QCryptographicHash::Sha256).toHex() + "\n", package);
  PointSettingsAt(server.Base());
  auto f = Show();
  // Read straight after Show, before the check can have answered.
  EXPECT_EQ(f->findChild<QLabel*>("LblUpdateStatus")->text(), "Checking for new version of Kelvanto...");
  // The notification appears only once the package has been downloaded, so this waits up to 10
  // seconds.
  ASSERT_TRUE(QTest::qWaitFor([&] { return f->NewVersionNotification() && f->NewVersionNotification()->isVisible(); }, 10000));
  TFormNewVersionNotification* n = f->NewVersionNotification();
  EXPECT_EQ(n->windowTitle(), "New Kelvanto Version");
  EXPECT_EQ(n->findChild<QLabel*>("LblNewVersion")->text(),
            "A new version of Kelvanto has been downloaded and is ready to install.");
  EXPECT_TRUE(f->findChild<QPushButton*>("BtnInstallNewVersion")->isVisible());
  EXPECT_FALSE(f->findChild<QLabel*>("LblUpdateStatus")->isVisible());
  // 40 pixels inside the main window's bottom-right corner, without taking the focus.
  const QRect main = f->frameGeometry(), own = n->frameGeometry();
  // Example: main left 100, width 800, notification width 300 gives 100 + 800 − 300 − 40 = 560.
  EXPECT_EQ(own.left(), main.left() + main.width() - own.width() - 40);
  EXPECT_EQ(own.top(), main.top() + main.height() - own.height() - 40);
  EXPECT_TRUE(n->testAttribute(Qt::WA_ShowWithoutActivating));
  // Install and Later sit at the right, 10 pixels apart.
  auto* install = n->findChild<QPushButton*>("BtnInstall");
  auto* later = n->findChild<QPushButton*>("BtnLater");
  // QRect::right() is left + width − 1, hence the −1. Example: Install's right edge 199 and
  // Later's left 210 give 210 − 199 − 1 = 10.
  EXPECT_EQ(later->geometry().left() - install->geometry().right() - 1, 10);

  // A changed document and Cancel at the save prompt: nothing happens, the window stays.
  f->OpenSaveHandler().SetModified(true);
  install->click();
  EXPECT_EQ(questions.size(), 1);
  EXPECT_TRUE(opened.isEmpty());
  EXPECT_TRUE(n->isVisible());
  EXPECT_TRUE(f->isVisible());

  f->OpenSaveHandler().SetModified(false);
  install->click();
  ASSERT_EQ(opened.size(), 1);
  // The desktop got a local file, whose bytes must equal the published package.
  const QString file = opened[0].toLocalFile();
  QFile got(file);
  ASSERT_TRUE(got.open(QIODevice::ReadOnly));
  EXPECT_EQ(got.readAll(), package);
  // The program hides its window only after the desktop took the package.
  EXPECT_FALSE(f->isVisible());
}

// Install closes the program only when the desktop took the verified package: a package
// changed since its download, or one no installer opens, leaves the program running.
TEST_F(UpdateCheckTest, InstallWithoutAnOpenedPackageKeepsTheProgram) {
  HttpServer server(root.path());
  ASSERT_GT(server.Port(), 0);
  const QByteArray package = "a package of the next version";
  Publish("99.0.0.1\nsha256=" + QCryptographicHash::hash(package, QCryptographicHash::Sha256).toHex() + "\n", package);
  PointSettingsAt(server.Base());
  auto f = Show();
  ASSERT_TRUE(QTest::qWaitFor([&] { return f->NewVersionNotification() && f->NewVersionNotification()->isVisible(); }, 10000));
  auto* install = f->NewVersionNotification()->findChild<QPushButton*>("BtnInstall");

  // With OpenAnswer false the desktop refuses: the open is attempted and recorded, but the program
  // keeps running and reports why.
  test::Outside().OpenAnswer = false;
  install->click();
  ASSERT_EQ(questions.size(), 1);
  EXPECT_TRUE(questions[0].startsWith("The new version cannot be installed:")) << questions[0].toStdString();
  EXPECT_EQ(opened.size(), 1);
  EXPECT_TRUE(f->isVisible());
  EXPECT_TRUE(f->NewVersionNotification()->isVisible());

  test::Outside().OpenAnswer = true;
  const QString file = opened[0].toLocalFile();
  QFile changed(file);
  ASSERT_TRUE(changed.open(QIODevice::Append));
  // One appended byte changes the checksum, so Install refuses before asking the desktop, and
  // `opened` keeps its single entry.
  changed.write("!");
  changed.close();
  install->click();
  ASSERT_EQ(questions.size(), 2);
  EXPECT_TRUE(questions[1].contains("no longer matches its checksum")) << questions[1].toStdString();
  EXPECT_EQ(opened.size(), 1);
  EXPECT_TRUE(f->isVisible());
}

TEST_F(UpdateCheckTest, StatusTextsForLatestVersionAndUnreachableServer) {
  {
    HttpServer server(root.path());
    ASSERT_GT(server.Port(), 0);
    Publish("0.0.0.1\n", "old");
    PointSettingsAt(server.Base());
    auto f = Show();
    auto* status = f->findChild<QLabel*>("LblUpdateStatus");
    EXPECT_TRUE(QTest::qWaitFor([&] { return status->text() == "You are running the latest version of Kelvanto"; }, 10000))
        << status->text().toStdString();
    EXPECT_EQ(f->NewVersionNotification(), nullptr);
  }
  // The server went out of scope with the block above, so the second form's check must fail.
  PointSettingsAt("http://127.0.0.1:9");  // nothing listens on the discard port
  auto f = Show();
  auto* status = f->findChild<QLabel*>("LblUpdateStatus");
  EXPECT_TRUE(QTest::qWaitFor(
      [&] { return status->text() == "Version check of Kelvanto failed. Please check your internet connection"; }, 10000))
      << status->text().toStdString();
}
