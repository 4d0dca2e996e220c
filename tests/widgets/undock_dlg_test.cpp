// SPDX-License-Identifier: GPL-3.0-or-later
// Undock windows: a control taken out of its frame comes back to its place, and the
// size of its window is remembered.
#include <gtest/gtest.h>

#include <QLabel>
#include <QTabWidget>
#include <QVBoxLayout>

#include "widgets/undock_dlg.h"

using namespace kv;

TEST(UndockDlg, TogglingDocksBackAndTheSecondUndockRestoresTheSize) {
  QWidget frame;
  auto* lay = new QVBoxLayout(&frame);
  auto* before = new QLabel("before", &frame);
  auto* page = new QLabel("page", &frame);
  auto* after = new QLabel("after", &frame);
  lay->addWidget(before);
  lay->addWidget(page);
  lay->addWidget(after);
  frame.show();
  TUndockDlgList list;
  EXPECT_EQ(UndockSize(page).height(), kUndockSizeUnset);

  TUndockDlg* d = ToggleUndock(list, page, "Page");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->windowTitle(), "Page");
  EXPECT_EQ(page->window(), d);
  EXPECT_EQ(list.IndexOfControl(page), 0);
  d->resize(333, 222);
  EXPECT_EQ(ToggleUndock(list, page, "Page"), nullptr);
  EXPECT_EQ(page->parentWidget(), &frame);
  EXPECT_EQ(lay->indexOf(page), 1);  // back in its place
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(UndockSize(page), QSize(333, 222));

  d = ToggleUndock(list, page, "Page");
  EXPECT_EQ(d->size(), QSize(333, 222));
  list.EnableDialogs(false);
  EXPECT_FALSE(d->isEnabled());
  ToggleUndock(list, before, "Before");
  EXPECT_EQ(list.Count(), 2);
  list.DockAll();
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(page->parentWidget(), &frame);
  EXPECT_EQ(before->parentWidget(), &frame);
}

// A page of a tab control leaves its tab while undocked and comes back as the same tab, in
// its place and with its caption and hint, without changing the page shown.
TEST(UndockDlg, ATabPageComesBackAsItsTab) {
  QTabWidget tabs;
  auto* first = new QLabel("first");
  auto* second = new QLabel("second");
  auto* third = new QLabel("third");
  tabs.addTab(first, "&First");
  tabs.addTab(second, "Second");
  tabs.addTab(third, "Third");
  tabs.setTabToolTip(1, "The second page");
  tabs.setCurrentIndex(1);
  tabs.show();
  TUndockDlgList list;

  TUndockDlg* d = ToggleUndock(list, second, "Second");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(second->window(), d);
  EXPECT_EQ(tabs.count(), 2);
  tabs.setCurrentIndex(2);
  d->close();
  ASSERT_EQ(tabs.count(), 3);
  EXPECT_EQ(tabs.widget(1), second);
  EXPECT_EQ(tabs.tabText(1), "Second");
  EXPECT_EQ(tabs.tabToolTip(1), "The second page");
  EXPECT_EQ(tabs.currentWidget(), third);

  // Pages closed while one was out: it comes back at the end instead of past it.
  ToggleUndock(list, third, "Third");
  delete tabs.widget(1);
  list.DockAll();
  ASSERT_EQ(tabs.count(), 2);
  EXPECT_EQ(tabs.widget(1), third);
  EXPECT_EQ(tabs.tabText(1), "Third");
  EXPECT_EQ(tabs.currentWidget(), first);
}
