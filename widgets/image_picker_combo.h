// SPDX-License-Identifier: GPL-3.0-or-later
// A drop-down list whose entries are pictures with a caption and a second line (a valve
// and the outputs it needs). The drop-down shows the picker's title in bold above the
// entries and has a size of its own. Item indexes are those of QComboBox: the title is no
// entry.
#pragma once

#include <QComboBox>
#include <QStyledItemDelegate>

class QFrame;
class QLabel;
class QListView;

namespace kv {

class TImagePickerDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  TImagePickerDelegate(QSize pictureSize, QObject* parent) : QStyledItemDelegate(parent), FPictureSize(pictureSize) {}
  void SetPictureSize(QSize size) { FPictureSize = size; }
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 private:
  QSize FPictureSize;
};

class TImagePickerCombo : public QComboBox {
  Q_OBJECT
 public:
  static constexpr int SecondLineRole = Qt::UserRole + 1;

  explicit TImagePickerCombo(QWidget* parent = nullptr);
  void AddPicture(const QPixmap& picture, const QString& caption, const QString& secondLine = {},
                  const QVariant& data = {});
  void SetTitle(const QString& title);
  QString Title() const { return FTitle; }
  void SetPictureSize(QSize size);
  QSize PictureSize() const { return FPictureSize; }
  // Width of the drop-down (0: as wide as needed) and entries visible without scrolling.
  void SetDropDownSize(int width, int visibleEntries);
  bool IsPopupShown() const;

  void showPopup() override;
  void hidePopup() override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Choose(int row);
  QString FTitle;
  QSize FPictureSize{32, 32};
  int FDropDownWidth = 0;
  int FDropDownCount = 6;
  TImagePickerDelegate* FDelegate;
  QFrame* FPopup = nullptr;
  QLabel* FTitleLabel = nullptr;
  QListView* FList = nullptr;
};

}  // namespace kv
