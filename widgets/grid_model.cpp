// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/grid_model.h"

#include <QFont>

#include <algorithm>

namespace kv {

TKvGridModel::TKvGridModel(QObject* parent) : QAbstractTableModel(parent) {}

// Negative sizes become 0, and an unchanged size skips the reset. The overlapping top-left block
// is copied using the new row stride. For example, going from 2×3 to 3×2 moves cell (1,1) from
// index 4 to index 3. Row colours keep their entries for surviving rows.
void TKvGridModel::SetSize(int rows, int cols) {
  rows = std::max(rows, 0);
  cols = std::max(cols, 0);
  if (rows == FRows && cols == FCols) return;
  beginResetModel();
  std::vector<TCell> cells(size_t(rows) * cols);
  for (int r = 0; r < std::min(rows, FRows); ++r)
    for (int c = 0; c < std::min(cols, FCols); ++c) cells[size_t(r) * cols + c] = FCells[size_t(r) * FCols + c];
  FCells = std::move(cells);
  FRowColors.resize(size_t(rows));
  FRows = rows;
  FCols = cols;
  endResetModel();
}

// Every cell's grFixed role and flags may change, so the whole grid is reported changed.
// FixedChanged lets the grid resize its bands. The count is not capped at FRows; FixedHeight caps
// it instead.
void TKvGridModel::SetFixedRows(int n) {
  FFixedRows = std::max(n, 0);
  if (FRows > 0 && FCols > 0) emit dataChanged(index(0, 0), index(FRows - 1, FCols - 1));
  emit FixedChanged();
}

void TKvGridModel::SetFixedCols(int n) {
  FFixedCols = std::max(n, 0);
  if (FRows > 0 && FCols > 0) emit dataChanged(index(0, 0), index(FRows - 1, FCols - 1));
  emit FixedChanged();
}

// Keeps the size but empties every cell and row colour inside a single reset.
void TKvGridModel::Clear() {
  beginResetModel();
  std::fill(FCells.begin(), FCells.end(), TCell());
  std::fill(FRowColors.begin(), FRowColors.end(), QColor());
  endResetModel();
}

// At returns null for a position outside the grid, so this and the other per-cell setters do
// nothing there.
void TKvGridModel::SetCell(int row, int col, const QString& text) {
  if (auto* c = At(row, col)) {
    c->Text = text;
    Changed(row, col);
  }
}

QString TKvGridModel::Cell(int row, int col) const {
  const auto* c = At(row, col);
  return c ? c->Text : QString();
}

void TKvGridModel::SetCellColor(int row, int col, const QColor& fill) {
  if (auto* c = At(row, col)) {
    c->Fill = fill;
    Changed(row, col);
  }
}

void TKvGridModel::SetFontColor(int row, int col, const QColor& color) {
  if (auto* c = At(row, col)) {
    c->Font = color;
    Changed(row, col);
  }
}

// One dataChanged covers the whole row, since every cell in it may now show the new background.
void TKvGridModel::SetRowColor(int row, const QColor& fill) {
  if (row < 0 || row >= FRows) return;
  FRowColors[size_t(row)] = fill;
  if (FCols > 0) emit dataChanged(index(row, 0), index(row, FCols - 1));
}

QColor TKvGridModel::RowColor(int row) const {
  return row >= 0 && row < FRows ? FRowColors[size_t(row)] : QColor();
}

void TKvGridModel::SetImage(int row, int col, const QPixmap& image) {
  if (auto* c = At(row, col)) {
    c->Image = image;
    Changed(row, col);
  }
}

void TKvGridModel::SetBold(int row, int col, bool bold) {
  if (auto* c = At(row, col)) {
    c->Bold = bold;
    Changed(row, col);
  }
}

void TKvGridModel::SetAlignment(int row, int col, Qt::Alignment align) {
  if (auto* c = At(row, col)) {
    c->Align = int(align);
    Changed(row, col);
  }
}

void TKvGridModel::SetHint(int row, int col, const QString& hint) {
  if (auto* c = At(row, col)) c->Hint = hint;
}

void TKvGridModel::SetEditable(int row, int col, bool editable) {
  if (auto* c = At(row, col)) {
    c->Editable = editable;
    Changed(row, col);
  }
}

TGridCellKind TKvGridModel::Kind(int row, int col) const {
  const auto* c = At(row, col);
  return c ? c->Kind : gckText;
}

// Checked is cleared first so CheckRadio does not stop early, and so the sibling clearing and
// RadioChanged happen just as for a click.
void TKvGridModel::SetRadioCell(int row, int col, bool checked) {
  if (auto* c = At(row, col)) {
    c->Kind = gckRadio;
    c->Checked = false;
    if (checked)
      CheckRadio(row, col);
    else
      Changed(row, col);
  }
}

bool TKvGridModel::IsRadioChecked(int row, int col) const {
  const auto* c = At(row, col);
  return c && c->Kind == gckRadio && c->Checked;
}

void TKvGridModel::Uncheck(int row, int col) {
  auto* c = At(row, col);
  if (c && c->Kind == gckRadio && c->Checked) {
    c->Checked = false;
    Changed(row, col);
  }
}

// Checking an already checked radio does nothing and emits nothing. Otherwise every checked radio
// in the same row or column, depending on FRadioScope, is unchecked before this one is set.
void TKvGridModel::CheckRadio(int row, int col) {
  auto* cell = At(row, col);
  if (!cell || cell->Kind != gckRadio || cell->Checked) return;
  if (FRadioScope == rsRow)
    for (int c = 0; c < FCols; ++c) Uncheck(row, c);
  else
    for (int r = 0; r < FRows; ++r) Uncheck(r, col);
  cell->Checked = true;
  Changed(row, col);
  emit RadioChanged(row, col);
}

void TKvGridModel::SetButtonCell(int row, int col, const QString& caption) {
  if (auto* c = At(row, col)) {
    c->Kind = gckButton;
    c->ButtonCaption = caption;
    Changed(row, col);
  }
}

// Bounds given in the wrong order are swapped, and the value is clamped and stored as text. For
// example, min 10, max 1, value 20 gives the range 1..10 and the text "10". Unlike SetSpinValue,
// this emits no SpinChanged.
void TKvGridModel::SetSpinCell(int row, int col, int min, int max, int value) {
  if (auto* c = At(row, col)) {
    c->Kind = gckSpin;
    c->SpinMin = std::min(min, max);
    c->SpinMax = std::max(min, max);
    c->Text = QString::number(std::clamp(value, c->SpinMin, c->SpinMax));
    Changed(row, col);
  }
}

int TKvGridModel::SpinValue(int row, int col) const {
  const auto* c = At(row, col);
  return c ? c->Text.toInt() : 0;
}

// Only a change in the clamped text is stored and signalled. For example, in the range 0..5 with
// "5" shown, setting 9 clamps to "5" and emits nothing.
void TKvGridModel::SetSpinValue(int row, int col, int value) {
  auto* c = At(row, col);
  if (!c || c->Kind != gckSpin) return;
  const QString text = QString::number(std::clamp(value, c->SpinMin, c->SpinMax));
  if (text == c->Text) return;
  c->Text = text;
  Changed(row, col);
  emit SpinChanged(row, col, text.toInt());
}

void TKvGridModel::SetCheckCell(int row, int col, bool checked) {
  if (auto* c = At(row, col)) {
    c->Kind = gckCheck;
    c->Checked = checked;
    Changed(row, col);
  }
}

bool TKvGridModel::IsChecked(int row, int col) const {
  const auto* c = At(row, col);
  return c && c->Kind == gckCheck && c->Checked;
}

// Setting the state a check cell already has emits no CheckChanged.
void TKvGridModel::SetChecked(int row, int col, bool checked) {
  auto* c = At(row, col);
  if (!c || c->Kind != gckCheck || c->Checked == checked) return;
  c->Checked = checked;
  Changed(row, col);
  emit CheckChanged(row, col, checked);
}

// Button cells inside the fixed area never emit ButtonClicked.
void TKvGridModel::ClickButton(int row, int col) {
  const auto* c = At(row, col);
  if (c && c->Kind == gckButton && !IsFixed(row, col)) emit ButtonClicked(row, col);
}

QVariant TKvGridModel::data(const QModelIndex& index, int role) const {
  const auto* c = At(index.row(), index.column());
  if (!c) return {};
  const bool fixed = IsFixed(index.row(), index.column());
  switch (role) {
    case Qt::DisplayRole:
      return c->Text;
    case Qt::EditRole:
      // Spin cells return an int for editing, which the delegate passes straight to its QSpinBox.
      return c->Kind == gckSpin ? QVariant(c->Text.toInt()) : QVariant(c->Text);
    case Qt::ForegroundRole:
      return c->Font.isValid() ? QVariant(c->Font) : QVariant();
    case Qt::BackgroundRole: {
      // A cell's own fill beats the row colour. Row colours are never shown on fixed cells.
      if (c->Fill.isValid()) return c->Fill;
      const QColor& row = FRowColors[size_t(index.row())];
      return !fixed && row.isValid() ? QVariant(row) : QVariant();
    }
    case Qt::DecorationRole:
      return c->Image.isNull() ? QVariant() : QVariant(c->Image);
    case Qt::TextAlignmentRole:
      // A negative Align falls back to centred vertically, right-aligned for spin cells and
      // left-aligned otherwise.
      if (c->Align >= 0) return c->Align;
      return int(Qt::AlignVCenter | (c->Kind == gckSpin ? Qt::AlignRight : Qt::AlignLeft));
    case Qt::FontRole:
      if (c->Bold) {
        QFont f;
        f.setBold(true);
        return f;
      }
      return {};
    case Qt::CheckStateRole:
      return c->Kind == gckCheck ? QVariant(int(c->Checked ? Qt::Checked : Qt::Unchecked)) : QVariant();
    case Qt::ToolTipRole:
      return c->Hint.isEmpty() ? QVariant() : QVariant(c->Hint);
    case grCellKind:
      return int(c->Kind);
    case grRadioChecked:
      return c->Kind == gckRadio && c->Checked;
    case grFixed:
      return fixed;
    case grBold:
      return c->Bold;
    case grSpinMin:
      return c->SpinMin;
    case grSpinMax:
      return c->SpinMax;
    case grButtonCaption:
      return c->Kind == gckButton ? QVariant(c->ButtonCaption) : QVariant();
    case grFixedRowCount:
      return FFixedRows;
    case grFixedColCount:
      return FFixedCols;
    default:
      return {};
  }
}

bool TKvGridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  const int row = index.row(), col = index.column();
  auto* c = At(row, col);
  // Fixed cells reject every edit.
  if (!c || IsFixed(row, col)) return false;
  if (role == grRadioChecked && c->Kind == gckRadio) {
    // A false value is accepted but does nothing, so a radio can only be cleared by checking
    // another in its scope.
    if (value.toBool()) CheckRadio(row, col);
    return true;
  }
  if (role == Qt::CheckStateRole && c->Kind == gckCheck) {
    SetChecked(row, col, value.toInt() == Qt::Checked);
    return true;
  }
  if (role != Qt::EditRole) return false;
  if (c->Kind == gckSpin) {
    SetSpinValue(row, col, value.toInt());
    return true;
  }
  // CellEdited fires only when the text actually changes, though an unchanged value still counts
  // as accepted.
  if (c->Kind == gckText && c->Editable) {
    if (c->Text != value.toString()) {
      c->Text = value.toString();
      Changed(row, col);
      emit CellEdited(row, col);
    }
    return true;
  }
  return false;
}

Qt::ItemFlags TKvGridModel::flags(const QModelIndex& index) const {
  const auto* c = At(index.row(), index.column());
  if (!c) return Qt::NoItemFlags;
  // Fixed cells are enabled but neither selectable nor editable.
  if (IsFixed(index.row(), index.column())) return Qt::ItemIsEnabled;
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  if (c->Kind == gckSpin || (c->Kind == gckText && c->Editable)) f |= Qt::ItemIsEditable;
  if (c->Kind == gckCheck) f |= Qt::ItemIsUserCheckable;
  return f;
}

}  // namespace kv
