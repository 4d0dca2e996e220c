// SPDX-License-Identifier: GPL-3.0-or-later
#include "devices/rdc210/models/io_assignment.h"

#include "model/translate_qt.h"

namespace kv {

// Covers all four kinds; a value outside them gives an empty text.
QString IOKindText(TIOKind kind) {
  switch (kind) {
    case ioDigitalIn: return TrQ("Digital input");
    case ioDigitalOut: return TrQ("Digital output");
    case ioAnalogIn: return TrQ("Analog input");
    case ioAnalogOut: return TrQ("Analog output");
  }
  return {};
}

QString IOMoveCaption(TIOKind kind) {
  switch (kind) {
    case ioDigitalIn: return TrQ("Move DI:");
    case ioDigitalOut: return TrQ("Move DO:");
    case ioAnalogIn: return TrQ("Move AI:");
    case ioAnalogOut: return TrQ("Move AO:");
  }
  return {};
}

// With 8 positions, row 3 reads "Digital input 3" and row 9 "Digital input ERROR"; row 0 or below
// also gives ERROR.
QString IOPositionText(TIOKind kind, int row, int positions) {
  if (row >= 1 && row <= positions) return IOKindText(kind) + QLatin1Char(' ') + QString::number(row);
  return IOKindText(kind) + QStringLiteral(" ERROR");
}

// Matches IOHeaderTexts: six captions for analogue inputs, three for the other kinds.
int IOColumnCount(TIOKind kind) { return kind == ioAnalogIn ? 6 : 3; }

QStringList IOHeaderTexts(TIOKind kind) {
  switch (kind) {
    case ioDigitalIn:
    case ioDigitalOut: return {IOKindText(kind), TrQ("Active at"), TrQ("Function")};
    case ioAnalogIn: return {IOKindText(kind), TrQ("Function"), TrQ("Type"), TrQ("Min"), TrQ("Max"), TrQ("Unit")};
    case ioAnalogOut: return {IOKindText(kind), TrQ("Function"), TrQ("Type")};
  }
  return {};
}

QString ActiveAtText(TOnOff v) { return v == ooOn ? TrQ("On") : TrQ("Off"); }
// Compares with the translated "On", so it only reverses ActiveAtText in the same language; any
// other text, empty included, gives ooOff.
TOnOff ActiveAtFromText(const QString& text) { return text == TrQ("On") ? ooOn : ooOff; }

bool IsCurrentInputType(const QString& typeText) {
  // The type texts are compared as written, untranslated.
  return typeText == QLatin1String("0-20 mA") || typeText == QLatin1String("4-20 mA");
}

QString CurrentInputRefusal(const QString& typeText) {
  return typeText + QLatin1Char(' ') + TrQ("input only allowed in Analog Input 1 to Analog Input 4");
}

// Editable only when the unit is °C or °F and the type is not in this sensor list: a PT1000 in °C
// is fixed, an unlisted type in °C is editable, and anything in another unit is not.
bool IOMinMaxEditable(const TModBusIO& io) {
  static const QStringList sensors = {QStringLiteral("NTC-10K"),   QStringLiteral("PT1000"),
                                      QStringLiteral("NTC-100K"),  QStringLiteral("NI1000TK5"),
                                      QStringLiteral("NTC-2K"),    QStringLiteral("NTC-TABLE"),
                                      QStringLiteral("PT1000 HR")};
  const QString unit = io.DisplayUnitStr();
  if (unit != QStringLiteral("°C") && unit != QStringLiteral("°F")) return false;
  return !sensors.contains(io.SelectedTypeText());
}

bool IOTypeEditable(const TModBusIO& io) { return io.FIOType.size() > 1; }

// Converts to the display unit before formatting with fixed decimals; FDecimals 1 gives, for
// example, "12.5".
QString IORangeText(const TModBusIO& io, float value) {
  return QString::number(double(io.ToDisplayUnit(value)), 'f', io.FDecimals);
}

void TIOAssignment::Load(bool& tooMany, bool& wrongType) {
  tooMany = false;
  wrongType = false;
  // Both flags and the rows are cleared first, so a null handler leaves an empty grid with no
  // warnings.
  FRows.clear();
  if (!FHandler) return;
  const int n = Positions();
  FRows.resize(size_t(n));
  const bool digital = FHandler->IOKind() == ioDigitalIn || FHandler->IOKind() == ioDigitalOut;
  // Polarity is read for each position before functions are placed, so empty positions keep their
  // polarity too.
  if (digital)
    for (int p = 1; p <= n; ++p) FRows[size_t(p - 1)].ActiveAt = FHandler->ActiveOn(p);
  TModBusIOList* list = FHandler->IOList();
  for (int i = 0; i < list->Count(); ++i) {
    TModBusIO* io = list->IO(i);
    // Hidden functions and those without a position are on no row, so Store leaves them untouched.
    if (!io->Visible(FHandler->ParamList()) || io->FPhysicalIO <= 0) continue;
    const int p = io->FPhysicalIO;
    // Nothing is dropped: a function that has no free row of its own is shown on a
    // surplus row, where the frame sees it as one too many.
    if (p <= n && !FRows[size_t(p - 1)].IO) FRows[size_t(p - 1)].IO = io;
    else FRows.push_back({io, ooOn});
    // Checked against the function's own position, so a current type on position 5 is flagged even
    // when the function ended up on a surplus row.
    if (FHandler->IOKind() == ioAnalogIn && p > kLastCurrentInputPosition && IsCurrentInputType(io->SelectedTypeText()))
      wrongType = true;
  }
  // The rows start as exactly n entries, so any more means at least one surplus row was added.
  tooMany = RowCount() > n;
}

void TIOAssignment::Store() const {
  if (!FHandler) return;
  const int n = Positions();
  const bool digital = FHandler->IOKind() == ioDigitalIn || FHandler->IOKind() == ioDigitalOut;
  for (int r = 1; r <= RowCount(); ++r) {
    // Row r's function gets position r and surplus rows get -1; empty rows change nothing, and
    // polarity is written only for real positions.
    if (TModBusIO* io = Row(r).IO) io->FPhysicalIO = r <= n ? r : -1;
    if (digital && r <= n) FHandler->SetActiveOn(r, Row(r).ActiveAt);
  }
}

QString TIOAssignment::PositionText(int row) const {
  return FHandler ? IOPositionText(FHandler->IOKind(), row, Positions()) : QString();
}

void TIOAssignment::SetActiveAt(int row, TOnOff v) {
  if (Valid(row)) FRows[size_t(row - 1)].ActiveAt = v;
}

bool TIOAssignment::IsFixed(int row) const {
  // Fixed only for digital outputs whose function is named in FSSRDONames and sits on the row
  // SSRDO() or SSRDO2() returns; such a function on another row moves freely.
  if (!FHandler || FHandler->IOKind() != ioDigitalOut || !Valid(row)) return false;
  const TModBusIO* io = Row(row).IO;
  if (!io || !FHandler->FSSRDONames.contains(io->Name())) return false;
  return row == FHandler->SSRDO() || row == FHandler->SSRDO2();
}

int TIOAssignment::MoveTarget(int row, int dir) const {
  if (!Valid(row) || IsFixed(row) || (dir != -1 && dir != 1)) return 0;
  int t = row + dir;
  // Example with two relay functions and row 4 fixed: moving row 3 down reaches 4, jumps two to 6,
  // then steps past any further fixed rows; with one relay function it lands on 5.
  if (Valid(t) && IsFixed(t)) {
    // Both relay outputs sit side by side when two relay functions are in use.
    const int jump = FHandler->NumSSRDO() > 1 ? 2 : 1;
    t += dir * jump;
    while (Valid(t) && IsFixed(t)) t += dir;
  }
  // Stepping off either end of the grid gives 0.
  return Valid(t) ? t : 0;
}

bool TIOAssignment::CurrentNotAllowed(const TModBusIO* io, int row) const {
  return io && FHandler->IOKind() == ioAnalogIn && row > kLastCurrentInputPosition &&
         IsCurrentInputType(io->SelectedTypeText());
}

int TIOAssignment::Move(int row, int dir, QString* refusal) {
  const int t = MoveTarget(row, dir);
  if (t == 0) return 0;
  // The function swapped back onto our row is held to the same rule as the moved one.
  for (auto [io, dest] : {std::pair{Row(row).IO, t}, std::pair{Row(t).IO, row}}) {
    if (CurrentNotAllowed(io, dest)) {
      if (refusal) *refusal = CurrentInputRefusal(io->SelectedTypeText());
      return 0;
    }
  }
  // Both checks pass before the swap, so a refusal leaves the grid unchanged; the whole row,
  // polarity included, changes place.
  std::swap(FRows[size_t(row - 1)], FRows[size_t(t - 1)]);
  return t;
}

int TIOAssignment::Drag(int from, int to, QString* refusal) {
  if (!Valid(from) || !Valid(to) || from == to) return 0;
  const int dir = to > from ? 1 : -1;
  // Snapshot for undo: a refused step anywhere restores every earlier step as well.
  const std::vector<TRow> before = FRows;
  int at = from;
  // Each step swaps one pair, so the rows in between shift back by one; dragging 2 to 5 passes
  // through 3 and 4.
  while (dir > 0 ? at < to : at > to) {
    QString why;
    const int next = Move(at, dir, &why);
    if (next == 0) {
      if (why.isEmpty()) break;  // a fixed row or the end: it stays where it got to
      FRows = before;
      if (refusal) *refusal = why;
      return 0;
    }
    at = next;
  }
  // A first step that could not move gives 0, like a refusal but with no message.
  return at == from ? 0 : at;
}

bool TIOAssignment::SetType(int row, int index, QString* refusal) {
  TModBusIO* io = IOAt(row);
  // An index outside the type list is refused with no message.
  if (!io || index < 0 || index >= io->FIOType.size()) return false;
  const QString t = io->FIOType[index];
  // The rule is checked with the new type at this row, before FSelectedType changes.
  if (FHandler->IOKind() == ioAnalogIn && row > kLastCurrentInputPosition && IsCurrentInputType(t)) {
    if (refusal) *refusal = CurrentInputRefusal(t);
    return false;
  }
  io->FSelectedType = index;
  return true;
}

}  // namespace kv
