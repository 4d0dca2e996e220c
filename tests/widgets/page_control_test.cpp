// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/page_control.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QInputDialog>
#include <QLabel>
#include <QSpinBox>
#include <QTimer>

#include "tests/widgets/numerical_input_test.h"
#include "units/unit_controller.h"
#include "widgets/labeled_numerical_input.h"
#include "widgets/parameter_control_adapters.h"
#include "widgets/pkz_num_inp.h"

namespace kv {
namespace {

using test::Settle;

// Answers the next modal input dialog once it is up: records what it asks and either
// types `answer` and presses OK, or cancels when there is no answer.
struct TDialogAnswer {
  // These hold what the dialog showed before the answer was typed in; Seen tells the test that a
  // dialog was found at all.
  QString Title, Label, Offered;
  bool Seen = false;
  // Arm must be called before the click that opens the dialog, because that click blocks in the
  // dialog's modal loop, and only that loop runs this timer.
  void Arm(const QString& answer, bool ok) {
    QTimer::singleShot(10, [this, answer, ok] {
      auto* d = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
      // If the dialog is not up yet, the same answer is armed again for another 10 ms.
      if (!d) return Arm(answer, ok);
      Seen = true;
      Title = d->windowTitle();
      Label = d->labelText();
      Offered = d->textValue();
      d->setTextValue(answer);
      // On cancel the answer text is still typed into the dialog first, so the test can show that
      // a rejected dialog leaves the tab name unchanged.
      ok ? d->accept() : d->reject();
    });
  }
};

// Three tabs, with the first one active after setup; the undock handler counts its calls and
// checks that the sender is this page control.
struct PageControl : testing::Test {
  QWidget window;
  TPageControl* pages = new TPageControl(&window);
  int undocks = 0;
  void SetUp() override {
    pages->setObjectName(QStringLiteral("PCMain"));
    for (const char* t : {"Inputs", "Outputs", "Alarms"}) pages->addTab(new QLabel(QString::fromLatin1(t)), t);
    pages->OnUndockCurrentTab = [this](TPageControl* sender) {
      EXPECT_EQ(sender, pages);
      ++undocks;
    };
    window.resize(360, 200);
    pages->resize(360, 200);
    window.show();
    // Tab rectangles only have their real geometry once the window is exposed, and every click
    // below is aimed at them.
    [[maybe_unused]] bool exposed = QTest::qWaitForWindowExposed(&window);
  }
  // The point is in tab-bar coordinates, which is what the QTest mouse calls on the bar expect.
  QPoint TabCentre(int i) const { return pages->PageTabBar()->tabRect(i).center(); }
};

TEST_F(PageControl, DoubleClickOnTheActiveTabUndocksIt) {
  QTabBar* bar = pages->PageTabBar();
  // Tab 0 is already active, so this one double-click undocks it.
  QTest::mouseDClick(bar, Qt::LeftButton, {}, TabCentre(0));
  EXPECT_EQ(undocks, 1);
  // The first click of a double-click makes a tab active; the second undocks it.
  QTest::mouseClick(bar, Qt::LeftButton, {}, TabCentre(2));
  QTest::mouseDClick(bar, Qt::LeftButton, {}, TabCentre(2));
  EXPECT_EQ(pages->currentIndex(), 2);
  EXPECT_EQ(undocks, 2);
  // A double-click that reaches an inactive tab is an ordinary click there.
  QTest::mouseDClick(bar, Qt::LeftButton, {}, TabCentre(0));
  EXPECT_EQ(undocks, 2);
}

TEST_F(PageControl, RightClickRenamesTheActiveTabOnlyWhenAllowed) {
  QTabBar* bar = pages->PageTabBar();
  TDialogAnswer answer;
  // Renaming is still off here, so this right-click must leave the caption alone; Settle gives any
  // dialog the chance to appear.
  QTest::mouseClick(bar, Qt::RightButton, {}, TabCentre(0));
  Settle();
  EXPECT_EQ(pages->tabText(0), "Inputs");

  pages->SetRightClickChangesCaption(true);
  answer.Arm(QStringLiteral("Cold room"), true);
  QTest::mouseClick(bar, Qt::RightButton, {}, TabCentre(0));
  ASSERT_TRUE(answer.Seen);
  EXPECT_EQ(answer.Title, "Change name");
  EXPECT_EQ(answer.Label, "Name:");
  EXPECT_EQ(answer.Offered, "Inputs");
  EXPECT_EQ(pages->tabText(0), "Cold room");

  TDialogAnswer cancel;
  // The typed text "Ignored" must not reach the tab when the dialog is cancelled.
  cancel.Arm(QStringLiteral("Ignored"), false);
  QTest::mouseClick(bar, Qt::RightButton, {}, TabCentre(0));
  ASSERT_TRUE(cancel.Seen);
  EXPECT_EQ(pages->tabText(0), "Cold room");

  // A right-click on another tab neither asks nor switches.
  QTest::mouseClick(bar, Qt::RightButton, {}, TabCentre(1));
  Settle();
  EXPECT_EQ(pages->currentIndex(), 0);
  EXPECT_EQ(pages->tabText(1), "Outputs");
}

// With tabs on the left the tab bar moves to the West side, each tab is 30 pixels wide, and the
// tabs run from top to bottom.
TEST_F(PageControl, TabsOnTheLeftAreThirtyPixelsDeep) {
  pages->SetTabsOnLeft(true);
  EXPECT_EQ(pages->tabPosition(), QTabWidget::West);
  EXPECT_EQ(pages->PageTabBar()->tabRect(0).width(), 30);
  EXPECT_LT(pages->PageTabBar()->tabRect(0).top(), pages->PageTabBar()->tabRect(1).top());  // first at the top
}

}  // namespace
}  // namespace kv

namespace kv {
namespace {

// A sample page of every edit box and bound control: no unit label may overlap another
// control or stick out of its page. With KV_WIDGET_SHOTS set to a folder the page is
// saved there as a picture for a look by eye.
TEST(SamplePage, ControlsStayInsideAndApart) {
  TUnitController controller;
  QWidget window;
  window.resize(560, 300);
  // Two page controls side by side: 380 pixels, a 10-pixel gap and 170 pixels fill the 560-pixel
  // window.
  auto* pages = new TPageControl(&window);
  pages->setGeometry(0, 0, 380, 300);
  auto* side = new TPageControl(&window);
  side->setGeometry(390, 0, 170, 300);
  side->SetTabsOnLeft(true);
  side->SetWhiteBackground(true);
  for (const char* t : {"Curves", "Axes"}) side->addTab(new QLabel(QString::fromLatin1(t)), t);
  auto* page = new QWidget;
  pages->addTab(page, "Temperatures");
  pages->addTab(new QWidget, "Pressures");
  pages->addTab(new QWidget, "Alarms");

  int y = 10;
  // Each row puts its caption at x 10, 4 pixels lower than the control, and the control at x 150;
  // rows are 30 pixels apart. A non-zero width resizes the control but keeps its hinted height.
  auto row = [&](const char* caption, QWidget* w, int width = 0) {
    auto* l = new QLabel(QString::fromLatin1(caption), page);
    l->move(10, y + 4);
    l->setBuddy(w);
    w->setParent(page);
    w->move(150, y);
    if (width) w->resize(width, w->sizeHint().height());
    y += 30;
    return w;
  };
  auto* temp = new TLabeledNumericalInput;
  row("Setpoint", temp);
  temp->SetUnitController(&controller);
  temp->SetUnitFamily(ufTemperature);
  temp->SetValue(-12.5);
  auto* none = new TLabeledNumericalInput;
  row("Defrost limit", none);
  none->SetValidate(vaNone);
  none->SetUnitController(&controller);
  none->SetUnitFamily(ufTemperatureDifference);
  // The value is set to the field's own default, and the field is disabled, so it shows the hint
  // text "Default" that is checked further down.
  none->SetValueInSI(none->DefaultValueInSI());
  none->setEnabled(false);
  auto* pct = new TLabeledNumericalInput;
  row("Valve opening", pct);
  pct->SetIsPercentageInput(true);
  pct->SetValue(42);
  auto* big = new TNumericalInput;
  row("Operating hours", big);
  big->SetValue(123456789.5);
  auto* pkz = new TpkzNumInp;
  row("Y axis maximum", pkz);
  pkz->SetValue(100);
  auto* spin = new QSpinBox;
  row("Fan stages", spin, 56);
  spin->setValue(3);
  auto* combo = new QComboBox;
  row("Mode", combo);
  combo->addItems({"Cooling", "Heating"});
  auto* time = new QLineEdit;
  row("Defrost start", time, 56);
  // The adapter is bound to the plain line edit so that SetText writes the time in the adapter's
  // format.
  TMaskedEditControl timeControl(time);
  timeControl.SetText("01:30");
  auto* check = new QCheckBox("Alarm relay");
  row("", check);
  window.show();
  [[maybe_unused]] bool exposed = QTest::qWaitForWindowExposed(&window);

  // page->rect() is in the page's own coordinates, the same ones the children's geometry uses.
  const QRect inside = page->rect();
  for (auto* input : {temp, none, pct}) {
    const QRect label = input->EditLabel()->geometry();
    EXPECT_TRUE(inside.contains(label)) << input->EditLabel()->text().toStdString();
    // The unit labels are reparented onto the page, so only direct children of the page are
    // compared; the label itself and hidden widgets are skipped.
    for (QWidget* other : page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
      if (other != input->EditLabel() && other->isVisible()) {
        EXPECT_FALSE(label.intersects(other->geometry())) << input->EditLabel()->text().toStdString();
      }
    }
  }
  EXPECT_EQ(none->text(), "Default");
  // At its default 56-pixel width, the nine-digit value does not fit and is cut with "...".
  EXPECT_TRUE(big->text().endsWith("..."));
  // A picture is saved only when the variable is set and not empty.
  if (const QByteArray dir = qgetenv("KV_WIDGET_SHOTS"); !dir.isEmpty())
    window.grab().save(QString::fromLocal8Bit(dir) + "/kv_edit_boxes.png");
}

}  // namespace
}  // namespace kv
