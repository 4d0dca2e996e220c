// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/page_control.h"

#include <gtest/gtest.h>

#include <QInputDialog>
#include <QLabel>
#include <QTimer>

#include "tests/widgets/numerical_input_test.h"

namespace kv {
namespace {

using test::Settle;

// Answers the next modal input dialog once it is up: records what it asks and either
// types `answer` and presses OK, or cancels when there is no answer.
struct TDialogAnswer {
  QString Title, Label, Offered;
  bool Seen = false;
  void Arm(const QString& answer, bool ok) {
    QTimer::singleShot(10, [this, answer, ok] {
      auto* d = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
      if (!d) return Arm(answer, ok);
      Seen = true;
      Title = d->windowTitle();
      Label = d->labelText();
      Offered = d->textValue();
      d->setTextValue(answer);
      ok ? d->accept() : d->reject();
    });
  }
};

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
    [[maybe_unused]] bool exposed = QTest::qWaitForWindowExposed(&window);
  }
  QPoint TabCentre(int i) const { return pages->PageTabBar()->tabRect(i).center(); }
};

TEST_F(PageControl, DoubleClickOnTheActiveTabUndocksIt) {
  QTabBar* bar = pages->PageTabBar();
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

TEST_F(PageControl, TabsOnTheLeftAreThirtyPixelsDeep) {
  pages->SetTabsOnLeft(true);
  EXPECT_EQ(pages->tabPosition(), QTabWidget::West);
  EXPECT_EQ(pages->PageTabBar()->tabRect(0).width(), 30);
  EXPECT_LT(pages->PageTabBar()->tabRect(0).top(), pages->PageTabBar()->tabRect(1).top());  // first at the top
}

}  // namespace
}  // namespace kv
