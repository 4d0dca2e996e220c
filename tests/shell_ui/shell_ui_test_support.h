// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QString>
#include <QStringList>

namespace kv::test {

// Points HOME and the XDG folders at `home` (before any folder is asked for).
void SetPrivateHome(const QString& home);
// The environment for a child kelvanto with its own home below `home`.
QStringList PrivateEnvironment(const QString& home);

}  // namespace kv::test
