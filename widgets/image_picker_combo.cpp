// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/image_picker_combo.h"

#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QStylePainter>
#include <QVBoxLayout>

#include <algorithm>

#include "widgets/visual_style.h"

namespace kv {
namespace {

// Padding in pixels; DrawEntry puts one pad left of the picture, two between picture and text and
// one right of the text, so sizeHint adds 4 * kPad to the width.
constexpr int kPad = 4;

// Picture left, caption and the dimmer second line beside it.
void DrawEntry(QPainter* p, const QRect& r, const QPixmap& pic, QSize picSize, const QString& caption,
               const QString& second, const QFont& font, const QColor& text, const QColor& dim) {
  int x = r.left() + kPad;
  if (!pic.isNull()) {
    // The picture is scaled to fit inside picSize with its aspect kept and centred in that box: a
    // 64x32 pixmap in a 32x32 box becomes 32x16, drawn 8 px in from the box's top edge.
    const QPixmap scaled = pic.scaled(picSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    p->drawPixmap(x + (picSize.width() - scaled.width()) / 2, r.top() + (r.height() - scaled.height()) / 2, scaled);
  }
  x += picSize.width() + 2 * kPad;
  const QRect textRect(x, r.top(), r.right() - x - kPad, r.height());
  const QFontMetrics fm(font);
  p->setFont(font);
  // Two lines are drawn only when there is a second line and room for two font heights; otherwise
  // only the caption is drawn, centred vertically, and the second line is dropped.
  const bool two = !second.isEmpty() && textRect.height() >= 2 * fm.height();
  if (!two) {
    p->setPen(text);
    p->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, fm.elidedText(caption, Qt::ElideRight, textRect.width()));
    return;
  }
  // The pair of lines is centred as one block: with a text height of 40 and a font height of 14,
  // the caption starts 6 px down.
  const int top = textRect.top() + (textRect.height() - 2 * fm.height()) / 2;
  p->setPen(text);
  p->drawText(QRect(x, top, textRect.width(), fm.height()), Qt::AlignLeft | Qt::AlignVCenter,
              fm.elidedText(caption, Qt::ElideRight, textRect.width()));
  p->setPen(dim);
  p->drawText(QRect(x, top + fm.height(), textRect.width(), fm.height()), Qt::AlignLeft | Qt::AlignVCenter,
              fm.elidedText(second, Qt::ElideRight, textRect.width()));
}

}  // namespace

void TImagePickerDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const TKvStyleColors& c = StyleColors();
  // Hover counts as selected, so the entry under the mouse is highlighted; the popup list turns on
  // mouse tracking for this.
  const bool selected = option.state & (QStyle::State_Selected | QStyle::State_MouseOver);
  p->save();
  p->fillRect(option.rect, selected ? c.Highlight : c.EditBack);
  const QColor text = selected ? c.HighlightText : c.EditText;
  // On a highlighted entry the second line uses the highlight text colour, not the dim one.
  const QColor dim = selected ? c.HighlightText : c.DisabledText;
  DrawEntry(p, option.rect, index.data(Qt::DecorationRole).value<QIcon>().pixmap(FPictureSize), FPictureSize,
            index.data(Qt::DisplayRole).toString(), index.data(TImagePickerCombo::SecondLineRole).toString(),
            option.font, text, dim);
  p->restore();
}

QSize TImagePickerDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const QFontMetrics fm(option.font);
  const int textW = std::max(fm.horizontalAdvance(index.data(Qt::DisplayRole).toString()),
                             fm.horizontalAdvance(index.data(TImagePickerCombo::SecondLineRole).toString()));
  // The width is the picture, the wider of the two lines, the four pads and 4 more. The height is
  // the taller of the picture and two text lines, plus a pad above and below: a 32x32 picture with
  // a font height of 15 gives max(32, 30) + 8 = 40.
  return {FPictureSize.width() + textW + 4 * kPad + 4, std::max(FPictureSize.height(), 2 * fm.height()) + 2 * kPad};
}

TImagePickerCombo::TImagePickerCombo(QWidget* parent) : QComboBox(parent) {
  // One delegate serves both the popup list and the size calculations in sizeHint.
  FDelegate = new TImagePickerDelegate(FPictureSize, this);
  setIconSize(FPictureSize);
  setSizeAdjustPolicy(QComboBox::AdjustToContents);
}

void TImagePickerCombo::AddPicture(const QPixmap& picture, const QString& caption, const QString& secondLine,
                                   const QVariant& data) {
  addItem(QIcon(picture), caption, data);
  // The second line is stored under SecondLineRole, where the delegate and paintEvent read it.
  setItemData(count() - 1, secondLine, SecondLineRole);
  // The size hint depends on the widest entry, so layouts must ask again.
  updateGeometry();
}

void TImagePickerCombo::SetTitle(const QString& title) {
  FTitle = title;
  // The label exists only after the first showPopup; until then the title is only stored and is
  // used when the label is built.
  if (FTitleLabel) FTitleLabel->setText(title);
}

void TImagePickerCombo::SetPictureSize(QSize size) {
  FPictureSize = size;
  FDelegate->SetPictureSize(size);
  setIconSize(size);
  updateGeometry();
}

void TImagePickerCombo::SetDropDownSize(int width, int visibleEntries) {
  // A negative width becomes 0, which means automatic width, and at least one entry stays visible.
  FDropDownWidth = std::max(width, 0);
  FDropDownCount = std::max(visibleEntries, 1);
}

bool TImagePickerCombo::IsPopupShown() const { return FPopup && FPopup->isVisible(); }

QSize TImagePickerCombo::sizeHint() const {
  QStyleOptionViewItem opt;
  opt.font = font();
  int w = 0;
  // Every entry is measured through the delegate with the widget's font, so the closed box is as
  // wide as the widest entry.
  for (int i = 0; i < count(); ++i) w = std::max(w, FDelegate->sizeHint(opt, model()->index(i, 0)).width());
  QStyleOptionComboBox cb;
  initStyleOption(&cb);
  const QSize content(w, std::max(FPictureSize.height(), 2 * fontMetrics().height()) + kPad);
  return style()->sizeFromContents(QStyle::CT_ComboBox, &cb, content, this);
}

// The minimum equals the preferred size, so layouts never squeeze the box below its widest entry.
QSize TImagePickerCombo::minimumSizeHint() const { return sizeHint(); }

void TImagePickerCombo::paintEvent(QPaintEvent*) {
  QStylePainter p(this);
  QStyleOptionComboBox opt;
  initStyleOption(&opt);
  // Text and icon are cleared so the style draws only the frame and arrow; DrawEntry draws the
  // current entry into the edit field.
  opt.currentText.clear();
  opt.currentIcon = QIcon();
  p.drawComplexControl(QStyle::CC_ComboBox, opt);
  if (currentIndex() < 0) return;
  const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, this);
  const TKvStyleColors& c = StyleColors();
  const int side = std::min(FPictureSize.height(), field.height() - 2);
  // The picture shrinks to fit the field height less 2, keeping FPictureSize's proportions: a
  // 48x32 size in a 22 px field gives side 20 and a 30x20 picture. The max guards against a zero
  // height.
  const QSize pic(FPictureSize.width() * side / std::max(FPictureSize.height(), 1), side);
  DrawEntry(&p, field, itemIcon(currentIndex()).pixmap(FPictureSize), pic, currentText(),
            itemData(currentIndex(), SecondLineRole).toString(), font(), isEnabled() ? c.EditText : c.DisabledText,
            c.DisabledText);
}

void TImagePickerCombo::showPopup() {
  // The popup replaces QComboBox's own popup. It is built on first use and reused, and it shares
  // the combo's model and delegate.
  if (!FPopup) {
    FPopup = new QFrame(this, Qt::Popup);
    FPopup->setObjectName(objectName() + QStringLiteral("DropDown"));
    FPopup->setFrameShape(QFrame::StyledPanel);
    auto* lay = new QVBoxLayout(FPopup);
    lay->setContentsMargins(1, 1, 1, 1);
    lay->setSpacing(0);
    FTitleLabel = new QLabel(FTitle, FPopup);
    QFont f = FTitleLabel->font();
    f.setBold(true);
    FTitleLabel->setFont(f);
    FTitleLabel->setContentsMargins(6, 4, 6, 4);
    lay->addWidget(FTitleLabel);
    FList = new QListView(FPopup);
    FList->setObjectName(QStringLiteral("DropDownList"));
    FList->setModel(model());
    FList->setItemDelegate(FDelegate);
    FList->setFrameShape(QFrame::NoFrame);
    FList->setMouseTracking(true);
    FList->setUniformItemSizes(true);
    // The filter handles Escape and Return while the list has focus.
    FList->installEventFilter(this);
    lay->addWidget(FList);
    connect(FList, &QListView::clicked, this, [this](const QModelIndex& i) { Choose(i.row()); });
    // A click or an activation both go through Choose, which hides the popup first.
    connect(FList, &QListView::activated, this, [this](const QModelIndex& i) { Choose(i.row()); });
  }
  FTitleLabel->setVisible(!FTitle.isEmpty());
  // Uniform item sizes let the first row stand for all rows; the floor of 1 keeps the height
  // positive when there are no entries.
  const int rowH = std::max(FList->sizeHintForRow(0), 1);
  const int rows = std::min(count(), FDropDownCount);
  const bool scroll = count() > rows;
  int w = FDropDownWidth;
  if (w == 0)
    w = std::max(width(), FList->sizeHintForColumn(0) + (scroll ? FList->verticalScrollBar()->sizeHint().width() : 0) + 4);
  FList->setVerticalScrollBarPolicy(scroll ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
  // The 2 covers the layout's one-pixel margins above and below; the title's height counts only
  // when a title is set.
  const int h = rows * rowH + (FTitle.isEmpty() ? 0 : FTitleLabel->sizeHint().height()) + 2 +
                2 * FPopup->frameWidth();
  FPopup->resize(w, h);
  QPoint pos = mapToGlobal(QPoint(0, height()));
  if (const QScreen* s = screen()) {
    const QRect avail = s->availableGeometry();
    // A popup that would run past the bottom of the screen is placed above the combo instead. The
    // x clamp keeps its right edge on screen, and the max keeps the range valid when the popup is
    // wider than the screen.
    if (pos.y() + h > avail.bottom()) pos.setY(mapToGlobal(QPoint(0, 0)).y() - h);
    pos.setX(std::clamp(pos.x(), avail.left(), std::max(avail.left(), avail.right() - w)));
  }
  FPopup->move(pos);
  // The current entry is highlighted, or the first entry when none is current (-1).
  FList->setCurrentIndex(model()->index(std::max(currentIndex(), 0), 0));
  FPopup->show();
  // The list takes the focus so its keys reach eventFilter.
  FList->setFocus();
}

void TImagePickerCombo::hidePopup() {
  if (FPopup) FPopup->hide();
}

void TImagePickerCombo::Choose(int row) {
  hidePopup();
  // An out-of-range row, such as -1 from Return on an empty list, only closes the popup.
  if (row < 0 || row >= count()) return;
  setCurrentIndex(row);
  // activated is emitted by hand, as QComboBox does for a choice the user makes, even when the row
  // is already current.
  emit activated(row);
}

bool TImagePickerCombo::eventFilter(QObject* watched, QEvent* event) {
  // Escape closes without choosing, Return and Enter choose the highlighted row, and any other key
  // reaches the list as usual.
  if (watched == FList && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Escape) {
      hidePopup();
      return true;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      Choose(FList->currentIndex().row());
      return true;
    }
  }
  return QComboBox::eventFilter(watched, event);
}

}  // namespace kv
