// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/rdc210/valve/refrigerant_info_dlg.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>

#include "devices/rdc210/models/valve_refrigerant_info.h"
#include "model/translate_qt.h"
#include "units/refrigerants/refrigerant_data.h"
#include "widgets/grid.h"
#include "widgets/visual_style.h"

namespace kv {
namespace {

// An information grid marks nothing: the active cell and the selection take the neutral
// panel colour of the style instead of the highlight.
class TNeutralSelectionDelegate : public TKvGridDelegate {
 public:
  using TKvGridDelegate::TKvGridDelegate;
  // Cells that are neither selected nor focused keep the base grid look. A selected or focused
  // cell is painted by hand: the neutral panel colour fills it, the text colour contrasts with
  // that fill, and its display text is inset 4 px on each side, left-aligned and vertically
  // centred.
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    if (!(option.state & (QStyle::State_Selected | QStyle::State_HasFocus))) {
      TKvGridDelegate::paint(p, option, index);
      return;
    }
    const QColor back = StyleColors().NeutralPanel;
    // Saving and restoring the painter keeps this cell's pen and font from carrying over to the
    // next cell painted with the same painter.
    p->save();
    p->fillRect(option.rect, back);
    p->setPen(TKvStyle::ContrastText(back));
    p->setFont(option.font);
    p->drawText(option.rect.adjusted(4, 0, -4, 0), Qt::AlignLeft | Qt::AlignVCenter,
                index.data(Qt::DisplayRole).toString());
    p->restore();
  }
};

}  // namespace

// True exactly when the lookup that ShowRefrigerantInfo repeats would find data, so a page that
// offers the entry only on true never opens an empty dialog.
bool HasRefrigerantInfo(const QString& refrigerantName) {
  return FindRefrigerantData(BasicRefrigerantDataList(), refrigerantName) != nullptr;
}

void ShowRefrigerantInfo(QWidget* parent, const QString& refrigerantName) {
  const TBasicRefrigerantData* data = FindRefrigerantData(BasicRefrigerantDataList(), refrigerantName);
  // An unknown name returns without building any dialog.
  if (!data) return;
  // The dialog lives on the stack: exec blocks until OK or close, and it is destroyed when this
  // function returns.
  TRefrigerantInfoDlg dlg(parent);
  dlg.FillInfo(*data);
  dlg.exec();
}

TRefrigerantInfoDlg::TRefrigerantInfoDlg(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("RefrigerantInfoDlg"));
  setWindowTitle(TrQ("Refrigerant Info"));
  auto* lay = new QVBoxLayout(this);
  lay->setContentsMargins(0, 0, 0, 0);
  lay->setSpacing(0);
  FGrid = new TKvGrid(this);
  FGrid->setObjectName(QStringLiteral("GridInfo"));
  FGrid->setAccessibleName(TrQ("Refrigerant Info"));
  FGrid->setFrameShape(QFrame::NoFrame);
  // The delegate is parented to the grid, so the grid deletes it.
  FGrid->setItemDelegate(new TNeutralSelectionDelegate(FGrid));
  FGrid->horizontalHeader()->hide();
  FGrid->verticalHeader()->hide();
  FGrid->setSelectionMode(QAbstractItemView::SingleSelection);
  lay->addWidget(FGrid, 1);
  FBottomPanel = new QWidget(this);
  FBottomPanel->setObjectName(QStringLiteral("PanelBottom"));
  auto* bottom = new QHBoxLayout(FBottomPanel);
  bottom->setContentsMargins(8, 6, 8, 6);
  auto* ok = new QPushButton(TrQ("OK"), FBottomPanel);
  ok->setObjectName(QStringLiteral("BtnOK"));
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  bottom->addStretch(1);
  bottom->addWidget(ok);
  lay->addWidget(FBottomPanel);
}

void TRefrigerantInfoDlg::FillInfo(const TBasicRefrigerantData& data) {
  // Each info row fills one grid row: a bold label in column 0 and its value in column 1.
  const QVector<TRefrigerantInfoRow> rows = RefrigerantInfoRows(data);
  TKvGridModel* m = FGrid->Model();
  m->SetSize(static_cast<int>(rows.size()), 2);
  for (int r = 0; r < rows.size(); ++r) {
    m->SetCell(r, 0, rows[r].Label);
    m->SetBold(r, 0, true);
    m->SetCell(r, 1, rows[r].Value);
  }
  // Rows and columns are sized to their content first, because the sums below read those sizes.
  FGrid->resizeRowsToContents();
  FGrid->AutoSizeColumns();
  // Exactly the grid's cells, with room for the scroll bars so that none is needed.
  int width = 0, height = 0;
  for (int c = 0; c < 2; ++c) width += FGrid->columnWidth(c);
  for (int r = 0; r < rows.size(); ++r) height += FGrid->rowHeight(r);
  const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
  FBottomPanel->adjustSize();
  // For example, with column widths 120 and 200 and a 17 px scroll bar, the width is 120 + 200 +
  // 17 + 2 = 339, unless the OK panel's hint is wider. Ten rows of 20 px with a 40 px panel give a
  // height of 200 + 17 + 2 + 40 = 259.
  const int clientW = std::max(width + bar + 2, FBottomPanel->sizeHint().width());
  const int clientH = height + bar + 2 + FBottomPanel->sizeHint().height();
  resize(clientW, clientH);
}

}  // namespace kv
