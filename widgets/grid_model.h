// SPDX-License-Identifier: GPL-3.0-or-later
// The cells of a grid. Screens describe a table by row and column (text, colours, image,
// kind) and listen to the signals; the view (TKvGrid) only renders and forwards input.
// Fixed rows and columns are ordinary rows and columns at the top and left: they hold
// headings, never scroll, and are never edited or selected.
#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <QPixmap>
#include <QString>

#include <vector>

#include "widgets/grid_roles.h"

namespace kv {

class TKvGridModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  explicit TKvGridModel(QObject* parent = nullptr);

  // Size. Growing keeps the existing cells; shrinking drops the cut ones.
  void SetSize(int rows, int cols);
  void SetRowCount(int rows) { SetSize(rows, FCols); }
  void SetColCount(int cols) { SetSize(FRows, cols); }
  int RowCount() const { return FRows; }
  int ColCount() const { return FCols; }
  void SetFixedRows(int n);
  void SetFixedCols(int n);
  int FixedRows() const { return FFixedRows; }
  int FixedCols() const { return FFixedCols; }
  bool IsFixed(int row, int col) const { return row < FFixedRows || col < FFixedCols; }
  // Empties every cell and row colour; size and fixed counts stay.
  void Clear();

  // Text and look.
  void SetCell(int row, int col, const QString& text);
  QString Cell(int row, int col) const;
  void SetCellColor(int row, int col, const QColor& fill);  // invalid colour: back to the row's
  void SetFontColor(int row, int col, const QColor& color);
  void SetRowColor(int row, const QColor& fill);  // non-fixed cells of the row
  QColor RowColor(int row) const;
  void SetImage(int row, int col, const QPixmap& image);
  void SetBold(int row, int col, bool bold);
  void SetAlignment(int row, int col, Qt::Alignment align);
  void SetHint(int row, int col, const QString& hint);
  // Text cells are read-only unless made editable; fixed cells never are.
  void SetEditable(int row, int col, bool editable);

  // Cell kinds.
  TGridCellKind Kind(int row, int col) const;
  void SetRadioScope(TRadioScope scope) { FRadioScope = scope; }
  TRadioScope RadioScope() const { return FRadioScope; }
  void SetRadioCell(int row, int col, bool checked = false);
  bool IsRadioChecked(int row, int col) const;
  // Checks this radio cell and clears the others of its row or column.
  void CheckRadio(int row, int col);
  void SetButtonCell(int row, int col, const QString& caption = QStringLiteral("..."));
  void SetSpinCell(int row, int col, int min, int max, int value);
  int SpinValue(int row, int col) const;
  void SetSpinValue(int row, int col, int value);  // clamped to the cell's range
  void SetCheckCell(int row, int col, bool checked);
  bool IsChecked(int row, int col) const;
  void SetChecked(int row, int col, bool checked);
  // The view calls this when a button cell's button is pressed.
  void ClickButton(int row, int col);

  // QAbstractItemModel
  int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : FRows; }
  int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : FCols; }
  QVariant data(const QModelIndex& index, int role) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 signals:
  void ButtonClicked(int row, int col);
  void RadioChanged(int row, int col);  // the cell that became checked
  void SpinChanged(int row, int col, int value);
  void CheckChanged(int row, int col, bool checked);
  void CellEdited(int row, int col);  // a user edit of an editable text cell
  void FixedChanged();

 private:
  struct TCell {
    QString Text, Hint, ButtonCaption;
    QColor Fill, Font;
    QPixmap Image;
    int Align = -1;
    bool Bold = false, Editable = false, Checked = false;
    TGridCellKind Kind = gckText;
    int SpinMin = 0, SpinMax = 0;
  };
  bool Valid(int row, int col) const { return row >= 0 && col >= 0 && row < FRows && col < FCols; }
  TCell* At(int row, int col) { return Valid(row, col) ? &FCells[size_t(row) * FCols + col] : nullptr; }
  const TCell* At(int row, int col) const {
    return Valid(row, col) ? &FCells[size_t(row) * FCols + col] : nullptr;
  }
  void Changed(int row, int col) { emit dataChanged(index(row, col), index(row, col)); }
  void Uncheck(int row, int col);

  int FRows = 0, FCols = 0, FFixedRows = 0, FFixedCols = 0;
  TRadioScope FRadioScope = rsRow;
  std::vector<TCell> FCells;
  std::vector<QColor> FRowColors;
};

}  // namespace kv
