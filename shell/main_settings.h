// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's own settings (section "General" of the per-user settings file), the
// start-up folders and the command line of the desktop program. No widgets here.
#pragma once
#include <QString>
#include <QStringList>
#include <cstdint>

namespace kv {

class TIniFile;

// The two visual styles; any StyleName other than the light one selects the dark theme.
inline constexpr const char* kLightStyleName = "Orrimet";
inline constexpr const char* kDarkStyleName = "Onyx Blue";
inline constexpr const char* kGeneralSection = "General";
inline constexpr const char* kDocumentExt = "kvset";  // without the dot

// The per-user settings file: TProductVersionHandler::Instance().GetIniFileName(). Every
// writer goes through TIniFile, which replaces the file atomically.
QString MainSettingsFileName();

// The keys of section "General". Default member values are those used when a key is
// missing, except CurrentFileDir, whose default (DefaultCurrentFileDir) needs the
// product's documents folder and translation and is filled in by Load.
struct TMainSettings {
  QString StyleName = QString::fromLatin1(kLightStyleName);
  QString CurrentFileDir;
  bool AutomaticUpdates = true;
  QString COM;
  bool AutoConnect = false;
  bool DetectOnUSBChange = false;
  QString LastDiagramDir;  // read and written back unchanged
  QString DefaultDataFolder;
  QString DefaultAqSettingsFolder;
  bool AllowAdditionalParams = false;
  int64_t MinSampleTime = 1000;  // milliseconds

  // The product's documents folder + the translated folder name "Projects" (no
  // trailing separator).
  static QString DefaultCurrentFileDir();

  // Reads every key of "General"; a missing key gets its default. An empty
  // CurrentFileDir counts as missing.
  void Load(const TIniFile& ini);
  // Writes every key of "General" into the memory copy; the caller calls UpdateFile()
  // (so one write carries the keys of all owners of the file). Open the file afresh
  // just before (TIniFile(MainSettingsFileName())): the recent-files list writes its
  // section on its own while the program runs, and an old copy would undo that.
  void Save(TIniFile& ini) const;

  bool IsDarkStyle() const { return StyleName != QLatin1String(kLightStyleName); }
};

// Creates the folders the program needs at start when they are missing: the document
// folder (CurrentFileDir) and the folder of the settings file. False when one of them
// could not be made (the program goes on; dialogs then start elsewhere).
bool CreateStartFolders(const TMainSettings& settings, const QString& settingsFileName);

// What the desktop program's command line asks for. The arguments exclude the program
// name; switches are matched without regard to case.
struct TCommandLine {
  int WaitMs = 0;          // "/wait" as first argument: pause this long (200 ms) at start
  bool Uninstall = false;  // "/uninstall": delete the settings file, write nothing, end
  QString FileName;        // otherwise the first argument, if any
};
TCommandLine ParseCommandLine(const QStringList& arguments);

// A file named on the command line is loaded only when it exists and its extension is
// "." + kDocumentExt (any case).
bool IsLoadableDocument(const QString& fileName);

// The "/uninstall" rule: deletes the settings file if it exists. The caller must not
// write the settings afterwards. False only when the file exists and stays.
bool RemoveSettingsFile(const QString& settingsFileName);

}  // namespace kv
