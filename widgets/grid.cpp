// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/grid.h"

#include "widgets/export_to_excel_menu.h"

#include <QApplication>
#include <QCoreApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionButton>

#include <algorithm>

#include "widgets/visual_style.h"

namespace kv {
namespace {

// Horizontal padding shared by paint and sizeHint, so the width a cell asks for matches the room
// paint leaves for its content.
constexpr int kPad = 4;

// Asks the style for the width of a check box or radio indicator, falling back to the application
// style when the option carries no widget.
int IndicatorSize(const QWidget* w, bool radio) {
  QStyle* s = w ? w->style() : QApplication::style();
  return s->pixelMetric(radio ? QStyle::PM_ExclusiveIndicatorWidth : QStyle::PM_IndicatorWidth, nullptr, w);
}

}  // namespace

// Insets the cell by 2 px. With no display text the button takes the whole inset rect; otherwise
// it is right-aligned and as wide as its caption plus 16 px, capped at the cell width. For
// example, a 100 px cell at x=0 gives r from 2 to 97; a 20 px caption gives w=36, so the button
// spans 62..97. paint and editorEvent both call this, so the click test matches what is drawn.
QRect TKvGridDelegate::ButtonRect(const QStyleOptionViewItem& option, const QModelIndex& index) {
  const QRect r = option.rect.adjusted(2, 2, -2, -2);
  if (index.data(Qt::DisplayRole).toString().isEmpty()) return r;
  const int w = std::min(r.width(), option.fontMetrics.horizontalAdvance(index.data(grButtonCaption).toString()) + 16);
  return QRect(r.right() - w + 1, r.top(), w, r.height());
}

// Draws in layers: background, then check or radio indicator, image, button and finally the elided
// text. Each layer narrows r so the text lands in whatever space is left.
void TKvGridDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  QStyleOptionViewItem opt = option;
  initStyleOption(&opt, index);
  const TKvStyleColors& sc = StyleColors();
  const QWidget* w = opt.widget;
  QStyle* style = w ? w->style() : QApplication::style();
  const bool fixed = index.data(grFixed).toBool();
  // Fixed cells never show selection, even if the view reports them selected.
  const bool selected = !fixed && (opt.state & QStyle::State_Selected);
  const QColor fill = index.data(Qt::BackgroundRole).value<QColor>();
  const QColor font = index.data(Qt::ForegroundRole).value<QColor>();
  // Background precedence: selection, then the cell or row fill from the model, then the
  // fixed-cell colour, then the plain grid colour.
  const QColor back = selected ? sc.Highlight : fill.isValid() ? fill : fixed ? sc.GridFixedCell : sc.GridBack;
  // A screen's own fill without a font colour gets black or white text, so marked rows stay
  // readable under both styles.
  const QColor text = selected         ? sc.HighlightText
                      : font.isValid() ? font
                      : fill.isValid() ? TKvStyle::ContrastText(fill)
                      : fixed          ? sc.GridFixedCellText
                                       : sc.GridCellText;
  p->save();
  p->fillRect(opt.rect, back);
  p->setFont(opt.font);
  QRect r = opt.rect.adjusted(kPad, 0, -kPad, 0);
  const auto kind = TGridCellKind(index.data(grCellKind).toInt());
  const QString caption = index.data(Qt::DisplayRole).toString();

  // The indicator is centred when the cell has no caption; otherwise it sits at the left and the
  // text follows 6 px after it.
  if (kind == gckRadio || kind == gckCheck) {
    const bool radio = kind == gckRadio;
    const int s = IndicatorSize(w, radio);
    QStyleOptionButton b;
    b.palette = opt.palette;
    // On a tinted, unselected row the indicator's base is a lighter shade of that tint.
    if (fill.isValid() && !selected) b.palette.setColor(QPalette::Base, fill.lighter(115));
    b.state = QStyle::State_Enabled;
    const bool on = radio ? index.data(grRadioChecked).toBool() : index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
    b.state |= on ? QStyle::State_On : QStyle::State_Off;
    const int y = r.top() + (r.height() - s) / 2;
    b.rect = caption.isEmpty() ? QRect(r.left() + (r.width() - s) / 2, y, s, s) : QRect(r.left(), y, s, s);
    style->drawPrimitive(radio ? QStyle::PE_IndicatorRadioButton : QStyle::PE_IndicatorCheckBox, &b, p, w);
    r.setLeft(b.rect.right() + 6);
  }
  const QPixmap image = index.data(Qt::DecorationRole).value<QPixmap>();
  if (!image.isNull()) {
    // The device-independent size keeps a high-DPI pixmap at its logical size, and sizeHint
    // measures it the same way.
    const QSize size = image.deviceIndependentSize().toSize();
    const int x = caption.isEmpty() ? r.left() + (r.width() - size.width()) / 2 : r.left();
    p->drawPixmap(QRect(QPoint(x, r.top() + (r.height() - size.height()) / 2), size), image);
    r.setLeft(x + size.width() + kPad);
  }
  // The button occupies the right part of the cell, so r's right edge is pulled in to stop the
  // caption running under it.
  if (kind == gckButton) {
    // Drawn here rather than by the style, so it looks the same on any row colour.
    const QRect br = ButtonRect(opt, index);
    p->setRenderHint(QPainter::Antialiasing);
    p->setPen(sc.ButtonBorder);
    p->setBrush(sc.ButtonFace);
    p->drawRoundedRect(QRectF(br).adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
    p->setPen(sc.ButtonText);
    p->drawText(br, Qt::AlignCenter, index.data(grButtonCaption).toString());
    QStyleOptionButton b;
    b.rect = br;
    r.setRight(b.rect.left() - kPad);
  }
  // r can be empty or negative once the indicator, image and button have taken their space; in
  // that case no text is drawn.
  if (!caption.isEmpty() && r.width() > 0) {
    const int align = index.data(Qt::TextAlignmentRole).toInt();
    p->setPen(text);
    p->drawText(r, align, opt.fontMetrics.elidedText(caption, Qt::ElideRight, r.width()));
  }
  // The dotted focus frame is left off fixed cells, matching the way they never show selection.
  if ((opt.state & QStyle::State_HasFocus) && !fixed) {
    p->setPen(QPen(sc.ButtonFocusBorder, 1, Qt::DotLine));
    p->drawRect(opt.rect.adjusted(1, 1, -2, -2));
  }
  // Restoring here keeps the pen, brush, font and antialiasing set above from reaching the next
  // cell.
  p->restore();
}

// Width is the caption's advance plus kPad, two side pads and 2 px. For example, a 50 px caption
// gives 50+4+8+2=64. Height is the font height plus 8. Images, indicators and buttons add to these
// totals, mirroring paint.
QSize TKvGridDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  QStyleOptionViewItem opt = option;
  initStyleOption(&opt, index);
  const QFontMetrics& fm = opt.fontMetrics;
  const QString caption = index.data(Qt::DisplayRole).toString();
  int w = (caption.isEmpty() ? 0 : fm.horizontalAdvance(caption) + kPad) + 2 * kPad + 2;
  int h = fm.height() + 8;
  const QPixmap image = index.data(Qt::DecorationRole).value<QPixmap>();
  if (!image.isNull()) {
    w += image.deviceIndependentSize().toSize().width() + kPad;
    h = std::max(h, image.deviceIndependentSize().toSize().height() + 4);
  }
  switch (TGridCellKind(index.data(grCellKind).toInt())) {
    case gckRadio:
    case gckCheck:
      // The radio indicator's width is used for both check and radio cells.
      w += IndicatorSize(opt.widget, true) + 6;
      break;
    case gckButton:
      w += fm.horizontalAdvance(index.data(grButtonCaption).toString()) + 16 + kPad;
      h = std::max(h, fm.height() + 10);
      break;
    // For example, with a spin maximum of 1000 drawn 28 px wide, the cell is at least 72 px wide.
    case gckSpin:
      // room for the spin box's arrows while editing
      w = std::max(w, fm.horizontalAdvance(QString::number(index.data(grSpinMax).toInt())) + 44);
      break;
    default:
      break;
  }
  return {w, h};
}

// Spin cells get a frameless QSpinBox bounded by the model's grSpinMin and grSpinMax roles; every
// other editable cell gets the base class editor.
QWidget* TKvGridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                       const QModelIndex& index) const {
  if (index.data(grCellKind).toInt() == gckSpin) {
    auto* spin = new QSpinBox(parent);
    spin->setObjectName(QStringLiteral("GridSpinEditor"));
    spin->setRange(index.data(grSpinMin).toInt(), index.data(grSpinMax).toInt());
    spin->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    spin->setFrame(false);
    return spin;
  }
  QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
  if (editor) editor->setObjectName(QStringLiteral("GridTextEditor"));
  return editor;
}

// For spin cells the model's EditRole is an int, so it goes straight into setValue.
void TKvGridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
  if (auto* spin = qobject_cast<QSpinBox*>(editor)) {
    spin->setValue(index.data(Qt::EditRole).toInt());
    return;
  }
  QStyledItemDelegate::setEditorData(editor, index);
}

void TKvGridDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const {
  if (auto* spin = qobject_cast<QSpinBox*>(editor)) {
    // interpretText parses any digits typed but not yet accepted, so the value stored is what the
    // user sees in the box.
    spin->interpretText();
    model->setData(index, spin->value(), Qt::EditRole);
    return;
  }
  QStyledItemDelegate::setModelData(editor, model, index);
}

// Fixed cells take no input at all. Only radio, check and button cells are handled here; the base
// class handles the rest.
bool TKvGridDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                  const QModelIndex& index) {
  if (index.data(grFixed).toBool()) return false;
  const auto kind = TGridCellKind(index.data(grCellKind).toInt());
  if (kind != gckRadio && kind != gckCheck && kind != gckButton)
    return QStyledItemDelegate::editorEvent(event, model, option, index);
  // Radio cells ask the model to check them, and the model clears the other radios in their scope.
  // Check cells toggle. Buttons reach ClickButton only when the model is a TKvGridModel.
  auto activate = [&] {
    if (kind == gckRadio)
      model->setData(index, true, grRadioChecked);
    else if (kind == gckCheck)
      model->setData(index, index.data(Qt::CheckStateRole).toInt() == Qt::Checked ? Qt::Unchecked : Qt::Checked,
                     Qt::CheckStateRole);
    else if (auto* grid = qobject_cast<TKvGridModel*>(model))
      grid->ClickButton(index.row(), index.column());
  };
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
      // Left press and double-click are swallowed for radio and check cells, so they act once, on
      // release, and a double-click does not start editing. Button presses pass through.
      return static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && kind != gckButton;
    case QEvent::MouseButtonRelease: {
      auto* me = static_cast<QMouseEvent*>(event);
      // A release outside the cell, as after pressing and dragging away, does nothing.
      if (me->button() != Qt::LeftButton || !option.rect.contains(me->position().toPoint())) return false;
      // A button reacts only to releases inside its drawn rect, not anywhere in the cell.
      if (kind == gckButton && !ButtonRect(option, index).contains(me->position().toPoint())) return false;
      activate();
      return true;
    }
    case QEvent::KeyPress: {
      const int key = static_cast<QKeyEvent*>(event)->key();
      // Space activates all three kinds. F2 activates only buttons, since it is also one of the
      // view's edit keys.
      if (key == Qt::Key_Space || (kind == gckButton && key == Qt::Key_F2)) {
        activate();
        return true;
      }
      return false;
    }
    default:
      return false;
  }
}

// The overlays are built after setModel. Until then FCorner is null, which UpdateOverlays checks
// for.
TKvGrid::TKvGrid(QWidget* parent) : QTableView(parent) {
  FModel = new TKvGridModel(this);
  FDelegate = new TKvGridDelegate(this);
  setModel(FModel);
  setItemDelegate(FDelegate);
  horizontalHeader()->hide();
  verticalHeader()->hide();
  // A row height of font height plus 10 matches the height sizeHint asks for on button cells.
  verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 10);
  horizontalHeader()->setDefaultSectionSize(80);
  setHorizontalScrollMode(ScrollPerPixel);
  setVerticalScrollMode(ScrollPerPixel);
  setSelectionMode(SingleSelection);
  setEditTriggers(DoubleClicked | EditKeyPressed | AnyKeyPressed | SelectedClicked);
  // Tab leaves the grid, as in every other control; arrows move between cells.
  setTabKeyNavigation(false);
  setWordWrap(false);

  FTop = MakeOverlay("GridFixedRows");
  FLeft = MakeOverlay("GridFixedCols");
  FCorner = MakeOverlay("GridFixedCorner");
  FExportMenu = new TAdvSGExportToExcelMenu(this, true, true);

  // The overlays have their own, hidden headers, so every resize of the main view's sections is
  // copied to them. The bands are then laid out again.
  connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int col, int, int size) {
    for (QTableView* v : {FTop, FLeft, FCorner}) v->setColumnWidth(col, size);
    UpdateOverlays();
  });
  connect(verticalHeader(), &QHeaderView::sectionResized, this, [this](int row, int, int size) {
    for (QTableView* v : {FTop, FLeft, FCorner}) v->setRowHeight(row, size);
    UpdateOverlays();
  });
  // Scrolling the main view moves the bands along its scrolling axis.
  connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, &TKvGrid::SyncScroll);
  connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &TKvGrid::SyncScroll);
  // A change in the fixed counts or a model reset can change the bands' size.
  connect(FModel, &TKvGridModel::FixedChanged, this, &TKvGrid::UpdateOverlays);
  connect(FModel, &QAbstractItemModel::modelReset, this, &TKvGrid::UpdateOverlays);
  // The model's cell signals are re-emitted by the grid, so users can connect to the grid alone.
  connect(FModel, &TKvGridModel::ButtonClicked, this, &TKvGrid::ButtonClicked);
  connect(FModel, &TKvGridModel::RadioChanged, this, &TKvGrid::RadioChanged);
  connect(FModel, &TKvGridModel::SpinChanged, this, &TKvGrid::SpinChanged);
  connect(FModel, &TKvGridModel::CheckChanged, this, &TKvGrid::CheckChanged);
}

// Builds one fixed-band view over the shared model. It has no scroll bars, selection, editing or
// focus, so input stays with the main view. Its scroll position is set only by SyncScroll.
QTableView* TKvGrid::MakeOverlay(const char* name) {
  auto* v = new QTableView(this);
  v->setObjectName(QString::fromLatin1(name));
  v->setModel(FModel);
  // A delegate of its own: views that share one all act on its editor signals.
  v->setItemDelegate(new TKvGridDelegate(v));
  v->horizontalHeader()->hide();
  v->verticalHeader()->hide();
  v->verticalHeader()->setDefaultSectionSize(verticalHeader()->defaultSectionSize());
  v->horizontalHeader()->setDefaultSectionSize(horizontalHeader()->defaultSectionSize());
  v->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  v->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  v->setHorizontalScrollMode(ScrollPerPixel);
  v->setVerticalScrollMode(ScrollPerPixel);
  v->setFrameShape(QFrame::NoFrame);
  v->setSelectionMode(NoSelection);
  v->setEditTriggers(NoEditTriggers);
  v->setFocusPolicy(Qt::NoFocus);
  v->setAutoScroll(false);
  v->setWordWrap(false);
  // Wheel events over the band are caught by eventFilter and passed to the main view.
  v->viewport()->installEventFilter(this);
  // QScrollBar clamps values to its range, so a position set before the band knew its content size
  // would be cut short. Re-syncing when the range changes restores it.
  connect(v->horizontalScrollBar(), &QScrollBar::rangeChanged, this, &TKvGrid::SyncScroll);
  connect(v->verticalScrollBar(), &QScrollBar::rangeChanged, this, &TKvGrid::SyncScroll);
  v->hide();
  return v;
}

void TKvGrid::SetColWidth(int col, int width) { setColumnWidth(col, width); }

// Measures every row of each column with the main delegate. It costs rows×cols sizeHint calls.
// Cells spanning several columns are skipped because their width is shared.
void TKvGrid::AutoSizeColumns(int minWidth) {
  QStyleOptionViewItem opt;
  initViewItemOption(&opt);
  for (int c = 0; c < FModel->ColCount(); ++c) {
    int w = minWidth;
    for (int r = 0; r < FModel->RowCount(); ++r)
      if (columnSpan(r, c) == 1) w = std::max(w, FDelegate->sizeHint(opt, FModel->index(r, c)).width());
    setColumnWidth(c, w);
  }
}

// Spans are applied to all three bands too; otherwise a band would draw the cells under a span one
// by one.
void TKvGrid::SetCellSpan(int row, int col, int rows, int cols) {
  setSpan(row, col, rows, cols);
  for (QTableView* v : {FTop, FLeft, FCorner}) v->setSpan(row, col, rows, cols);
}

// Sums the heights of the visible fixed rows. The fixed count is capped at RowCount, so a count
// larger than the grid is harmless. For example, two fixed rows of 24 px give 48.
int TKvGrid::FixedHeight() const {
  int h = 0;
  for (int r = 0; r < std::min(FModel->FixedRows(), FModel->RowCount()); ++r)
    if (!isRowHidden(r)) h += rowHeight(r);
  return h;
}

int TKvGrid::FixedWidth() const {
  int w = 0;
  for (int c = 0; c < std::min(FModel->FixedCols(), FModel->ColCount()); ++c)
    if (!isColumnHidden(c)) w += columnWidth(c);
  return w;
}

// The corner is tested first because it lies over both bands. A point in a band is mapped into
// that band's viewport before the lookup.
QModelIndex TKvGrid::CellAt(const QPoint& pos) const {
  for (QTableView* v : {FCorner, FTop, FLeft})
    if (v->isVisible() && v->geometry().contains(pos)) return v->indexAt(v->viewport()->mapFrom(this, pos));
  return indexAt(viewport()->mapFrom(this, pos));
}

void TKvGrid::UpdateOverlays() {
  if (!FCorner) return;  // called by the base class while the model is being set
  const QRect vp = viewport()->geometry();
  // The bands are clipped to the viewport, so a fixed area larger than the view never spills over
  // the scroll bars.
  const int fw = std::min(FixedWidth(), vp.width());
  const int fh = std::min(FixedHeight(), vp.height());
  FTop->setGeometry(vp.x(), vp.y(), vp.width(), fh);
  FLeft->setGeometry(vp.x(), vp.y(), fw, vp.height());
  FCorner->setGeometry(vp.x(), vp.y(), fw, fh);
  // A band with no fixed rows or columns is hidden, so it cannot cover cells or catch clicks.
  FTop->setVisible(fh > 0);
  FLeft->setVisible(fw > 0);
  FCorner->setVisible(fw > 0 && fh > 0);
  // This raise order keeps the corner topmost, over the two bands it overlaps.
  FLeft->raise();
  FTop->raise();
  FCorner->raise();
  SyncScroll();
}

// The top band follows horizontal scrolling but stays at vertical 0, so it always shows the first
// rows. The left band does the reverse, and the corner never moves.
void TKvGrid::SyncScroll() {
  if (!FCorner) return;
  FTop->horizontalScrollBar()->setValue(horizontalScrollBar()->value());
  FTop->verticalScrollBar()->setValue(0);
  FLeft->verticalScrollBar()->setValue(verticalScrollBar()->value());
  FLeft->horizontalScrollBar()->setValue(0);
  FCorner->horizontalScrollBar()->setValue(0);
  FCorner->verticalScrollBar()->setValue(0);
}

// The base class calls this when the viewport changes, for example when scroll bars appear, so the
// bands are re-fitted at that point.
void TKvGrid::updateGeometries() {
  QTableView::updateGeometries();
  UpdateOverlays();
}

void TKvGrid::resizeEvent(QResizeEvent* event) {
  QTableView::resizeEvent(event);
  UpdateOverlays();
}

// The only objects filtered are the band viewports installed in MakeOverlay. Their wheel events
// are resent to the main viewport, and returning true stops the band scrolling itself.
bool TKvGrid::eventFilter(QObject* watched, QEvent* event) {
  // The fixed bands never scroll on their own: the wheel scrolls the grid.
  if (event->type() == QEvent::Wheel && watched != viewport()) {
    QCoreApplication::sendEvent(viewport(), event);
    return true;
  }
  return QTableView::eventFilter(watched, event);
}

// Fixed cells are always on screen, so they never cause a scroll. With bands present, the cell is
// scrolled clear of them by hand and the hint is ignored.
void TKvGrid::scrollTo(const QModelIndex& index, ScrollHint hint) {
  if (!index.isValid() || FModel->IsFixed(index.row(), index.column())) return;
  if (FModel->FixedRows() == 0 && FModel->FixedCols() == 0) return QTableView::scrollTo(index, hint);
  // Keep the cell clear of the fixed bands lying over the scrolled area.
  const int fw = FixedWidth(), fh = FixedHeight();
  const int x = columnViewportPosition(index.column()), cw = columnWidth(index.column());
  const int y = rowViewportPosition(index.row()), rh = rowHeight(index.row());
  QScrollBar* hb = horizontalScrollBar();
  QScrollBar* vb = verticalScrollBar();
  // A cell under the left band scrolls back by the overlap. One past the right edge scrolls
  // forward by its overflow, but never so far that its left edge goes under the band. For example,
  // with fw=80, x=100, cw=400 and a 350 px viewport, the overflow is 150 but the move is only 20.
  if (x < fw)
    hb->setValue(hb->value() - (fw - x));
  else if (x + cw > viewport()->width())
    hb->setValue(hb->value() + std::min(x + cw - viewport()->width(), x - fw));
  if (y < fh)
    vb->setValue(vb->value() - (fh - y));
  else if (y + rh > viewport()->height())
    vb->setValue(vb->value() + std::min(y + rh - viewport()->height(), y - fh));
}

// Cursor moves are pushed off the fixed rows and columns onto the first scrolling one. For
// example, Home to row 0 with one fixed row lands on row 1. If no scrolling cell exists, the
// cursor stays put.
QModelIndex TKvGrid::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
  const QModelIndex i = QTableView::moveCursor(action, modifiers);
  if (!i.isValid()) return i;
  const int r = std::max(i.row(), FModel->FixedRows()), c = std::max(i.column(), FModel->FixedCols());
  if (r >= FModel->RowCount() || c >= FModel->ColCount()) return currentIndex();
  return FModel->index(r, c);
}

}  // namespace kv
