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
std::vector<int> Codes(const QStringList& codes) {
  std::vector<int> out;
  for (const QString& c : codes) out.push_back(LabelOfCode(c));
  return out;
}
}  // namespace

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
      EXPECT_TRUE(std::is_sorted(g.Bound.begin(), g.Bound.end())) << g.Caption.toStdString();
      rows.insert(rows.end(), g.Bound.begin(), g.Bound.end());
      rows.insert(rows.end(), g.Kept.begin(), g.Kept.end());
    }
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ(std::adjacent_find(rows.begin(), rows.end()), rows.end()) << "a row in two groups";
    // The rows a page-bound transfer selects are exactly the grouped ones.
    EXPECT_EQ(rows, PageRows(page));
  }
  EXPECT_EQ(PageTabs("Evaporator control"), (QStringList{"Parameters", "Advanced parameters", "TrimFeed Advanced"}));
  EXPECT_EQ(PageTabs("Fan control"), QStringList{""});
}

TEST(PageRules, BothResetButtonsResetTheTwentyQuickSetupSequenceRows) {
  std::vector<int> expected = Codes({"D50", "D51", "D5A", "D5B", "D57", "D53", "D54", "D55", "D56", "D58",
                                     "D5C", "D5D", "D59", "D61", "D6A", "D62", "D63", "D64", "D69", "D65"});
  std::vector<int> rows = FactoryResetRows();
  std::sort(expected.begin(), expected.end());
  std::sort(rows.begin(), rows.end());
  EXPECT_EQ(rows, expected);
}

TEST(PageRules, QuickSetupSequenceStacksVisibleRowsInTwoColumns) {
  std::vector<bool> visible(20, true);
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
  visible[0] = visible[5] = true;                  // two on the left
  visible[10] = visible[12] = visible[19] = true;  // three on the right
  TSequenceLayout some = QuickSetupSequenceLayout(visible);
  EXPECT_EQ(some.Slots[5].Y, 45);
  EXPECT_EQ(some.Slots[19].Y, 70);
  EXPECT_GT(some.ResetButtonY, some.Slots[19].Y + 20);
  EXPECT_GT(some.GroupHeight, some.ResetButtonY);
  EXPECT_LT(some.ResetButtonY, all.ResetButtonY);

  EXPECT_FALSE(QuickSetupSequenceLayout(std::vector<bool>(20, false)).GroupVisible);
}

TEST(PageRules, DefrostSequencePageStacksRowsAfterTheFirstFrom45) {
  std::vector<bool> visible(26, false);
  visible[0] = visible[3] = visible[7] = true;
  TSequenceLayout l = DefrostSequencePageLayout(visible);
  EXPECT_EQ(l.Slots[0].Y, 20);
  EXPECT_EQ(l.Slots[3].Y, 45);
  EXPECT_EQ(l.Slots[7].Y, 70);
  EXPECT_EQ(l.ResetButtonY, 95);
  EXPECT_EQ(l.GroupHeight, 125);
}

TEST(PageRules, CopyButtonsReachTheirDays) {
  ASSERT_EQ(CopyButtonCaptions().size(), 8);
  EXPECT_EQ(CopyButtonCaptions()[6], "Copy to week days");
  EXPECT_EQ(CopyTargetDays(0), std::vector<int>{1});
  EXPECT_EQ(CopyTargetDays(5), std::vector<int>{6});
  EXPECT_EQ(CopyTargetDays(6), (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(CopyTargetDays(7), (std::vector<int>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(ScheduleRows(0), Codes({"DA1", "DA2", "DA3", "DA4", "DA5", "DA6"}));
  EXPECT_EQ(ScheduleRows(6), Codes({"DG1", "DG2", "DG3", "DG4", "DG5", "DG6"}));
}

TEST(PageRules, OrderChecksNameBothRowsAndSkipHiddenOrOnOffRows) {
  auto device = TDeviceProperties::Create<TRDC210Properties>();
  TModbusParameterList& params = *device->Params();
  auto caption = [&](int row) { return RowCaption(*params.Params(row)); };
  auto all = [](int) { return true; };
  const auto evap = OrderRules("Evaporator control");
  params.Params(N31)->SetIntValue(10);
  params.Params(N32)->SetIntValue(10);
  params.Params(N33)->SetIntValue(200);
  params.Params(N34)->SetIntValue(100);
  EXPECT_EQ(CheckOrderRules(evap, params, all, caption), caption(N32) + " => " + caption(N31));
  params.Params(N31)->SetIntValue(11);
  EXPECT_EQ(CheckOrderRules(evap, params, all, caption), QString());
  params.Params(N33)->SetIntValue(100);
  EXPECT_EQ(CheckOrderRules(evap, params, all, caption), caption(N34) + " => " + caption(N33));
  // Rows that are not shown are not written: nothing to check.
  EXPECT_EQ(CheckOrderRules(evap, params, [](int row) { return row != N34; }, caption), QString());

  const auto defrost = OrderRules("Defrost options");
  params.Params(D20)->SetIntValue(30);
  params.Params(D21)->SetIntValue(20);
  EXPECT_EQ(CheckOrderRules(defrost, params, all, caption), caption(D20) + " => " + caption(D21));

  // Two on/off rows have no order: equal values pass.
  const auto ext = OrderRules("External reference");
  params.Params(P13)->SetIntValue(6);
  params.Params(P14)->SetIntValue(5);
  params.Params(P15)->SetIntValue(0);
  params.Params(P16)->SetIntValue(0);
  EXPECT_EQ(CheckOrderRules(ext, params, all, caption), QString());
  EXPECT_TRUE(OrderRules("Fan control").empty());
}

TEST(PageRules, ActionGroupsWorkWhileAnInputOfTheGroupIsEnabled) {
  const auto& groups = ActionGroups();
  auto find = [&](const QString& caption) {
    return *std::find_if(groups.begin(), groups.end(), [&](const TActionGroup& g) { return g.Caption == caption; });
  };
  const TActionGroup superheat = find("Superheat control:");
  EXPECT_EQ(superheat.Sent, Codes({"N02", "N03", "N04", "N10", "N14"}));
  EXPECT_FALSE(ActionGroupEnabled(superheat, true, [](int) { return false; }));
  EXPECT_TRUE(ActionGroupEnabled(superheat, true, [](int row) { return row == N10; }));
  EXPECT_FALSE(ActionGroupEnabled(superheat, false, [](int) { return true; }));
  const TActionGroup critical = find("Critical alarm:");
  EXPECT_EQ(critical.Button, "Clear critical alarm on Digital Input");
  EXPECT_EQ(critical.Sent, std::vector<int>{S70});
  EXPECT_TRUE(critical.SetsTrueFirst);
  EXPECT_TRUE(ActionGroupEnabled(critical, true, [](int) { return false; }));
  EXPECT_EQ(ActionsHeaderLines("RDC 210")[2], "- You have just pressed <Read parameters from RDC 210>");
}

TEST(PageRules, ForcedCoolingLockRefusesUntilReleased) {
  TForcedCoolingLock lock;
  EXPECT_EQ(lock.StatusText(), "Status: Ready");
  EXPECT_TRUE(lock.ButtonEnabled(true, true));
  EXPECT_FALSE(lock.ButtonEnabled(true, false));
  QString refusal;
  EXPECT_TRUE(lock.Press(&refusal));
  EXPECT_EQ(lock.StatusText(), "Status: Forced cooling On or Off running");
  EXPECT_FALSE(lock.ButtonEnabled(true, true));
  EXPECT_FALSE(lock.Press(&refusal));
  EXPECT_EQ(refusal, "Forced cooling On or Off is already running.\n"
                     "The process has to run at least 15 min. before it can be changed.");
  lock.Release();
  EXPECT_TRUE(lock.ButtonEnabled(true, true));
  EXPECT_FALSE(lock.ButtonEnabled(false, true));
}
