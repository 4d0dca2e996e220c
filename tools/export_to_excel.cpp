// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/export_to_excel.h"
#include "model/translate_qt.h"

#include "base/translate.h"
#include "tools/file_in_use.h"
#include "tools/workbook_writer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <algorithm>

namespace kv {

namespace {


// The translated texts keep the "%s" placeholders of the catalogue.
QString FormatS(QString format, const QStringList& args) {
  // Each argument replaces the first "%s" still left, in order. Once no "%s" remains, further
  // arguments are dropped, and any "%s" without an argument stays in the text. Example: "Version
  // %s | %s" with {"2.1", "7"} gives "Version 2.1 | 7".
  for (const QString& a : args) {
    const qsizetype at = format.indexOf(QLatin1String("%s"));
    if (at < 0) break;
    format.replace(at, 2, a);
  }
  return format;
}

}  // namespace

TExportToExcel::TExportToExcel() = default;

void TExportToExcel::AddNameValueUnit(const QString& name, const QString& value, const QString& unit) {
  FInfoLines << name;
  FValueLines << value;
  FUnitLines << unit;
}

void TExportToExcel::ClearNameValueUnits() {
  FInfoLines.clear();
  FValueLines.clear();
  FUnitLines.clear();
}

QString TExportToExcel::ExistsQuestion() {
  return TrQ("File already exists.") + QStringLiteral("\r\n   ") + TrQ("Press <Yes> to overwrite file.") +
         QStringLiteral("\r\n   ") + TrQ("Press <No> to add table to existing file in a new Sheet.") +
         QStringLiteral("\r\n   ") + TrQ("Press <Cancel> to cancel operation.");
}

QString TExportToExcel::InUseMessage() {
  return TrQ("File is already in use. Close program using the file (Excel) and try exporting again.");
}

QString TExportToExcel::ReplaceInvalidFileNameChars(const QString& name) {
  // The characters no file system of our users accepts, so that a workbook can be
  // carried to any desktop.
  QString out = name;
  // Control characters below 32 and the nine reserved signs each become "_", so "Q1/Q2: test"
  // turns into "Q1_Q2_ test".
  for (QChar& c : out)
    if (c.unicode() < 32 || QStringLiteral("<>:\"/\\|?*").contains(c)) c = QLatin1Char('_');
  return out;
}

QString TExportToExcel::TemporaryFileName() {
  // The file is opened only to reserve a unique name. It is kept past this object, then closed and
  // deleted, so the returned name is free for the writer to create. A failed open gives "", and
  // ExportToExcel then falls back to the configured or asked-for name.
  QTemporaryFile tmp(QDir::tempPath() + QStringLiteral("/kelvanto-export-XXXXXX.xlsx"));
  tmp.setAutoRemove(false);
  if (!tmp.open()) return {};
  const QString name = tmp.fileName();
  tmp.close();
  QFile::remove(name);
  return name;
}

void TExportToExcel::Error(const QString& text) const {
  if (OnError) OnError(text);
}

void TExportToExcel::Open(const QString& fileName) const {
  if (FVirtualUI && FOnVirtualUIShowFile)
    FOnVirtualUIShowFile(fileName);
  else if (OnOpenFile)
    OnOpenFile(fileName);
}

TCellTable TExportToExcel::BuildExportTable(const TCellTable& source) {
  // Example: a 3-column source with FMinCopyGridCols 7 gives a 7-column copy. The event may add
  // rows or columns, and the Resize below keeps at least the wider width.
  const int cols = std::max(source.ColCount(), FMinCopyGridCols);
  TCellTable copy(0, cols);
  int added = 0;
  if (FOnAddToGridBeforeExport) FOnAddToGridBeforeExport(copy, added);
  copy.Resize(copy.RowCount(), std::max(cols, copy.ColCount()));

  // Name/value/unit lines and one blank row after them.
  int blankRow = -1;
  if (!FInfoLines.isEmpty()) {
    const int n = int(FInfoLines.size());
    // n + 1 rows go in at the top: the n header lines, then one blank row at index n.
    copy.InsertRows(0, n + 1);
    for (int i = 0; i < n; ++i) {
      const QString value = FValueLines.value(i), unit = FUnitLines.value(i);
      copy.Cell(i, 0).Text = FInfoLines[i];
      // A line with a blank value is a heading and is shown bold. A numeric value is also stored
      // as a number, and a value that has a unit is right-aligned.
      copy.Cell(i, 0).Bold = value.trimmed().isEmpty();
      double number = 0;
      copy.Cell(i, 1).Text = value;
      if (LooksNumeric(value, &number)) {
        copy.Cell(i, 1).HasNumber = true;
        copy.Cell(i, 1).Number = number;
      }
      if (!unit.isEmpty()) copy.Cell(i, 1).Align = TCellAlign::caRight;
      copy.Cell(i, 2).Text = unit;
    }
    blankRow = n;
  }

  // Logo and version block at the very top; its last row is coloured.
  const bool logo = FAddLogo && !FLogoPng.isEmpty();
  // Logo and version give a block of 4 rows: logo in row 0, version in row 2, row 3 coloured. Only
  // one of them gives 3 rows: its content in row 0, row 2 coloured. Inserting the block shifts the
  // header lines down, which is why blankRow is used only when no block was inserted.
  const int block = logo && FAddProgramVersion ? 4 : (logo || FAddProgramVersion ? 3 : 0);
  if (block > 0) {
    copy.InsertRows(0, block);
    if (logo) {
      copy.Cell(0, 0).Image = FLogoPng;
      copy.Cell(0, 1).Text = FWebSiteUrl;
      copy.Cell(0, 1).Link = FWebSiteUrl;
    }
    if (FAddProgramVersion) {
      const int row = logo ? 2 : 0;
      copy.Cell(row, 0).Text = FApplRegName;
      copy.Cell(row, 1).Text = FDBVersion.isEmpty() ? FormatS(TrQ("Version %s"), {FDisplayVersion})
                                                    : FormatS(TrQ("Version %s | %s"), {FDisplayVersion, FDBVersion});
      copy.Cell(row, 1).ForcedText = true;
      if (!FApplEMail.isEmpty()) {
        copy.Cell(row, 2).Text = FApplEMail;
        copy.Cell(row, 2).Link = QStringLiteral("mailto:") + FApplEMail;
      }
    }
    copy.FillRow(block - 1, kExportHeaderColor);
  } else if (blankRow >= 0) {
    copy.FillRow(blankRow, kExportHeaderColor);
  }
  if (copy.RowCount() > 0) copy.FillRow(copy.RowCount(), kExportHeaderColor);

  // The grid itself.
  const int top = copy.RowCount();
  copy.Resize(top + source.RowCount(), copy.ColCount());
  const quint32 fixedColor = FFixedCellColor == kNoColor ? FStyleBorderColor : FFixedCellColor;
  const bool images = FExportImages || FAddLogo;
  for (int r = 0; r < source.RowCount(); ++r) {
    for (int c = 0; c < source.ColCount(); ++c) {
      TExportCell cell = source.At(r, c);
      quint32 tagColor = kNoColor;
      // A colour that PlainCellText reports for the text replaces the cell's font colour.
      cell.Text = PlainCellText(cell.Text, FStoreLinkPrefix, &tagColor);
      if (tagColor != kNoColor) cell.FontColor = tagColor;
      if (cell.IsRadio) cell.Text = cell.RadioChecked ? QStringLiteral("x") : QString();
      if (r < source.FixedRows || c < source.FixedCols) cell.Fill = fixedColor;
      if (!images) cell.Image.clear();
      // This reset runs after the fixed-cell fill, so without cell formats the fixed cells lose
      // that fill too.
      if (!FExportCellFormats) {
        cell.FontColor = cell.Fill = kNoColor;
        cell.Bold = false;
        cell.Align = TCellAlign::caDefault;
      }
      double number = 0;
      // Text that LooksNumeric accepts is also stored as a number, unless the cell already has a
      // number or is forced to stay text.
      if (!cell.HasNumber && !cell.ForcedText && LooksNumeric(cell.Text, &number)) {
        cell.HasNumber = true;
        cell.Number = number;
      }
      copy.Cell(top + r, c) = cell;
    }
    // Only positive heights are copied. Rows before them get height 0 when the vector grows.
    if (r < int(source.RowHeights.size()) && source.RowHeights[r] > 0) {
      copy.RowHeights.resize(size_t(top + r + 1), 0.0);
      copy.RowHeights[size_t(top + r)] = source.RowHeights[r];
    }
  }
  if (!FAutoSizeBeforeExport) copy.ColWidths = source.ColWidths;
  // The highlight moves down by top, so it still marks the same source row.
  if (source.HighlightRow >= 0) copy.HighlightRow = top + source.HighlightRow;
  return copy;
}

bool TExportToExcel::AddToExcel(const QString& fileName, bool overwrite, const QString& sheetName,
                                const TExportSource& source, bool show, QString* error) {
  // The header lines are cleared right after building, so they go into this one table only.
  const TCellTable table = BuildExportTable(source.Build());
  ClearNameValueUnits();
  const QString sheet = sheetName.isEmpty() ? TrQ("Table") : sheetName;
  // A new workbook is written when overwrite is set or the file is missing. Otherwise the table
  // becomes a new sheet of the existing file.
  const bool ok = overwrite || !QFileInfo::exists(fileName) ? WriteWorkbook(fileName, sheet, table, error)
                                                            : AddSheetToWorkbook(fileName, sheet, table, error);
  if (ok && show) Open(fileName);
  return ok;
}

QString TExportToExcel::ExportToExcel(const QString& sheetName, const std::vector<TExportSource>& sources) {
  bool allow = true;
  // The second event is asked only while the first still allows. A veto or an empty source list
  // returns "" without running FOnAfterExport.
  if (FOnBeforeExport) FOnBeforeExport(allow);
  if (allow && FOnBeforeExportProc) FOnBeforeExportProc(allow);
  if (!allow || sources.empty()) return {};
  // Every later exit except the in-use one goes through finish, which clears the header lines and
  // runs FOnAfterExport.
  auto finish = [this](const QString& written) {
    ClearNameValueUnits();
    if (FOnAfterExport) FOnAfterExport();
    return written;
  };

  QString file;
  bool temporary = false;
  // The file is chosen in this order: a fresh temporary name when auto-creating, else FFileName,
  // else a name asked for from the cleaned default. In remote-session mode the asking goes through
  // that mode's handler when one is set.
  if (FAutoCreateExcelFile) {
    file = TemporaryFileName();
    temporary = !file.isEmpty();
  }
  if (file.isEmpty()) file = FFileName;
  if (file.isEmpty()) {
    const QString proposed = ReplaceInvalidFileNameChars(FDefaultFileName);
    const auto& ask = FVirtualUI && FOnVirtualUIGetFileName ? FOnVirtualUIGetFileName : OnAskFileName;
    file = ask ? ask(proposed) : QString();
    if (file.isEmpty()) return finish({});
    // A name without a suffix gets one: "report" becomes "report.xlsx".
    if (QFileInfo(file).suffix().isEmpty()) file += QStringLiteral(".xlsx");
  }
  if (IsFileInUse(file)) {
    Error(InUseMessage());
    ClearNameValueUnits();
    return {};
  }
  bool overwrite = true;
  // A temporary file is never asked about. Silent mode answers No, which adds a sheet, and with no
  // OnAskExists the answer is Cancel.
  if (!temporary && QFileInfo::exists(file)) {
    const TExistsAnswer answer =
        FSilentMode ? TExistsAnswer::eaNo : (OnAskExists ? OnAskExists(ExistsQuestion()) : TExistsAnswer::eaCancel);
    if (answer == TExistsAnswer::eaCancel) return finish({});
    overwrite = answer == TExistsAnswer::eaYes;
  }

  for (size_t i = 0; i < sources.size(); ++i) {
    // The sheetName argument names only the first sheet. An empty name becomes the translated
    // "Table".
    QString sheet = i == 0 && !sheetName.isEmpty() ? sheetName : sources[i].SheetName;
    if (sheet.isEmpty()) sheet = TrQ("Table");
    // The name/value/unit lines belong to the first sheet only.
    const TCellTable table = BuildExportTable(sources[i].Build());
    ClearNameValueUnits();
    QString error;
    // Only the first sheet can start a new workbook, and only when overwriting. Every later sheet
    // is added to the file just written.
    const bool ok = i == 0 && overwrite ? WriteWorkbook(file, sheet, table, &error)
                                        : AddSheetToWorkbook(file, sheet, table, &error);
    if (!ok) {
      Error(error);
      // After a failure the file name is returned only if an earlier sheet already reached the
      // file.
      return finish(i > 0 ? file : QString());
    }
  }
  if (FExportShowInExcel) Open(file);
  return finish(file);
}

}  // namespace kv
