// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/test_support.h"

#include <sys/prctl.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QTcpServer>
#include <QThread>

#include <csignal>

namespace kv::test {

TTempDir::TTempDir() { FDir.setAutoRemove(true); }

QString TTempDir::Write(const QString& name, const QByteArray& text) const {
  const QString path = File(name);
  QFile f(path);
  if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(text);
  return path;
}

quint16 FreeLoopbackPort() {
  QTcpServer server;
  if (!server.listen(QHostAddress::LocalHost, 0)) return 0;
  return server.serverPort();
}

QString BinDir() {
  const QByteArray env = qgetenv("KV_BIN_DIR");
  if (!env.isEmpty()) return QString::fromLocal8Bit(env);
  return QCoreApplication::applicationDirPath();
}

QStringList ReadLines(const QString& fileName) {
  QFile f(fileName);
  if (!f.open(QIODevice::ReadOnly)) return {};
  QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  return lines;
}

TChildProcess::TChildProcess() = default;

TChildProcess::~TChildProcess() { Stop(); }

bool TChildProcess::Start(const QString& program, const QStringList& args, QString* error) {
  Stop();
  FOut.clear();
  FProcess = std::make_unique<QProcess>();
  FProcess->setProgram(program);
  FProcess->setArguments(args);
  // The child dies with the test process, even when the test crashes.
  FProcess->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
  FProcess->start(QIODevice::ReadOnly);
  if (!FProcess->waitForStarted(5000)) {
    if (error) *error = program + QStringLiteral(": ") + FProcess->errorString();
    FProcess.reset();
    return false;
  }
  return true;
}

bool TChildProcess::WaitForLines(const QString& prefix, int count, int timeoutMs, QStringList* lines) {
  if (!FProcess) return false;
  QDeadlineTimer deadline(timeoutMs);
  QStringList found;
  for (;;) {
    FOut += FProcess->readAllStandardOutput();
    found.clear();
    for (const QString& l : QString::fromUtf8(FOut).split(QLatin1Char('\n')))
      if (l.startsWith(prefix)) found << l.trimmed();
    if (found.size() >= count) break;
    if (deadline.hasExpired() || FProcess->state() == QProcess::NotRunning) break;
    FProcess->waitForReadyRead(static_cast<int>(std::max<qint64>(1, std::min<qint64>(100, deadline.remainingTime()))));
  }
  if (lines) *lines = found;
  return found.size() >= count;
}

void TChildProcess::Stop() {
  if (!FProcess) return;
  if (FProcess->state() != QProcess::NotRunning) {
    FProcess->terminate();
    if (!FProcess->waitForFinished(3000)) {
      FProcess->kill();
      FProcess->waitForFinished(3000);
    }
  }
  FProcess.reset();
}

int TChildProcess::WaitForExit(int timeoutMs) {
  if (!FProcess) return -1;
  if (FProcess->state() != QProcess::NotRunning && !FProcess->waitForFinished(timeoutMs)) return -1;
  return FProcess->exitStatus() == QProcess::NormalExit ? FProcess->exitCode() : -1;
}

bool TChildProcess::Running() const { return FProcess && FProcess->state() != QProcess::NotRunning; }

qint64 TChildProcess::Pid() const { return FProcess ? FProcess->processId() : 0; }

QString TChildProcess::StdErr() { return FProcess ? QString::fromUtf8(FProcess->readAllStandardError()) : QString(); }

TDevSim::TDevSim() : FLogFile(FDir.File(QStringLiteral("requests.log"))) {}

bool TDevSim::Start(const QStringList& args, int readyLines, QString* error) {
  const QString program = BinDir() + QStringLiteral("/kelvanto-devsim");
  if (!FProcess.Start(program, args, error)) return false;
  QStringList lines;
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
  f.resize(0);
}

bool TPtyPair::Start(QString* error) {
  FA = FDir.File(QStringLiteral("ptyA"));
  FB = FDir.File(QStringLiteral("ptyB"));
  const QStringList args{QStringLiteral("-d"), QStringLiteral("-d"),
                         QStringLiteral("pty,raw,echo=0,link=") + FA, QStringLiteral("pty,raw,echo=0,link=") + FB};
  if (!FProcess.Start(QStringLiteral("/usr/bin/socat"), args, error)) return false;
  QDeadlineTimer deadline(5000);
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

}  // namespace kv::test
