// SPDX-License-Identifier: GPL-3.0-or-later
// What the RDC210/RDC260 parameter pages decide without widgets: their groups, the
// defrost-sequence layouts, the schedule copies, the factory-reset rows, the order checks
// of ValidInputs, the Actions page's groups and the forced-cooling lock.
#pragma once
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace kv {
class TModbusParameter;
class TModbusParameterList;
}

namespace kv::rdc210 {

// One group box of a page: its tab ("" on pages without tabs), its caption and the rows
// it binds (bound) or shows in controls of its own (kept), in catalogue order.
struct TPageGroup {
  QString Tab;
  QString Caption;
  std::vector<int> Bound;
  std::vector<int> Kept;
};

// The groups of a page in the order the page shows them, from the page table.
std::vector<TPageGroup> PageGroups(const QString& page);
// The tabs of a page in order of first appearance ("" for pages without tabs).
QStringList PageTabs(const QString& page);

// ---- Defrost sequence --------------------------------------------------------------

// The sequence rows both "Reset to factory default" buttons reset (the rows Quick setup
// shows), in the order Quick setup lists them.
const std::vector<int>& FactoryResetRows();

// Where the sequence rows go. Rows are stacked kRowPitch apart; a hidden row takes no
// place.
struct TSequenceLayout {
  static constexpr int kRowPitch = 25;
  struct TSlot {
    bool Visible = false;
    int Column = 0;  // 0 left, 1 right (Quick setup only)
    int Y = 0;
  };
  std::vector<TSlot> Slots;  // one per row, in list order
  int ResetButtonY = 0;
  int GroupHeight = 0;
  bool GroupVisible = false;
};

// Quick setup: the first ten rows form the left column and the others the right one, both
// from 20 pixels; the reset button goes below the longer column.
TSequenceLayout QuickSetupSequenceLayout(const std::vector<bool>& visible);
// Defrost sequence page: the first row keeps its place at 20 pixels, the visible rows
// after it stack from 45; the button goes 25 below the last one, the group ends 55 below.
TSequenceLayout DefrostSequencePageLayout(const std::vector<bool>& visible);

// ---- Defrost schedules ---------------------------------------------------------------

// The six schedule rows of a day (0 Monday ... 6 Sunday).
std::vector<int> ScheduleRows(int day);
// The copy buttons of the Monday group in order: "Copy to Tuesday" ... "Copy to Sunday",
// "Copy to week days", "Copy to all days".
QStringList CopyButtonCaptions();
// The days a copy button writes Monday's times to.
std::vector<int> CopyTargetDays(int button);

// ---- Input checks --------------------------------------------------------------------

// Row Greater must hold a larger value than row Lesser; when it does not, the message is
// the caption of Lesser, " => " and the caption of Greater.
struct TOrderRule {
  int Greater = -1;
  int Lesser = -1;
};
std::vector<TOrderRule> OrderRules(const QString& page);
// The message of the first broken rule, or an empty text. A rule is checked only when
// both rows are shown and hold numbers: a hidden row is not written, and on/off rows have
// no order.
QString CheckOrderRules(const std::vector<TOrderRule>& rules, const TModbusParameterList& params,
                        const std::function<bool(int row)>& shown,
                        const std::function<QString(int row)>& caption);

// The caption a page shows beside a row: its name with a colon.
QString RowCaption(const TModbusParameter& p);

// Whether a selector row chooses the temperature unit (its items are "°C" and "°F"):
// such a selector switches the program's temperature unit before it reports its change.
bool IsTemperatureUnitRow(const TModbusParameter& p);
// The program's temperature unit for a position of such a row: Celsius for the first.
inline bool CelsiusForPosition(int position) { return position <= 0; }

// ---- Actions page --------------------------------------------------------------------

// A group whose button sends its rows to the controller at once.
struct TActionGroup {
  QString Caption;
  QString Button;
  QString ButtonName;        // object name of the button
  std::vector<int> Sent;     // rows written
  std::vector<int> Inputs;   // inputs of the group that enable the button
  bool SetsTrueFirst = false;  // the sent row is set to true before sending (S70)
};
const std::vector<TActionGroup>& ActionGroups();
// A group's button works while at least one input of the group is enabled; a group with
// no inputs (the critical alarm) works while transfers are possible.
bool ActionGroupEnabled(const TActionGroup& group, bool readWrite, const std::function<bool(int row)>& inputEnabled);

// The header lines of the Actions page, with the device name.
QStringList ActionsHeaderLines(const QString& deviceName);
QString ActionsBottomNote();

// The forced-cooling lock: after one of the two commands, both buttons stay disabled
// until the lock ends, so that the controller can finish the process it started.
class TForcedCoolingLock {
 public:
  explicit TForcedCoolingLock(int minutes = 15) : FMinutes(minutes > 0 ? minutes : 15) {}

  int Minutes() const { return FMinutes; }
  void SetMinutes(int minutes) { FMinutes = minutes > 0 ? minutes : FMinutes; }
  bool Running() const { return FRunning; }
  // A press: true when the command may run (the lock starts); false while locked, with
  // the message to show.
  bool Press(QString* refusal);
  // The lock timer fired.
  void Release() { FRunning = false; }
  QString StatusText() const;
  // A button works when no lock runs, transfers are possible and its row is shown.
  bool ButtonEnabled(bool readWrite, bool rowShown) const { return !FRunning && readWrite && rowShown; }

 private:
  int FMinutes;
  bool FRunning = false;
};

// ---- System page ---------------------------------------------------------------------

// The block of connection settings (G11 address, G12 baud rate, G13 serial mode).
inline constexpr int kConnectionSettingsRegister = 3110;
QString ConnectionMemoText();
QString WriteConnectionQuestion();

}  // namespace kv::rdc210
