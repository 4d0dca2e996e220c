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
// Guards gServerBase, which any thread may read or set.
QMutex gServerLock;
QString gServerBase;
}  // namespace

QString DefaultUpdateServer() { return QStringLiteral("https://updates.orrimet.com"); }

QString UpdateServerBaseAddress() {
  QMutexLocker l(&gServerLock);
  // An empty setting falls back to the default server.
  return gServerBase.isEmpty() ? DefaultUpdateServer() : gServerBase;
}

void SetUpdateServerBaseAddress(const QString& base) {
  QMutexLocker l(&gServerLock);
  gServerBase = base;
  while (gServerBase.endsWith(QLatin1Char('/'))) gServerBase.chop(1);
}

QString UpdateServerAddress(const QString& pathOrAddress) {
  // Anything not starting with "/" is returned unchanged, including relative paths.
  if (!pathOrAddress.startsWith(QLatin1Char('/'))) return pathOrAddress;
  return UpdateServerBaseAddress() + pathOrAddress;
}

TVersionHandler::TVersionHandler(QObject* parent) : QObject(parent) {
  // Never a fixed name in the shared temporary folder, where another user could put a
  // file or a link first.
  const QString downloads = TProductVersionHandler::Instance().GetDownloadDir();
  if (!downloads.isEmpty()) SetupTempFileName = downloads + QStringLiteral("Setup.exe");
  // The addresses are built from the server setting at construction. A later
  // SetUpdateServerBaseAddress does not change them.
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
  // A background task buffers its progress under the lock until DeliverOutcome hands it over on
  // this object's thread. A check on the calling thread emits each line at once.
  if (FIsTask) {
    QMutexLocker l(&FLock);
    FProgress.append(text);
  } else {
    emit OnProgress(QStringList{text});
  }
}

TVersionHandler::TCheckJob TVersionHandler::Job() const {
  // The fields are copied here, so a check never reads the public fields again while they may be
  // changed.
  TCheckJob job;
  job.BuildVersion = FBuildVersion;
  job.VersionFileURL = VersionFileURL;
  job.SetupFileURL = SetupFileURL;
  job.SetupTempFileName = SetupTempFileName;
  job.ReadTimeoutMs = ReadTimeoutMs;
  job.MaxVersionFileSize = MaxVersionFileSize;
  job.MaxSetupFileSize = MaxSetupFileSize;
  return job;
}

bool TVersionHandler::Transfer(const QString& url, int timeoutMs, qint64 maxBytes,
                              const std::function<bool(const QByteArray&)>& sink, QString& error) {
  QNetworkAccessManager nam;
  QNetworkRequest req{QUrl(url)};
  req.setRawHeader("Accept", "");
  req.setRawHeader("Cache-Control", "no-store");
  req.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1)"));
  // The transfer timeout aborts the request when no data moves for timeoutMs. It is not a limit on
  // the whole download.
  req.setTransferTimeout(timeoutMs);
  // With this policy, redirects from HTTPS to plain HTTP are not followed.
  req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
  QNetworkReply* reply = nam.get(req);
  // The body is taken as it arrives, so only a little of it is ever held in memory.
  reply->setReadBufferSize(256 * 1024);
  qint64 received = 0;
  bool tooLarge = false, sinkFailed = false;
  auto take = [&] {
    if (tooLarge || sinkFailed) return;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Status 0 means no HTTP status is known yet. That case is still taken, while any other status
    // except 200 has its body discarded.
    if (status != 0 && status != 200) {
      reply->readAll();  // an error page is no download
      return;
    }
    const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
    const QByteArray chunk = reply->readAll();
    received += chunk.size();
    // An announced Content-Length over the limit aborts before the first chunk reaches the sink.
    // The running total catches a body that exceeds the limit without announcing it.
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
  // Polling every 50 ms lets TerminateTask, which sets FAbort from another thread, cancel a
  // download in progress.
  QObject::connect(&abortPoll, &QTimer::timeout, &loop, [&] {
    if (FAbort) reply->abort();
  });
  abortPoll.start(50);
  if (!reply->isFinished()) loop.exec();
  // Data that arrived together with the finished signal was not passed to take by readyRead.
  if (reply->error() == QNetworkReply::NoError) take();  // whatever came with the end
  bool ok = false;
  const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  // The limit and sink failures are reported before reply->error(), because the abort that follows
  // them also sets a cancel error on the reply.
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
  // The reply is deleted before the local access manager goes out of scope.
  delete reply;
  return ok;
}

TNewVersionResult TVersionHandler::NewVersion() { return NewVersion(Job()); }

TNewVersionResult TVersionHandler::NewVersion(const TCheckJob& job) {
  Progress(TrQ("Calling server"));
  QByteArray data;
  QString err;
  auto collect = [&data](const QByteArray& chunk) {
    data += chunk;
    return true;
  };
  if (!Transfer(job.VersionFileURL, job.ReadTimeoutMs, job.MaxVersionFileSize, collect, err)) {
    Progress(TrQ("Exception calling server"));
    QMutexLocker l(&FLock);
    FLastError = err;
    return nvrError;
  }
  Progress(TrQ("Version file downloaded"));
  {
    QMutexLocker l(&FLock);
    // This is set as soon as the file downloads, even when it turns out to hold no version.
    FLastSuccessfulCheck = QDateTime::currentDateTime();
  }
  Progress(TrQ("Parsing version info"));
  QStringList lines;
  // Any line-ending style is accepted, and blank lines are dropped. The first remaining line is
  // the version, and the second may carry the checksum.
  for (const QString& line : QString::fromUtf8(data).split(QRegularExpression(QStringLiteral("\r\n|\r|\n")))) {
    QString t = line.trimmed();
    if (!t.isEmpty()) lines << t;
  }
  QString server = lines.value(0);
  QString sha;
  static const QRegularExpression shaLine(QStringLiteral("^sha256\\s*=\\s*([0-9A-Fa-f]{64})$"));
  // The checksum is lowercased so that it compares directly with QCryptographicHash's lowercase
  // hex output.
  if (auto m = shaLine.match(lines.value(1)); m.hasMatch()) sha = m.captured(1).toLower();
  {
    QMutexLocker l(&FLock);
    FVersionOnServer = server;
    FExpectedSha256 = sha;
  }
  Progress(TrQ("Checking for new version"));
  if (server.isEmpty()) return nvrFalse;  // a file without a version holds nothing newer
  auto mine = SplitVersion(job.BuildVersion);
  auto theirs = SplitVersion(server);
  // std::array compares field by field, so "3.10" ([3,10,0,0]) is newer than "3.9" ([3,9,0,0]).
  return theirs > mine ? nvrTrue : nvrFalse;
}

bool TVersionHandler::LoadSetupFile() { return LoadSetupFile(Job()); }

bool TVersionHandler::LoadSetupFile(const TCheckJob& job) {
  {
    QMutexLocker l(&FLock);
    // Clearing first means that VerifiedDownload returns nothing after a failed attempt, rather
    // than an earlier file.
    FDownloadedFile.clear();
    FDownloadedSha256.clear();
  }
  QString expected = ExpectedSha256();
  if (expected.isEmpty()) {
    // Nothing is downloaded that the version file does not vouch for.
    QMutexLocker l(&FLock);
    FLastError = TrQ("The version file gives no checksum for the download");
    // A missing checksum is treated as a checksum failure, so RunCheck reports it as an error.
    FChecksumFailed = true;
    return false;
  }
  auto fail = [this](const QString& why, bool checksum = false) {
    QMutexLocker l(&FLock);
    FLastError = why;
    if (checksum) FChecksumFailed = true;
    return false;
  };
  if (job.SetupTempFileName.isEmpty()) return fail(TrQ("There is no private folder for downloads"));
  const QFileInfo target(job.SetupTempFileName);
  // A new file of our own (0600, a name nobody knew beforehand) beside the target.
  QTemporaryFile part(target.absoluteFilePath() + QStringLiteral(".XXXXXX.part"));
  // The open failing here means no download is attempted.
  if (!part.open()) return fail(part.errorString());
  QCryptographicHash hash(QCryptographicHash::Sha256);
  auto store = [&](const QByteArray& chunk) {
    hash.addData(chunk);
    // A short write makes the sink return false, which aborts the transfer.
    return part.write(chunk) == chunk.size();
  };
  QString err;
  if (!Transfer(job.SetupFileURL, job.ReadTimeoutMs, job.MaxSetupFileSize, store, err)) return fail(err);
  const QString actual = QString::fromLatin1(hash.result().toHex());
  if (actual != expected) {
    QFile::remove(job.SetupTempFileName);
    return fail(TrQ("The downloaded file does not match its checksum"), true);
  }
  // Data is flushed only after the hash matched, and before the rename makes the file visible
  // under the target name.
  if (!part.flush()) return fail(part.errorString());
  part.close();
  // rename() replaces whatever entry has the target's name; it never writes through a link.
  if (std::rename(QFile::encodeName(part.fileName()).constData(),
                  QFile::encodeName(target.absoluteFilePath()).constData()) != 0)
    return fail(QString::fromLocal8Bit(std::strerror(errno)));
  // After the rename, the temporary name no longer exists. Auto-removal is turned off so the
  // object does not act on that name when it is destroyed.
  part.setAutoRemove(false);
  QMutexLocker l(&FLock);
  FDownloadedFile = target.absoluteFilePath();
  FDownloadedSha256 = expected;
  return true;
}

QString TVersionHandler::VerifiedDownload(QString* error) const {
  QString file, expected;
  {
    QMutexLocker l(&FLock);
    file = FDownloadedFile;
    expected = FDownloadedSha256;
  }
  auto fail = [error](const QString& why) {
    if (error) *error = why;
    return QString();
  };
  // Both the path and its checksum are recorded only by a LoadSetupFile that succeeded.
  if (file.isEmpty() || expected.isEmpty()) return fail(TrQ("No verified download is available"));
  QFile f(file);
  if (!QFileInfo(file).isFile() || !f.open(QIODevice::ReadOnly))
    return fail(TrQ("The downloaded file %1 is gone").arg(file));
  QCryptographicHash hash(QCryptographicHash::Sha256);
  // The whole file is hashed again on every call, so a file changed or replaced since the download
  // is refused.
  if (!hash.addData(&f)) return fail(f.errorString());
  if (QString::fromLatin1(hash.result().toHex()) != expected)
    return fail(TrQ("The downloaded file %1 no longer matches its checksum").arg(file));
  return file;
}

void TVersionHandler::RunCheck(const TCheckJob& job) {
  Progress(TrQ("Setting up"));
  // Removing the previous download first means that a failed check leaves no old installer at the
  // default name.
  if (!job.SetupTempFileName.isEmpty()) QFile::remove(job.SetupTempFileName);
  {
    QMutexLocker l(&FLock);
    FChecksumFailed = false;
    FDownloadedFile.clear();
    FDownloadedSha256.clear();
  }
  TNewVersionResult r = NewVersion(job);
  // An aborted check reports no outcome and no "Done" line.
  if (FAbort) return;
  switch (r) {
    case nvrTrue:
      if (LoadSetupFile(job)) {
        if (FIsTask)
          QMetaObject::invokeMethod(this, [this, generation = job.Generation] {
            if (generation == FGeneration) emit OnNewVersion();
          }, Qt::QueuedConnection);
        else
          emit OnNewVersion();
      } else {
        QMutexLocker l(&FLock);
        // Only a checksum failure marks an error. Other download failures set no outcome flag.
        if (FChecksumFailed) FError = true;  // a download that fails its checksum is an error
      }
      break;
    case nvrFalse: FNoUpdates = true; break;
    case nvrError:
      // A failed check also sets FNoUpdates, but DeliverOutcome tests FVersionCheckFail first, so
      // only OnVersionCheckFailed is raised.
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
      // The buffer is swapped out under the lock so that it starts empty for the next check.
      lines.swap(FProgress);
    }
    // This is cleared before emitting, so any later Progress call emits directly instead of
    // buffering.
    FIsTask = false;
    if (!lines.isEmpty()) emit OnProgress(lines);
  }
  if (FVersionCheckFail) emit OnVersionCheckFailed();
  else if (FNoUpdates) emit OnNoUpdates();
  else if (FError) emit OnError();
}

void TVersionHandler::CheckVersion() {
  // The flags are reset here because RunCheck only ever sets them.
  FNoUpdates = FError = FVersionCheckFail = false;
  FAbort = false;
  RunCheck(Job());
  DeliverOutcome();
}

void TVersionHandler::CheckVersionAsTask() {
  if (!QDir(QDir::tempPath()).exists()) return;  // no temporary folder: no background checks
  // One check at a time: a check for an earlier connection gives way to this one, and
  // what it still had to say is dropped (the generation tells).
  TerminateTask();
  // TerminateTask left FAbort set, but it is reset below. A finished signal still queued from the
  // stopped task is then held back only by its older generation number.
  const int generation = ++FGeneration;
  FNoUpdates = FError = FVersionCheckFail = false;
  FAbort = false;
  FIsTask = true;
  {
    QMutexLocker l(&FLock);
    FProgress.clear();
  }
  // The task gets its own copy of everything it reads: the next connection sets the
  // fields again while this check may still run.
  TCheckJob job = Job();
  job.Generation = generation;
  FTask.reset(QThread::create([this, job, delay = StartDelayMs] {
    QDeadlineTimer deadline(delay);
    while (!deadline.hasExpired() && !FAbort) QThread::msleep(20);
    if (FAbort) return;
    RunCheck(job);
  }));
  FTask->setObjectName(QStringLiteral("VersionTask"));
  connect(FTask.get(), &QThread::finished, this, [this, generation] {
    // Queued, so the outcome is delivered on this object's thread after the task's thread has
    // ended.
    if (!FAbort && generation == FGeneration) DeliverOutcome();
  }, Qt::QueuedConnection);
  FTask->start();
}

void TVersionHandler::TerminateTask() {
  if (!FTask) return;
  FAbort = true;
  // Blocks until the task's thread ends. A download in progress notices FAbort within about 50 ms.
  FTask->wait();
  FTask.reset();
  FIsTask = false;
}

}  // namespace kv
