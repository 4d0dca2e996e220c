// SPDX-License-Identifier: GPL-3.0-or-later
#include "devices/rdc210/models/page_rules.h"

#include <algorithm>

#include "devices/rdc210/rdc210_catalogue.h"
#include "devices/rdc210/rdc210_labels.h"
#include "devices/rdc210/rdc210_pages.h"
#include "model/modbus_item.h"
#include "model/modbus_item_list.h"
#include "model/translate_qt.h"

namespace kv::rdc210 {

// Splits each group text at its first "|": "A|B:" gives tab "A" and caption "B:"; without a bar
// the tab is empty and the whole text is the caption.
std::vector<TPageGroup> PageGroups(const QString& page) {
  std::vector<TPageGroup> out;
  for (const TPageRows& line : Pages().PageLines(page)) {
    const int bar = int(line.Group.indexOf(QLatin1Char('|')));
    const QString tab = bar < 0 ? QString() : line.Group.left(bar);
    const QString caption = bar < 0 ? line.Group : line.Group.mid(bar + 1);
    // Lines with the same tab and caption merge into one group, which keeps the place of its first
    // line.
    auto it = std::find_if(out.begin(), out.end(),
                           [&](const TPageGroup& g) { return g.Tab == tab && g.Caption == caption; });
    if (it == out.end()) {
      out.push_back(TPageGroup{tab, caption, {}, {}});
      // The iterator is set again after push_back, which may invalidate it.
      it = out.end() - 1;
    }
    // Kept lines add their labels to Kept and every other kind to Bound, in line order.
    auto& target = line.Kind == prkKept ? it->Kept : it->Bound;
    target.insert(target.end(), line.Labels.begin(), line.Labels.end());
  }
  return out;
}

// A page with groups but no tabs gives one empty entry; a page with no lines gives an empty list.
QStringList PageTabs(const QString& page) {
  QStringList tabs;
  for (const TPageGroup& g : PageGroups(page))
    if (!tabs.contains(g.Tab)) tabs << g.Tab;
  return tabs;
}

const std::vector<int>& FactoryResetRows() {
  // Built once on the first call and never rebuilt; only the bound rows of the "Defrost sequence:"
  // group count, and without that group the list stays empty.
  static const std::vector<int> rows = [] {
    for (const TPageGroup& g : PageGroups(QStringLiteral("Quick setup")))
      if (g.Caption == QLatin1String("Defrost sequence:")) return g.Bound;
    return std::vector<int>{};
  }();
  return rows;
}

TSequenceLayout QuickSetupSequenceLayout(const std::vector<bool>& visible) {
  constexpr int kTop = 20;
  constexpr int kLeftRows = 10;
  TSequenceLayout out;
  int next[2] = {kTop, kTop};
  // With twelve visible rows, the left column holds Y 20 to 245 and the right one 20 and 45; the
  // button goes at 275 and the group is 310 high.
  for (size_t i = 0; i < visible.size(); ++i) {
    TSequenceLayout::TSlot s;
    s.Column = i < kLeftRows ? 0 : 1;
    s.Visible = visible[i];
    // A hidden row gets the Y the next visible row of its column will take, but does not move that
    // column on.
    s.Y = next[s.Column];
    if (s.Visible) {
      next[s.Column] += TSequenceLayout::kRowPitch;
      out.GroupVisible = true;
    }
    out.Slots.push_back(s);
  }
  // With no visible row the button sits at 25, the height is 60 and GroupVisible stays false.
  out.ResetButtonY = std::max(next[0], next[1]) + 5;
  out.GroupHeight = out.ResetButtonY + 35;
  return out;
}

TSequenceLayout DefrostSequencePageLayout(const std::vector<bool>& visible) {
  constexpr int kFirst = 20;
  constexpr int kRest = 45;
  TSequenceLayout out;
  int last = kFirst;
  int next = kRest;
  for (size_t i = 0; i < visible.size(); ++i) {
    TSequenceLayout::TSlot s;
    s.Visible = visible[i];
    // The first row stays at 20 whether shown or not and never sets last, so with only that row
    // visible the button is at 45 and the group 75 high.
    if (i == 0) {
      s.Y = kFirst;
    } else {
      s.Y = next;
      // Example: visibility T,T,F,T gives Y 20, 45, 70 (hidden), 70; last ends at 70, so the
      // button goes at 95 and the group height is 125.
      if (s.Visible) {
        last = next;
        next += TSequenceLayout::kRowPitch;
      }
    }
    if (s.Visible) out.GroupVisible = true;
    out.Slots.push_back(s);
  }
  out.ResetButtonY = last + TSequenceLayout::kRowPitch;
  out.GroupHeight = last + 55;
  return out;
}

std::vector<int> ScheduleRows(int day) {
  // Days outside 0..6 give no rows.
  if (day < 0 || day > 6) return {};
  std::vector<int> rows;
  // "DA1" ... "DA6" on Monday, "DG1" ... "DG6" on Sunday.
  for (int i = 1; i <= 6; ++i) rows.push_back(LabelOfCode(QStringLiteral("D%1%2").arg(QChar(u'A' + day)).arg(i)));
  return rows;
}

QStringList CopyButtonCaptions() {
  return {TrQ("Copy to Tuesday"),  TrQ("Copy to Wednesday"), TrQ("Copy to Thursday"),  TrQ("Copy to Friday"),
          TrQ("Copy to Saturday"), TrQ("Copy to Sunday"),    TrQ("Copy to week days"), TrQ("Copy to all days")};
}

// Buttons 0..5 map to the single days 1..6 (Tuesday..Sunday), 6 to Tuesday..Friday, 7 to every day
// but Monday, and any other index to none.
std::vector<int> CopyTargetDays(int button) {
  if (button >= 0 && button < 6) return {button + 1};
  if (button == 6) return {1, 2, 3, 4};
  if (button == 7) return {1, 2, 3, 4, 5, 6};
  return {};
}

std::vector<TOrderRule> OrderRules(const QString& page) {
  // Only true ranges of this controller's table: the high end of a superheat band above
  // its low end. Neighbouring rows that merely sit in the same group (the opening degrees
  // for pump-down and defrost, a soft-opening time and a main-valve delay, an offset and a
  // filter time) are independent settings; ordering them refused factory values.
  if (page == QLatin1String("Evaporator control")) return {{N02, N01}, {N19, N18}};
  return {};
}

namespace {
bool HoldsNumber(const TModbusParameter& p) {
  // Only integer, scaled-float and minute rows are compared; a rule touching any other type is
  // skipped.
  return p.FParamType == mptInt || p.FParamType == mptScaledFloat || p.FParamType == mptMinutes;
}
}  // namespace

QString CheckOrderRules(const std::vector<TOrderRule>& rules, const TModbusParameterList& params,
                        const std::function<bool(int row)>& shown, const std::function<QString(int row)>& caption) {
  // Rules are checked in list order and the first broken one wins; equal values break a rule,
  // since Greater must be strictly larger.
  for (const TOrderRule& r : rules) {
    const TModbusParameter* g = params.Params(r.Greater);
    const TModbusParameter* l = params.Params(r.Lesser);
    // A row missing from the list skips its rule rather than breaking it.
    if (!g || !l || !HoldsNumber(*g) || !HoldsNumber(*l)) continue;
    // An empty shown function counts every row as shown; caption, by contrast, is called without a
    // check whenever a rule is broken.
    if (shown && !(shown(r.Greater) && shown(r.Lesser))) continue;
    if (g->FValue > l->FValue) continue;
    // Example: N01 and N02 both at 5 give caption(N01) + " => " + caption(N02).
    return caption(r.Lesser) + QStringLiteral(" => ") + caption(r.Greater);
  }
  return {};
}

QString RowCaption(const TModbusParameter& p) { return p.Name() + QLatin1Char(':'); }

bool IsTemperatureUnitRow(const TModbusParameter& p) {
  if (p.FParamType != mptEnum) return false;
  QStringList items;
  p.FEnumVals.AddToStrings(items);
  // The items must be exactly "°C" then "°F"; another order or any extra item does not count.
  return items == QStringList{QStringLiteral("°C"), QStringLiteral("°F")};
}

const std::vector<TActionGroup>& ActionGroups() {
  // Built once, so the TrQ captions keep the translation in force at the first call.
  static const std::vector<TActionGroup> groups = {
      {TrQ("Day/Night operation:"), TrQ("Set values"), "BtnSetDayNight", {T06, T07, T08}, {T06, T07, T08}, false},
      {TrQ("Thermostat settings:"), TrQ("Set values"), "BtnSetThermostat", {T03, T04, T05}, {T03, T04, T05}, false},
      {TrQ("Defrost control:"), TrQ("Set value"), "BtnSetDefrost", {D43}, {D43}, false},
      {TrQ("Evaporation pressure control:"), TrQ("Set value"), "BtnSetEvapPressure", {T17}, {T17}, false},
      {TrQ("Superheat control:"),
       TrQ("Set values"),
       "BtnSetSuperheat",
       {N02, N03, N04, N10, N14},
       {N02, N03, N04, N10, N14},
       false},
      {TrQ("TrimFeed:"), TrQ("Set value"), "BtnSetTrimFeed", {L06}, {L06}, false},
      {TrQ("Critical alarm:"), TrQ("Clear critical alarm on Digital Input"), "BtnClearCriticalAlarm", {S70}, {}, true},
  };
  return groups;
}

bool ActionGroupEnabled(const TActionGroup& group, bool readWrite, const std::function<bool(int row)>& inputEnabled) {
  if (!readWrite) return false;
  // With no transfers every group is off; a group without inputs needs nothing more; otherwise one
  // enabled input is enough.
  if (group.Inputs.empty()) return true;
  return std::any_of(group.Inputs.begin(), group.Inputs.end(), [&](int row) { return inputEnabled(row); });
}

QStringList ActionsHeaderLines(const QString& deviceName) {
  // Each "%s" is replaced by the device name after translation.
  return {TrQ("While the %s controller is running (Main switch is On), you can change the below parameters in the "
              "controller (except Factory reset).")
              .replace(QLatin1String("%s"), deviceName),
          TrQ("NOTE: Before pressing any of the buttons below, you need to make sure that all settings are "
              "synchronized, i.e. :"),
          TrQ("- You have just pressed <Read parameters from %s>").replace(QLatin1String("%s"), deviceName),
          TrQ("- Or you have just pressed <Write parameters to %s>").replace(QLatin1String("%s"), deviceName)};
}

QString ActionsBottomNote() {
  return TrQ("NOTE: A sequence started here (for example a defrost) takes time to complete, and the controller "
             "keeps its state until it has finished.");
}

bool TForcedCoolingLock::Press(QString* refusal) {
  // While running, every press is refused with a message quoting FMinutes; only Release clears the
  // lock, so repeated presses cannot restart it.
  if (FRunning) {
    if (refusal)
      *refusal = TrQ("Forced cooling On or Off is already running.") + QLatin1Char('\n') +
                 TrQ("The process has to run at least %1 min. before it can be changed.").arg(FMinutes);
    return false;
  }
  // The first accepted press starts the lock; the class itself keeps no time.
  FRunning = true;
  return true;
}

QString TForcedCoolingLock::StatusText() const {
  return FRunning ? TrQ("Status: Forced cooling On or Off running") : TrQ("Status: Ready");
}

QString ConnectionMemoText() {
  return TrQ("Connection settings are not updated when you use the global \"Write settings\" command.") +
         QLatin1Char('\n') +
         TrQ("Use the buttons above to read/write connection settings, and note that if you write new settings, you "
             "will loose the current connection.");
}

QString WriteConnectionQuestion() {
  return TrQ("Changing connection parameters means that you will loose your current connection.") +
         QLatin1Char('\n') + TrQ("Do you want to continue?");
}

}  // namespace kv::rdc210
