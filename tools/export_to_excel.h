// SPDX-License-Identifier: GPL-3.0-or-later
// What the "Export to Excel..." of a grid decides and writes, without widgets: the
// header above the table, the choice of the file, the question when it exists, and
// the sheets written. The grid's menu only supplies the tables and the dialogs.
#pragma once

#include "tools/cell_table.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace kv {

enum class TExistsAnswer { eaYes, eaNo, eaCancel };

// Colour rows of the header: Windows colour 9998470.
constexpr quint32 kExportHeaderColor = 0x869098;
// Fixed cells by visual style: Windows colours 15987699 (light) and 5327945 (dark).
constexpr quint32 kFixedCellColorLight = 0xF3F3F3;
constexpr quint32 kFixedCellColorDark = 0x494C51;

// One table to export, built when the export needs it (the grid expands its groups
// around the call).
struct TExportSource {
  std::function<TCellTable()> Build;
  QString SheetName;
};

class TExportToExcel {
 public:
  TExportToExcel();

  // Settings, as the grid's export menu keeps them.
  bool FVirtualUI = false;
  bool FExportImages = false;
  bool FUseExcelStandardColorPalette = false;
  bool FExportShowInExcel = true;
  bool FAutoCreateExcelFile = true;
  bool FAddLogo = true;
  bool FAddProgramVersion = true;
  bool FAutoSizeBeforeExport = true;
  int FMinCopyGridCols = 7;
  bool FCopyHTMLTagsToClipboard = false;
  bool FExportImagesToHTML = false;
  bool FExportCellFormats = true;
  bool FExportCellProperties = true;
  quint32 FFixedCellColor = kNoColor;  // none: the style's border colour, FStyleBorderColor
  quint32 FStyleBorderColor = 0xC0C0C0;
  QString FFileName;
  QString FDefaultFileName;
  bool FSilentMode = false;
  QString FApplRegName;
  QString FApplEMail;
  QString FDisplayVersion;
  QString FDBVersion;
  QByteArray FLogoPng;
  QString FWebSiteUrl;
  QString FStoreLinkPrefix;
  QStringList FInfoLines, FValueLines, FUnitLines;

  // Events of the grid's menu; a before-export event may clear `allow`.
  std::function<void(bool& allow)> FOnBeforeExport;
  std::function<void(bool& allow)> FOnBeforeExportProc;
  std::function<void()> FOnAfterExport;
  // May put rows at the top of the copy; `rowsAdded` tells how many.
  std::function<void(TCellTable& copy, int& rowsAdded)> FOnAddToGridBeforeExport;

  // What the user is asked and shown; unset means: no dialog (cancel / nothing).
  std::function<QString(const QString& proposedName)> OnAskFileName;  // "" = cancelled
  std::function<TExistsAnswer(const QString& question)> OnAskExists;
  std::function<void(const QString& message)> OnError;
  std::function<void(const QString& fileName)> OnOpenFile;  // in the spreadsheet program
  // Remote-session mode: the file name comes from and the written file goes to these.
  std::function<QString(const QString& proposedName)> FOnVirtualUIGetFileName;
  std::function<void(const QString& fileName)> FOnVirtualUIShowFile;

  void AddNameValueUnit(const QString& name, const QString& value, const QString& unit);
  void ClearNameValueUnits();

  // The copy of one table with the header block above it, as it goes into the sheet.
  TCellTable BuildExportTable(const TCellTable& source);

  // Exports the first source, then the others into further sheets of the same file.
  // Returns the file written ("" when nothing was written).
  QString ExportToExcel(const QString& sheetName, const std::vector<TExportSource>& sources);
  // Writes one table to `fileName` without any dialog.
  bool AddToExcel(const QString& fileName, bool overwrite, const QString& sheetName, const TExportSource& source,
                  bool show, QString* error = nullptr);

  static QString ExistsQuestion();
  static QString InUseMessage();
  static QString ReplaceInvalidFileNameChars(const QString& name);
  // A fresh temporary ".xlsx" name ("" when there is none).
  static QString TemporaryFileName();

 private:
  void Error(const QString& text) const;
  void Open(const QString& fileName) const;
};

}  // namespace kv
