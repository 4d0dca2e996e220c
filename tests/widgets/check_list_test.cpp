// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/check_list.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

namespace kv {
namespace {

TEST(CheckList, EntriesAreNumberedWithoutGroupCaptionsAndSpaceTogglesThem) {
  TCheckList list;
  list.AddGroup(QStringLiteral("Status parameters"));
  list.AddEntry(QStringLiteral("S02. Air temperature"), true);
  list.AddEntry(QStringLiteral("S03. Evaporating pressure"));
  list.AddGroup(QStringLiteral("Parameters"));
  list.AddEntry(QStringLiteral("R01. Control mode"));
  list.show();
  list.setFocus();
  ASSERT_EQ(list.EntryCount(), 3);
  // Entries and groups both count from 0, so entry 2 (R01) lies in the second group, index 1.
  EXPECT_EQ(list.GroupOf(2), 1);
  QSignalSpy spy(&list, &TCheckList::EntryCheckChanged);

  // Rows mix captions and entries: row 0 caption, rows 1-2 entries 0-1, row 3 caption, row 4 entry
  // 2.
  list.setCurrentRow(4);  // the fifth line is the third entry
  QTest::keyClick(list.viewport(), Qt::Key_Space);
  EXPECT_TRUE(list.IsChecked(2));
  ASSERT_EQ(spy.count(), 1);
  EXPECT_EQ(spy[0][0].toInt(), 2);

  list.setCurrentRow(3);  // a group caption has no check box
  QTest::keyClick(list.viewport(), Qt::Key_Space);
  EXPECT_EQ(spy.count(), 1);
  EXPECT_FALSE(list.item(3)->flags() & Qt::ItemIsUserCheckable);

  // This clears both the entry toggled by Space and S02, which was added checked.
  list.CheckAll(false);
  EXPECT_TRUE(list.CheckedEntries().empty());
}

}  // namespace
}  // namespace kv
