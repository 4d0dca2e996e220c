// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/page_control.h"
#include "model/translate_qt.h"

#include <QInputDialog>
#include <QMouseEvent>
#include <QPainter>

#include "base/translate.h"

namespace kv {

namespace {

// Room left between neighbouring tabs.
constexpr int kTabGap = 2;
// Depth of tabs down the left side.
constexpr int kLeftTabDepth = 30;

// True for the west and east shapes, rounded or triangular; every other shape lays its tabs out
// left to right, so size and painting treat it as horizontal.
bool IsVertical(QTabBar::Shape s) {
  return s == QTabBar::RoundedWest || s == QTabBar::RoundedEast || s == QTabBar::TriangularWest ||
         s == QTabBar::TriangularEast;
}

// Takes the font by value, so the caller's font is left as it was.
QFont BoldFont(QFont f) {
  f.setBold(true);
  return f;
}
}  // namespace

// --- tab bar ---

TPageControlTabBar::TPageControlTabBar(TPageControl* owner) : QTabBar(owner), FOwner(owner) {
  // No base line under the tabs, no stretching to fill the bar and no eliding; tabSizeHint already
  // leaves room for the bold text.
  setDrawBase(false);
  setExpanding(false);
  setElideMode(Qt::ElideNone);
}

void TPageControlTabBar::SetWhiteBackground(bool v) {
  FWhiteBackground = v;
  update();
}

QSize TPageControlTabBar::tabSizeHint(int index) const {
  QSize s = QTabBar::tabSizeHint(index);
  // The bold current tab must not cut its text; every tab is measured bold so that
  // switching tabs moves nothing.
  const QString t = tabText(index);
  // The extra length is the bold width of the text minus its normal width, plus the gap. For
  // example, with text 40 px wide normally and 44 px bold, the tab grows by 4 + 2 = 6 px, and
  // paintEvent later trims the 2 px gap off again.
  const int extra = QFontMetrics(BoldFont(font())).horizontalAdvance(t) - fontMetrics().horizontalAdvance(t) + kTabGap;
  if (IsVertical(shape())) {
    s.setHeight(s.height() + extra);
    // Only west tabs get the fixed 30 px depth; east tabs keep the depth QTabBar computed.
    if (FOwner->TabsOnLeft()) s.setWidth(kLeftTabDepth);
  } else {
    s.setWidth(s.width() + extra);
  }
  return s;
}

void TPageControlTabBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const bool vertical = IsVertical(shape());
  const QPalette& pal = palette();
  const QColor pageColor = FWhiteBackground ? QColor(Qt::white) : pal.color(QPalette::Window);
  const QColor otherColor = pal.color(QPalette::Button);
  const QColor border = pal.color(QPalette::Mid);
  for (int i = 0; i < count(); ++i) {
    QRect r = tabRect(i);
    // Shorten each tab at its far end by kTabGap, so neighbours show a gap while tabRect still
    // covers it.
    if (vertical) r.setHeight(r.height() - kTabGap);
    else r.setWidth(r.width() - kTabGap);
    const bool current = i == currentIndex();
    p.fillRect(r, current ? pageColor : otherColor);
    p.setPen(border);
    // Square corners; the current tab stays open towards its page.
    const QRect b = r.adjusted(0, 0, -1, -1);
    p.drawLine(b.topLeft(), b.topRight());
    p.drawLine(b.topLeft(), b.bottomLeft());
    if (vertical) {
      p.drawLine(b.bottomLeft(), b.bottomRight());
      // The right edge is left out only for the current tab, which opens it towards a page lying
      // to the right of west tabs.
      if (!current) p.drawLine(b.topRight(), b.bottomRight());
    } else {
      p.drawLine(b.topRight(), b.bottomRight());
      // For horizontal tabs the bottom edge is the one left open on the current tab.
      if (!current) p.drawLine(b.bottomLeft(), b.bottomRight());
    }
    p.setFont(current ? BoldFont(font()) : font());
    // A disabled tab takes its text colour from the Disabled group; every other tab takes it from
    // Active.
    p.setPen(pal.color(isTabEnabled(i) ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    const QString text = tabText(i);
    if (vertical) {
      // Read from bottom to top, as vertical tabs are.
      p.save();
      p.translate(r.center());
      p.rotate(-90);
      // After rotating about the centre, width and height swap, so this rect spans the tab's long
      // side, centred on the origin.
      const QRect t(-r.height() / 2, -r.width() / 2, r.height(), r.width());
      p.drawText(t, Qt::AlignCenter | Qt::TextShowMnemonic, text);
      p.restore();
    } else {
      p.drawText(r, Qt::AlignCenter | Qt::TextShowMnemonic, text);
    }
  }
}

void TPageControlTabBar::mousePressEvent(QMouseEvent* event) {
  const int tab = tabAt(event->position().toPoint());
  // Only a right press on the current tab is offered to the owner. If the owner declines, or the
  // click lands on another tab or off any tab, QTabBar handles it as usual.
  if (event->button() == Qt::RightButton && tab >= 0 && tab == currentIndex() && FOwner->ActiveTabRightClicked()) {
    event->accept();
    return;
  }
  QTabBar::mousePressEvent(event);
}

void TPageControlTabBar::mouseDoubleClickEvent(QMouseEvent* event) {
  const int tab = tabAt(event->position().toPoint());
  // The same rule applies to double-clicks: a left double-click on the current tab goes to the
  // owner first.
  if (event->button() == Qt::LeftButton && tab >= 0 && tab == currentIndex() && FOwner->ActiveTabDoubleClicked()) {
    event->accept();
    return;
  }
  QTabBar::mouseDoubleClickEvent(event);
}

// --- page control ---

TPageControl::TPageControl(QWidget* parent) : QTabWidget(parent), FTabBar(new TPageControlTabBar(this)) {
  // The custom bar replaces QTabWidget's default one; FTabBar keeps the typed pointer to it.
  setTabBar(FTabBar);
  FTabBar->setObjectName(QStringLiteral("TabBar"));
}

bool TPageControl::ActiveTabDoubleClicked() {
  // Returns true even without OnUndockCurrentTab, so a double-click on the active tab never
  // reaches QTabBar.
  if (OnUndockCurrentTab) OnUndockCurrentTab(this);
  return true;
}

bool TPageControl::ActiveTabRightClicked() {
  // Returning false lets the press go on to QTabBar.
  if (!FRightClickChangesCaption) return false;
  const int i = currentIndex();
  bool ok = false;
  const QString caption = QInputDialog::getText(this, TrQ("Change name"), TrQ("Name:"), QLineEdit::Normal,
                                                tabText(i), &ok);
  // The dialog is modal, and tabs may go away while it is open, so the index is checked again.
  // Cancel keeps the old caption, but the press still counts as handled.
  if (ok && i < count()) setTabText(i, caption);
  return true;
}

void TPageControl::SetWhiteBackground(bool v) {
  FWhiteBackground = v;
  FTabBar->SetWhiteBackground(v);
  // When on, the Window colour is white and the background is filled. When off, the palette is
  // replaced by a default one, which also drops any other colours set on this widget.
  QPalette pal = palette();
  if (v) pal.setColor(QPalette::Window, Qt::white);
  else pal = QPalette();
  setPalette(pal);
  setAutoFillBackground(v);
}

void TPageControl::SetTabsOnLeft(bool v) {
  setTabPosition(v ? QTabWidget::West : QTabWidget::North);
  // The tab position changes the size hints (the 30 px depth), so geometry and painting are both
  // refreshed.
  FTabBar->updateGeometry();
  FTabBar->update();
}

}  // namespace kv
