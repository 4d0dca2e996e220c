// SPDX-License-Identifier: GPL-3.0-or-later
#include "update/version_handler.h"
#include "model/translate_qt.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <QTimer>

#include <cstdio>
#include <cstring>

#include "base/translate.h"
#include "update/product_version.h"

namespace kv {

namespace {
QMutex gServerLock;
QString gServerBase;
}  // namespace

QString DefaultUpdateServer() { return QStringLiteral("https://updates.orrimet.com"); }

QString UpdateServerBaseAddress() {
  QMutexLocker l(&gServerLock);
  return gServerBase.isEmpty() ? DefaultUpdateServer() : gServerBase;
}

void SetUpdateServerBaseAddress(const QString& base) {
  QMutexLocker l(&gServerLock);
  gServerBase = base;
  while (gServerBase.endsWith(QLatin1Char('/'))) gServerBase.chop(1);
}

TVersionHandler::TVersionHandler(QObject* parent) : QObject(parent) {
  // Never a fixed name in the shared temporary folder, where another user could put a
  // file or a link first.
  const QString downloads = TProductVersionHandler::Instance().GetDownloadDir();
  if (!downloads.isEmpty()) SetupTempFileName = downloads + QStringLiteral("Setup.exe");
  URLPath = UpdateServerBaseAddress() + QStringLiteral("/Kelvanto/");
  VersionFileURL = URLPath + QStringLiteral("Kelvanto.txt");
  SetupFileURL = URLPath + QStringLiteral("Kelvanto.exe");
}

TVersionHandler::~TVersionHandler() { TerminateTask(); }

void TVersionHandler::SetBuildVersion(const QString& text) { FBuildVersion = text; }

QString TVersionHandler::VersionOnServer() const {
  QMutexLocker l(&FLock);
  return FVersionOnServer;
}
QDateTime TVersionHandler::LastSuccessfulCheck() const {
  QMutexLocker l(&FLock);
  return FLastSuccessfulCheck;
}
QString TVersionHandler::ExpectedSha256() const {
  QMutexLocker l(&FLock);
  return FExpectedSha256;
}
QString TVersionHandler::LastErrorText() const {
  QMutexLocker l(&FLock);
  return FLastError;
}
bool TVersionHandler::TaskRunning() const { return FTask && FTask->isRunning(); }

void TVersionHandler::Progress(const QString& text) {
  if (FIsTask) {
    QMutexLocker l(&FLock);
    FProgress.append(text);
  } else {
    emit OnProgress(QStringList{text});
  }
}

bool TVersionHandler::Transfer(const QString& url, qint64 maxBytes,
                              const std::function<bool(const QByteArray&)>& sink, QString& error) {
  QNetworkAccessManager nam;
  QNetworkRequest req{QUrl(url)};
  req.setRawHeader("Accept", "");
  req.setRawHeader("Cache-Control", "no-store");
  req.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1)"));
  req.setTransferTimeout(ReadTimeoutMs);
  req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
  QNetworkReply* reply = nam.get(req);
  // The body is taken as it arrives, so only a little of it is ever held in memory.
  reply->setReadBufferSize(256 * 1024);
  qint64 received = 0;
  bool tooLarge = false, sinkFailed = false;
  auto take = [&] {
    if (tooLarge || sinkFailed) return;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status != 0 && status != 200) {
      reply->readAll();  // an error page is no download
      return;
    }
    const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
    const QByteArray chunk = reply->readAll();
    received += chunk.size();
    if ((announced.isValid() && announced.toLongLong() > maxBytes) || received > maxBytes) {
      tooLarge = true;
      reply->abort();
    } else if (!chunk.isEmpty() && !sink(chunk)) {
      sinkFailed = true;
      reply->abort();
    }
  };
  QEventLoop loop;
  QObject::connect(reply, &QNetworkReply::readyRead, &loop, take);
  QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  QTimer abortPoll;
  QObject::connect(&abortPoll, &QTimer::timeout, &loop, [&] {
    if (FAbort) reply->abort();
  });
  abortPoll.start(50);
  if (!reply->isFinished()) loop.exec();
  if (reply->error() == QNetworkReply::NoError) take();  // whatever came with the end
  bool ok = false;
  const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  if (tooLarge) {
    error = TrQ("The download %1 is larger than %2 bytes").arg(url).arg(maxBytes);
  } else if (sinkFailed) {
    error = TrQ("The download %1 could not be stored").arg(url);
  } else if (reply->error() != QNetworkReply::NoError) {
    error = reply->errorString();
  } else if (status != 0 && status != 200) {
    error = QStringLiteral("HTTP %1").arg(status);
  } else {
    ok = true;
  }
  delete reply;
  return ok;
}

TNewVersionResult TVersionHandler::NewVersion() {
  Progress(TrQ("Calling server"));
  QByteArray data;
  QString err;
  auto collect = [&data](const QByteArray& chunk) {
    data += chunk;
    return true;
  };
  if (!Transfer(VersionFileURL, MaxVersionFileSize, collect, err)) {
    Progress(TrQ("Exception calling server"));
    QMutexLocker l(&FLock);
    FLastError = err;
    return nvrError;
  }
  Progress(TrQ("Version file downloaded"));
  {
    QMutexLocker l(&FLock);
    FLastSuccessfulCheck = QDateTime::currentDateTime();
  }
  Progress(TrQ("Parsing version info"));
  QStringList lines;
  for (const QString& line : QString::fromUtf8(data).split(QRegularExpression(QStringLiteral("\r\n|\r|\n")))) {
    QString t = line.trimmed();
    if (!t.isEmpty()) lines << t;
  }
  QString server = lines.value(0);
  QString sha;
  static const QRegularExpression shaLine(QStringLiteral("^sha256\\s*=\\s*([0-9A-Fa-f]{64})$"));
  if (auto m = shaLine.match(lines.value(1)); m.hasMatch()) sha = m.captured(1).toLower();
  {
    QMutexLocker l(&FLock);
    FVersionOnServer = server;
    FExpectedSha256 = sha;
  }
  Progress(TrQ("Checking for new version"));
  if (server.isEmpty()) return nvrFalse;  // a file without a version holds nothing newer
  auto mine = SplitVersion(FBuildVersion);
  auto theirs = SplitVersion(server);
  return theirs > mine ? nvrTrue : nvrFalse;
}

bool TVersionHandler::LoadSetupFile() {
  QString expected = ExpectedSha256();
  if (expected.isEmpty()) {
    // Nothing is downloaded that the version file does not vouch for.
    QMutexLocker l(&FLock);
    FLastError = TrQ("The version file gives no checksum for the download");
    FChecksumFailed = true;
    return false;
  }
  auto fail = [this](const QString& why, bool checksum = false) {
    QMutexLocker l(&FLock);
    FLastError = why;
    if (checksum) FChecksumFailed = true;
    return false;
  };
  if (SetupTempFileName.isEmpty()) return fail(TrQ("There is no private folder for downloads"));
  const QFileInfo target(SetupTempFileName);
  // A new file of our own (0600, a name nobody knew beforehand) beside the target.
  QTemporaryFile part(target.absoluteFilePath() + QStringLiteral(".XXXXXX.part"));
  if (!part.open()) return fail(part.errorString());
  QCryptographicHash hash(QCryptographicHash::Sha256);
  auto store = [&](const QByteArray& chunk) {
    hash.addData(chunk);
    return part.write(chunk) == chunk.size();
  };
  QString err;
  if (!Transfer(SetupFileURL, MaxSetupFileSize, store, err)) return fail(err);
  const QString actual = QString::fromLatin1(hash.result().toHex());
  if (actual != expected) {
    QFile::remove(SetupTempFileName);
    return fail(TrQ("The downloaded file does not match its checksum"), true);
  }
  if (!part.flush()) return fail(part.errorString());
  part.close();
  // rename() replaces whatever entry has the target's name; it never writes through a link.
  if (std::rename(QFile::encodeName(part.fileName()).constData(),
                  QFile::encodeName(target.absoluteFilePath()).constData()) != 0)
    return fail(QString::fromLocal8Bit(std::strerror(errno)));
  part.setAutoRemove(false);
  return true;
}

void TVersionHandler::RunCheck() {
  Progress(TrQ("Setting up"));
  if (!SetupTempFileName.isEmpty()) QFile::remove(SetupTempFileName);
  {
    QMutexLocker l(&FLock);
    FChecksumFailed = false;
  }
  TNewVersionResult r = NewVersion();
  if (FAbort) return;
  switch (r) {
    case nvrTrue:
      if (LoadSetupFile()) {
        if (FIsTask)
          QMetaObject::invokeMethod(this, [this] { emit OnNewVersion(); }, Qt::QueuedConnection);
        else
          emit OnNewVersion();
      } else {
        QMutexLocker l(&FLock);
        if (FChecksumFailed) FError = true;  // a download that fails its checksum is an error
      }
      break;
    case nvrFalse: FNoUpdates = true; break;
    case nvrError:
      FNoUpdates = true;
      FVersionCheckFail = true;
      break;
  }
  Progress(TrQ("Done"));
}

void TVersionHandler::DeliverOutcome() {
  if (FIsTask) {
    QStringList lines;
    {
      QMutexLocker l(&FLock);
      lines.swap(FProgress);
    }
    FIsTask = false;
    if (!lines.isEmpty()) emit OnProgress(lines);
  }
  if (FVersionCheckFail) emit OnVersionCheckFailed();
  else if (FNoUpdates) emit OnNoUpdates();
  else if (FError) emit OnError();
}

void TVersionHandler::CheckVersion() {
  FNoUpdates = FError = FVersionCheckFail = false;
  FAbort = false;
  RunCheck();
  DeliverOutcome();
}

void TVersionHandler::CheckVersionAsTask() {
  if (!QDir(QDir::tempPath()).exists()) return;  // no temporary folder: no background checks
  if (TaskRunning()) return;                     // one check at a time
  FTask.reset();
  FNoUpdates = FError = FVersionCheckFail = false;
  FAbort = false;
  FIsTask = true;
  {
    QMutexLocker l(&FLock);
    FProgress.clear();
  }
  FTask.reset(QThread::create([this] {
    QDeadlineTimer deadline(StartDelayMs);
    while (!deadline.hasExpired() && !FAbort) QThread::msleep(20);
    if (FAbort) return;
    RunCheck();
  }));
  FTask->setObjectName(QStringLiteral("VersionTask"));
  connect(FTask.get(), &QThread::finished, this, [this] {
    if (!FAbort) DeliverOutcome();
  }, Qt::QueuedConnection);
  FTask->start();
}

void TVersionHandler::TerminateTask() {
  if (!FTask) return;
  FAbort = true;
  FTask->wait();
  FTask.reset();
  FIsTask = false;
}

}  // namespace kv
