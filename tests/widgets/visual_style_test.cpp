// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/visual_style.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>

#include "widgets/grid.h"
#include "widgets/win_color.h"

namespace kv {
namespace {

// The colour the user sees in the middle of a fixed cell's left padding.
QColor FixedCellPixel(TKvGrid& grid) {
  // Handles pending layout and paint events, so the grab shows the current style.
  QApplication::processEvents();
  const QRect cell = grid.visualRect(grid.Model()->index(0, 1));
  // visualRect is in viewport coordinates, so the viewport's offset inside the grid is added; the
  // offset (2, 3) lands in the padding of the fixed cell at row 0, column 1.
  const QPoint p = grid.viewport()->geometry().topLeft() + QPoint(cell.left() + 2, cell.top() + 3);
  return QColor(grid.grab().toImage().pixel(p));
}

TEST(VisualStyle, SwitchRecoloursExistingWidgets) {
  // Later checks compare against the light colours, so the test stops if light cannot be applied.
  ASSERT_TRUE(ApplyVisualStyle(QString::fromLatin1(kStyleLight)));
  QLineEdit edit;
  TKvGrid grid;
  grid.Model()->SetSize(3, 3);
  grid.Model()->SetFixedRows(1);
  grid.resize(300, 120);
  edit.show();
  grid.show();
  const QColor lightBase = edit.palette().color(QPalette::Base);
  EXPECT_EQ(lightBase, StyleColors().EditBack);
  // Fixed grid cells: $F3F3F3 light.
  EXPECT_EQ(FixedCellPixel(grid), ColorFromWinColor(0xF3F3F3));

  ASSERT_TRUE(ApplyVisualStyle(QString::fromLatin1(kStyleDark)));
  QApplication::processEvents();
  EXPECT_TRUE(TKvStyle::Instance().IsDark());
  // The edit existed before the switch, so this shows that live widgets are recoloured, not only
  // new ones.
  EXPECT_NE(edit.palette().color(QPalette::Base), lightBase);
  EXPECT_EQ(edit.palette().color(QPalette::Base), StyleColors().EditBack);
  EXPECT_EQ(edit.palette().color(QPalette::Text), StyleColors().EditText);
  // ...and $514C49 dark, which is #494C51 on screen.
  EXPECT_EQ(FixedCellPixel(grid).name(), QStringLiteral("#494c51"));
  EXPECT_EQ(StyleColors().NeutralPanel.name(), QStringLiteral("#b6cbea"));

  // An unknown name changes nothing.
  EXPECT_FALSE(ApplyVisualStyle(QStringLiteral("Nonexistent")));
  EXPECT_EQ(TKvStyle::Instance().Name(), QString::fromLatin1(kStyleDark));
  // The style is one shared instance, so light is restored for any test that runs afterwards.
  ASSERT_TRUE(ApplyVisualStyle(QString::fromLatin1(kStyleLight)));
}

TEST(VisualStyle, TextStaysReadableInBothStyles) {
  // WCAG contrast of the pairs the controls draw with.
  auto lum = [](const QColor& c) {
    // Turns a 0..1 sRGB channel into linear light before the channels are weighted into relative
    // luminance.
    auto ch = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * ch(c.redF()) + 0.7152 * ch(c.greenF()) + 0.0722 * ch(c.blueF());
  };
  auto contrast = [&](const QColor& a, const QColor& b) {
    const double la = lum(a), lb = lum(b);
    // The lighter luminance plus 0.05 over the darker plus 0.05; the ratio runs from 1 (same
    // colour) to 21 (black on white).
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
  };
  for (const QString& name : TKvStyle::Names()) {
    SCOPED_TRACE(name.toStdString());
    const TKvStyleColors c = TKvStyle::ColorsOf(name);
    // 4.5 is the minimum ratio required for normal text; disabled text below is held only to 3.0.
    EXPECT_GE(contrast(c.LabelText, c.Window), 4.5);
    EXPECT_GE(contrast(c.ButtonText, c.ButtonFace), 4.5);
    EXPECT_GE(contrast(c.ButtonHotText, c.ButtonHot), 4.5);
    EXPECT_GE(contrast(c.ButtonPressedText, c.ButtonPressed), 4.5);
    EXPECT_GE(contrast(c.EditText, c.EditBack), 4.5);
    EXPECT_GE(contrast(c.GridCellText, c.GridBack), 4.5);
    EXPECT_GE(contrast(c.GridFixedCellText, c.GridFixedCell), 4.5);
    EXPECT_GE(contrast(c.HighlightText, c.Highlight), 4.5);
    EXPECT_GE(contrast(c.Title, c.Window), 4.5);
    EXPECT_GE(contrast(c.DisabledText, c.Window), 3.0);
  }
}

}  // namespace
}  // namespace kv
