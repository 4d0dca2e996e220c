// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/image_picker_combo.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QListView>
#include <QPixmap>
#include <QTest>

namespace kv {
namespace {

// Opens the drop-down with F4, then checks that the title shows as a visible bold label, that the
// list is sized for two rows, and that two Down presses and Return pick the third picture.
TEST(ImagePickerCombo, DropDownShowsTheTitleAndKeysChooseAnEntry) {
  TImagePickerCombo picker;
  picker.setObjectName(QStringLiteral("PickValve"));
  QPixmap pic(32, 32);
  pic.fill(Qt::gray);
  picker.SetTitle(QStringLiteral("Liquid feed line"));
  picker.AddPicture(pic, QStringLiteral("None"));
  picker.AddPicture(pic, QStringLiteral("Solenoid valve"), QStringLiteral("(1 DO)"));
  picker.AddPicture(pic, QStringLiteral("Motor valve"), QStringLiteral("(1 AO + 1 DO)"));
  // The height checks below show that the 2 makes the list two rows tall, so the third entry can
  // only be reached by scrolling.
  picker.SetDropDownSize(0, 2);
  picker.show();
  picker.setFocus();
  QTest::keyClick(&picker, Qt::Key_F4);
  ASSERT_TRUE(picker.IsPopupShown());
  auto* list = picker.findChild<QListView*>(QStringLiteral("DropDownList"));
  ASSERT_NE(list, nullptr);
  bool titleShown = false;
  // The title label has no name to search for, so every child label is scanned; one of them must
  // be visible, carry the exact title text and be bold.
  for (QLabel* l : picker.findChildren<QLabel*>())
    titleShown |= l->isVisible() && l->text() == QStringLiteral("Liquid feed line") && l->font().bold();
  EXPECT_TRUE(titleShown);
  // Two entries fit; the third is reached by scrolling.
  EXPECT_LT(list->viewport()->height(), 3 * list->sizeHintForRow(0));
  EXPECT_GE(list->viewport()->height(), 2 * list->sizeHintForRow(0));

  QTest::keyClick(list, Qt::Key_Down);
  QTest::keyClick(list, Qt::Key_Down);
  QTest::keyClick(list, Qt::Key_Return);
  EXPECT_FALSE(picker.IsPopupShown());
  // The title is no entry: the index is the third picture's.
  EXPECT_EQ(picker.count(), 3);
  EXPECT_EQ(picker.currentIndex(), 2);
  EXPECT_EQ(picker.currentText(), QStringLiteral("Motor valve"));
  // The second line is stored per item under SecondLineRole, apart from the display text that
  // currentText returns.
  EXPECT_EQ(picker.itemData(2, TImagePickerCombo::SecondLineRole).toString(), QStringLiteral("(1 AO + 1 DO)"));
}

}  // namespace
}  // namespace kv
