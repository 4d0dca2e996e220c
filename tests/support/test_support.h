// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <sys/types.h>

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

#include <functional>
#include <optional>

#include "model/outside_programs.h"

namespace kv::test {

// A temporary folder removed with everything in it when the object goes.
class TTempDir {
 public:
  TTempDir();
  QString Path() const { return FDir.path(); }
  QString File(const QString& name) const { return FDir.filePath(name); }
  // Writes a text file in the folder and returns its path.
  QString Write(const QString& name, const QByteArray& text) const;

 private:
  QTemporaryDir FDir;
};

// A TCP port on 127.0.0.1 that was free a moment ago.
quint16 FreeLoopbackPort();
// Folder of the built programs (KV_BIN_DIR, else the test's own folder).
QString BinDir();
// The lines of a text file (empty when it does not exist).
QStringList ReadLines(const QString& fileName);
// The sheets of a workbook as a spreadsheet program reads them (openpyxl): per sheet its
// title, then every text of the sheet, joined by '|'. An error text instead when it
// cannot be read.
QStringList ReadWorkbookSheets(const QString& file);

// A child process that is always ended: by the destructor (SIGTERM, then SIGKILL), and
// by the kernel when the test process itself dies (parent-death signal).
// Started with posix_spawn rather than fork: a fork of a process with threads (and of a
// ThreadSanitizer build in particular) may copy locks held by other threads. Its standard
// output and error go to unnamed temporary files, so the child never blocks on a full
// pipe while the test is busy elsewhere.
class TChildProcess {
 public:
  TChildProcess();
  ~TChildProcess();
  TChildProcess(const TChildProcess&) = delete;
  TChildProcess& operator=(const TChildProcess&) = delete;

  // `program` is an absolute path; the child gets `args`, this process's environment and
  // no standard input.
  bool Start(const QString& program, const QStringList& args, QString* error = nullptr);
  // Reads standard output until `count` lines starting with `prefix` came, or timeoutMs.
  bool WaitForLines(const QString& prefix, int count, int timeoutMs, QStringList* lines);
  void Stop();
  // Waits for the process to end by itself; its exit code, or -1 when it did not end
  // normally within timeoutMs.
  int WaitForExit(int timeoutMs);
  bool Running() const;
  // The id of the child started last, 0 before Start and after Stop.
  qint64 Pid() const;
  // Standard error written since the last call.
  QString StdErr();

 private:
  // Reaps the child when it has ended; true while it runs.
  bool Poll() const;
  // Bytes of `fd` from `offset` to its end.
  static QByteArray ReadFrom(int fd, qint64 offset);

  pid_t FPid = 0;
  mutable bool FReaped = false;
  mutable int FStatus = 0;
  int FOutFd = -1;
  int FErrFd = -1;
  qint64 FErrRead = 0;
  QByteArray FOut;
};

// kelvanto-devsim as a fixture.
class TDevSim {
 public:
  TDevSim();
  // Starts the simulator with `args` and waits for `readyLines` "ready" lines.
  bool Start(const QStringList& args, int readyLines = 1, QString* error = nullptr);
  // Starts it on a free loopback TCP port with a register map and a request log in a
  // temporary folder.
  bool StartTcp(const QByteArray& map, const QStringList& extraArgs = {}, QString* error = nullptr);
  // The same on a serial device path (parity none: pseudo-terminals cannot keep parity).
  bool StartRtu(const QString& device, const QByteArray& map, const QStringList& extraArgs = {},
                QString* error = nullptr);
  void Stop() { FProcess.Stop(); }
  quint16 TcpPort() const { return FTcpPort; }
  QString LogFile() const { return FLogFile; }
  // The request log: "HH:MM:SS.mmm id=1 fc=3 start=100 count=3" lines.
  QStringList LogLines() const { return ReadLines(FLogFile); }
  // The log lines without their time stamps ("id=1 fc=3 start=100 count=3").
  QStringList Requests() const;
  void ClearLog() const;
  TChildProcess& Process() { return FProcess; }

 private:
  TTempDir FDir;
  TChildProcess FProcess;
  quint16 FTcpPort = 0;
  QString FLogFile;
};

// Two linked pseudo-terminals made by socat: what one end writes the other reads.
class TPtyPair {
 public:
  ~TPtyPair() { Stop(); }
  bool Start(QString* error = nullptr);
  void Stop();
  QString A() const { return FA; }
  QString B() const { return FB; }

 private:
  TTempDir FDir;
  TChildProcess FProcess;
  QString FA, FB;
};

// Stands in for every outside program while the tests run: files and links to open and
// programs started detached (the e-mail program) are only recorded and answered; a
// program run to its end (our own lintrace, a stand-in flashing program) really runs
// unless OnRun answers for it. Every GUI test program puts it in place in its main, so no
// test ever opens a browser, a viewer or a mail window.
class TRecordedOutsidePrograms : public TOutsidePrograms {
 public:
  struct TStart {
    QString Program;
    QStringList Arguments;
  };
  bool OpenUrl(const QUrl& url) override;
  bool StartDetached(const QString& program, const QStringList& arguments) override;
  TOutsideRunResult Run(const TOutsideRun& run) override;
  // Forgets what was recorded and puts the answers back to their defaults.
  void Clear();
  // Local files among the opened URLs.
  QStringList OpenedFiles() const;

  QList<QUrl> Opened;
  QList<TStart> Detached;
  QList<TStart> Runs;
  bool OpenAnswer = true;    // what OpenUrl answers
  bool DetachAnswer = true;  // what StartDetached answers
  // Answers for a run instead of starting the program (nullopt: the program runs).
  std::function<std::optional<TOutsideRunResult>(const TOutsideRun& run)> OnRun;
};
// The one recorder of this test program.
TRecordedOutsidePrograms& Outside();
// Puts Outside() in place of the real outside programs (each GUI test main calls it).
void InstallRecordedOutsidePrograms();

// Runs the thread's events until cond holds (true) or ms pass (false).
bool PumpUntil(const std::function<bool()>& cond, int ms);

}  // namespace kv::test
