// SPDX-License-Identifier: GPL-3.0-or-later
#include "update/product_version.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#ifndef KV_BUILD_VERSION
// Build settings may define these three values; the ones here apply only when they do not.
#define KV_BUILD_VERSION "0.0.0.0"
#endif
#ifndef KV_COMPANY_NAME
#define KV_COMPANY_NAME "Orrimet"
#endif
#ifndef KV_PRODUCT_NAME
#define KV_PRODUCT_NAME "Kelvanto"
#endif

namespace kv {

namespace {
// The numbers a version text closes, in order.
QList<int> ClosedNumbers(const QString& text, bool includeOpen) {
  QList<int> out;
  QString cur;
  for (QChar c : text) {
    if (c.isDigit()) {
      cur += c;
    } else if (!cur.isEmpty()) {
      // Only the first nine digits of a run are kept, so toInt cannot overflow an int.
      out.append(cur.left(9).toInt());
      cur.clear();
    }
  }
  // A trailing run with nothing after it counts only with includeOpen: "1.2.3" gives 1, 2, 3 with
  // it and 1, 2 without.
  if (includeOpen && !cur.isEmpty()) out.append(cur.left(9).toInt());
  return out;
}

QString WithSlash(QString p) {
  if (!p.endsWith(QLatin1Char('/'))) p += QLatin1Char('/');
  return p;
}

// Makes `path` a folder that only this user may enter. Something that already stands
// there must be our own real folder (a link, or another user's folder, is refused), and
// its parent must be ours too, or nobody else could swap the folder for a link later.
bool MakePrivateDir(const QString& path) {
  const QByteArray p = QFile::encodeName(QDir::cleanPath(path));
  const QByteArray parent = QFile::encodeName(QFileInfo(QDir::cleanPath(path)).absolutePath());
  struct stat st {};
  // lstat does not follow links, so a parent that is a link fails the directory test; the parent
  // must also belong to the effective user and not be writable by others.
  if (::lstat(parent.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() ||
      (st.st_mode & S_IWOTH))
    return false;
  // The umask can only narrow 0700; an entry that already exists is accepted here and checked
  // below.
  if (::mkdir(p.constData(), 0700) != 0 && errno != EEXIST) return false;
  if (::lstat(p.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) return false;
  // Group and other bits are removed when present: a folder of mode 0755 has 055 in its low bits
  // and is changed to 0700.
  return (st.st_mode & 077) == 0 || ::chmod(p.constData(), 0700) == 0;
}

bool CanWriteIn(const QString& dir) {
  // A folder where the test file can be written but not removed counts as not writable.
  QFile f(WithSlash(dir) + QStringLiteral(".kv-write-test"));
  if (!f.open(QIODevice::WriteOnly)) return false;
  f.close();
  return f.remove();
}
}  // namespace

std::array<int, 4> SplitVersion(const QString& text) {
  std::array<int, 4> v{0, 0, 0, 0};
  QList<int> n = ClosedNumbers(text, true);
  for (int i = 0; i < 4 && i < n.size(); ++i) v[size_t(i)] = n[i];
  return v;
}

QString ShortVersionText(const QString& buildVersion) {
  QList<int> n = ClosedNumbers(buildVersion, false);
  QStringList parts;
  for (int i = 0; i < 3 && i < n.size(); ++i) parts << QString::number(n[i]);
  return parts.join(QLatin1Char('.'));
}

TProductVersionInfo::TProductVersionInfo()
    : TProductVersionInfo(QStringLiteral(KV_BUILD_VERSION), QStringLiteral(KV_COMPANY_NAME),
                          QStringLiteral(KV_PRODUCT_NAME)) {}

TProductVersionInfo::TProductVersionInfo(const QString& buildVersion, const QString& companyName,
                                         const QString& productName)
    : BuildVersion(buildVersion), CompanyName(companyName), ProductName(productName) {
  auto v = SplitVersion(buildVersion);
  VerMajor = v[0];
  VerMinor = v[1];
  VerRelease = v[2];
  VerBuild = v[3];
}

QString TProductVersionInfo::DisplayVersion() const {
  // The locale's decimal point separates all three parts, giving "2,1,0" where it is a comma.
  QString sep = QLocale().decimalPoint();
  return QString::number(VerMajor) + sep + QString::number(VerMinor) + sep + QString::number(VerRelease);
}

double TProductVersionInfo::Version() const {
  // The first two digits of the minor number, padded to two, become hundredths: minor 7 with major
  // 2 gives 2.70, and minor 12 or 123 gives 2.12.
  QString minor = QString::number(VerMinor).left(2);
  while (minor.size() < 2) minor += QLatin1Char('0');
  return VerMajor + minor.toInt() / 100.0;
}

QString TProductVersionInfo::ProductFileName() const {
  QString s = ProductName;
  s.remove(QLatin1Char(' '));
  s.remove(QLatin1Char('\t'));
  return s;
}

TProductVersionHandler& TProductVersionHandler::Instance() {
  // The instance is built on the first call, and C++ runs that initialisation once even when
  // threads race.
  static TProductVersionHandler instance;
  return instance;
}

QString TProductVersionHandler::BaseFolder(bool documents, TUserScope scope) {
  QStringList locations = QStandardPaths::standardLocations(
      documents ? QStandardPaths::DocumentsLocation : QStandardPaths::GenericDataLocation);
  QString base;
  // The current user gets the first, user-specific location; the other scope gets the last one.
  if (!locations.isEmpty()) base = scope == TUserScope::CurrentUser ? locations.first() : locations.last();
  if (!base.isEmpty() && (QDir(base).exists() ? CanWriteIn(base) : QDir().mkpath(base))) return WithSlash(base);
  // Without a usable system folder: the program's folder when we may write there, else temp.
  QString exeDir = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
  if (CanWriteIn(exeDir)) return WithSlash(exeDir);
  return WithSlash(QDir::tempPath());
}

QString TProductVersionHandler::Folder(const QString& key, TUserScope scope, const std::function<QString()>& make) {
  // Each scope has its own cache entry, and make runs only on a miss, so a path already returned
  // never changes.
  QString k = key + (scope == TUserScope::CurrentUser ? QStringLiteral("/u") : QStringLiteral("/a"));
  auto it = FCache.find(k);
  if (it != FCache.end()) return *it;
  QString p = WithSlash(make());
  if (CreateDirs) QDir().mkpath(p);
  FCache.insert(k, p);
  return p;
}

QString TProductVersionHandler::GetAppDataDir(TUserScope scope) {
  return Folder(QStringLiteral("appdata"), scope, [&] { return BaseFolder(false, scope); });
}
QString TProductVersionHandler::GetCompanyAppDataDir(TUserScope scope) {
  // Each level appends a name to the cached level above it, whose path ends in a slash; Folder
  // then adds the closing slash.
  return Folder(QStringLiteral("companyappdata"), scope, [&] { return GetAppDataDir(scope) + CompanyName; });
}
QString TProductVersionHandler::GetProductAppDataDir(TUserScope scope) {
  return Folder(QStringLiteral("productappdata"), scope, [&] { return GetCompanyAppDataDir(scope) + ProductName; });
}
QString TProductVersionHandler::GetDocDir(TUserScope scope) {
  return Folder(QStringLiteral("docs"), scope, [&] { return BaseFolder(true, scope); });
}
QString TProductVersionHandler::GetCompanyDocDir(TUserScope scope) {
  return Folder(QStringLiteral("companydocs"), scope, [&] { return GetDocDir(scope) + CompanyName; });
}
QString TProductVersionHandler::GetProductDocDir(TUserScope scope) {
  return Folder(QStringLiteral("productdocs"), scope, [&] { return GetCompanyDocDir(scope) + ProductName; });
}
QString TProductVersionHandler::GetIniFileName() {
  return GetProductAppDataDir(TUserScope::CurrentUser) + ProductFileName() + QStringLiteral(".ini");
}

QString TProductVersionHandler::GetDownloadDir() {
  // The download folder is not cached, so each call checks the private folder again and creates it
  // if needed.
  const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
  if (!cache.isEmpty()) {
    const QString product = WithSlash(cache) + CompanyName + QLatin1Char('/') + ProductName;
    const QString dir = product + QStringLiteral("/Downloads");
    // Only the last level must be private; mkpath makes the levels above it with ordinary
    // permissions.
    if (QDir().mkpath(product) && MakePrivateDir(dir)) return WithSlash(dir);
  }
  // A name nobody could have guessed beforehand, made 0700 by QTemporaryDir.
  QTemporaryDir fresh(QDir::tempPath() + QLatin1Char('/') + ProductFileName() + QStringLiteral("-downloads-XXXXXX"));
  if (!fresh.isValid()) return QString();
  // The folder is kept after fresh goes out of scope, and each call that reaches here creates a
  // new one; an empty result above means no download folder.
  fresh.setAutoRemove(false);
  return WithSlash(fresh.path());
}

}  // namespace kv
