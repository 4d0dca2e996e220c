// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/shell_ui/shell_ui_test_support.h"

#include <QDir>
#include <QProcessEnvironment>

#include <cstdlib>

namespace kv::test {

namespace {
// Pairs of an environment variable and the home subfolder it is pointed at.
const char* const kFolders[][2] = {{"XDG_CONFIG_HOME", "config"}, {"XDG_DATA_HOME", "data"},
                                   {"XDG_CACHE_HOME", "cache"},   {"XDG_RUNTIME_DIR", "runtime"},
                                   {"XDG_DOCUMENTS_DIR", "Documents"}};
}

// Changes this process's own environment: HOME and each folder variable point into `home`, and the
// folders are created first.
void SetPrivateHome(const QString& home) {
  ::setenv("HOME", QFile::encodeName(home).constData(), 1);
  for (const auto& f : kFolders) {
    const QString dir = home + QLatin1Char('/') + QLatin1String(f[1]);
    QDir().mkpath(dir);
    // Owner-only access (0700), the mode the XDG base directory rules require of XDG_RUNTIME_DIR.
    QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ::setenv(f[0], QFile::encodeName(dir).constData(), 1);
  }
}

// Leaves this process's environment unchanged. It returns the system environment with HOME, the
// folder variables and the offscreen platform overridden, for use by child processes.
QStringList PrivateEnvironment(const QString& home) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("HOME"), home);
  for (const auto& f : kFolders) {
    const QString dir = home + QLatin1Char('/') + QLatin1String(f[1]);
    QDir().mkpath(dir);
    QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    env.insert(QLatin1String(f[0]), dir);
  }
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  return env.toStringList();
}

}  // namespace kv::test
