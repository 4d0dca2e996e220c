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
#include <memory>

namespace kv {

enum TNewVersionResult { nvrTrue, nvrFalse, nvrError };

// Where the update server lives; a setting, HTTPS unless changed.
QString DefaultUpdateServer();
QString UpdateServerBaseAddress();
void SetUpdateServerBaseAddress(const QString& base);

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
  QString SetupTempFileName;  // the system's temporary folder + "Setup.exe" by default
  int StartDelayMs = 2000;    // the background check waits this long before it starts
  int ReadTimeoutMs = 2000;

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

  // Downloads and parses the version file and compares it with the local version.
  TNewVersionResult NewVersion();
  // Downloads SetupFileURL into SetupTempFileName and checks its SHA-256; false (and no
  // file left) when the download failed, the version file gave no checksum or it differs.
  bool LoadSetupFile();
  // The whole check on the calling thread; outcome events are raised at its end.
  void CheckVersion();
  // The same in a background task; OnNewVersion arrives on this object's thread while the
  // task runs, the other outcome events and the collected progress after it ended.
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
  void RunCheck();
  void Progress(const QString& text);
  void DeliverOutcome();
  bool Download(const QString& url, QByteArray& out, QString& error);

  QString FBuildVersion;
  mutable QMutex FLock;  // guards the texts written by the task
  QString FVersionOnServer;
  QString FExpectedSha256;
  QString FLastError;
  QDateTime FLastSuccessfulCheck;
  QStringList FProgress;
  bool FChecksumFailed = false;
  std::atomic<bool> FIsTask{false};
  std::atomic<bool> FNoUpdates{false};
  std::atomic<bool> FError{false};
  std::atomic<bool> FVersionCheckFail{false};
  std::atomic<bool> FAbort{false};
  std::unique_ptr<QThread> FTask;
};

}  // namespace kv
