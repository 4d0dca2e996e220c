// SPDX-License-Identifier: GPL-3.0-or-later
// The Actions and System pages against a simulated controller: group buttons, the
// critical-alarm reset, the forced-cooling lock and the connection settings.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include "devices/rdc210/rdc210_labels.h"
#include "screens/rdc210/pages/frame_actions.h"
#include "screens/rdc210/pages/frame_system.h"
#include "tests/screens_rdc210/page_test_support.h"
#include "units/unit_controller.h"
#include "widgets/numerical_input.h"

using namespace kv;
using namespace kv::test;

// Clicking the critical-alarm button runs exactly one action holding S70, sets that row true and
// writes it to the simulator, with no message shown at all.
TEST(RDC210ActionsPage, ClearCriticalAlarmSendsS70WithoutAPasswordCheck) {
  TPageHost host;
  host.Start(dtRDC210);
  auto* page = host.Open<TFrameActions>(TRDC210PageKind::Actions);
  EXPECT_EQ(page->findChild<QLabel*>("LblHeader")->text(),
            "While the RDC 210 controller is running (Main switch is On), you can change the below parameters in "
            "the controller (except Factory reset).");
  QPushButton* clear = page->GroupButton("Critical alarm:");
  ASSERT_TRUE(clear);
  EXPECT_EQ(clear->text(), "Clear critical alarm on Digital Input");
  ASSERT_TRUE(clear->isEnabled());
  // The log is cleared so that SawWriteTo can only find writes caused by this click.
  host.Sim.ClearLog();
  QTest::mouseClick(clear, Qt::LeftButton);
  ASSERT_EQ(host.Executed.size(), 1);
  EXPECT_EQ(host.Executed[0], QList<int>{rdc210::S70});
  EXPECT_TRUE(host.Param(rdc210::S70)->BoolVal());
  // The write is looked for only after the pending transactions have finished.
  ASSERT_TRUE(host.WaitForTransactions());
  EXPECT_TRUE(host.SawWriteTo(host.Param(rdc210::S70)->FAddr));
  EXPECT_TRUE(host.Messages.isEmpty()) << host.Messages.join('|').toStdString();
}

TEST(RDC210ActionsPage, GroupButtonsFollowTheirInputsAndTheConnection) {
  TPageHost host;
  host.Start(dtRDC210);
  auto* page = host.Open<TFrameActions>(TRDC210PageKind::Actions);
  QPushButton* thermostat = page->GroupButton("Thermostat settings:");
  ASSERT_TRUE(thermostat);
  EXPECT_TRUE(thermostat->isEnabled());
  QTest::mouseClick(thermostat, Qt::LeftButton);
  ASSERT_EQ(host.Executed.size(), 1);
  // One click sends all three thermostat rows as a single action list, in order.
  EXPECT_EQ(host.Executed[0], (QList<int>{rdc210::T03, rdc210::T04, rdc210::T05}));
  // The superheat inputs apply to DX control only: without it the button stays off.
  host.SetRows({{rdc210::R01, 0}});
  EXPECT_FALSE(page->GroupButton("Superheat control:")->isEnabled());
  host.SetRows({{rdc210::R01, 2}});
  EXPECT_TRUE(page->GroupButton("Superheat control:")->isEnabled());
  // Turning read/write off disables the group buttons and the individual row controls alike.
  page->SetReadWriteEnabled(false);
  EXPECT_FALSE(thermostat->isEnabled());
  EXPECT_FALSE(page->Row(rdc210::D10).Control->isEnabled());
}

TEST(RDC210ActionsPage, ForcedCoolingLocksBothButtonsAndKeepsAnInvisibleOneDisabled) {
  TPageHost host;
  host.Start(dtRDC210);
  bool forcedCoolingShown = true;
  // Only R07 depends on the flag; every other row counts as enabled.
  host.RowEnabled = [&](int row) { return row != rdc210::R07 || forcedCoolingShown; };
  auto* page = host.Open<TFrameActions>(TRDC210PageKind::Actions);
  auto* stop = qobject_cast<QPushButton*>(page->Row(rdc210::R06).Control);
  auto* start = qobject_cast<QPushButton*>(page->Row(rdc210::R07).Control);
  ASSERT_TRUE(stop && start);
  // The '&' mnemonic marker is removed before the caption is compared.
  EXPECT_EQ(start->text().remove('&'), "Force cooling start");
  EXPECT_TRUE(start->isEnabled());
  EXPECT_EQ(page->StatusLabel()->text(), "Status: Ready");
  // Stopping records R06 as a manual action, locks both forced-cooling buttons and changes the
  // status text.
  QTest::mouseClick(stop, Qt::LeftButton);
  EXPECT_EQ(host.ManualActions, QList<int>{rdc210::R06});
  EXPECT_EQ(page->StatusLabel()->text(), "Status: Forced cooling On or Off running");
  EXPECT_FALSE(stop->isEnabled());
  EXPECT_FALSE(start->isEnabled());
  // The default lock is 15 minutes, which is 900000 ms.
  EXPECT_EQ(page->LockTimer()->interval(), 15 * 60 * 1000);
  // Whatever refreshes the rows meanwhile, the lock holds.
  host.SetRows({});
  EXPECT_FALSE(stop->isEnabled());
  EXPECT_FALSE(start->isEnabled());
  ASSERT_TRUE(host.WaitForTransactions());
  EXPECT_TRUE(host.SawWriteTo(host.Param(rdc210::R06)->FAddr));

  // The row of one button is not shown when the lock ends: that one stays off.
  forcedCoolingShown = false;
  // PumpUntil processes events for up to 2000 ms until the status returns to Ready.
  page->LockTimer()->start(1);  // the lock ends now rather than in 15 minutes
  ASSERT_TRUE(PumpUntil([&] { return page->StatusLabel()->text() == "Status: Ready"; }, 2000));
  EXPECT_TRUE(stop->isEnabled());
  // When the lock ends, stop is enabled again, but start stays disabled because RowEnabled now
  // refuses R07.
  EXPECT_FALSE(start->isEnabled());
  host.SetRows({});
  EXPECT_FALSE(start->isEnabled());
  forcedCoolingShown = true;
  // UpdateUIVisibility asks RowEnabled again, so start becomes enabled once its row is allowed.
  page->UpdateUIVisibility();
  EXPECT_TRUE(start->isEnabled());

  // 30 minutes gives 1800000 ms.
  page->SetForcedCoolingLockMinutes(30);
  EXPECT_EQ(page->LockTimer()->interval(), 30 * 60 * 1000);
}

TEST(RDC210SystemPage, ConnectionSettingsAreReadAndWrittenOnTheirOwn) {
  TPageHost host;
  host.Start(dtRDC210);
  auto* page = host.Open<TFrameSystem>(TRDC210PageKind::System);
  auto* rdc = static_cast<TRDC210Properties*>(host.Device.get());
  EXPECT_EQ(page->Address()->value(), rdc->ModbusAddress());
  EXPECT_EQ(page->BaudRate()->currentIndex(), rdc->ModbusBaudRate());
  EXPECT_EQ(page->ControlForRow(rdc210::G12), page->BaudRate());

  QList<int> read;
  // The read is asked only for G11 to G13, and the stub changes the address to 17 to prove that
  // the page reloads its fields after a successful read.
  page->OnReadRows = [&](const QList<int>& rows) {
    read = rows;
    rdc->SetModbusAddress(17);
    return true;
  };
  QTest::mouseClick(page->ReadButton(), Qt::LeftButton);
  EXPECT_EQ(read, (QList<int>{rdc210::G11, rdc210::G12, rdc210::G13}));
  EXPECT_EQ(page->Address()->value(), 17);

  int start = -1;
  QVector<quint16> words;
  // The stub captures the start register and the words, so the write can be checked without a
  // device.
  page->OnWriteWords = [&](int reg, const QVector<quint16>& w) {
    start = reg;
    words = w;
    return true;
  };
  page->Address()->setValue(42);
  page->SerialMode()->setCurrentIndex(2);
  QTest::mouseClick(page->WriteButton(), Qt::LeftButton);
  // Exactly one confirmation message is raised before the write goes ahead.
  ASSERT_EQ(host.Messages.size(), 1);
  EXPECT_EQ(host.Messages[0],
            "Changing connection parameters means that you will loose your current connection.\n"
            "Do you want to continue?");
  // The three connection words are written in one block starting at register 3110, with the
  // address 42 first; the chosen serial mode is stored in the properties.
  EXPECT_EQ(start, 3110);
  ASSERT_EQ(words.size(), 3);
  EXPECT_EQ(words[0], 42);
  EXPECT_EQ(rdc->ModbusSerialMode(), 2);

  // Losing the connection disables both the read and the write buttons.
  page->ConnectionChanged(false);
  EXPECT_FALSE(page->WriteButton()->isEnabled());
  EXPECT_FALSE(page->ReadButton()->isEnabled());
}

TEST(RDC210SystemPage, TemperatureUnitSwitchesTheProgramBeforeTheChangeIsReported) {
  TPageHost host;
  host.Start(dtRDC210);
  auto* page = host.Open<TFrameSystem>(TRDC210PageKind::System);
  auto* quick = host.Open(TRDC210PageKind::QuickSetup);
  // Temperatures show in degrees Celsius to begin with.
  auto* high = qobject_cast<TNumericalInput*>(quick->Row(rdc210::B02).Control);
  ASSERT_TRUE(high);
  // At the start the field shows the stored value unchanged, to within 0.05.
  EXPECT_NEAR(high->Value(), host.Param(rdc210::B02)->FValue, 0.05);
  auto* unit = qobject_cast<QComboBox*>(page->Row(rdc210::G03).Control);
  ASSERT_TRUE(unit);
  bool celsiusWhenReported = true;
  // The wrapper keeps the page's own handler and records the unit setting at the moment the change
  // is reported.
  auto report = page->OnUIControlChange;
  page->OnUIControlChange = [&](IParameterControl* c) {
    celsiusWhenReported = MainUnitController()->TemperatureIsCelsius();
    report(c);
  };
  unit->setFocus();
  // Moving G03 to index 1 must switch the program out of Celsius before the report runs.
  QTest::keyClick(unit, Qt::Key_Down);
  EXPECT_EQ(host.Param(rdc210::G03)->ZeroBasedEnum(), 1);
  EXPECT_FALSE(celsiusWhenReported);
  EXPECT_FALSE(MainUnitController()->TemperatureIsCelsius());
  quick->RefreshTemperatureUnit();
  EXPECT_EQ(quick->Row(rdc210::B02).Unit->text(), "°F");
  // The display converts as C × 1.8 + 32, so a stored 5 °C shows as 41 °F.
  EXPECT_NEAR(high->Value(), host.Param(rdc210::B02)->FValue * 1.8 + 32, 0.1);
  // After a read the page applies the row again.
  host.Param(rdc210::G03)->SetZeroBasedEnum(0);
  page->RefreshTemperatureUnit();
  EXPECT_TRUE(MainUnitController()->TemperatureIsCelsius());
}
