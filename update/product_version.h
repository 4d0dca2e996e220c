// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QHash>
#include <QString>
#include <array>
#include <functional>

namespace kv {

// Splits a version text into up to four numbers: digits collect into a number, any
// other character ends it; missing numbers are 0.
std::array<int, 4> SplitVersion(const QString& text);
// The first three closed numbers joined by "." ("3.1.0.12" gives "3.1.0").
QString ShortVersionText(const QString& buildVersion);

// The product's version and names, compiled in from the build settings.
class TProductVersionInfo {
 public:
  TProductVersionInfo();
  TProductVersionInfo(const QString& buildVersion, const QString& companyName, const QString& productName);

  QString BuildVersion;
  int VerMajor = 0, VerMinor = 0, VerRelease = 0, VerBuild = 0;
  QString CompanyName, ProductName, Comments, Package;

  QString DisplayVersion() const;  // major, minor and release with the locale's separator
  double Version() const;          // major + minor cut/padded to two digits (minor 1 is .10)
  QString ShortVersion() const { return ShortVersionText(BuildVersion); }
  QString ProductFileName() const;
  QString ApplicationTitle() const { return CompanyName + QLatin1Char(' ') + ProductName; }
  QString RegistryKey() const { return CompanyName + QLatin1Char('\\') + ProductName; }
};

enum class TUserScope { CurrentUser, AllUsers };

// The product's per-user folders. Each folder is computed once per scope, ends with "/",
// and is created on first use while CreateDirs is on.
class TProductVersionHandler : public TProductVersionInfo {
 public:
  using TProductVersionInfo::TProductVersionInfo;

  bool CreateDirs = true;

  QString GetAppDataDir(TUserScope scope = TUserScope::CurrentUser);
  QString GetCompanyAppDataDir(TUserScope scope = TUserScope::CurrentUser);
  QString GetProductAppDataDir(TUserScope scope = TUserScope::CurrentUser);
  QString GetDocDir(TUserScope scope = TUserScope::CurrentUser);
  QString GetCompanyDocDir(TUserScope scope = TUserScope::CurrentUser);
  QString GetProductDocDir(TUserScope scope = TUserScope::CurrentUser);
  // The per-user settings file: product application data + ProductFileName + ".ini".
  QString GetIniFileName();
  // Where downloads (installers, device packages) are kept: the user's cache folder +
  // company + product + "Downloads/", a folder only this user may enter. When that
  // cannot be had, a new private folder below the temporary folder; empty when neither
  // can be made. Never cached: the folder is checked on every call.
  QString GetDownloadDir();

  // The process-wide instance.
  static TProductVersionHandler& Instance();

 private:
  QString Folder(const QString& key, TUserScope scope, const std::function<QString()>& make);
  QString BaseFolder(bool documents, TUserScope scope);
  QHash<QString, QString> FCache;
};

}  // namespace kv
