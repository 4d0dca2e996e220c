// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/outside_programs.h"

#include <QEventLoop>
#include <QMutex>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

#include <atomic>

namespace kv {

namespace {
TOutsidePrograms gReal;
// Atomic, so a substitution made on one thread is seen by the next lookup on any other.
std::atomic<TOutsidePrograms*> gInPlace{nullptr};
QMutex gOpenerMutex;
// Guarded by gOpenerMutex because the window may set it while another thread opens a URL.
std::function<bool(const QUrl&)> gDesktopOpener;
}  // namespace

TOutsidePrograms& OutsidePrograms() {
  TOutsidePrograms* p = gInPlace.load();
  return p ? *p : gReal;
}

void SetOutsidePrograms(TOutsidePrograms* programs) { gInPlace.store(programs); }

void SetDesktopUrlOpener(std::function<bool(const QUrl& url)> opener) {
  QMutexLocker lock(&gOpenerMutex);
  gDesktopOpener = std::move(opener);
}

// The opener is copied under the lock and called after it is released, so an opener that itself
// calls SetDesktopUrlOpener cannot block on the non-recursive mutex.
bool TOutsidePrograms::OpenUrl(const QUrl& url) {
  if (!url.isValid() || url.isEmpty()) return false;
  std::function<bool(const QUrl&)> opener;
  {
    QMutexLocker lock(&gOpenerMutex);
    opener = gDesktopOpener;
  }
  if (opener) return opener(url);
  const QString xdgOpen = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
  if (xdgOpen.isEmpty()) return false;
  // Goes through the virtual StartDetached, so a substituted TOutsidePrograms also sees the
  // xdg-open start. A local file is passed as a path, and any other URL is passed fully encoded.
  return StartDetached(xdgOpen, {url.isLocalFile() ? url.toLocalFile() : url.toString(QUrl::FullyEncoded)});
}

bool TOutsidePrograms::StartDetached(const QString& program, const QStringList& arguments) {
  return QProcess::startDetached(program, arguments);
}

TOutsideRunResult TOutsidePrograms::Run(const TOutsideRun& run) {
  TOutsideRunResult result;
  QProcess proc;
  proc.setProgram(run.Program);
  proc.setArguments(run.Arguments);
  if (!run.WorkingDir.isEmpty()) proc.setWorkingDirectory(run.WorkingDir);
  if (run.OnOutput) {
    // Merging sends standard error through readyReadStandardOutput too, so one handler sees both
    // streams.
    proc.setProcessChannelMode(QProcess::MergedChannels);
    QObject::connect(&proc, &QProcess::readyReadStandardOutput, &proc,
                     [&] { run.OnOutput(QString::fromLocal8Bit(proc.readAllStandardOutput())); });
  } else if (run.DiscardOutput) {
    proc.setStandardOutputFile(QProcess::nullDevice());
    proc.setStandardErrorFile(QProcess::nullDevice());
  } else {
    proc.setProcessChannelMode(QProcess::ForwardedChannels);
  }
  proc.start();
  // A program not started within 10 s returns NotStarted with ExitCode -1.
  if (!proc.waitForStarted(10000)) return result;
  QEventLoop loop;
  QTimer limit;
  limit.setSingleShot(true);
  QObject::connect(&proc, &QProcess::finished, &loop, &QEventLoop::quit);
  QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
  limit.start(run.TimeoutMs);
  // A program that already ended before the loop existed would never emit finished to it, and the
  // loop would then wait for the whole time limit.
  if (proc.state() != QProcess::NotRunning)
    loop.exec(run.ExcludeUserInput ? QEventLoop::ExcludeUserInputEvents : QEventLoop::AllEvents);
  // Still running means the limit fired first; the program is killed and given up to 5 s to end.
  if (proc.state() != QProcess::NotRunning) {
    proc.kill();
    proc.waitForFinished(5000);
    result.Kind = TOutsideRunResult::TimedOut;
    return result;
  }
  // Drains output that arrived after the last readyRead, before the process ended.
  if (run.OnOutput && proc.bytesAvailable() > 0) run.OnOutput(QString::fromLocal8Bit(proc.readAllStandardOutput()));
  result.Kind = proc.exitStatus() == QProcess::NormalExit ? TOutsideRunResult::Finished : TOutsideRunResult::Crashed;
  result.ExitCode = proc.exitCode();
  return result;
}

}  // namespace kv
