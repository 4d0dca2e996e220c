// SPDX-License-Identifier: GPL-3.0-or-later
// The parameter pages' rules without widgets: groups from the page table, the
// defrost-sequence layouts, schedule copies, order checks, the Actions page's groups and
// the forced-cooling lock.
#include <gtest/gtest.h>

#include <QSet>
#include <algorithm>

#include "devices/rdc210/rdc210_properties.h"
#include "devices/rdc210/models/page_rules.h"
#include "devices/rdc210/rdc210_catalogue.h"
#include "devices/rdc210/rdc210_labels.h"
#include "devices/rdc210/rdc210_pages.h"
#include "modbus/parameter_handler.h"

using namespace kv;
using namespace kv::rdc210;

namespace {
// Maps codes to label numbers in the given order, so the result can be compared with the row lists
// that the page functions return.
std::vector<int> Codes(const QStringList& codes) {
  std::vector<int> out;
  for (const QString& c : codes) out.push_back(LabelOfCode(c));
  return out;
}
}  // namespace

// For each page: no group may be empty of caption, each group's Bound rows must be sorted, and
// Bound plus Kept over all groups must hold every row of PageRows once.
TEST(PageRules, GroupsCoverEveryRowOfTheirPageOnceInCatalogueOrder) {
  const QStringList pages = {"Quick setup",      "Actions",           "Evaporator control", "Air temperature control",
                             "Defrost options",  "Defrost start",     "Defrost stop",       "Defrost sequence",
                             "Fan control",      "Alarm settings",    "Miscellaneous",      "Emergency cooling",
                             "External reference", "System"};
  for (const QString& page : pages) {
    SCOPED_TRACE(page.toStdString());
    std::vector<int> rows;
    const auto groups = PageGroups(page);
    ASSERT_FALSE(groups.empty());
    for (const TPageGroup& g : groups) {
      EXPECT_FALSE(g.Caption.isEmpty());
      // Only Bound must be in order; Kept is merely collected.
      EXPECT_TRUE(std::is_sorted(g.Bound.begin(), g.Bound.end())) << g.Caption.toStdString();
      rows.insert(rows.end(), g.Bound.begin(), g.Bound.end());
      rows.insert(rows.end(), g.Kept.begin(), g.Kept.end());
    }
    // After sorting, any row that two groups both hold sits next to its copy, where adjacent_find
    // finds it.
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ(std::adjacent_find(rows.begin(), rows.end()), rows.end()) << "a row in two groups";
    // The rows a page-bound transfer selects are exactly the grouped ones.
    EXPECT_EQ(rows, PageRows(page));
  }
  // A page without tabs gives a single empty caption, not an empty list.
  EXPECT_EQ(PageTabs("Evaporator control"), (QStringList{"Parameters", "Advanced parameters", "TrimFeed Advanced"}));
  EXPECT_EQ(PageTabs("Fan control"), QStringList{""});
}

TEST(PageRules, BothResetButtonsResetTheTwentyQuickSetupSequenceRows) {
  std::vector<int> expected = Codes({"D50", "D51", "D5A", "D5B", "D57", "D53", "D54", "D55", "D56", "D58",
                                     "D5C", "D5D", "D59", "D61", "D6A", "D62", "D63", "D64", "D69", "D65"});
  // Both lists are sorted before comparing, so only the set of twenty rows matters, not their
  // order.
  std::vector<int> rows = FactoryResetRows();
  std::sort(expected.begin(), expected.end());
  std::sort(rows.begin(), rows.end());
  EXPECT_EQ(rows, expected);
}

TEST(PageRules, QuickSetupSequenceStacksVisibleRowsInTwoColumns) {
  std::vector<bool> visible(20, true);
  // The first ten flags fill column 0 and the rest fill column 1. Each column starts at Y 20 and
  // steps by 25, so slot 9 sits at 245.
  TSequenceLayout all = QuickSetupSequenceLayout(visible);
  ASSERT_EQ(all.Slots.size(), 20u);
  EXPECT_TRUE(all.GroupVisible);
  EXPECT_EQ(all.Slots[0].Column, 0);
  EXPECT_EQ(all.Slots[0].Y, 20);
  EXPECT_EQ(all.Slots[9].Y, 20 + 9 * 25);
  EXPECT_EQ(all.Slots[10].Column, 1);
  EXPECT_EQ(all.Slots[10].Y, 20);

  // Hidden rows take no place; the button goes below the longer column.
  visible.assign(20, false);
  // Hidden slots take no place. Slot 5 is the second visible row on the left, so it sits at 20+25
  // = 45; slot 19 is the third on the right, so it sits at 70.
  visible[0] = visible[5] = true;                  // two on the left
  visible[10] = visible[12] = visible[19] = true;  // three on the right
  TSequenceLayout some = QuickSetupSequenceLayout(visible);
  EXPECT_EQ(some.Slots[5].Y, 45);
  EXPECT_EQ(some.Slots[19].Y, 70);
  // The button sits more than one row height below the lowest visible slot, and the group ends
  // below the button.
  EXPECT_GT(some.ResetButtonY, some.Slots[19].Y + 20);
  EXPECT_GT(some.GroupHeight, some.ResetButtonY);
  EXPECT_LT(some.ResetButtonY, all.ResetButtonY);

  // A group with no visible row is hidden as a whole.
  EXPECT_FALSE(QuickSetupSequenceLayout(std::vector<bool>(20, false)).GroupVisible);
}

TEST(PageRules, DefrostSequencePageStacksRowsAfterTheFirstFrom45) {
  std::vector<bool> visible(26, false);
  visible[0] = visible[3] = visible[7] = true;
  // Rows 0, 3 and 7 land at 20, 45 and 70. The button takes the next step, 95, and the group
  // height ends 30 below the button, at 125.
  TSequenceLayout l = DefrostSequencePageLayout(visible);
  EXPECT_EQ(l.Slots[0].Y, 20);
  EXPECT_EQ(l.Slots[3].Y, 45);
  EXPECT_EQ(l.Slots[7].Y, 70);
  EXPECT_EQ(l.ResetButtonY, 95);
  EXPECT_EQ(l.GroupHeight, 125);
}

TEST(PageRules, CopyButtonsReachTheirDays) {
  // Captions 0 to 5 each copy to the following day (0 to 1, 5 to 6). Caption 6 copies to days 1 to
  // 4, and caption 7 copies to days 1 to 6.
  ASSERT_EQ(CopyButtonCaptions().size(), 8);
  EXPECT_EQ(CopyButtonCaptions()[6], "Copy to week days");
  EXPECT_EQ(CopyTargetDays(0), std::vector<int>{1});
  EXPECT_EQ(CopyTargetDays(5), std::vector<int>{6});
  EXPECT_EQ(CopyTargetDays(6), (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(CopyTargetDays(7), (std::vector<int>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(ScheduleRows(0), Codes({"DA1", "DA2", "DA3", "DA4", "DA5", "DA6"}));
  EXPECT_EQ(ScheduleRows(6), Codes({"DG1", "DG2", "DG3", "DG4", "DG5", "DG6"}));
}

TEST(PageRules, OrderChecksNameBothRowsAndSkipHiddenRows) {
  auto device = TDeviceProperties::Create<TRDC210Properties>();
  TModbusParameterList& params = *device->Params();
  // CheckOrderRules returns an empty text when every rule holds. Otherwise it returns the two
  // rows' captions joined by " => ", lower row first.
  auto caption = [&](int row) { return RowCaption(*params.Params(row)); };
  auto all = [](int) { return true; };
  // As the controller leaves the factory every rule holds, on every page.
  for (const char* page : {"Evaporator control", "Defrost options", "External reference", "Fan control"})
    EXPECT_EQ(CheckOrderRules(OrderRules(page), params, all, caption).toStdString(), "") << page;
  // Neighbouring rows that are no range have no order: the pump-down and defrost opening
  // degrees, a soft-opening time and a main-valve delay, a ramp and a start opening.
  for (int row : {N31, N32, N33, N34, D20, D21, D22, D23, P13, P14}) params.Params(row)->SetIntValue(0);
  // Zeroing these pairs breaks no rule, so none of these neighbouring pairs may appear among the
  // order rules.
  for (const char* page : {"Evaporator control", "Defrost options", "External reference"})
    EXPECT_EQ(CheckOrderRules(OrderRules(page), params, all, caption).toStdString(), "") << page;

  // The superheat bands: the high end above the low end.
  const auto evap = OrderRules("Evaporator control");
  params.Params(N01)->FValue = 6.0f;
  params.Params(N02)->FValue = 6.0f;
  // N01 and N02 both at 6.0 fail the rule, so equal values count as a break: N02 must be strictly
  // above N01.
  EXPECT_EQ(CheckOrderRules(evap, params, all, caption), caption(N01) + " => " + caption(N02));
  params.Params(N02)->FValue = 6.5f;
  EXPECT_EQ(CheckOrderRules(evap, params, all, caption), QString());
  // N19 set to 3.0 breaks its pair with N18, which keeps its factory value.
  params.Params(N19)->FValue = 3.0f;
  EXPECT_EQ(CheckOrderRules(evap, params, all, caption), caption(N18) + " => " + caption(N19));
  // Rows that are not shown are not written: nothing to check.
  EXPECT_EQ(CheckOrderRules(evap, params, [](int row) { return row != N19; }, caption), QString());
}

TEST(PageRules, ActionGroupsWorkWhileAnInputOfTheGroupIsEnabled) {
  const auto& groups = ActionGroups();
  auto find = [&](const QString& caption) {
    return *std::find_if(groups.begin(), groups.end(), [&](const TActionGroup& g) { return g.Caption == caption; });
  };
  // ActionGroupEnabled takes the group, a flag and a row predicate. Superheat needs the flag and
  // at least one row such as N10; with the flag false it stays off even when every row is enabled.
  const TActionGroup superheat = find("Superheat control:");
  EXPECT_EQ(superheat.Sent, Codes({"N02", "N03", "N04", "N10", "N14"}));
  EXPECT_FALSE(ActionGroupEnabled(superheat, true, [](int) { return false; }));
  EXPECT_TRUE(ActionGroupEnabled(superheat, true, [](int row) { return row == N10; }));
  EXPECT_FALSE(ActionGroupEnabled(superheat, false, [](int) { return true; }));
  const TActionGroup critical = find("Critical alarm:");
  EXPECT_EQ(critical.Button, "Clear critical alarm on Digital Input");
  EXPECT_EQ(critical.Sent, std::vector<int>{S70});
  EXPECT_TRUE(critical.SetsTrueFirst);
  // The critical-alarm group is on with the flag even though no row is enabled.
  EXPECT_TRUE(ActionGroupEnabled(critical, true, [](int) { return false; }));
  EXPECT_EQ(ActionsHeaderLines("RDC 210")[2], "- You have just pressed <Read parameters from RDC 210>");
}

TEST(PageRules, ForcedCoolingLockRefusesUntilReleased) {
  // A fresh lock is ready, and its button needs both arguments true.
  TForcedCoolingLock lock;
  EXPECT_EQ(lock.StatusText(), "Status: Ready");
  EXPECT_TRUE(lock.ButtonEnabled(true, true));
  EXPECT_FALSE(lock.ButtonEnabled(true, false));
  QString refusal;
  // The first Press succeeds and locks. The second Press is refused with the 15-minute text, and
  // the button stays off until Release.
  EXPECT_TRUE(lock.Press(&refusal));
  EXPECT_EQ(lock.StatusText(), "Status: Forced cooling On or Off running");
  EXPECT_FALSE(lock.ButtonEnabled(true, true));
  EXPECT_FALSE(lock.Press(&refusal));
  EXPECT_EQ(refusal, "Forced cooling On or Off is already running.\n"
                     "The process has to run at least 15 min. before it can be changed.");
  lock.Release();
  EXPECT_TRUE(lock.ButtonEnabled(true, true));
  // After Release the button again follows its arguments: a false first argument disables it.
  EXPECT_FALSE(lock.ButtonEnabled(false, true));
}
