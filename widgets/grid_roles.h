// SPDX-License-Identifier: GPL-3.0-or-later
// What a grid cell holds, as model roles. Every table of the program is a TKvGrid over a
// TKvGridModel, and everything that reads a grid without knowing it (the spreadsheet
// export, the clipboard copies) goes through QAbstractItemModel::data with these roles.
//
// Qt's own roles, as the grid model answers them:
//   Qt::DisplayRole        QString   the cell text as shown (spin cells: the number as text)
//   Qt::EditRole           QString   the same text; spin cells: int value
//   Qt::ForegroundRole     QColor    font colour set by the screen; invalid = the style's
//   Qt::BackgroundRole     QColor    fill set by the screen: the cell's own colour, else its
//                                    row colour (rows colour only their non-fixed cells);
//                                    invalid = the style's (fixed cells: GridFixedCell)
//   Qt::DecorationRole     QPixmap   cell image, drawn left of the text
//   Qt::TextAlignmentRole  int       Qt::Alignment
//   Qt::FontRole           QFont     only when the cell is bold (QFont::bold() is true)
//   Qt::CheckStateRole     int       Qt::CheckState, check cells only
//   Qt::ToolTipRole        QString   optional hint
#pragma once

#include <Qt>

namespace kv {

// How a cell shows and edits its value.
enum TGridCellKind : int {
  gckText = 0,  // plain text (editable only when the screen says so)
  gckRadio,     // radio button; one checked per row or column group (TRadioScope)
  gckButton,    // text with a push button at its right; a click raises ButtonClicked
  gckSpin,      // integer, edited with a spin box bounded by min and max
  gckCheck,     // check box (Qt::CheckStateRole)
};

// Which radio cells exclude one another.
enum TRadioScope : int {
  rsRow = 0,  // radio cells in the same row
  rsColumn,   // radio cells in the same column
};

enum TGridRole : int {
  grCellKind = Qt::UserRole + 100,  // int TGridCellKind
  grRadioChecked,                   // bool, radio cells: checked
  grFixed,                          // bool, the cell lies in a fixed row or fixed column
  grBold,                           // bool, the text is bold (same as FontRole's bold())
  grSpinMin,                        // int, spin cells
  grSpinMax,                        // int, spin cells
  grButtonCaption,                  // QString, button cells: the button's caption
  grFixedRowCount,                  // int, the same on every cell: fixed rows of the model
  grFixedColCount,                  // int, the same on every cell: fixed columns of the model
};

}  // namespace kv
