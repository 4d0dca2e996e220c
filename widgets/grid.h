// SPDX-License-Identifier: GPL-3.0-or-later
// The one table view of the program. Fixed rows and columns stay in place while the rest
// scrolls: three overlay views (top band, left band, corner) share the model and follow
// the main view's scrolling and section sizes. Cells are painted from the model's roles
// with the active style's colours.
#pragma once

#include <QStyledItemDelegate>
#include <QTableView>

#include "widgets/grid_model.h"

namespace kv {

class TAdvSGExportToExcelMenu;

class TKvGridDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  void setEditorData(QWidget* editor, const QModelIndex& index) const override;
  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
  // Where a button cell draws its button.
  static QRect ButtonRect(const QStyleOptionViewItem& option, const QModelIndex& index);

 protected:
  bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;
};

class TKvGrid : public QTableView {
  Q_OBJECT
 public:
  explicit TKvGrid(QWidget* parent = nullptr);

  TKvGridModel* Model() const { return FModel; }
  // Every grid offers "Export to Excel...", "Copy Cell" and the table copies on right-click.
  TAdvSGExportToExcelMenu* ExportMenu() const { return FExportMenu; }
  void SetColWidth(int col, int width);
  // Sizes every column to its widest cell (all rows, not only the visible ones).
  void AutoSizeColumns(int minWidth = 40);
  void SetCellSpan(int row, int col, int rows, int cols);
  // Height of the fixed band and width of the fixed columns, in pixels.
  int FixedHeight() const;
  int FixedWidth() const;
  // The cell a user sees at a point of this widget, fixed bands included.
  QModelIndex CellAt(const QPoint& pos) const;

  void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;

 signals:
  void ButtonClicked(int row, int col);
  void RadioChanged(int row, int col);
  void SpinChanged(int row, int col, int value);
  void CheckChanged(int row, int col, bool checked);

 protected:
  QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
  void updateGeometries() override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QTableView* MakeOverlay(const char* name);
  void UpdateOverlays();
  void SyncScroll();

  TKvGridModel* FModel;
  TKvGridDelegate* FDelegate;
  TAdvSGExportToExcelMenu* FExportMenu = nullptr;
  QTableView* FTop = nullptr;
  QTableView* FLeft = nullptr;
  QTableView* FCorner = nullptr;
};

}  // namespace kv
