// SPDX-License-Identifier: GPL-3.0-or-later
// A table of cells as it goes into a workbook: what a grid shows, without any widget.
// The grid view fills it from its model; the workbook writer reads it.
#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

namespace kv {

// Colours are 0xRRGGBB; kNoColor means "not set" (a value outside the colour range).
constexpr quint32 kNoColor = 0xFFFFFFFFu;

enum class TCellAlign { caDefault, caLeft, caCenter, caRight };

struct TExportCell {
  QString Text;
  bool HasNumber = false;  // written as a number instead of Text
  double Number = 0.0;
  quint32 FontColor = kNoColor;
  quint32 Fill = kNoColor;
  bool Bold = false;
  TCellAlign Align = TCellAlign::caDefault;
  QByteArray Image;        // PNG or JPEG bytes
  bool ForcedText = false;  // never read as a number, date or time by the spreadsheet
  bool IsRadio = false;
  bool RadioChecked = false;
  QString Link;             // hyperlink target ("mailto:..." or "https://...")
};

class TCellTable {
 public:
  TCellTable(int rows = 0, int cols = 0) { Resize(rows, cols); }

  int RowCount() const { return static_cast<int>(FCells.size()); }
  int ColCount() const { return FCols; }
  void Resize(int rows, int cols);
  // Grows the table when (row, col) lies outside it.
  TExportCell& Cell(int row, int col);
  const TExportCell& At(int row, int col) const { return FCells[row][col]; }
  void InsertRows(int at, int count);
  // Fills every cell of a row (also the empty ones) with a colour.
  void FillRow(int row, quint32 color);

  int FixedRows = 0;
  int FixedCols = 0;
  int HighlightRow = -1;
  // Widths in characters and heights in points; 0 leaves the size to the writer.
  std::vector<double> ColWidths;
  std::vector<double> RowHeights;

 private:
  std::vector<std::vector<TExportCell>> FCells;
  int FCols = 0;
};

// Cell text as the grid stores it may hold simple HTML (a font colour, links). Returns
// the plain text, trimmed; a "<FONT color=...>" gives fontColor, and a link that starts
// with storeLinkPrefix is reduced to the product code that follows the prefix.
QString PlainCellText(const QString& text, const QString& storeLinkPrefix = {}, quint32* fontColor = nullptr);

// Text that looks like a number in the program's own files ("12.5", "-3") and no date.
bool LooksNumeric(const QString& text, double* value);

}  // namespace kv
