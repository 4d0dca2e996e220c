// SPDX-License-Identifier: GPL-3.0-or-later
// What the I/O assignment frame of one kind shows and decides, without widgets: which
// function sits on which position, the numbering of the rows (" ERROR" beyond the last
// position), the moves with the fixed solid-state-relay positions and the current-input
// rule, which cells may be edited, and how the rows go back into the handler.
#pragma once
#include <QString>
#include <QStringList>

#include <vector>

#include "modbus/io_handler.h"

namespace kv {

// "Digital input", "Digital output", "Analog input", "Analog output".
QString IOKindText(TIOKind kind);
// "Move DI:", "Move DO:", "Move AI:", "Move AO:".
QString IOMoveCaption(TIOKind kind);
// Rows 1..positions: kind text and number; further rows: kind text + " ERROR".
QString IOPositionText(TIOKind kind, int row, int positions);
// Grid columns per kind: 6 for analogue inputs, 3 for the others.
int IOColumnCount(TIOKind kind);
// The header row's texts, column by column.
QStringList IOHeaderTexts(TIOKind kind);
// "On" for ooOn, "Off" for ooOff; back: "On" gives ooOn, anything else ooOff.
QString ActiveAtText(TOnOff v);
TOnOff ActiveAtFromText(const QString& text);

// "0-20 mA" and "4-20 mA": only analogue inputs 1 to 4 take them.
bool IsCurrentInputType(const QString& typeText);
constexpr int kLastCurrentInputPosition = 4;
// The refusal: the type text, " ", "input only allowed in Analog Input 1 to Analog Input 4".
QString CurrentInputRefusal(const QString& typeText);
// A temperature function (°C/°F) that is not a sensor with a fixed range.
bool IOMinMaxEditable(const TModBusIO& io);
// The type is chosen only when the function offers more than one.
bool IOTypeEditable(const TModBusIO& io);
// Minimum and maximum as shown: in the display unit with the function's decimals.
QString IORangeText(const TModBusIO& io, float value);

// The assignment of one kind as the frame's grid holds it. Row 1 is the first position;
// rows beyond the handler's positions hold functions that do not fit.
class TIOAssignment {
 public:
  struct TRow {
    TModBusIO* IO = nullptr;  // not owned; null for an empty position
    TOnOff ActiveAt = ooOn;   // digital kinds: the position's polarity (moves with the row)
  };

  explicit TIOAssignment(TIOHandler* handler = nullptr) : FHandler(handler) {}
  void SetHandler(TIOHandler* handler) { FHandler = handler; }
  TIOHandler* Handler() const { return FHandler; }

  // Takes the handler's assignment: every function visible now with a position above 0
  // on its row. A function beyond the last position, or on a position already taken,
  // goes to a surplus row (tooMany). wrongType: an analogue input above position 4 has a
  // current type.
  void Load(bool& tooMany, bool& wrongType);
  // Sets each function's position from its row (surplus rows: -1) and, for digital
  // kinds, each position's polarity.
  void Store() const;

  int Positions() const { return FHandler ? FHandler->MaxIO() : 0; }
  int RowCount() const { return int(FRows.size()); }
  const TRow& Row(int row) const { return FRows[size_t(row - 1)]; }
  TModBusIO* IOAt(int row) const { return Valid(row) ? Row(row).IO : nullptr; }
  QString PositionText(int row) const;
  void SetActiveAt(int row, TOnOff v);

  // A position holding a function that needs its solid-state relay output cannot move,
  // and moves jump over it.
  bool IsFixed(int row) const;
  bool CanMoveUp(int row) const { return Valid(row) && row > 1 && !IsFixed(row); }
  bool CanMoveDown(int row) const { return Valid(row) && row < RowCount() && !IsFixed(row); }
  // Where "Up" (dir -1) or "Down" (dir +1) takes the row's function: the neighbour, or
  // beyond the fixed positions in the way; 0 when there is no such row.
  int MoveTarget(int row, int dir) const;
  // Swaps the row with its move target; returns the new row, or 0 when nothing moved
  // (refusal set when the current-input rule forbade it).
  int Move(int row, int dir, QString* refusal = nullptr);
  // A row dragged from `from` and dropped on `to` goes there by the steps of "Up" or
  // "Down": the rows in between close ranks, and the relay functions stay on their outputs
  // (a drop onto one lands beyond it). Refused as a whole, nothing moved, when a step
  // breaks the current-input rule. Returns the row the function ends on, 0 when nothing
  // moved.
  int Drag(int from, int to, QString* refusal = nullptr);
  // Chooses type `index` of the row's function; refused (previous type kept) for a
  // current type above position 4.
  bool SetType(int row, int index, QString* refusal = nullptr);

 private:
  bool Valid(int row) const { return row >= 1 && row <= RowCount(); }
  bool CurrentNotAllowed(const TModBusIO* io, int row) const;

  TIOHandler* FHandler = nullptr;
  std::vector<TRow> FRows;
};

}  // namespace kv
