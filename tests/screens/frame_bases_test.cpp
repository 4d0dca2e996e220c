// SPDX-License-Identifier: GPL-3.0-or-later
// The device frame and page bases offscreen: binding real controls to an RDC210
// description, change events, manual actions, the wheel, undock sizes, the connection
// page's events.
#include <gtest/gtest.h>

#include <QApplication>
#include <QProgressBar>
#include <QScrollBar>
#include <QWheelEvent>

#include <stdexcept>

#include "base/ini_file.h"
#include "model/process_state.h"
#include "screens/device_connection_intf.h"
#include "tests/screens/frame_test_support.h"
#include "tests/support/test_support.h"
#include "widgets/undock_dlg.h"

using namespace kv;
using namespace kv::test;

namespace {
const QString kHeader = "Error setting up following parameters in UI:";

// Restores the process-wide flag whatever a test does with it.
struct TUIEventsGuard {
  ~TUIEventsGuard() { SetUIChangeEventsEnabled(true); }
};
}  // namespace

TEST(FrameDeviceBase, BindingProblemsAreCollectedIntoOneMessage) {
  struct Case {
    QSet<QString> unwired;
    bool wrongKind;
    QStringList lines;  // after the header; empty: no message at all
  };
  const Case cases[] = {
      {{}, false, {}},
      {{"ChkMainSwitch"}, false, {"ChkMainSwitch is missing OnClick event handler"}},
      {{"CmbEvapMode", "SpinPeFilter", "InpPeMin", "BtnForcedClose"},
       false,
       {"CmbEvapMode is missing OnChange event handler", "SpinPeFilter is missing OnExit event handler",
        "InpPeMin is missing OnExit event handler", "BtnForcedClose is missing OnClick event handler"}},
      // A control of the wrong kind is reported with the rest; the other rows stay bound.
      {{}, true, {"Error setting integer for ChkWrong"}},
  };
  for (const Case& c : cases) {
    TTestFrame frame;
    TTestPage* page = frame.BuildPage(c.unwired, c.wrongKind);
    frame.FinishPages(nullptr);
    if (c.lines.isEmpty()) {
      EXPECT_TRUE(frame.Messages.isEmpty()) << frame.Messages.join("|").toStdString();
    } else {
      ASSERT_EQ(frame.Messages.size(), 1);
      EXPECT_EQ(frame.Messages[0], (QStringList{kHeader} + c.lines).join('\n'));
    }
    // The handler keeps the bound controls in step with the rows.
    EXPECT_EQ(page->MainSwitch->Tag(), rdc210::M01);
    EXPECT_EQ(page->CmbEvapMode->count(), frame.Device->Params()->Params(rdc210::R01)->FEnumVals.Count());
    EXPECT_EQ(page->SpinPeFilter->maximum(), 60);
  }
}

TEST(FrameParameters, ChangeEventsReachTheFrameOnlyWhileUIEventsAreEnabled) {
  TUIEventsGuard guard;
  TTestFrame frame;
  TTestPage* page = frame.BuildPage();
  QList<IParameterControl*> changes;
  QList<TFrameParameters*> manual;
  page->OnUIControlChange = [&](IParameterControl* s) { changes << s; };
  page->OnParamChangedManually = [&](TFrameParameters* s) { manual << s; };
  TModbusParameter* mode = frame.Device->Params()->Params(rdc210::R01);

  SetUIChangeEventsEnabled(false);
  page->ChkMainSwitch->click();
  page->SetParamZeroBasedEnum(frame.Device->ParamHandler(), rdc210::R01, 2);
  EXPECT_TRUE(changes.isEmpty());
  EXPECT_TRUE(manual.isEmpty());
  // The value still went to the row and into its control.
  EXPECT_EQ(mode->ZeroBasedEnum(), 2);
  EXPECT_EQ(page->CmbEvapMode->currentIndex(), 2);

  SetUIChangeEventsEnabled(true);
  page->ChkMainSwitch->click();
  page->SetParamZeroBasedEnum(frame.Device->ParamHandler(), rdc210::R01, 1);
  ASSERT_EQ(changes.size(), 1);
  EXPECT_EQ(changes[0], page->MainSwitch);
  ASSERT_EQ(manual.size(), 1);
  EXPECT_EQ(manual[0], page);
  EXPECT_EQ(page->CmbEvapMode->currentIndex(), 1);
  // Without a handler nothing changes and nobody hears of it.
  page->SetParamZeroBasedEnum(nullptr, rdc210::R01, 0);
  EXPECT_EQ(mode->ZeroBasedEnum(), 1);
  EXPECT_EQ(manual.size(), 1);
}

TEST(FrameParameters, ManualActionButtonIsDisabledWhileItRunsAndBackAfterAnError) {
  TTestFrame frame;
  TTestPage* page = frame.BuildPage();
  page->show();
  QList<bool> enabledDuring;
  bool fail = true;
  page->OnManualActionClick = [&](IParameterControl* s) {
    enabledDuring << s->Enabled() << page->BtnForcedClose->isEnabled();
    if (fail) throw std::runtime_error("Device did not answer");
  };
  page->BtnForcedClose->click();
  EXPECT_EQ(enabledDuring, QList<bool>({false, false}));
  EXPECT_TRUE(page->BtnForcedClose->isEnabled());
  EXPECT_EQ(frame.Messages, QStringList({"Device did not answer"}));  // the page's message reaches the frame's host

  fail = false;
  enabledDuring.clear();
  page->BtnForcedClose->click();
  EXPECT_EQ(enabledDuring, QList<bool>({false, false}));
  EXPECT_TRUE(page->BtnForcedClose->isEnabled());
  EXPECT_EQ(frame.Messages.size(), 1);
}

TEST(FrameParameters, TheWheelScrollsThePageOnlyInsideTheScrollBox) {
  TTestFrame frame;
  TTestPage* page = frame.BuildPage();
  auto* header = new QLabel("Header", page);
  static_cast<QVBoxLayout*>(page->layout())->insertWidget(0, header);
  page->Content()->setMinimumHeight(2000);
  page->setGeometry(0, 0, 300, 200);
  frame.resize(400, 400);
  frame.show();
  QApplication::processEvents();
  QScrollBar* bar = page->ScrollBox()->verticalScrollBar();
  ASSERT_GT(bar->maximum(), 240);
  const int spinBefore = page->SpinPeFilter->value();

  auto wheel = [](QWidget* target, QPoint local, int delta) {
    QWheelEvent ev(QPointF(local), QPointF(target->mapToGlobal(local)), QPoint(), QPoint(0, delta), Qt::NoButton,
                   Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &ev);
  };
  // Over a spin edit inside the box: the page moves, the value does not.
  wheel(page->SpinPeFilter, QPoint(5, 5), -120);
  EXPECT_EQ(bar->value(), 120);
  EXPECT_EQ(page->SpinPeFilter->value(), spinBefore);
  wheel(page->ScrollBox()->viewport(), QPoint(10, 10), 120);
  EXPECT_EQ(bar->value(), 0);
  // Over the page but outside the box: left alone.
  wheel(header, QPoint(2, 2), -120);
  EXPECT_EQ(bar->value(), 0);
  // A widget of another window is none of the page's business.
  QWidget other;
  other.resize(100, 100);
  other.show();
  wheel(&other, QPoint(5, 5), -120);
  EXPECT_EQ(bar->value(), 0);
}

TEST(FrameDeviceBase, UndockSizesAreReadAtSetUpAndWrittenWhenTheFrameGoes) {
  TTempDir dir;
  const QString settings =
      dir.Write("Kelvanto.ini", "[General]\nCOM=/dev/ttyUSB0\n[RDC 210]\nFrame_0_UndockW=500\nFrame_0_UndockH=400\n");
  QWidget* page1 = nullptr;
  {
    TTestFrame frame;
    frame.SettingsFileName = settings;
    auto* lay = new QVBoxLayout(&frame);
    TTestPage* page0 = frame.BuildPage();
    page1 = frame.BuildPage();
    auto* panel = new QLabel("Panel", &frame);
    for (QWidget* w : {static_cast<QWidget*>(page0), page1, static_cast<QWidget*>(panel)}) lay->addWidget(w);
    frame.AdditionalDockCtrls << panel;
    frame.show();
    TIniFile ini(settings.toStdString());
    frame.FinishPages(&ini);
    EXPECT_EQ(UndockSize(page0), QSize(500, 400));
    EXPECT_EQ(UndockSize(page1), QSize(2147483647, 2147483647));
    EXPECT_EQ(UndockSize(panel), QSize(2147483647, 2147483647));

    // The kept size is where an undocked page opens.
    TUndockDlg* d0 = ToggleUndock(*frame.UndockDlgList, page0, "Page 0");
    EXPECT_EQ(d0->size(), QSize(500, 400));
    // A page still undocked when the frame goes is docked back and its size kept.
    TUndockDlg* d1 = ToggleUndock(*frame.UndockDlgList, page1, "Page 1");
    d1->resize(640, 480);
  }
  TIniFile ini(settings.toStdString());
  EXPECT_EQ(ini.ReadInteger("RDC 210", "Frame_0_UndockW", 0), 500);
  EXPECT_EQ(ini.ReadInteger("RDC 210", "Frame_1_UndockW", 0), 640);
  EXPECT_EQ(ini.ReadInteger("RDC 210", "Frame_1_UndockH", 0), 480);
  EXPECT_EQ(ini.ReadInteger("RDC 210", "AddCtrl_0_UndockW", 0), 2147483647);
  EXPECT_EQ(ini.ReadInteger("RDC 210", "AddCtrl_0_UndockH", 0), 2147483647);
  EXPECT_EQ(ini.ReadString("General", "COM"), "/dev/ttyUSB0");  // the rest of the settings stay
}

namespace {
// The connection page as far as the frame sees it.
class TTestConnection : public IFrameDeviceConnection {
 public:
  bool FConnected = false;
  QList<bool> ReadWrite;
  bool NoAutoUpdate = false, AutomaticUpdates = false;
  bool Connected() const override { return FConnected; }
  void EnableReadWrite(bool enabled) override { ReadWrite << enabled; }
  void SetNoAutoUpdate(bool v) override { NoAutoUpdate = v; }
  void SetAutomaticUpdates(bool v) override { AutomaticUpdates = v; }
};
}  // namespace

TEST(FrameDeviceBase, SetupDeviceWiresTheConnectionPageAndTheVersionReachesBothPlaces) {
  const TDeviceVersion before = CurrentDeviceVersion();
  TTestConnection conn;
  {
    TTestFrame frame;
    QProgressBar bar;
    QList<std::pair<QObject*, bool>> readWrite, write;
    frame.SetupDevice(
        &conn, nullptr, [&](QObject* s, bool f) { readWrite << std::pair{s, f}; },
        [&](QObject* s, bool f) { write << std::pair{s, f}; }, &bar, true, true);
    EXPECT_TRUE(conn.NoAutoUpdate);
    EXPECT_TRUE(conn.AutomaticUpdates);
    EXPECT_EQ(frame.PBModbus, &bar);
    ASSERT_TRUE(frame.StatusVars && frame.ActionVars);
    EXPECT_EQ(frame.GetDataAcqStatusVars(), frame.StatusVars.get());

    conn.FConnected = true;
    conn.OnConnectionStatusChanged(false);  // the page's own state counts
    conn.OnWrongDeviceSW();
    EXPECT_EQ(conn.ReadWrite, QList<bool>({true, false}));
    ASSERT_EQ(readWrite.size(), 2);
    EXPECT_EQ(readWrite[0], (std::pair<QObject*, bool>{&frame, true}));
    EXPECT_EQ(readWrite[1].second, false);
    frame.EnableWrite(true);
    EXPECT_EQ(write.size(), 1);

    conn.OnDeviceVersionChanged(1, 59);
    EXPECT_EQ(frame.Device->Version(), (TDeviceVersion{1, 59}));
    EXPECT_EQ(CurrentDeviceVersion(), (TDeviceVersion{1, 59}));
  }
  // A frame that is gone is no longer called by the page.
  EXPECT_FALSE(conn.OnDeviceVersionChanged);
  SetCurrentDeviceVersion(before);
}

TEST(FrameDeviceBase, ProgressHelpersFollowTheBarAndLabelAndTolerateTheirAbsence) {
  TTestFrame frame;
  frame.InitProgress(3, "Building pages");  // no bar, no label: nothing happens
  QProgressBar bar;
  QLabel label;
  frame.ProgressBar = &bar;
  frame.ProgressLabel = &label;
  frame.InitProgress(3, "Building pages");
  EXPECT_EQ(bar.maximum(), 3);
  EXPECT_EQ(bar.value(), 0);
  frame.StepProgress("Page 1");
  frame.StepProgress("Page 2");
  EXPECT_EQ(bar.value(), 2);
  EXPECT_EQ(label.text(), "Page 2");
  frame.DoneProgress("Done");
  EXPECT_EQ(bar.value(), 0);
  EXPECT_EQ(label.text(), "Done");
}
