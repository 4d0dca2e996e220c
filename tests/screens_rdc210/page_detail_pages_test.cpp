// SPDX-License-Identifier: GPL-3.0-or-later
// The detail pages of the evaporator controller against a simulated controller: family
// parts, order checks, schedule copies and the shared factory reset of the defrost
// sequence.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>

#include "devices/rdc210/models/page_rules.h"
#include "devices/rdc210/rdc210_catalogue.h"
#include "devices/rdc210/rdc210_labels.h"
#include "screens/rdc210/pages/frame_defrost_start.h"
#include "screens/rdc210/pages/frame_evaporator_control.h"
#include "screens/rdc210/pages/frame_quick_setup.h"
#include "screens/rdc210/pages/frame_defrost_sequence.h"
#include "tests/screens_rdc210/page_test_support.h"
#include "widgets/numerical_input.h"
#include "widgets/undock_dlg.h"

using namespace kv;
using namespace kv::test;

namespace {

// Finds the tab whose page has the given object name and returns its visibility; it returns false
// when no such tab exists.
bool TabShown(QTabWidget* tabs, const char* scrollBox) {
  for (int i = 0; i < tabs->count(); ++i)
    if (tabs->widget(i)->objectName() == QLatin1String(scrollBox)) return tabs->isTabVisible(i);
  return false;
}

// Types a value into a spin edit and leaves it, as a user does.
void TypeInto(QSpinBox* spin, int value) {
  // Selecting everything first makes the typed digits replace the old value.
  spin->setFocus();
  spin->selectAll();
  QTest::keyClicks(spin, QString::number(value));
  QTest::keyClick(spin, Qt::Key_Tab);
  spin->clearFocus();
  // editingFinished is also emitted explicitly, so the commit does not depend on how focus moves.
  emit spin->editingFinished();
}

// TNumericalInput controls are filled through this overload.
void TypeInto(QLineEdit* edit, const QString& text) {
  edit->setFocus();
  edit->selectAll();
  QTest::keyClicks(edit, text);
  QTest::keyClick(edit, Qt::Key_Tab);
  edit->clearFocus();
  emit edit->editingFinished();
}

}  // namespace

TEST(RDC210Pages, HeatTipAlarmsAndTrimFeedOnlyOnTheRDC260) {
  // Each device type is checked with its own host: A92, A93, A95 and A96 must be visible only on
  // the RDC260, while A94 is visible on both.
  for (TDeviceType type : {dtRDC210, dtRDC260}) {
    SCOPED_TRACE(type == dtRDC260 ? "RDC260" : "RDC210");
    const bool rdc260 = type == dtRDC260;
    TPageHost host;
    host.Start(type);
    auto* alarms = host.Open(TRDC210PageKind::AlarmSettings);
    for (int row : {rdc210::A92, rdc210::A93, rdc210::A95, rdc210::A96}) {
      EXPECT_EQ(alarms->Row(row).Control->isVisible(), rdc260) << row;
      EXPECT_EQ(alarms->Row(row).Caption->isVisible(), rdc260) << row;
    }
    EXPECT_TRUE(alarms->Row(rdc210::A94).Control->isVisible());
    // The groups below close up when the rows go.
    QGroupBox* priorities = alarms->Group("Alarm priorities");
    QGroupBox* critical = alarms->Group("Critical Alarm");
    // The hidden rows must leave a gap of at most 12 px between these two groups.
    EXPECT_LE(critical->y() - (priorities->y() + priorities->height()), 12);

    auto* evap = host.Open<TFrameEvaporatorControl>(TRDC210PageKind::EvaporatorControl);
    ASSERT_TRUE(evap->Tabs());
    // The trim-feed tab is shown only on the RDC260, while the advanced tab is shown on both
    // types.
    EXPECT_EQ(TabShown(evap->Tabs(), "SBTrimFeedAdvanced"), rdc260);
    EXPECT_TRUE(TabShown(evap->Tabs(), "SBAdvancedParams"));
    EXPECT_EQ(evap->Group("TrimFeed parameters:", "Parameters")->isVisibleTo(evap), rdc260);
  }
}

TEST(RDC210Pages, EqualSuperheatBoundsAreRefusedWhileFactoryValuesPass) {
  TPageHost host;
  host.Start(dtRDC210);
  // DX control with hot-gas defrost, everything else as it leaves the factory: the
  // opening degrees for pump-down and defrost are both 0 and need no order.
  host.SetRows({{rdc210::R01, 2}, {rdc210::D1A, 1}, {rdc210::R20, 25}});
  auto* evap = host.Open<TFrameEvaporatorControl>(TRDC210PageKind::EvaporatorControl);
  EXPECT_TRUE(evap->ValidInputs());
  EXPECT_TRUE(host.Messages.isEmpty()) << host.Messages.join('\n').toStdString();
  evap->Tabs()->setCurrentIndex(0);
  auto* low = qobject_cast<TNumericalInput*>(evap->Row(rdc210::N01).Control);
  auto* high = qobject_cast<TNumericalInput*>(evap->Row(rdc210::N02).Control);
  ASSERT_TRUE(low && high);
  ASSERT_TRUE(low->isEnabled() && high->isEnabled());
  // High is typed first, so both fields end up at 6; equal bounds are stored but refused with one
  // "low => high" message, and raising high to 8 clears the refusal without adding a message.
  TypeInto(high, "6");
  TypeInto(low, "6");
  EXPECT_NEAR(host.Param(rdc210::N01)->FValue, 6, 0.01);
  EXPECT_NEAR(host.Param(rdc210::N02)->FValue, 6, 0.01);
  EXPECT_FALSE(evap->ValidInputs());
  ASSERT_EQ(host.Messages.size(), 1);
  EXPECT_EQ(host.Messages.back(), evap->Row(rdc210::N01).Caption->text() + " => " +
                                      evap->Row(rdc210::N02).Caption->text());
  TypeInto(high, "8");
  EXPECT_TRUE(evap->ValidInputs());
  EXPECT_EQ(host.Messages.size(), 1);
}

TEST(RDC210Pages, CopyToWeekDaysChangesTuesdayToFridayOnly) {
  TPageHost host;
  host.Start(dtRDC210);
  // D15 1 puts the schedules in use; each day 1 to 6 starts at 60 × day minutes, so day 3 holds
  // 180, shown as 03:00.
  QList<QPair<int, double>> start{{rdc210::D15, 1}};  // schedules in use
  for (int day = 1; day < 7; ++day)
    for (int row : rdc210::ScheduleRows(day)) start << qMakePair(row, 60.0 * day);
  host.SetRows(start);
  auto* page = host.Open<TFrameDefrostStart>(TRDC210PageKind::DefrostStart);
  const std::vector<int> monday = rdc210::ScheduleRows(0);
  auto* first = qobject_cast<QLineEdit*>(page->Row(monday[0]).Control);
  ASSERT_TRUE(first);
  first->setFocus();
  first->selectAll();
  // "0630" is read as hours and minutes and becomes 390 minutes.
  QTest::keyClicks(first, "0630");
  emit first->editingFinished();
  ASSERT_EQ(host.Param(monday[0])->IntValue(), 6 * 60 + 30);
  QPushButton* weekDays = page->findChild<QPushButton*>("BtnCopy6");
  ASSERT_TRUE(weekDays);
  EXPECT_EQ(weekDays->text(), "Copy to week days");
  QTest::mouseClick(weekDays, Qt::LeftButton);
  for (int day = 1; day < 7; ++day) {
    const std::vector<int> rows = rdc210::ScheduleRows(day);
    // Days 1 to 4 take Monday's 390 minutes, while days 5 and 6 keep 300 and 360 and show "05:00"
    // and "06:00".
    const int expected = day <= 4 ? 6 * 60 + 30 : 60 * day;
    EXPECT_EQ(host.Param(rows[0])->IntValue(), expected) << "day " << day;
    EXPECT_EQ(host.Param(rows[1])->IntValue(), day <= 4 ? host.Param(monday[1])->IntValue() : 60 * day);
    EXPECT_EQ(qobject_cast<QLineEdit*>(page->Row(rows[0]).Control)->text(),
              day <= 4 ? QString("06:30") : QString("%1:00").arg(day, 2, 10, QChar('0')));
  }
}

TEST(RDC210Pages, ResetToFactoryOnEitherPageChangesTheSameTwentyRowsOnBoth) {
  for (int which = 0; which < 2; ++which) {
    SCOPED_TRACE(which == 0 ? "Quick setup button" : "Defrost sequence button");
    TPageHost host;
    host.Start(dtRDC210);
    // Hot-gas defrost so that the sequence applies; every sequence row off its factory value.
    const std::vector<int> all = rdc210::PageGroups("Defrost sequence").front().Bound;
    QList<QPair<int, double>> changed{{rdc210::D1A, 1}};
    for (int row : all) {
      const TModbusParameter* p = host.Param(row);
      // Each row is moved off its factory value: to FMin + 1 if factory equals FMin, otherwise to
      // FMin, for example 1 when min and factory are both 0.
      changed << qMakePair(row, double(p->FFactory == p->FMin ? p->FMin + 1 : p->FMin));
    }
    host.SetRows(changed);
    auto* quick = host.Open<TFrameQuickSetup>(TRDC210PageKind::QuickSetup);
    auto* sequence = host.Open<TFrameDefrostSequence>(TRDC210PageKind::DefrostSequence);
    QPushButton* button = which == 0 ? quick->ResetButton() : sequence->ResetButton();
    // Both pages live in the same host, so the quick-setup page is raised to make its button
    // visible.
    if (which == 0) quick->raise();
    ASSERT_TRUE(button->isVisible());
    QTest::mouseClick(button, Qt::LeftButton);
    // Only the rows in FactoryResetRows must return to factory; every other sequence row keeps its
    // changed value.
    const std::vector<int>& reset = rdc210::FactoryResetRows();
    for (int row : all) {
      const TModbusParameter* p = host.Param(row);
      const bool isReset = std::find(reset.begin(), reset.end(), row) != reset.end();
      if (isReset)
        EXPECT_FLOAT_EQ(p->FValue, p->FFactory) << p->WPXLabel().toStdString();
      else
        EXPECT_NE(p->FValue, p->FFactory) << p->WPXLabel().toStdString();
      // Both pages show what the rows hold.
      for (TFrameRDC210GroupedPage* page : {static_cast<TFrameRDC210GroupedPage*>(quick),
                                            static_cast<TFrameRDC210GroupedPage*>(sequence)})
        if (auto* spin = qobject_cast<QSpinBox*>(page->Row(row).Control))
          EXPECT_EQ(spin->value(), p->IntValue()) << p->WPXLabel().toStdString();
    }
    // Nothing went to the controller.
    EXPECT_FALSE(host.SawWriteTo(host.Param(rdc210::D50)->FAddr));
  }
}

TEST(RDC210Pages, RefrigerantSelectorListsTotalNamesAndKeepsR20) {
  TPageHost host;
  host.Start(dtRDC210);
  host.SetRows({{rdc210::R01, 2}, {rdc210::R20, 0}});
  auto* quick = host.Open<TFrameQuickSetup>(TRDC210PageKind::QuickSetup);
  auto* combo = quick->findChild<QComboBox*>("CmbRefrigerant");
  ASSERT_TRUE(combo);
  ASSERT_TRUE(combo->isEnabled());
  // The selector has one item for each enum value of R20, with "Not used" first and "User" last.
  ASSERT_EQ(combo->count(), host.Param(rdc210::R20)->FEnumVals.Count());
  EXPECT_EQ(combo->itemText(0), "Not used");
  EXPECT_EQ(combo->itemText(combo->count() - 1), "User");
  // "Not used" is no refrigerant.
  EXPECT_FALSE(quick->ValidInputs());
  EXPECT_EQ(host.Messages.value(0), "Refrigerant is not defined");
  // The match is by prefix because an item may carry more text after the name; picking R744 stores
  // enum index 25.
  const int r744 = combo->findText("R744", Qt::MatchStartsWith);
  ASSERT_GE(r744, 0);
  emit combo->activated(r744);
  EXPECT_EQ(host.Param(rdc210::R20)->ZeroBasedEnum(), 25);
  EXPECT_TRUE(quick->ValidInputs());
  // Both pages that show the refrigerant follow the row.
  auto* evap = host.Open<TFrameEvaporatorControl>(TRDC210PageKind::EvaporatorControl);
  EXPECT_EQ(evap->findChild<QComboBox*>("CmbRefrigerant")->currentText(), combo->currentText());
  // Without the row's condition the selector is off and asks for nothing.
  host.SetRows({{rdc210::R01, 0}, {rdc210::R20, 0}});
  EXPECT_FALSE(combo->isEnabled());
  EXPECT_TRUE(quick->ValidInputs());
}

TEST(RDC210Pages, EvaporatorControlTabsUndockAndKeepTheirSizes) {
  TPageHost host;
  host.Start(dtRDC210);
  TTempDir dir;
  // The settings file gives the advanced tab an undocked size of 640×480.
  const QString settings = dir.Write("settings.ini", "[EvapCtrlFrame]\nSBAdvancedParams_UndockW=640\n"
                                                     "SBAdvancedParams_UndockH=480\n");
  auto* evap = host.Open<TFrameEvaporatorControl>(TRDC210PageKind::EvaporatorControl);
  evap->SetSettingsFile(settings);
  evap->Tabs()->setCurrentIndex(1);
  QWidget* box = evap->Tabs()->currentWidget();
  EXPECT_EQ(box->objectName(), "SBAdvancedParams");
  // The undocked window takes its title from the tab and its size from the settings file.
  evap->UndockCurrentTab();
  ASSERT_EQ(evap->UndockList()->Count(), 1);
  EXPECT_EQ(evap->UndockList()->Items(0)->windowTitle(), "Advanced parameters");
  EXPECT_EQ(evap->UndockList()->Items(0)->size(), QSize(640, 480));
  // Deleting the frame docks the tab back and writes the sizes; the tab that was never undocked
  // reads as kUndockSizeUnset.
  delete evap;  // docks back and keeps the sizes
  const TIniFile ini(settings.toStdString());
  EXPECT_EQ(ini.ReadInteger("EvapCtrlFrame", "SBAdvancedParams_UndockW", 0), 640);
  EXPECT_EQ(ini.ReadInteger("EvapCtrlFrame", "SBParams_UndockH", 0), kUndockSizeUnset);
}
