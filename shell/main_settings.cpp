// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/main_settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "base/ini_file.h"
#include "model/translate_qt.h"
#include "update/product_version.h"

namespace kv {

namespace {
// QString::toStdString and fromStdString convert as UTF-8, so paths with non-ASCII characters
// survive the round trip through the settings file.
std::string Utf8(const QString& s) { return s.toStdString(); }
QString FromUtf8(const std::string& s) { return QString::fromStdString(s); }
}  // namespace

QString MainSettingsFileName() { return TProductVersionHandler::Instance().GetIniFileName(); }

QString TMainSettings::DefaultCurrentFileDir() {
  return TProductVersionHandler::Instance().GetProductDocDir() + TrQ("Projects");
}

void TMainSettings::Load(const TIniFile& ini) {
  const char* s = kGeneralSection;
  StyleName = FromUtf8(ini.ReadString(s, "StyleName", kLightStyleName));
  CurrentFileDir = FromUtf8(ini.ReadString(s, "CurrentFileDir"));
  // A value holding only blanks counts as missing too and is replaced by the product's documents
  // folder plus "Projects".
  if (CurrentFileDir.trimmed().isEmpty()) CurrentFileDir = DefaultCurrentFileDir();
  AutomaticUpdates = ini.ReadBool(s, "AutomaticUpdates", true);
  COM = FromUtf8(ini.ReadString(s, "COM"));
  AutoConnect = ini.ReadBool(s, "AutoConnect", false);
  DetectOnUSBChange = ini.ReadBool(s, "DetectOnUSBChange", false);
  LastDiagramDir = FromUtf8(ini.ReadString(s, "LastDiagramDir"));
  DefaultDataFolder = FromUtf8(ini.ReadString(s, "DefaultDataFolder"));
  DefaultAqSettingsFolder = FromUtf8(ini.ReadString(s, "DefaultAqSettingsFolder"));
  AllowAdditionalParams = ini.ReadBool(s, "AllowAdditionalParams", false);
  MinSampleTime = ini.ReadInt64(s, "MinSampleTime", 1000);
}

void TMainSettings::Save(TIniFile& ini) const {
  const char* s = kGeneralSection;
  // Each key Load reads is written here under the same name, so Load then Save leaves the
  // section's values as read, except a blank CurrentFileDir, which comes back as the default.
  ini.WriteString(s, "StyleName", Utf8(StyleName));
  ini.WriteString(s, "CurrentFileDir", Utf8(CurrentFileDir));
  ini.WriteBool(s, "AutomaticUpdates", AutomaticUpdates);
  ini.WriteString(s, "COM", Utf8(COM));
  ini.WriteBool(s, "AutoConnect", AutoConnect);
  ini.WriteBool(s, "DetectOnUSBChange", DetectOnUSBChange);
  ini.WriteString(s, "LastDiagramDir", Utf8(LastDiagramDir));
  ini.WriteString(s, "DefaultDataFolder", Utf8(DefaultDataFolder));
  ini.WriteString(s, "DefaultAqSettingsFolder", Utf8(DefaultAqSettingsFolder));
  ini.WriteBool(s, "AllowAdditionalParams", AllowAdditionalParams);
  ini.WriteInt64(s, "MinSampleTime", MinSampleTime);
}

bool CreateStartFolders(const TMainSettings& settings, const QString& settingsFileName) {
  bool ok = true;
  // mkpath is called before "&& ok" so the second folder is still attempted after the first
  // failed; mkpath also returns true when the folder already exists.
  if (!settings.CurrentFileDir.isEmpty()) ok = QDir().mkpath(settings.CurrentFileDir) && ok;
  if (!settingsFileName.isEmpty()) ok = QDir().mkpath(QFileInfo(settingsFileName).absolutePath()) && ok;
  return ok;
}

TCommandLine ParseCommandLine(const QStringList& arguments) {
  TCommandLine out;
  if (arguments.isEmpty()) return out;
  // Only the first argument is looked at; any further ones are ignored.
  const QString& first = arguments.front();
  if (first.compare(QLatin1String("/wait"), Qt::CaseInsensitive) == 0) {
    // The installer restarts the program this way and needs a moment to let go of it.
    out.WaitMs = 200;
  } else if (first.compare(QLatin1String("/uninstall"), Qt::CaseInsensitive) == 0) {
    out.Uninstall = true;
  } else {
    out.FileName = first;
  }
  return out;
}

bool IsLoadableDocument(const QString& fileName) {
  if (fileName.isEmpty()) return false;
  const QFileInfo info(fileName);
  // suffix() is the part after the last dot, so "plant.backup.KVSET" qualifies, while a folder or
  // a missing path fails isFile().
  return info.isFile() && info.suffix().compare(QLatin1String(kDocumentExt), Qt::CaseInsensitive) == 0;
}

bool RemoveSettingsFile(const QString& settingsFileName) {
  // Nothing to delete counts as success, so an uninstall with no settings file reports true.
  if (settingsFileName.isEmpty() || !QFileInfo::exists(settingsFileName)) return true;
  return QFile::remove(settingsFileName);
}

}  // namespace kv
