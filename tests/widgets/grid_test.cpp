// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/grid.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>

#include "widgets/visual_style.h"

namespace kv {
namespace {

// A grid shown offscreen with one fixed row and one fixed column.
struct TGridFixture {
  TKvGrid Grid;
  TKvGridModel* M = Grid.Model();
  TGridFixture(int rows, int cols) {
    ApplyVisualStyle(QString::fromLatin1(kStyleLight));
    M->SetSize(rows, cols);
    M->SetFixedRows(1);
    M->SetFixedCols(1);
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < cols; ++c) M->SetCell(r, c, QStringLiteral("%1:%2").arg(r).arg(c));
    for (int c = 0; c < cols; ++c) Grid.SetColWidth(c, 80);
    Grid.resize(330, 220);
    Grid.show();
    Grid.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&Grid));
  }
  QWidget* Viewport() { return Grid.viewport(); }
  QPoint CellCenter(int row, int col) { return Grid.visualRect(M->index(row, col)).center(); }
  void Click(int row, int col, QPoint offset = {}) {
    QTest::mouseClick(Viewport(), Qt::LeftButton, {}, CellCenter(row, col) + offset);
  }
};

// QTest's double click does not reach item views as one on the offscreen platform in this Qt;
// the events a real double click produces are sent directly.
void DoubleClick(QWidget* w, QPoint pos) {
  const QPointF local(pos), global(w->mapToGlobal(pos));
  for (QEvent::Type t : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                         QEvent::MouseButtonRelease}) {
    const bool down = t != QEvent::MouseButtonRelease;
    QMouseEvent e(t, local, global, Qt::LeftButton, down ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
  }
}

// Share of the sampled points along a line that show the colour.
double Share(const QImage& img, int y, int x0, int x1, const QColor& color) {
  int hit = 0, all = 0;
  for (int x = x0; x < x1; x += 3, ++all)
    if (QColor(img.pixel(x, y)) == color) ++hit;
  return all ? double(hit) / all : 0;
}

TEST(Grid, FixedRowAndColumnStayWhileScrolling) {
  TGridFixture f(40, 12);
  f.Grid.horizontalScrollBar()->setValue(f.Grid.horizontalScrollBar()->maximum());
  f.Grid.verticalScrollBar()->setValue(f.Grid.verticalScrollBar()->maximum());
  QApplication::processEvents();
  const QRect vp = f.Viewport()->geometry();
  // The scrolled area really moved...
  const QModelIndex under = f.Grid.indexAt(QPoint(f.Grid.FixedWidth() + 5, f.Grid.FixedHeight() + 5));
  EXPECT_GT(under.row(), 20);
  EXPECT_GT(under.column(), 5);
  // ...while the top band still shows row 0, the left band column 0, the corner (0, 0).
  const QModelIndex top = f.Grid.CellAt(vp.topLeft() + QPoint(f.Grid.FixedWidth() + 20, 5));
  const QModelIndex left = f.Grid.CellAt(vp.topLeft() + QPoint(5, vp.height() / 2));
  const QModelIndex corner = f.Grid.CellAt(vp.topLeft() + QPoint(5, 5));
  EXPECT_EQ(top.row(), 0);
  EXPECT_GT(top.column(), 5);
  EXPECT_EQ(left.column(), 0);
  EXPECT_GT(left.row(), 20);
  EXPECT_EQ(corner, f.M->index(0, 0));
  EXPECT_EQ(f.Grid.CellAt(vp.topLeft() + QPoint(5, vp.height() / 2)).data().toString(),
            QStringLiteral("%1:0").arg(left.row()));

  // On screen: the top band keeps the fixed-cell colour, the area below it the cell colour.
  const QImage img = f.Grid.grab().toImage();
  const int x0 = vp.left() + f.Grid.FixedWidth() + 2, x1 = vp.right() - 2;
  EXPECT_GT(Share(img, vp.top() + 3, x0, x1, StyleColors().GridFixedCell), 0.8);
  EXPECT_LT(Share(img, vp.top() + f.Grid.FixedHeight() + 3, x0, x1, StyleColors().GridFixedCell), 0.1);
}

TEST(Grid, FixedCellsAreNeitherEditedNorReachedByKeys) {
  TGridFixture f(6, 4);
  for (int c = 0; c < 4; ++c) f.M->SetEditable(0, c, true);  // asked for, but fixed wins
  f.M->SetEditable(2, 2, true);
  auto* topView = f.Grid.findChild<QTableView*>(QStringLiteral("GridFixedRows"));
  ASSERT_NE(topView, nullptr);
  const QPoint p = topView->visualRect(f.M->index(0, 2)).center();
  DoubleClick(topView->viewport(), p);
  QTest::keyClicks(topView->viewport(), QStringLiteral("x"));
  EXPECT_EQ(f.Grid.findChild<QLineEdit*>(QStringLiteral("GridTextEditor")), nullptr);
  EXPECT_EQ(f.M->Cell(0, 2), QStringLiteral("0:2"));
  EXPECT_FALSE(f.M->setData(f.M->index(0, 2), QStringLiteral("y"), Qt::EditRole));

  // Keys never land on a fixed cell.
  f.Grid.setFocus();
  f.Grid.setCurrentIndex(f.M->index(3, 3));
  QTest::keyClick(&f.Grid, Qt::Key_Home, Qt::ControlModifier);
  EXPECT_EQ(f.Grid.currentIndex(), f.M->index(1, 1));
  QTest::keyClick(&f.Grid, Qt::Key_Up);
  QTest::keyClick(&f.Grid, Qt::Key_Left);
  EXPECT_EQ(f.Grid.currentIndex(), f.M->index(1, 1));

  // An editable non-fixed cell is edited normally, here from the keyboard.
  f.Grid.setCurrentIndex(f.M->index(2, 2));
  QTest::keyClick(&f.Grid, Qt::Key_F2);
  auto* editor = f.Grid.findChild<QLineEdit*>(QStringLiteral("GridTextEditor"));
  ASSERT_NE(editor, nullptr);
  editor->selectAll();
  QTest::keyClicks(editor, QStringLiteral("new"));
  QTest::keyClick(editor, Qt::Key_Return);
  QApplication::processEvents();  // the delegate commits on a queued call
  EXPECT_EQ(f.M->Cell(2, 2), QStringLiteral("new"));
}

TEST(Grid, RadioClickChecksOnePerRowOrColumn) {
  for (const TRadioScope scope : {rsRow, rsColumn}) {
    SCOPED_TRACE(scope == rsRow ? "rows" : "columns");
    TGridFixture f(4, 4);
    f.M->SetRadioScope(scope);
    for (int r = 1; r <= 2; ++r)
      for (int c = 1; c <= 2; ++c) f.M->SetRadioCell(r, c, false);
    f.M->CheckRadio(1, 1);
    f.M->CheckRadio(2, 2);
    QSignalSpy spy(&f.Grid, &TKvGrid::RadioChanged);
    if (scope == rsRow) {
      f.Click(1, 2);  // row 1 moves to column 2; row 2 keeps its choice
      EXPECT_TRUE(f.M->IsRadioChecked(1, 2));
      EXPECT_FALSE(f.M->IsRadioChecked(1, 1));
      EXPECT_TRUE(f.M->IsRadioChecked(2, 2));
      ASSERT_EQ(spy.count(), 1);
      EXPECT_EQ(spy[0][0].toInt(), 1);
      EXPECT_EQ(spy[0][1].toInt(), 2);
    } else {
      f.Click(2, 1);  // column 1 moves to row 2; column 2 keeps its choice
      EXPECT_TRUE(f.M->IsRadioChecked(2, 1));
      EXPECT_FALSE(f.M->IsRadioChecked(1, 1));
      EXPECT_TRUE(f.M->IsRadioChecked(2, 2));
      ASSERT_EQ(spy.count(), 1);
    }
    // The model tells readers such as the export which radio cells are checked.
    EXPECT_EQ(f.M->index(2, 2).data(grRadioChecked).toBool(), true);
    EXPECT_EQ(f.M->index(2, 2).data(grCellKind).toInt(), int(gckRadio));
    // Clicking the checked one again changes nothing.
    f.Click(2, 2);
    EXPECT_EQ(spy.count(), 1);
  }
}

TEST(Grid, ButtonCellRaisesClickOnlyOnItsButton) {
  TGridFixture f(4, 4);
  f.Grid.SetColWidth(2, 120);
  f.M->SetCell(2, 2, QStringLiteral("12.5"));
  f.M->SetButtonCell(2, 2);
  QSignalSpy spy(&f.Grid, &TKvGrid::ButtonClicked);
  QStyleOptionViewItem opt;
  opt.rect = f.Grid.visualRect(f.M->index(2, 2));
  opt.fontMetrics = f.Grid.fontMetrics();
  const QRect button = TKvGridDelegate::ButtonRect(opt, f.M->index(2, 2));
  QTest::mouseClick(f.Viewport(), Qt::LeftButton, {}, QPoint(opt.rect.left() + 5, opt.rect.center().y()));
  EXPECT_EQ(spy.count(), 0);  // the text part
  QTest::mouseClick(f.Viewport(), Qt::LeftButton, {}, button.center());
  ASSERT_EQ(spy.count(), 1);
  EXPECT_EQ(spy[0][0].toInt(), 2);
  EXPECT_EQ(spy[0][1].toInt(), 2);
  // And from the keyboard.
  f.Grid.setFocus();
  f.Grid.setCurrentIndex(f.M->index(2, 2));
  QTest::keyClick(&f.Grid, Qt::Key_Space);
  EXPECT_EQ(spy.count(), 2);
}

TEST(Grid, SpinCellEditCommitsTheValue) {
  TGridFixture f(4, 4);
  f.M->SetSpinCell(1, 2, 1, 20, 2);
  QSignalSpy spy(&f.Grid, &TKvGrid::SpinChanged);
  DoubleClick(f.Viewport(), f.CellCenter(1, 2));
  auto* spin = f.Grid.findChild<QSpinBox*>(QStringLiteral("GridSpinEditor"));
  ASSERT_NE(spin, nullptr);
  EXPECT_EQ(spin->value(), 2);
  EXPECT_EQ(spin->maximum(), 20);
  spin->selectAll();
  QTest::keyClicks(spin, QStringLiteral("15"));
  QTest::keyClick(spin, Qt::Key_Return);
  QApplication::processEvents();
  EXPECT_EQ(f.M->SpinValue(1, 2), 15);
  EXPECT_EQ(f.M->index(1, 2).data().toString(), QStringLiteral("15"));
  ASSERT_EQ(spy.count(), 1);
  EXPECT_EQ(spy[0][2].toInt(), 15);
  // Values from the program are held to the range.
  f.M->SetSpinValue(1, 2, 99);
  EXPECT_EQ(f.M->SpinValue(1, 2), 20);
}

}  // namespace
}  // namespace kv
