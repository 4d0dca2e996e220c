// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QByteArray>
#include <QDateTime>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QThread>
#include <atomic>
#include <functional>
#include <memory>

namespace kv {

enum TNewVersionResult { nvrTrue, nvrFalse, nvrError };

// Where the update server lives; a setting, HTTPS unless changed.
QString DefaultUpdateServer();
QString UpdateServerBaseAddress();
void SetUpdateServerBaseAddress(const QString& base);
// A path on the update server ("/Kelvanto/QVA.txt") as an address on the server of the
// settings; a whole address (with its scheme) stays as it is.
QString UpdateServerAddress(const QString& pathOrAddress);

// Compares a local version with the one published in a text file on the update server
// and, when the server has a newer one, downloads the file it names. A download is only
// kept when its SHA-256 matches the "sha256=<64 hex digits>" line that follows the version
// line in the version file.
class TVersionHandler : public QObject {
  Q_OBJECT
 public:
  explicit TVersionHandler(QObject* parent = nullptr);
  ~TVersionHandler() override;

  QString VersionFileURL;
  QString SetupFileURL;
  QString URLPath;
  // "Setup.exe" in the user's private download folder by default; empty when there is none.
  QString SetupTempFileName;
  int StartDelayMs = 2000;    // the background check waits this long before it starts
  int ReadTimeoutMs = 2000;
  // Larger downloads are refused: a version file is a few lines, a package some MiB.
  qint64 MaxVersionFileSize = 64 * 1024;
  qint64 MaxSetupFileSize = 512LL * 1024 * 1024;

  void SetBuildVersion(const QString& text);
  QString BuildVersion() const { return FBuildVersion; }
  QString VersionOnServer() const;
  QDateTime LastSuccessfulCheck() const;
  QString ExpectedSha256() const;
  QString LastErrorText() const;

  bool IsTask() const { return FIsTask; }
  bool NoUpdates() const { return FNoUpdates; }
  bool Error() const { return FError; }
  bool VersionCheckFail() const { return FVersionCheckFail; }
  bool TaskRunning() const;

  // Downloads and parses the version file and compares it with the local version; a file
  // larger than MaxVersionFileSize is an error.
  TNewVersionResult NewVersion();
  // Downloads SetupFileURL into SetupTempFileName and checks its SHA-256; false (and no
  // file left) when the download failed, was larger than MaxSetupFileSize, the version
  // file gave no checksum or it differs. The file is streamed to a new file of its own and
  // renamed into place: whatever stood at the name before (even a link) is replaced, never
  // written through.
  bool LoadSetupFile();
  // The absolute path of the file the last check downloaded, when it is still there and
  // still matches the checksum it was downloaded with; otherwise empty, with the reason
  // in `error`. What is handed to an installer or a device is checked here once more.
  QString VerifiedDownload(QString* error = nullptr) const;
  // The whole check on the calling thread; outcome events are raised at its end.
  void CheckVersion();
  // The same in a background task; OnNewVersion arrives on this object's thread while the
  // task runs, the other outcome events and the collected progress after it ended. A check
  // still running is stopped first: its outcome would belong to the earlier settings.
  void CheckVersionAsTask();
  // Stops a running task and waits for it.
  void TerminateTask();

 signals:
  void OnNewVersion();
  void OnNoUpdates();
  void OnError();
  void OnVersionCheckFailed();
  void OnProgress(const QStringList& lines);

 private:
  // What one check works with, copied from the public fields when it starts: the owner
  // sets them again for every connection, also while a background check still runs.
  struct TCheckJob {
    QString BuildVersion, VersionFileURL, SetupFileURL, SetupTempFileName;
    int ReadTimeoutMs = 2000;
    qint64 MaxVersionFileSize = 0, MaxSetupFileSize = 0;
    int Generation = 0;  // of the background check that runs it
  };
  TCheckJob Job() const;
  TNewVersionResult NewVersion(const TCheckJob& job);
  bool LoadSetupFile(const TCheckJob& job);
  void RunCheck(const TCheckJob& job);
  void Progress(const QString& text);
  void DeliverOutcome();
  // Fetches url, handing the body to `sink` piece by piece as it arrives; false with
  // `error` on a failure, an HTTP status other than 200, more than maxBytes or a sink
  // that returns false.
  bool Transfer(const QString& url, int timeoutMs, qint64 maxBytes,
                const std::function<bool(const QByteArray&)>& sink, QString& error);

  QString FBuildVersion;
  mutable QMutex FLock;  // guards the texts written by the task
  QString FVersionOnServer;
  QString FExpectedSha256;
  QString FLastError;
  // The last verified download and its checksum.
  QString FDownloadedFile;
  QString FDownloadedSha256;
  QDateTime FLastSuccessfulCheck;
  QStringList FProgress;
  bool FChecksumFailed = false;
  std::atomic<bool> FIsTask{false};
  std::atomic<bool> FNoUpdates{false};
  std::atomic<bool> FError{false};
  std::atomic<bool> FVersionCheckFail{false};
  std::atomic<bool> FAbort{false};
  int FGeneration = 0;  // counts background checks; only this object's thread touches it
  std::unique_ptr<QThread> FTask;
};

}  // namespace kv
