// SPDX-License-Identifier: GPL-3.0-or-later
// A bus of three evaporator controllers, the way an engineer sets it up: scan the line,
// take the devices found into a multi-device set-up, read them all, see where two of them
// differ, copy one device's settings onto the others, write them all after one question,
// and find the copied settings in every controller when the bus is read the next day.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>

#include <map>

#include "devices/device_properties_list.h"
#include "screens/frame_device_connection.h"
#include "screens/rdc210/frame_rdc210_main.h"
#include "screens/rdc210/level3_password_dlg.h"
#include "shell/ui/write_main_switch_dlg.h"
#include "tests/journeys/journey_support.h"
#include "tools/ui/compare_settings_dlg.h"
#include "tools/ui/copy_tool_dlg.h"
#include "tools/ui/multi_config_setup_dlg.h"
#include "tools/ui/scan_network_dlg.h"
#include "widgets/grid.h"
#include "widgets/grid_model.h"
#include "widgets/page_control.h"

using namespace kv;

namespace {

constexpr char kPassword[] = "123";

// A click as the user makes it, after the current event (a dialog it opens runs its own
// loop, which must not be nested in the journey's dialog handler).
void ClickLater(QWidget* parent, const char* button) {
  auto* b = parent->findChild<QPushButton*>(QLatin1String(button));
  ASSERT_TRUE(b) << button;
  QMetaObject::invokeMethod(b, &QAbstractButton::click, Qt::QueuedConnection);
}

// What the comparison showed: the column heads, and per parameter code its cells and
// whether the row is marked as differing.
struct TComparison {
  QStringList Heads;
  std::map<QString, QStringList> Cells;
  QStringList Marked;
  // The "IO Configuration" page: its channel rows and the marked ones.
  int IORows = 0;
  QStringList IOMarked;
};

class ThreeDeviceBusJourney : public test::TJourney {
 protected:
  void SetUp() override {
    qputenv("KELVANTO_DEVSIM_COMMISSIONING_PASSWORD", kPassword);
    TJourney::SetUp();
    // Dialogs of the controllers' frame answered as the engineer does; the rest go to
    // the step at hand.
    OnModal = [this](QWidget* w) {
      if (w->property("kvJourneyDone").toBool()) return;
      if (auto* pw = qobject_cast<TLevel3PasswordDlg*>(w)) {
        w->setProperty("kvJourneyDone", true);
        ++FPasswordPrompts;
        pw->PasswordEdit()->setText(kPassword);
        ClickLater(pw, "BtnOK");
      } else if (qobject_cast<TWriteMainSwitchDlg*>(w)) {
        w->setProperty("kvJourneyDone", true);
        ++FSwitchQuestions;
        ClickLater(w, "BtnYes");
      } else if (FStep) {
        FStep(w);
      }
    };
  }

  TFrameRDC210Main* Rdc() const { return qobject_cast<TFrameRDC210Main*>(Frame()); }
  QListWidget* Devices() const { return Form().findChild<QListWidget*>("LBDevices"); }
  QString LastSync() const { return Form().findChild<QLabel*>("LblLastSync")->text(); }
  TDevicePropertiesList& List() const { return *Form().CurrentDeviceList(); }
  TFormKelvanto& Form() const { return *FForm; }

  void Click(const char* button) {
    auto* b = Form().findChild<QPushButton*>(QLatin1String(button));
    ASSERT_TRUE(b) << button;
    ASSERT_TRUE(b->isEnabled()) << button;
    QTest::mouseClick(b, Qt::LeftButton);
  }

  // "Configure Multiple Devices...", filled by a scan of addresses first to last.
  // Returns the addresses the scan listed and the grid's addresses when OK was pressed.
  void ConfigureByScan(int first, int last, QStringList* found, std::vector<quint32>* configured, int* count,
                       const QString& shot = {}) {
    bool scanAsked = false;
    bool scanDone = false;
    FStep = [&](QWidget* w) {
      if (auto* setup = qobject_cast<TMultiConfigSetupDlg*>(w)) {
        if (!scanAsked) {
          scanAsked = true;
          ClickLater(setup, "BtnScan");
        } else if (scanDone && setup->Grid()->Model()->RowCount() - 1 == found->size() &&
                   !setup->property("kvJourneyDone").toBool()) {
          setup->setProperty("kvJourneyDone", true);
          *configured = setup->Addresses();
          *count = setup->CountEditor()->value();
          if (!shot.isEmpty()) Shoot(setup, shot + "-setup");
          ClickLater(setup, "BtnOK");
        }
      } else if (auto* scan = qobject_cast<TScanNetworkDlg*>(w)) {
        if (!scan->property("kvStarted").toBool()) {
          scan->setProperty("kvStarted", true);
          scan->FirstSpin()->setValue(first);
          scan->LastSpin()->setValue(last);
          ClickLater(scan, "BtnScan");
        } else if (!scan->Scanning() && !scan->property("kvJourneyDone").toBool()) {
          scan->setProperty("kvJourneyDone", true);
          for (int i = 0; i < scan->FoundList()->count(); ++i) *found << scan->FoundList()->item(i)->text();
          scanDone = true;
          if (!shot.isEmpty()) Shoot(scan, shot + "-scan");
          ClickLater(scan, "BtnOK");
        }
      }
    };
    Form().Action("ActionDeviceConfigureMultiple")->trigger();
    FStep = nullptr;
  }

  // "Compare device settings..." from the device panel; what the parameters page shows.
  TComparison Compare(const QString& shot = {}) {
    TComparison out;
    FStep = [&](QWidget* w) {
      auto* dlg = qobject_cast<TCompareSettingsDlg*>(w);
      if (!dlg || dlg->property("kvJourneyDone").toBool()) return;
      dlg->setProperty("kvJourneyDone", true);
      const TKvGridModel* m = dlg->GridParameters()->Model();
      for (int c = 2; c < m->ColCount(); ++c) out.Heads << m->Cell(0, c);
      for (int r = 1; r < m->RowCount(); ++r) {
        QStringList cells;
        for (int c = 2; c < m->ColCount(); ++c) cells << m->Cell(r, c);
        out.Cells[m->Cell(r, 0)] = cells;
        if (m->RowColor(r).isValid()) out.Marked << m->Cell(r, 0);
      }
      if (!dlg->PageControl()->isHidden()) {
        const TKvGridModel* io = dlg->GridIO()->Model();
        out.IORows = io->RowCount() - 1;
        for (int r = 1; r < io->RowCount(); ++r)
          if (io->RowColor(r).isValid()) out.IOMarked << io->Cell(r, 0);
      }
      if (!shot.isEmpty()) Shoot(dlg, shot);
      ClickLater(dlg, "BtnClose");
    };
    Click("BtnCompareSettings");
    FStep = nullptr;
    return out;
  }

  // Types a value into a field of the "Quick setup" page and leaves the field.
  void TypeIntoQuickSetup(const QString& control, const QString& text) {
    TFrameRDC210Main* f = Rdc();
    ASSERT_TRUE(f);
    const int tab = f->MainTabIndex("TabQuickSetup");
    ASSERT_GE(tab, 0);
    ASSERT_TRUE(f->MainTabs()->isTabVisible(tab));
    f->MainTabs()->setCurrentIndex(tab);
    // Typing goes to the window the engineer works in.
    Form().activateWindow();
    ASSERT_TRUE(WaitFor([&] { return Form().isActiveWindow(); }));
    auto* edit = f->MainTabs()->widget(tab)->findChild<QLineEdit*>(control);
    QWidget* target = edit;
    if (!edit) {
      auto* spin = f->MainTabs()->widget(tab)->findChild<QSpinBox*>(control);
      ASSERT_TRUE(spin) << control.toStdString();
      target = spin;
      spin->setFocus();
      spin->selectAll();
    } else {
      edit->setFocus();
      edit->selectAll();
    }
    ASSERT_TRUE(target->isVisible()) << control.toStdString();
    ASSERT_TRUE(WaitFor([&] { return target->hasFocus(); })) << control.toStdString();
    QTest::keyClicks(target, text);
    QTest::keyClick(target, Qt::Key_Tab);
    target->clearFocus();
    QApplication::processEvents();
  }

  // What the "Quick setup" page shows in a field.
  QString QuickSetupText(const QString& control) const {
    TFrameRDC210Main* f = Rdc();
    QWidget* page = f ? f->MainTabs()->widget(f->MainTabIndex("TabQuickSetup")) : nullptr;
    if (!page) return {};
    if (auto* edit = page->findChild<QLineEdit*>(control)) return edit->text();
    if (auto* spin = page->findChild<QSpinBox*>(control)) return spin->text();
    return {};
  }

  // Screenshots in both styles when KV_SCREENSHOT_DIR names a folder.
  void Shoot(QWidget* w, const QString& name) {
    const QString dir = qEnvironmentVariable("KV_SCREENSHOT_DIR");
    if (dir.isEmpty()) return;
    for (bool dark : {false, true}) {
      Form().SetTheme(dark);
      QTest::qWait(150);
      w->grab().save(QStringLiteral("%1/journey-bus-%2-%3.png").arg(dir, name, dark ? "dark" : "light"), "PNG");
    }
    Form().SetTheme(false);
  }

  // Device IDs that got a write request since the log was cleared.
  QSet<QString> WrittenIds() const {
    QSet<QString> ids;
    for (const QString& r : FSim.Requests()) {
      const QStringList parts = r.split(' ');
      if (parts.size() >= 2 && (parts[1] == "fc=6" || parts[1] == "fc=16")) ids << parts[0];
    }
    return ids;
  }

  std::function<void(QWidget*)> FStep;
  int FPasswordPrompts = 0;
  int FSwitchQuestions = 0;
};

}  // namespace

TEST_F(ThreeDeviceBusJourney, ScanSetUpCompareCopyWriteAllAndReadBack) {
  // Three running evaporators on one line (DX, main switch on); the program connects to
  // the first.
  StartSerialSim("rdc210", {"--version", "2.05", "--demo", "--id", "1", "--id", "2", "--id", "3"});
  if (HasFailure()) return;
  ConnectSerial(dtRDC210);
  if (HasFailure()) return;
  ASSERT_TRUE(Rdc());

  // Multi-device set-up filled by a scan of the line: 1 to 3 answer, 4 does not.
  QStringList found;
  std::vector<quint32> configured;
  int count = 0;
  ConfigureByScan(1, 4, &found, &configured, &count, "scanned");
  EXPECT_EQ(found, (QStringList{"1", "2", "3"}));
  EXPECT_EQ(configured, (std::vector<quint32>{1, 2, 3}));
  EXPECT_EQ(count, 3);
  ASSERT_TRUE(Form().PanelMode());
  ASSERT_EQ(List().Count(), 3);
  EXPECT_EQ(Devices()->count(), 3);
  EXPECT_EQ(Devices()->item(2)->text(), "Device 3");
  EXPECT_EQ(Form().Action("ActionDeviceRead")->text(), "Read settings from all RDC 210");
  EXPECT_TRUE(FBoxes.isEmpty()) << FBoxes.join('\n').toStdString();

  // Read all: the three are alike, as delivered.
  Click("BtnReadParameters");
  EXPECT_TRUE(LastSync().startsWith("Settings synchronized: ")) << LastSync().toStdString();
  EXPECT_TRUE(FBoxes.isEmpty()) << FBoxes.join('\n').toStdString();
  EXPECT_TRUE(Compare().Marked.isEmpty());

  // Device 2 gets a higher air alarm limit, device 3 a longer alarm delay, each written
  // to its own controller only.
  Devices()->setCurrentRow(1);
  ASSERT_EQ(Form().ActiveDevice(), 1);
  TypeIntoQuickSetup("InpB02", "12");
  FSim.ClearLog();
  Click("BtnWriteSelected");
  EXPECT_EQ(WrittenIds(), QSet<QString>{"id=2"});
  EXPECT_EQ(FSwitchQuestions, 1);  // its main switch was on
  Devices()->setCurrentRow(2);
  ASSERT_EQ(Form().ActiveDevice(), 2);
  TypeIntoQuickSetup("SpinB04", "45");
  FSim.ClearLog();
  Click("BtnWriteSelected");
  EXPECT_EQ(WrittenIds(), QSet<QString>{"id=3"});
  EXPECT_TRUE(FBoxes.isEmpty()) << FBoxes.join('\n').toStdString();

  // Read all again and compare: the two rows that differ are marked, with what each
  // controller holds.
  Click("BtnReadParameters");
  EXPECT_TRUE(FBoxes.isEmpty()) << FBoxes.join('\n').toStdString();
  const TComparison differ = Compare("compare");
  EXPECT_EQ(differ.Heads, (QStringList{"Device 1", "Device 2", "Device 3"}));
  EXPECT_EQ(differ.Marked, (QStringList{"B02", "B04"}));
  ASSERT_TRUE(differ.Cells.count("B02") && differ.Cells.count("B04"));
  EXPECT_EQ(differ.Cells.at("B02"), (QStringList{"8.0", "12.0", "8.0"}));
  EXPECT_EQ(differ.Cells.at("B04"), (QStringList{"30", "30", "45"}));
  // Their inputs and outputs are assigned alike.
  EXPECT_GT(differ.IORows, 0);
  EXPECT_TRUE(differ.IOMarked.isEmpty()) << differ.IOMarked.join(", ").toStdString();

  // Copy device 2's settings to the others; the copy tool starts from the device selected.
  QStringList entries;
  FStep = [&](QWidget* w) {
    auto* dlg = qobject_cast<TCopyToolDlg*>(w);
    if (!dlg || dlg->property("kvJourneyDone").toBool()) return;
    dlg->setProperty("kvJourneyDone", true);
    EXPECT_EQ(dlg->SourceList()->currentRow(), 1);
    QTest::mouseClick(dlg->findChild<QPushButton*>("BtnCopy"), Qt::LeftButton);
    for (int i = 0; i < dlg->TargetList()->count(); ++i) {
      entries << dlg->TargetList()->item(i)->text();
      EXPECT_EQ(dlg->TargetList()->item(i)->checkState(), Qt::Unchecked) << i;
    }
    Shoot(dlg, "copy");
    ClickLater(dlg, "BtnClose");
  };
  Devices()->setCurrentRow(1);
  Click("BtnCopySettings");
  FStep = nullptr;
  EXPECT_EQ(entries, (QStringList{"Device 1 = Device 2", "Device 2", "Device 3 = Device 2"}));
  EXPECT_TRUE(Compare().Marked.isEmpty());

  // Write all: one question for the three, the password once, every controller written,
  // and the device selected before is selected again.
  FBoxes.clear();
  FPasswordPrompts = 0;
  FSwitchQuestions = 0;
  FSim.ClearLog();
  Click("BtnWriteParameters");
  ASSERT_EQ(FBoxes.size(), 1) << FBoxes.join("\n--\n").toStdString();
  EXPECT_TRUE(FBoxes[0].startsWith("All controllers will automatically have their Main switch turned off"))
      << FBoxes[0].toStdString();
  EXPECT_EQ(FPasswordPrompts, 1);
  EXPECT_EQ(FSwitchQuestions, 0);
  EXPECT_EQ(WrittenIds(), (QSet<QString>{"id=1", "id=2", "id=3"}));
  EXPECT_TRUE(LastSync().startsWith("Settings synchronized: ")) << LastSync().toStdString();
  EXPECT_EQ(Devices()->currentRow(), 1);
  EXPECT_EQ(Form().ActiveDevice(), 1);
  EXPECT_EQ(Form().DeviceConnection()->DeviceAddress(), 2u);
  Shoot(&Form(), "panel");
  // The switches stay off after the write.
  Click("BtnReadParameters");
  for (int i = 0; i < 3; ++i) {
    TDeviceProperties& d = *List().Items(i);
    EXPECT_EQ(d.Params()->Items(d.MainSwitchRow())->IntValue(), 0) << "device " << i + 1;
  }

  // The next day: a new window, the same set-up by scan, read all: the three controllers
  // hold device 2's settings.
  FForm.reset();
  FBoxes.clear();
  ConnectSerial(dtRDC210);
  if (HasFailure()) return;
  found.clear();
  ConfigureByScan(1, 3, &found, &configured, &count);
  ASSERT_EQ(List().Count(), 3);
  Click("BtnReadParameters");
  EXPECT_TRUE(FBoxes.isEmpty()) << FBoxes.join('\n').toStdString();
  const TComparison after = Compare();
  EXPECT_TRUE(after.Marked.isEmpty()) << after.Marked.join(' ').toStdString();
  ASSERT_TRUE(after.Cells.count("B02") && after.Cells.count("B04"));
  EXPECT_EQ(after.Cells.at("B02"), QStringList(3, "12.0"));
  EXPECT_EQ(after.Cells.at("B04"), QStringList(3, "30"));
  // And so does each device's page, one after the other.
  for (int i = 0; i < 3; ++i) {
    Devices()->setCurrentRow(i);
    EXPECT_EQ(QuickSetupText("InpB02"), "12.0") << "device " << i + 1;
    EXPECT_EQ(QuickSetupText("SpinB04"), "30") << "device " << i + 1;
  }
}

// One controller of the bus refuses a register of the settings: reading and writing all
// go on with the others, and each ends in one box that names the controller.
TEST_F(ThreeDeviceBusJourney, AControllerThatRefusesIsNamedAndTheOthersAreDone) {
  // Device 3 answers the register of its high air alarm with a device failure.
  StartSerialSim("rdc210", {"--version", "2.05", "--demo", "--id", "1,2,3", "--fault", "3:exception:4@3046"});
  if (HasFailure()) return;
  ConnectSerial(dtRDC210);
  if (HasFailure()) return;
  QStringList found;
  std::vector<quint32> configured;
  int count = 0;
  ConfigureByScan(1, 3, &found, &configured, &count);
  ASSERT_EQ(List().Count(), 3);
  Devices()->setCurrentRow(1);

  // Read all: devices 1 and 2 are read, one box names device 3 and its refusal once.
  Click("BtnReadParameters");
  ASSERT_EQ(FBoxes.size(), 1) << FBoxes.join("\n--\n").toStdString();
  EXPECT_TRUE(FBoxes[0].startsWith("Error reading settings:\nDevice 3:\n")) << FBoxes[0].toStdString();
  EXPECT_EQ(FBoxes[0].count("Server device failure"), 1) << FBoxes[0].toStdString();
  EXPECT_EQ(LastSync(), "Settings not succesfully synchronized.");
  EXPECT_EQ(Devices()->currentRow(), 1);

  // Write all: devices 1 and 2 are written, and again one box names device 3 once.
  FBoxes.clear();
  FSim.ClearLog();
  Click("BtnWriteParameters");
  ASSERT_EQ(FBoxes.size(), 2) << FBoxes.join("\n--\n").toStdString();
  EXPECT_TRUE(FBoxes[0].startsWith("All controllers will automatically have their Main switch turned off"));
  EXPECT_TRUE(FBoxes[1].startsWith("Error writing settings:\nDevice 3:\n")) << FBoxes[1].toStdString();
  EXPECT_EQ(FBoxes[1].count("Server device failure"), 1) << FBoxes[1].toStdString();
  EXPECT_TRUE(WrittenIds().contains("id=1") && WrittenIds().contains("id=2"));
  EXPECT_EQ(LastSync(), "Settings not succesfully synchronized.");
  EXPECT_EQ(Devices()->currentRow(), 1);
  EXPECT_EQ(Form().ActiveDevice(), 1);
}
