// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "screens/frame_common_base.h"

#include <QPoint>
#include <QStringList>

#include "devices/rdc210/models/io_assignment.h"

class QLabel;
class QPushButton;

namespace kv {

class TIOHandler;
class TKvGrid;
class TToggleSwitch;

// Which function sits on which physical input or output of one I/O kind, shown and edited
// in a grid (one row per position under a header row). Moves follow the rules of
// io_assignment.h; the grid's rows carry the function descriptions, GetIO takes them back.
class TFrameIOConfig : public TFrameCommonBase {
  Q_OBJECT
 public:
  explicit TFrameIOConfig(QWidget* parent = nullptr);
  ~TFrameIOConfig() override;

  // The I/O handler of this frame's kind (not owned); the grid shows its assignment.
  void SetHandler(TIOHandler* handler);
  TIOHandler* Handler() const { return FHandler; }
  // Shows the handler's assignment. tooMany: more visible functions are assigned than the
  // device has positions; wrongAnalogType: a current input sits above analogue input 4.
  void SetIO(bool& tooMany, bool& wrongAnalogType);
  // Takes the grid's assignment back into the handler.
  void GetIO();
  // The grid (also what the workbook export copies).
  TKvGrid* Grid() const { return FGrid; }

  // The rules behind the grid.
  const TIOAssignment& Assignment() const { return FAssign; }
  // "Up" / "Down" on the selected row (what the buttons do).
  void MoveUp();
  void MoveDown();
  // What dropping a row dragged with the mouse does: the function of row `from` goes to
  // row `to` by the rules of "Up" and "Down" (a refusal is shown).
  void DragRow(int from, int to);
  // Selects grid row `row` (1 = first position).
  void SelectRow(int row);
  int SelectedRow() const;
  QPushButton* UpButton() const { return FBtnUp; }
  QPushButton* DownButton() const { return FBtnDown; }

 protected:
  // Row dragging on the grid.
  bool eventFilter(QObject* watched, QEvent* event) override;

 signals:
  // The assignment changed through this frame (a move, a type, a range or a polarity).
  void IOChanged();

 private:
  void UpdateButtons();
  void Fill();
  void FillRow(int row);
  void Move(int dir);
  // After a move or a drag: the grid shows the function on row `at`, or the refusal.
  void Moved(int at, const QString& refusal);
  void TypeChosen(int row, int index);
  void RangeEdited(int row, bool isMax, double value);
  void Changed();

  TIOAssignment FAssign;

  TIOHandler* FHandler = nullptr;
  TKvGrid* FGrid = nullptr;
  QLabel* FMoveLabel = nullptr;
  QPushButton* FBtnUp = nullptr;
  QPushButton* FBtnDown = nullptr;
  bool FFilling = false;
  int FToggleWidth = 0;
  // A row drag: the row pressed on (−1: none), where the press was, and whether the
  // mouse has gone far enough to be dragging; the line shows where the row would go.
  int FDragFrom = -1;
  QPoint FDragStart;
  bool FDragging = false;
  QWidget* FDropLine = nullptr;
};

}  // namespace kv
