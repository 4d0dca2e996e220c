// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/labeled_numerical_input.h"

#include <gtest/gtest.h>

#include <QWidget>

#include "units/unit_controller.h"

namespace kv {
namespace {

// The unit label sits LabelSpacing pixels beside the edit, on the side asked for, and
// keeps its place when the edit moves.
TEST(LabeledNumericalInput, LabelFollowsTheEdit) {
  QWidget parent;
  parent.resize(400, 300);
  TUnitController controller;
  auto* f = new TLabeledNumericalInput(&parent);
  f->SetUnitController(&controller);
  f->SetUnitFamily(ufPressure);
  f->setGeometry(150, 100, 56, 24);
  parent.show();
  QLabel* l = f->EditLabel();
  ASSERT_EQ(l->parentWidget(), &parent);
  EXPECT_EQ(f->accessibleDescription(), "bar");
  EXPECT_EQ(f->LabelPosition(), lpRight);
  EXPECT_EQ(f->LabelSpacing(), 3);
  EXPECT_EQ(l->text(), "bar");
  EXPECT_TRUE(l->isVisible());

  const QRect e = f->geometry();
  struct Case {
    TLabelPosition Pos;
    int X, Y;
  } cases[] = {
      {lpRight, e.right() + 1 + 3, e.top() + (e.height() - l->height()) / 2},
      {lpLeft, e.left() - l->width() - 3, e.top() + (e.height() - l->height()) / 2},
      // Right-justified numbers: above and below line up with the right edge.
      {lpAbove, e.right() + 1 - l->width(), e.top() - l->height() - 3},
      {lpBelow, e.right() + 1 - l->width(), e.bottom() + 1 + 3},
  };
  for (const Case& c : cases) {
    f->SetLabelPosition(c.Pos);
    EXPECT_EQ(l->pos(), QPoint(c.X, c.Y)) << c.Pos;
  }
  f->setAlignment(Qt::AlignLeft);
  f->SetLabelPosition(lpBelow);
  EXPECT_EQ(l->x(), e.left());
  f->setLayoutDirection(Qt::RightToLeft);  // mirrored for right-to-left reading
  EXPECT_EQ(l->x(), e.right() + 1 - l->width());

  f->SetLabelPosition(lpRight);
  f->SetLabelSpacing(10);
  f->move(20, 40);
  EXPECT_EQ(l->x(), 20 + 56 + 10);
  f->setEnabled(false);
  EXPECT_FALSE(l->isEnabled());
  f->setEnabled(true);
  f->hide();
  EXPECT_FALSE(l->isVisible());
  f->show();
  EXPECT_TRUE(l->isVisible());

  QWidget other;
  f->setParent(&other);
  EXPECT_EQ(l->parentWidget(), &other);
}

TEST(LabeledNumericalInput, PercentageAndUnitLabel) {
  TUnitController controller;
  TLabeledNumericalInput f;
  EXPECT_EQ(f.EditLabel()->text(), "");  // a plain number has no unit
  f.SetUnitController(&controller);
  f.SetUnitFamily(ufTemperature);
  EXPECT_EQ(f.EditLabel()->text(), "°C");
  f.SetIsPercentageInput(true);
  EXPECT_EQ(f.UnitFamily(), ufNumber);
  EXPECT_EQ(f.EditLabel()->text(), "%");
  f.SetUnitFamily(ufTemperatureDifference);
  EXPECT_FALSE(f.IsPercentageInput());
  EXPECT_EQ(f.EditLabel()->text(), "K");
}

}  // namespace
}  // namespace kv
