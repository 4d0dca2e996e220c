// SPDX-License-Identifier: GPL-3.0-or-later
// Runs kelvanto-cli from the build as a child process and collects what it printed.
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

#include <sys/resource.h>

#include <csignal>
#include <nlohmann/json.hpp>

#include "tests/support/test_support.h"

namespace kv::test {

struct TRun {
  int Status = -1;
  QString Out, Err;
  nlohmann::json Json() const { return nlohmann::json::parse(Out.toStdString()); }
};

// `fileSizeLimit` > 0 limits the size of every file the program writes, as a full disk
// would (a write past it fails instead of raising SIGXFSZ).
inline TRun Cli(const QStringList& args, int timeoutMs = 60000, rlim_t fileSizeLimit = 0) {
  QProcess p;
  if (fileSizeLimit > 0)
    p.setChildProcessModifier([fileSizeLimit] {
      std::signal(SIGXFSZ, SIG_IGN);
      rlimit r{};
      getrlimit(RLIMIT_FSIZE, &r);
      r.rlim_cur = fileSizeLimit;
      setrlimit(RLIMIT_FSIZE, &r);
    });
  p.start(BinDir() + QStringLiteral("/kelvanto-cli"), args);
  TRun r;
  if (!p.waitForFinished(timeoutMs)) {
    p.kill();
    p.waitForFinished();
    r.Err = QStringLiteral("timed out");
    return r;
  }
  r.Status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  r.Out = QString::fromUtf8(p.readAllStandardOutput());
  r.Err = QString::fromUtf8(p.readAllStandardError());
  return r;
}

}  // namespace kv::test
