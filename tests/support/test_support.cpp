// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/test_support.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QTcpServer>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <vector>

// POSIX headers do not declare environ, so it is declared here; Start passes it to posix_spawn as
// the child's environment.
extern char** environ;

namespace kv::test {

namespace {
// Part of util-linux, which every Debian system has.
constexpr const char* kSetpriv = "/usr/bin/setpriv";
}  // namespace

// QTemporaryDir creates the folder when it is constructed; with auto-removal, the folder and every
// file written through Write go away with the object.
TTempDir::TTempDir() { FDir.setAutoRemove(true); }

QString TTempDir::Write(const QString& name, const QByteArray& text) const {
  const QString path = File(name);
  QFile f(path);
  // A file that cannot be opened is skipped without a message and its path is still returned, so
  // the caller only notices when reading it back.
  if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(text);
  return path;
}

// Port 0 makes the kernel choose an unused port. The server closes when it leaves scope, so
// another process may take the port before the caller binds it. Returns 0 when listening fails.
quint16 FreeLoopbackPort() {
  QTcpServer server;
  if (!server.listen(QHostAddress::LocalHost, 0)) return 0;
  return server.serverPort();
}

QString BinDir() {
  // An empty KV_BIN_DIR counts as unset, so the running test's own folder is used.
  const QByteArray env = qgetenv("KV_BIN_DIR");
  if (!env.isEmpty()) return QString::fromLocal8Bit(env);
  return QCoreApplication::applicationDirPath();
}

QStringList ReadLines(const QString& fileName) {
  QFile f(fileName);
  if (!f.open(QIODevice::ReadOnly)) return {};
  // SkipEmptyParts drops blank lines and the empty piece after a final newline, so "a\n\nb\n"
  // gives the two lines "a" and "b".
  QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  return lines;
}

TChildProcess::TChildProcess() = default;

// Stop ends a child that is still running and closes both output files, so a test that returns
// early keeps no child behind.
TChildProcess::~TChildProcess() { Stop(); }

namespace {

// An unnamed temporary file (removed from its folder at once), or -1.
int AnonymousFile() {
  QByteArray templ = QFile::encodeName(QDir::tempPath()) + "/kv-child-XXXXXX";
  // O_CLOEXEC keeps the descriptor out of any other program this process executes. The spawned
  // child still gets the file as descriptor 1 or 2, because dup2 clears that flag on the copy it
  // makes.
  const int fd = ::mkostemp(templ.data(), O_CLOEXEC);
  // Once the name is unlinked, only the descriptors reach the data, and the kernel frees it when
  // the last of them closes.
  if (fd >= 0) ::unlink(templ.constData());
  return fd;
}

void CloseFd(int& fd) {
  if (fd >= 0) ::close(fd);
  // The reset to -1 lets Stop call this on every run without closing a descriptor twice.
  fd = -1;
}

// Sleeps in short steps while polling; the children start and stop within milliseconds.
constexpr unsigned kPollUs = 5000;

}  // namespace

bool TChildProcess::Start(const QString& program, const QStringList& args, QString* error) {
  // Stop ends any earlier child and closes its files first, so one object runs one child at a
  // time.
  Stop();
  FOut.clear();
  FErrRead = 0;
  const QByteArray path = QFile::encodeName(program);
  // posix_spawn runs setpriv, not the program, so a missing or non-executable program is caught
  // here. ENOENT is reported when errno holds nothing, as for a relative path, which access never
  // checks.
  if (!QFileInfo(program).isAbsolute() || ::access(path.constData(), X_OK) != 0) {
    if (error) *error = program + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno ? errno : ENOENT));
    return false;
  }
  FOutFd = AnonymousFile();
  FErrFd = AnonymousFile();
  // Both files are needed; Stop closes whichever one did open.
  if (FOutFd < 0 || FErrFd < 0) {
    if (error) *error = QStringLiteral("no temporary file for the output of ") + program;
    Stop();
    return false;
  }

  // setpriv gives the child the parent-death signal (posix_spawn has no hook for it) and
  // then executes the program in the same process, so the id stays the child's.
  std::vector<QByteArray> argBytes{QByteArrayLiteral("setpriv"), QByteArrayLiteral("--pdeathsig"),
                                   QByteArrayLiteral("KILL"), QByteArrayLiteral("--"), path};
  for (const QString& a : args) argBytes.push_back(a.toLocal8Bit());
  // argv is built only after argBytes is complete, so its pointers into the byte arrays stay valid
  // through posix_spawn. The list ends with the null pointer that exec requires.
  std::vector<char*> argv;
  for (QByteArray& a : argBytes) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Standard input reads /dev/null, so a child that reads it gets end of file at once.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, FOutFd, 1);
  posix_spawn_file_actions_adddup2(&actions, FErrFd, 2);
  // The child holds none of the test's sockets, serial lines or pipes.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // The child starts with no blocked signals and every signal at its default action, whatever the
  // test process masks or catches. This is why Stop's SIGTERM can end it.
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &all);
  // Without these flags, posix_spawn ignores the mask and the defaults set above.
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  pid_t pid = 0;
  // posix_spawn returns its error number instead of setting errno, so the message is built from
  // rc.
  const int rc = ::posix_spawn(&pid, kSetpriv, &actions, &attr, argv.data(), environ);
  // The attributes and file actions are destroyed on both outcomes, before rc is checked.
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    if (error) *error = program + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(rc));
    Stop();
    return false;
  }
  // FReaped and FStatus are reset only after a successful spawn, so Poll then watches the new pid.
  FPid = pid;
  FReaped = false;
  FStatus = 0;
  return true;
}

bool TChildProcess::Poll() const {
  // Once the child is reaped, its pid is no longer ours to wait for, so the remembered FReaped
  // answers from then on. Poll is const but updates the mutable fields.
  if (FPid <= 0 || FReaped) return false;
  int status = 0;
  const pid_t r = ::waitpid(FPid, &status, WNOHANG);
  if (r == 0) return true;
  if (r == FPid) {
    FStatus = status;
  } else if (errno == EINTR) {
    return true;
  } else {
    FStatus = -1;  // not our child any more: nothing left to wait for
  }
  FReaped = true;
  return false;
}

QByteArray TChildProcess::ReadFrom(int fd, qint64 offset) {
  QByteArray out;
  if (fd < 0) return out;
  char buf[8192];
  for (;;) {
    // pread reads at an explicit offset and leaves the descriptor's shared position alone; the
    // child writes through a dup of that descriptor. Each pass continues at offset plus the bytes
    // read so far, for example 100, then 8292. End of file, or any error other than EINTR, ends
    // the loop with what was read.
    const ssize_t n = ::pread(fd, buf, sizeof buf, static_cast<off_t>(offset + out.size()));
    if (n > 0) {
      out.append(buf, static_cast<qsizetype>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      break;
    }
  }
  return out;
}

bool TChildProcess::WaitForLines(const QString& prefix, int count, int timeoutMs, QStringList* lines) {
  // Returns false at once when no child was started.
  if (FPid <= 0) return false;
  QDeadlineTimer deadline(timeoutMs);
  QStringList found;
  for (;;) {
    // Whether it ran is asked before reading, so that the output of a child that just
    // ended is read in full once more.
    const bool running = Poll();
    // Only new bytes are appended to FOut, which holds all output so far. The matching lines are
    // then recounted from the whole text, so no line is counted twice.
    FOut += ReadFrom(FOutFd, FOut.size());
    found.clear();
    for (const QString& l : QString::fromUtf8(FOut).split(QLatin1Char('\n')))
      if (l.startsWith(prefix)) found << l.trimmed();
    // The loop ends when there are enough lines, when the deadline passes, or after the one read
    // that follows the child's end.
    if (found.size() >= count || deadline.hasExpired() || !running) break;
    ::usleep(kPollUs);
  }
  // lines also gets the partial result on failure, for the caller's messages.
  if (lines) *lines = found;
  return found.size() >= count;
}

void TChildProcess::Stop() {
  // Only a running child is signalled; one that has ended was already reaped by Poll.
  if (FPid > 0 && Poll()) {
    ::kill(FPid, SIGTERM);
    // SIGTERM gets three seconds. If the child still runs after that, SIGKILL follows, and a
    // blocking waitpid (retried on EINTR) reaps it.
    if (WaitForExit(3000) == -1 && Poll()) {
      ::kill(FPid, SIGKILL);
      int status = 0;
      while (::waitpid(FPid, &status, 0) < 0 && errno == EINTR) {
      }
      FReaped = true;
    }
  }
  // Every field returns to its state before Start, so Pid() gives 0 and Start can be called again.
  FPid = 0;
  FReaped = false;
  CloseFd(FOutFd);
  CloseFd(FErrFd);
  FOut.clear();
  FErrRead = 0;
}

int TChildProcess::WaitForExit(int timeoutMs) {
  if (FPid <= 0) return -1;
  QDeadlineTimer deadline(timeoutMs);
  while (Poll()) {
    if (deadline.hasExpired()) return -1;
    ::usleep(kPollUs);
  }
  // A child ended by a signal, or lost to waitpid (FStatus -1), gives -1, the same as a timeout;
  // exit code 3 gives 3.
  return FStatus >= 0 && WIFEXITED(FStatus) ? WEXITSTATUS(FStatus) : -1;
}

bool TChildProcess::Running() const { return Poll(); }

qint64 TChildProcess::Pid() const { return FPid; }

QString TChildProcess::StdErr() {
  const QByteArray err = ReadFrom(FErrFd, FErrRead);
  // FErrRead moves past what was read. If the child writes 40 bytes, then 10 more, the first call
  // returns the 40 and the next call returns only the 10.
  FErrRead += err.size();
  return QString::fromUtf8(err);
}

// FLogFile is built from FDir, which the class declares before it, so FDir is constructed first.
TDevSim::TDevSim() : FLogFile(FDir.File(QStringLiteral("requests.log"))) {}

bool TDevSim::Start(const QStringList& args, int readyLines, QString* error) {
  const QString program = BinDir() + QStringLiteral("/kelvanto-devsim");
  if (!FProcess.Start(program, args, error)) return false;
  QStringList lines;
  // The wait lasts up to ten seconds. On failure, the simulator's standard error goes into the
  // message and the child is stopped.
  if (!FProcess.WaitForLines(QStringLiteral("ready"), readyLines, 10000, &lines)) {
    if (error) *error = QStringLiteral("kelvanto-devsim did not get ready: ") + FProcess.StdErr();
    FProcess.Stop();
    return false;
  }
  for (const QString& l : lines)
    if (l.startsWith(QStringLiteral("ready tcp ")))
      FTcpPort = static_cast<quint16>(l.section(QLatin1Char(':'), -1).toUInt());
  return true;
}

bool TDevSim::StartTcp(const QByteArray& map, const QStringList& extraArgs, QString* error) {
  const QString mapFile = FDir.Write(QStringLiteral("map.txt"), map);
  // Port 0 lets the simulator choose a free port, which Start then reads from the ready line.
  // map.txt is rewritten on each start.
  return Start(QStringList{QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--map"), mapFile,
                           QStringLiteral("--log"), FLogFile} +
                   extraArgs,
               1, error);
}

bool TDevSim::StartRtu(const QString& device, const QByteArray& map, const QStringList& extraArgs, QString* error) {
  const QString mapFile = FDir.Write(QStringLiteral("map.txt"), map);
  return Start(QStringList{QStringLiteral("--serial"), device, QStringLiteral("--baud"), QStringLiteral("38400"),
                           QStringLiteral("--parity"), QStringLiteral("N"), QStringLiteral("--map"), mapFile,
                           QStringLiteral("--log"), FLogFile} +
                   extraArgs,
               1, error);
}

QStringList TDevSim::Requests() const {
  QStringList out;
  for (const QString& l : LogLines()) out << l.section(QLatin1Char(' '), 1);
  return out;
}

void TDevSim::ClearLog() const {
  QFile f(FLogFile);
  // Truncates the file in place rather than removing it, so the path stays the same.
  f.resize(0);
}

bool TPtyPair::Start(QString* error) {
  FA = FDir.File(QStringLiteral("ptyA"));
  FB = FDir.File(QStringLiteral("ptyB"));
  // socat creates the two links only once its terminals exist, so the links appearing shows it is
  // ready. The doubled -d makes socat report more on standard error, which the failure message
  // includes.
  const QStringList args{QStringLiteral("-d"), QStringLiteral("-d"),
                         QStringLiteral("pty,raw,echo=0,link=") + FA, QStringLiteral("pty,raw,echo=0,link=") + FB};
  if (!FProcess.Start(QStringLiteral("/usr/bin/socat"), args, error)) return false;
  QDeadlineTimer deadline(5000);
  // The check repeats every 10 ms for up to five seconds, and gives up early once socat has quit.
  while (!(QFileInfo::exists(FA) && QFileInfo::exists(FB))) {
    if (deadline.hasExpired() || !FProcess.Running()) {
      if (error) *error = QStringLiteral("socat made no pseudo-terminal pair: ") + FProcess.StdErr();
      FProcess.Stop();
      return false;
    }
    QThread::msleep(10);
  }
  return true;
}

void TPtyPair::Stop() { FProcess.Stop(); }

bool PumpUntil(const std::function<bool()>& cond, int ms) {
  QElapsedTimer t;
  t.start();
  // cond is tested before the time, so a condition that already holds returns true even when ms is
  // 0. processEvents lets this thread's queued signals and timers run between tests.
  while (!cond()) {
    if (t.elapsed() > ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(2);
  }
  return true;
}

QStringList ReadWorkbookSheets(const QString& file) {
  QProcess p;
  const QString script = QStringLiteral(
      "import sys, openpyxl\n"
      "wb = openpyxl.load_workbook(sys.argv[1])\n"
      "for ws in wb.worksheets:\n"
      "    texts = [str(c.value) for row in ws.iter_rows() for c in row if c.value is not None]\n"
      "    print(ws.title + '|' + '|'.join(texts))\n");
  // The script comes through -c, and the file arrives as sys.argv[1].
  p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, file});
  // A time-out or a non-zero exit gives a one-element list: "timeout" or Python's error text.
  if (!p.waitForFinished(30000)) return {QStringLiteral("timeout")};
  if (p.exitCode() != 0) return {QString::fromUtf8(p.readAllStandardError())};
  return QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

bool TRecordedOutsidePrograms::OpenUrl(const QUrl& url) {
  Opened << url;
  return OpenAnswer;
}

bool TRecordedOutsidePrograms::StartDetached(const QString& program, const QStringList& arguments) {
  Detached << TStart{program, arguments};
  return DetachAnswer;
}

TOutsideRunResult TRecordedOutsidePrograms::Run(const TOutsideRun& run) {
  // The run is recorded before OnRun is asked. When OnRun is unset or returns nullopt, the base
  // class really runs the program.
  Runs << TStart{run.Program, run.Arguments};
  if (OnRun)
    if (std::optional<TOutsideRunResult> answer = OnRun(run)) return *answer;
  return TOutsidePrograms::Run(run);
}

void TRecordedOutsidePrograms::Clear() {
  Opened.clear();
  Detached.clear();
  Runs.clear();
  // After this the recorder accepts every open and detached start, and runs programs for real.
  OpenAnswer = DetachAnswer = true;
  OnRun = nullptr;
}

QStringList TRecordedOutsidePrograms::OpenedFiles() const {
  QStringList files;
  for (const QUrl& u : Opened)
    if (u.isLocalFile()) files << u.toLocalFile();
  return files;
}

TRecordedOutsidePrograms& Outside() {
  // A function-local static, built on first use and shared by every test in the program.
  static TRecordedOutsidePrograms recorder;
  return recorder;
}

void InstallRecordedOutsidePrograms() { SetOutsidePrograms(&Outside()); }

}  // namespace kv::test
