// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QTabBar>
#include <QTabWidget>

#include <functional>

namespace kv {

class TPageControl;

// The tab bar of our page controls: square tabs with a small gap, the current one bold,
// no focus rectangle, no gradients. Double-click and right-click on the active tab belong
// to the page control.
class TPageControlTabBar : public QTabBar {
  Q_OBJECT
 public:
  explicit TPageControlTabBar(TPageControl* owner);

  bool WhiteBackground() const { return FWhiteBackground; }
  void SetWhiteBackground(bool v);

 protected:
  QSize tabSizeHint(int index) const override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  TPageControl* FOwner;
  bool FWhiteBackground = false;
};

// The tabbed page control of device frames and plots.
class TPageControl : public QTabWidget {
  Q_OBJECT
 public:
  explicit TPageControl(QWidget* parent = nullptr);

  // A double-click on the active tab: its page wants a window of its own.
  std::function<void(TPageControl* sender)> OnUndockCurrentTab;
  // A right-click on the active tab offers to rename it.
  bool RightClickChangesCaption() const { return FRightClickChangesCaption; }
  void SetRightClickChangesCaption(bool v) { FRightClickChangesCaption = v; }

  // The pages on white instead of the window colour.
  bool WhiteBackground() const { return FWhiteBackground; }
  void SetWhiteBackground(bool v);
  // Tabs down the left side, 30 pixels deep, the first one at the top.
  bool TabsOnLeft() const { return tabPosition() == QTabWidget::West; }
  void SetTabsOnLeft(bool v);

  TPageControlTabBar* PageTabBar() const { return FTabBar; }

 private:
  friend class TPageControlTabBar;
  // Answers of the tab bar; true when the press was theirs.
  bool ActiveTabDoubleClicked();
  bool ActiveTabRightClicked();

  TPageControlTabBar* FTabBar;
  bool FRightClickChangesCaption = false;
  bool FWhiteBackground = false;
};

}  // namespace kv
