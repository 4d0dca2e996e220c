// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/file_in_use.h"

#include <QFile>
#include <QFileInfo>

namespace kv {

bool IsFileInUse(const QString& fileName) {
  const QFileInfo info(fileName);
  if (!info.exists()) return false;
  if (QFileInfo::exists(info.absolutePath() + QStringLiteral("/.~lock.") + info.fileName() + QLatin1Char('#')))
    return true;
  // Opening for appending changes nothing in the file.
  QFile f(fileName);
  if (!f.open(QIODevice::Append)) return true;
  f.close();
  return false;
}

}  // namespace kv
