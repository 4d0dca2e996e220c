// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <sys/stat.h>
#include <unistd.h>

#include "update/product_version.h"
#include "update/version_handler.h"

using namespace kv;

namespace {

// A real HTTP server on loopback serving a folder.
class HttpServer {
 public:
  explicit HttpServer(const QString& dir) {
    proc_.setProcessChannelMode(QProcess::MergedChannels);
    proc_.start("python3", {"-u", "-m", "http.server", "0", "--bind", "127.0.0.1", "--directory", dir});
    QElapsedTimer t;
    t.start();
    QByteArray out;
    static const QRegularExpression re("port (\\d+)");
    while (t.elapsed() < 10000) {
      proc_.waitForReadyRead(200);
      out += proc_.readAll();
      auto m = re.match(QString::fromUtf8(out));
      if (m.hasMatch()) {
        port_ = m.captured(1).toInt();
        break;
      }
    }
  }
  ~HttpServer() {
    proc_.kill();
    proc_.waitForFinished(3000);
  }
  QString Url(const QString& path) const { return QString("http://127.0.0.1:%1/%2").arg(port_).arg(path); }
  int port() const { return port_; }

 private:
  QProcess proc_;
  int port_ = 0;
};

void WriteFile(const QString& path, const QByteArray& data) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(data);
}

QByteArray Sha(const QByteArray& d) { return QCryptographicHash::hash(d, QCryptographicHash::Sha256).toHex(); }

QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A real folder (not a link), ours, that no one else may enter.
bool IsPrivateFolder(const QString& path) {
  struct stat st {};
  return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
         (st.st_mode & 077) == 0;
}

struct VersionHandlerTest : ::testing::Test {
  // One server for the suite: starting python is the slow part.
  static inline QTemporaryDir* rootDir = nullptr;
  static inline HttpServer* sharedServer = nullptr;
  static void SetUpTestSuite() {
    rootDir = new QTemporaryDir;
    QDir(rootDir->path()).mkpath("Kelvanto");
    sharedServer = new HttpServer(rootDir->path());
  }
  static void TearDownTestSuite() {
    delete sharedServer;
    delete rootDir;
  }
  struct Root {
    QString path() const { return rootDir->path(); }
  } root;
  QTemporaryDir downloads;
  HttpServer* server = nullptr;
  void SetUp() override {
    server = sharedServer;
    ASSERT_GT(server->port(), 0);
  }
  std::unique_ptr<TVersionHandler> Handler(const QString& local) {
    auto h = std::make_unique<TVersionHandler>();
    h->SetBuildVersion(local);
    h->VersionFileURL = server->Url("Kelvanto/Kelvanto.txt");
    h->SetupFileURL = server->Url("Kelvanto/Kelvanto.exe");
    h->SetupTempFileName = downloads.path() + "/Setup.exe";
    h->StartDelayMs = 10;
    return h;
  }
};

}  // namespace

TEST_F(VersionHandlerTest, ComparesFieldByField) {
  struct Case { const char* file; TNewVersionResult result; const char* server; };
  const Case cases[] = {
      {"3.1.0.12\n", nvrFalse, "3.1.0.12"},
      {"3.1.0.13\r\n", nvrTrue, "3.1.0.13"},
      {"3.0.9.99", nvrFalse, "3.0.9.99"},
      {"\n  \n 3.2.0.1 \nignored\n", nvrTrue, "3.2.0.1"},
      {"\n\n", nvrFalse, ""},
  };
  auto h = Handler("3.1.0.12");
  for (const auto& c : cases) {
    WriteFile(root.path() + "/Kelvanto/Kelvanto.txt", c.file);
    EXPECT_EQ(h->NewVersion(), c.result) << c.file;
    EXPECT_EQ(h->VersionOnServer(), c.server);
  }
  EXPECT_TRUE(h->LastSuccessfulCheck().isValid());
}

TEST_F(VersionHandlerTest, BackgroundCheckDownloadsOnlyAVerifiedFile) {
  QByteArray payload("installer bytes");
  WriteFile(root.path() + "/Kelvanto/Kelvanto.exe", payload);
  WriteFile(root.path() + "/Kelvanto/Kelvanto.txt", "3.2.0.0\nsha256=" + Sha(payload).toUpper() + "\n");
  auto h = Handler("3.1.0.12");
  QSignalSpy newVersion(h.get(), &TVersionHandler::OnNewVersion);
  QSignalSpy progress(h.get(), &TVersionHandler::OnProgress);
  QSignalSpy noUpdates(h.get(), &TVersionHandler::OnNoUpdates);
  h->CheckVersionAsTask();
  ASSERT_TRUE(newVersion.wait(10000));
  QFile f(h->SetupTempFileName);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), payload);
  if (progress.count() == 0) ASSERT_TRUE(progress.wait(5000));
  EXPECT_EQ(progress.count(), 1);  // collected and delivered once
  EXPECT_TRUE(progress.at(0).at(0).toStringList().contains("Done"));
  EXPECT_EQ(noUpdates.count(), 0);

  // What is handed on later is checked again: the verified file by its full path, and
  // nothing once it was changed.
  QString error;
  EXPECT_EQ(h->VerifiedDownload(&error), QFileInfo(h->SetupTempFileName).absoluteFilePath());
  WriteFile(h->SetupTempFileName, payload + "!");
  EXPECT_TRUE(h->VerifiedDownload(&error).isEmpty());
  EXPECT_TRUE(error.contains("no longer matches its checksum")) << error.toStdString();
  QFile::remove(h->SetupTempFileName);
  EXPECT_TRUE(h->VerifiedDownload(&error).isEmpty());
}

// Every connection sets the checker up again, also while the check of the previous one
// still runs on its thread: that check goes on with what it was started with (the race
// shows under ThreadSanitizer; the outcome shows it everywhere).
TEST_F(VersionHandlerTest, ARunningCheckKeepsWhatItWasStartedWith) {
  const QByteArray payload("device package");
  WriteFile(root.path() + "/Kelvanto/Kelvanto.exe", payload);
  WriteFile(root.path() + "/Kelvanto/Kelvanto.txt", "3.2.0.0\nsha256=" + Sha(payload) + "\n");
  auto h = Handler("3.1.0.12");
  h->StartDelayMs = 200;
  const QString started = h->SetupTempFileName;
  QSignalSpy newVersion(h.get(), &TVersionHandler::OnNewVersion);
  QSignalSpy noUpdates(h.get(), &TVersionHandler::OnNoUpdates);
  h->CheckVersionAsTask();
  for (int i = 0; h->TaskRunning(); ++i) {
    // A device that already runs the newest, and a package of another name.
    h->SetBuildVersion(QString("9.%1").arg(i));
    h->SetupTempFileName = downloads.path() + QString("/other%1.pk").arg(i % 8);
    QThread::usleep(200);
  }
  ASSERT_TRUE(newVersion.count() > 0 || newVersion.wait(10000));
  QTest::qWait(50);  // the end of the task is reported too
  EXPECT_EQ(noUpdates.count(), 0);
  EXPECT_EQ(ReadAll(started), payload);
  EXPECT_EQ(QDir(downloads.path()).entryList({"other*"}, QDir::Files).size(), 0);
  EXPECT_EQ(h->VerifiedDownload(), QFileInfo(started).absoluteFilePath());
}

// A new check while one runs (a device connected again meanwhile) stops that one; only
// the new one reports.
TEST_F(VersionHandlerTest, ANewCheckReplacesTheOneStillRunning) {
  const QByteArray payload("device package");
  WriteFile(root.path() + "/Kelvanto/Kelvanto.exe", payload);
  WriteFile(root.path() + "/Kelvanto/Kelvanto.txt", "3.2.0.0\nsha256=" + Sha(payload) + "\n");
  auto h = Handler("3.2.0.0");
  h->StartDelayMs = 60000;
  QSignalSpy newVersion(h.get(), &TVersionHandler::OnNewVersion);
  QSignalSpy noUpdates(h.get(), &TVersionHandler::OnNoUpdates);
  h->CheckVersionAsTask();
  h->SetBuildVersion("3.1.0.0");
  h->StartDelayMs = 10;
  QElapsedTimer t;
  t.start();
  h->CheckVersionAsTask();
  EXPECT_LT(t.elapsed(), 2000);
  ASSERT_TRUE(newVersion.wait(10000));
  QTest::qWait(200);
  EXPECT_EQ(newVersion.count(), 1);
  EXPECT_EQ(noUpdates.count(), 0);
}

TEST_F(VersionHandlerTest, WrongOrMissingChecksumIsAnErrorAndLeavesNoFile) {
  WriteFile(root.path() + "/Kelvanto/Kelvanto.exe", "tampered");
  for (QByteArray second : {QByteArray("sha256=" + Sha("original")), QByteArray()}) {
    WriteFile(root.path() + "/Kelvanto/Kelvanto.txt", "3.2.0.0\n" + second + "\n");
    auto h = Handler("3.1.0.12");
    WriteFile(h->SetupTempFileName, "old download");
    QSignalSpy newVersion(h.get(), &TVersionHandler::OnNewVersion);
    QSignalSpy error(h.get(), &TVersionHandler::OnError);
    h->CheckVersionAsTask();
    ASSERT_TRUE(error.wait(10000)) << second.constData();
    EXPECT_EQ(newVersion.count(), 0);
    EXPECT_FALSE(QFile::exists(h->SetupTempFileName));
  }
}

TEST_F(VersionHandlerTest, AnOversizedVersionFileIsAnError) {
  // Its first line would announce a newer version; the size alone makes it no version file.
  WriteFile(root.path() + "/Kelvanto/Kelvanto.txt", "9.9.9.9\n" + QByteArray(100 * 1024, '#') + "\n");
  auto h = Handler("3.1.0.12");
  EXPECT_EQ(h->NewVersion(), nvrError);
  EXPECT_TRUE(h->LastErrorText().contains("larger than 65536 bytes")) << h->LastErrorText().toStdString();
  EXPECT_TRUE(h->VersionOnServer().isEmpty());
}

TEST_F(VersionHandlerTest, AnOversizedPackageIsRefusedAndLeavesNothing) {
  const QByteArray payload(8192, 'x');
  WriteFile(root.path() + "/Kelvanto/Kelvanto.exe", payload);
  WriteFile(root.path() + "/Kelvanto/Kelvanto.txt", "9.9.9.9\nsha256=" + Sha(payload) + "\n");
  auto h = Handler("3.1.0.12");
  ASSERT_EQ(h->NewVersion(), nvrTrue);
  h->MaxSetupFileSize = 4096;
  EXPECT_FALSE(h->LoadSetupFile());
  EXPECT_TRUE(h->LastErrorText().contains("larger than 4096 bytes")) << h->LastErrorText().toStdString();
  EXPECT_TRUE(QDir(downloads.path()).isEmpty());  // no part file either
  h->MaxSetupFileSize = payload.size();
  ASSERT_TRUE(h->LoadSetupFile()) << h->LastErrorText().toStdString();
  EXPECT_EQ(ReadAll(h->SetupTempFileName), payload);
}

// Someone who can write into the download folder puts a link where the package goes:
// the download replaces the link and leaves the file it points to alone.
TEST_F(VersionHandlerTest, ADownloadReplacesALinkAtItsNameInsteadOfWritingThroughIt) {
  const QByteArray payload("installer bytes");
  WriteFile(root.path() + "/Kelvanto/Kelvanto.exe", payload);
  WriteFile(root.path() + "/Kelvanto/Kelvanto.txt", "3.2.0.0\nsha256=" + Sha(payload) + "\n");
  auto h = Handler("3.1.0.12");
  const QString victim = downloads.filePath("victim.txt");
  WriteFile(victim, "keep me");
  ASSERT_TRUE(QFile::link(victim, h->SetupTempFileName));
  ASSERT_EQ(h->NewVersion(), nvrTrue);
  ASSERT_TRUE(h->LoadSetupFile()) << h->LastErrorText().toStdString();
  EXPECT_EQ(ReadAll(victim), "keep me");
  EXPECT_FALSE(QFileInfo(h->SetupTempFileName).isSymLink());
  EXPECT_EQ(ReadAll(h->SetupTempFileName), payload);
  EXPECT_EQ(QDir(downloads.path()).entryList(QDir::Files | QDir::System).size(), 2);
}

// The installer's default place is a folder of the user's own, never a fixed name in the
// shared temporary folder; a prepared folder is taken only when it is truly ours.
TEST(DownloadFolder, PrivateToTheUserAndNeverAPreparedLink) {
  const TProductVersionHandler& product = TProductVersionHandler::Instance();
  const QString downloads = qEnvironmentVariable("XDG_CACHE_HOME") + "/" + product.CompanyName + "/" +
                            product.ProductName + "/Downloads";
  ASSERT_TRUE(QDir().mkpath(downloads));
  ASSERT_TRUE(QFile::setPermissions(downloads, QFile::Permissions(0x7777)));  // open to everyone
  {
    TVersionHandler h;
    EXPECT_EQ(h.SetupTempFileName, downloads + "/Setup.exe");
    EXPECT_TRUE(IsPrivateFolder(downloads));
    EXPECT_NE(QFileInfo(h.SetupTempFileName).absolutePath(), QDir(QDir::tempPath()).absolutePath());
  }
  // A link in its place, to a folder everyone may write to, is not followed.
  QTemporaryDir elsewhere;
  ASSERT_TRUE(QDir(downloads).removeRecursively());
  ASSERT_TRUE(QFile::link(elsewhere.path(), downloads));
  {
    TVersionHandler h;
    const QString folder = QFileInfo(h.SetupTempFileName).absolutePath();
    EXPECT_FALSE(h.SetupTempFileName.startsWith(downloads + "/"));
    EXPECT_FALSE(h.SetupTempFileName.startsWith(elsewhere.path() + "/"));
    EXPECT_TRUE(IsPrivateFolder(folder)) << folder.toStdString();
    if (folder.startsWith(QDir::tempPath() + "/")) QDir(folder).removeRecursively();
  }
  QFile::remove(downloads);
}

TEST_F(VersionHandlerTest, UnreachableServerReportsCheckFailed) {
  auto h = Handler("3.1.0.12");
  QTcpServer closed;
  ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
  int port = closed.serverPort();
  closed.close();  // nothing listens there any more
  h->VersionFileURL = QString("http://127.0.0.1:%1/Kelvanto/Kelvanto.txt").arg(port);
  QSignalSpy failed(h.get(), &TVersionHandler::OnVersionCheckFailed);
  QSignalSpy noUpdates(h.get(), &TVersionHandler::OnNoUpdates);
  h->CheckVersionAsTask();
  ASSERT_TRUE(failed.wait(10000));
  EXPECT_TRUE(h->VersionCheckFail());
  EXPECT_TRUE(h->NoUpdates());
  EXPECT_EQ(noUpdates.count(), 0);
}

TEST_F(VersionHandlerTest, NoUpdatesOnTheCallingThreadAndTerminate) {
  WriteFile(root.path() + "/Kelvanto/Kelvanto.txt", "3.1.0.12\n");
  auto h = Handler("3.1.0.12");
  QSignalSpy noUpdates(h.get(), &TVersionHandler::OnNoUpdates);
  QSignalSpy progress(h.get(), &TVersionHandler::OnProgress);
  h->CheckVersion();
  EXPECT_EQ(noUpdates.count(), 1);
  EXPECT_GT(progress.count(), 1);  // outside a task each text goes out at once

  h->StartDelayMs = 60000;
  h->CheckVersionAsTask();
  QElapsedTimer t;
  t.start();
  h->TerminateTask();
  EXPECT_LT(t.elapsed(), 2000);
  EXPECT_FALSE(h->TaskRunning());
}
