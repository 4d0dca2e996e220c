// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/rdc210/io/frame_io_config.h"

#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "model/translate_qt.h"
#include "widgets/grid.h"
#include "widgets/toggle_switch.h"
#include "screens/rdc210/io/wpx_update_dlg.h"

namespace kv {

// Shows which function sits on each position of one I/O kind and edits that assignment in a grid
// whose size is fixed to its content. SetHandler picks the kind, SetIO loads the TIOAssignment,
// and Fill rebuilds every row; FillRow places toggle switches, type combos and range spin boxes in
// the cells as index widgets. Each edit, move or drag first goes through FAssign and then through
// Changed, which stores the assignment in the handler and emits IOChanged. FFilling is raised
// while rows are rebuilt, so widget signals fired while values are being set are ignored. Moves
// come from the Up/Down buttons or from a mouse drag watched by the viewport event filter, and
// both end in Moved.
TFrameIOConfig::TFrameIOConfig(QWidget* parent) : TFrameCommonBase(parent) {
  // Every RDC210/RDC260 frame builds its I/O frames: from then on its connection page
  // can run the WPX update dialog without depending on these screens.
  RegisterWPXUpdateDialog();
  auto* lay = new QVBoxLayout(this);
  lay->setContentsMargins(0, 0, 0, 0);
  auto* moveRow = new QHBoxLayout;
  FMoveLabel = new QLabel(this);
  FMoveLabel->setObjectName(QStringLiteral("LblMove"));
  FBtnUp = new QPushButton(TrQ("Up"), this);
  FBtnUp->setObjectName(QStringLiteral("BtnUp"));
  FBtnDown = new QPushButton(TrQ("Down"), this);
  FBtnDown->setObjectName(QStringLiteral("BtnDown"));
  moveRow->addWidget(FMoveLabel);
  moveRow->addWidget(FBtnUp);
  moveRow->addWidget(FBtnDown);
  moveRow->addStretch(1);
  lay->addLayout(moveRow);
  FGrid = new TKvGrid(this);
  FGrid->setObjectName(QStringLiteral("GridIO"));
  FGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
  FGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  FGrid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  lay->addWidget(FGrid, 0, Qt::AlignLeft);
  lay->addStretch(1);  // spare height below the grid, never between the buttons and it
  // This switch is created only to measure its width. The digital switch column is then never made
  // narrower than the widget placed in it.
  TToggleSwitch probe;
  FToggleWidth = probe.sizeHint().width();

  // A row can also be dragged to its new place with the mouse.
  FGrid->viewport()->installEventFilter(this);
  // The drop marker is a child of the viewport, so its geometry uses the same viewport coordinates
  // that rowViewportPosition returns. It stays hidden until a drag is under way.
  FDropLine = new QWidget(FGrid->viewport());
  FDropLine->setObjectName(QStringLiteral("DropLine"));
  FDropLine->setAutoFillBackground(true);
  FDropLine->setBackgroundRole(QPalette::Highlight);
  FDropLine->hide();

  connect(FBtnUp, &QPushButton::clicked, this, &TFrameIOConfig::MoveUp);
  connect(FBtnDown, &QPushButton::clicked, this, &TFrameIOConfig::MoveDown);
  // The buttons follow the current row. The direct call sets their state for the empty starting
  // selection (row -1).
  connect(FGrid->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { UpdateButtons(); });
  UpdateButtons();
}

TFrameIOConfig::~TFrameIOConfig() = default;

void TFrameIOConfig::SetHandler(TIOHandler* handler) {
  FHandler = handler;
  // The assignment model gets the same handler, but nothing is loaded until SetIO. A null handler
  // keeps the caption and accessible name of any earlier handler.
  FAssign.SetHandler(handler);
  if (handler) {
    FMoveLabel->setText(IOMoveCaption(handler->IOKind()));
    FGrid->setAccessibleName(IOKindText(handler->IOKind()));
  }
}

void TFrameIOConfig::SetIO(bool& tooMany, bool& wrongAnalogType) {
  // Load reports its two problems through the flags. Fill then rebuilds the grid from the rows
  // just loaded.
  FAssign.Load(tooMany, wrongAnalogType);
  Fill();
}

void TFrameIOConfig::GetIO() { FAssign.Store(); }

void TFrameIOConfig::Fill() {
  // FFilling blocks the handlers of the widgets FillRow creates, because their signals may fire
  // while their values are set. The current row is kept so the selection survives the rebuild.
  FFilling = true;
  const int keep = SelectedRow();
  TKvGridModel* m = FGrid->Model();
  m->Clear();
  if (!FHandler) {
    m->SetSize(0, 0);
    FFilling = false;
    return;
  }
  const TIOKind kind = FHandler->IOKind();
  // The grid has one header row plus one row per assignment row, so grid row r is assignment row r
  // and row 1 is the first position. Row 0 and column 0 (the position text) are fixed.
  m->SetSize(FAssign.RowCount() + 1, IOColumnCount(kind));
  m->SetFixedRows(1);
  m->SetFixedCols(1);
  const QStringList header = IOHeaderTexts(kind);
  for (int c = 0; c < header.size(); ++c) m->SetCell(0, c, header[c]);
  for (int r = 1; r <= FAssign.RowCount(); ++r) FillRow(r);
  // Column widths are floored so the embedded widgets fit: the switch width plus 10 for digital
  // kinds, 120 for analogue type combos, 80 for the analogue-input min/max spin boxes, and 150 for
  // the function column (column 2 for digital kinds, column 1 otherwise).
  FGrid->AutoSizeColumns(60);
  if (kind == ioDigitalIn || kind == ioDigitalOut)
    FGrid->SetColWidth(1, std::max(FGrid->columnWidth(1), FToggleWidth + 10));
  if (kind == ioAnalogIn || kind == ioAnalogOut) FGrid->SetColWidth(2, std::max(FGrid->columnWidth(2), 120));
  if (kind == ioAnalogIn)
    for (int c : {3, 4}) FGrid->SetColWidth(c, std::max(FGrid->columnWidth(c), 80));
  const int fnCol = (kind == ioDigitalIn || kind == ioDigitalOut) ? 2 : 1;
  FGrid->SetColWidth(fnCol, std::max(FGrid->columnWidth(fnCol), 150));
  // Every row and column in sight: the tab scrolls, not each grid.
  int h = 2 * FGrid->frameWidth(), w = 2 * FGrid->frameWidth();
  for (int r = 0; r < m->RowCount(); ++r) h += FGrid->rowHeight(r);
  for (int c = 0; c < m->ColCount(); ++c) w += FGrid->columnWidth(c);
  FGrid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  FGrid->setFixedSize(w + 2, h + 2);
  // The earlier selection is restored only if that row still exists after the rebuild.
  if (keep >= 1 && keep <= FAssign.RowCount()) SelectRow(keep);
  FFilling = false;
  // UpdateButtons runs after FFilling is cleared, so the buttons match the rebuilt rows.
  UpdateButtons();
}

void TFrameIOConfig::FillRow(int row) {
  TKvGridModel* m = FGrid->Model();
  const TIOKind kind = FHandler->IOKind();
  m->SetCell(row, 0, FAssign.PositionText(row));
  // Rows beyond Positions() hold functions that have no physical position. Their position text
  // turns red, and the digital branch below gives them no switch.
  if (row > FAssign.Positions()) m->SetFontColor(row, 0, QColor(Qt::red));
  TModBusIO* io = FAssign.IOAt(row);
  const QModelIndex idx1 = m->index(row, 1);
  // Widgets left from an earlier build of this row are removed first. FillRow is also called alone
  // for one row after a type change.
  for (int c = 1; c < m->ColCount(); ++c) FGrid->setIndexWidget(m->index(row, c), nullptr);
  if (kind == ioDigitalIn || kind == ioDigitalOut) {
    const TOnOff active = FAssign.Row(row).ActiveAt;
    m->SetCell(row, 1, ActiveAtText(active));
    m->SetCell(row, 2, io ? io->Description() : QString());
    if (row <= FAssign.Positions()) {
      auto* sw = new TToggleSwitch;
      sw->setObjectName(QStringLiteral("ActiveAt%1").arg(row));
      sw->SetStateCaptions(TrQ("On"), TrQ("Off"));
      sw->setChecked(active == ooOn);
      sw->setAccessibleName(TrQ("Active at") + QLatin1Char(' ') + FAssign.PositionText(row));
      // The lambda captures the grid row. Every Fill recreates the switches, so after a move each
      // switch carries its new row number. A toggle writes the polarity into FAssign and into the
      // cell text.
      connect(sw, &QAbstractButton::toggled, this, [this, row](bool on) {
        if (FFilling) return;
        FAssign.SetActiveAt(row, on ? ooOn : ooOff);
        FGrid->Model()->SetCell(row, 1, ActiveAtText(on ? ooOn : ooOff));
        Changed();
      });
      FGrid->setIndexWidget(idx1, sw);
    }
    return;
  }
  m->SetCell(row, 1, io ? io->Description() : QString());
  m->SetCell(row, 2, io ? io->SelectedTypeText() : QString());
  // With no function on the row there is nothing to edit, so it keeps empty description and type
  // cells.
  if (!io) return;
  // The combo lists the function's types and starts at its selected type. activated fires only on
  // a user choice, never on the setCurrentIndex call here.
  if (IOTypeEditable(*io)) {
    auto* cb = new QComboBox;
    cb->setObjectName(QStringLiteral("Type%1").arg(row));
    cb->setAccessibleName(TrQ("Type") + QLatin1Char(' ') + FAssign.PositionText(row));
    cb->addItems(io->FIOType);
    cb->setCurrentIndex(io->FSelectedType);
    connect(cb, &QComboBox::activated, this, [this, row](int index) { TypeChosen(row, index); });
    FGrid->setIndexWidget(m->index(row, 2), cb);
  }
  // The range columns 3 to 5 exist only for analogue inputs.
  if (kind != ioAnalogIn) return;
  m->SetCell(row, 3, IORangeText(*io, io->FIOMin));
  m->SetCell(row, 4, IORangeText(*io, io->FIOMax));
  m->SetCell(row, 5, io->DisplayUnitStr());
  // Both spin boxes show the range in display units; RangeEdited converts the value back. With
  // keyboard tracking off, valueChanged fires when editing ends, not on every key.
  if (IOMinMaxEditable(*io)) {
    for (bool isMax : {false, true}) {
      auto* sp = new QDoubleSpinBox;
      sp->setObjectName(QStringLiteral("%1%2").arg(isMax ? QStringLiteral("Max") : QStringLiteral("Min")).arg(row));
      sp->setAccessibleName((isMax ? TrQ("Max") : TrQ("Min")) + QLatin1Char(' ') + FAssign.PositionText(row));
      sp->setDecimals(io->FDecimals);
      sp->setRange(-100000, 100000);
      sp->setKeyboardTracking(false);
      sp->setValue(double(io->ToDisplayUnit(isMax ? io->FIOMax : io->FIOMin)));
      connect(sp, &QDoubleSpinBox::valueChanged, this,
              [this, row, isMax](double v) { RangeEdited(row, isMax, v); });
      FGrid->setIndexWidget(m->index(row, isMax ? 4 : 3), sp);
    }
  }
}

void TFrameIOConfig::TypeChosen(int row, int index) {
  if (FFilling) return;
  QString refusal;
  // SetType may refuse the change. An empty refusal text only resets the box and shows no message.
  if (!FAssign.SetType(row, index, &refusal)) {
    // The previous type stays selected, also in the box the user just changed.
    if (auto* cb = qobject_cast<QComboBox*>(FGrid->indexWidget(FGrid->Model()->index(row, 2)))) {
      // The blocker keeps the reset from emitting the combo's signals.
      const QSignalBlocker block(cb);
      if (TModBusIO* io = FAssign.IOAt(row)) cb->setCurrentIndex(io->FSelectedType);
    }
    if (!refusal.isEmpty()) ShowMessageDlg(refusal, QMessageBox::Warning);
    return;
  }
  // The row is rebuilt after the combo's signal has returned (it replaces the combo): the
  // new type may open or close the range.
  QTimer::singleShot(0, this, [this, row] {
    // The row is checked again because the grid may have been refilled with fewer rows before this
    // deferred call runs.
    if (row > FAssign.RowCount()) return;
    FFilling = true;
    FillRow(row);
    FFilling = false;
  });
  Changed();
}

void TFrameIOConfig::RangeEdited(int row, bool isMax, double value) {
  if (FFilling) return;
  TModBusIO* io = FAssign.IOAt(row);
  if (!io) return;
  // The spin box value is in display units and is converted back before it is stored as FIOMin or
  // FIOMax. The cell text is then rebuilt from the stored value.
  const float v = io->FromDisplayUnit(float(value));
  (isMax ? io->FIOMax : io->FIOMin) = v;
  FGrid->Model()->SetCell(row, isMax ? 4 : 3, IORangeText(*io, v));
  Changed();
}

void TFrameIOConfig::Changed() {
  // Each edit is written back to the handler before listeners are told, so IOChanged receivers can
  // read the handler rather than the grid.
  GetIO();
  emit IOChanged();
}

void TFrameIOConfig::MoveUp() { Move(-1); }
void TFrameIOConfig::MoveDown() { Move(+1); }

void TFrameIOConfig::Move(int dir) {
  QString refusal;
  // The return value is the grid row the function ended on, or 0 when the move was refused (see
  // Moved).
  const int at = FAssign.Move(SelectedRow(), dir, &refusal);
  Moved(at, refusal);
}

void TFrameIOConfig::DragRow(int from, int to) {
  QString refusal;
  const int at = FAssign.Drag(from, to, &refusal);
  Moved(at, refusal);
}

void TFrameIOConfig::Moved(int at, const QString& refusal) {
  // At 0 nothing moved: the grid is left as it is, and only a non-empty refusal is shown.
  if (at == 0) {
    if (!refusal.isEmpty()) ShowMessageDlg(refusal, QMessageBox::Warning);
    return;
  }
  // The whole grid is refilled because a move renumbers several rows. The selection then follows
  // the moved function to row `at`.
  Fill();
  SelectRow(at);
  Changed();
}

bool TFrameIOConfig::eventFilter(QObject* watched, QEvent* event) {
  // Only viewport events are handled here, and only once a handler is set.
  if (watched != FGrid->viewport() || !FHandler) return TFrameCommonBase::eventFilter(watched, event);
  // The row under a viewport height, clamped to the position rows (above the grid: the
  // first, below it: the last).
  auto rowAt = [this](int y) {
    if (y < 0) return 1;
    const int r = FGrid->rowAt(y);
    return r < 0 ? FAssign.RowCount() : std::max(r, 1);
  };
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      auto* me = static_cast<QMouseEvent*>(event);
      const int row = FGrid->rowAt(me->position().toPoint().y());
      // A drag can start only with the left button on a row that can move in at least one
      // direction. Otherwise FDragFrom becomes -1 and later mouse moves are ignored.
      FDragFrom = me->button() == Qt::LeftButton && (FAssign.CanMoveUp(row) || FAssign.CanMoveDown(row)) ? row : -1;
      FDragStart = me->position().toPoint();
      FDragging = false;
      return false;  // the press still selects the row
    }
    case QEvent::MouseMove: {
      if (FDragFrom < 1) return false;
      const QPoint pos = static_cast<QMouseEvent*>(event)->position().toPoint();
      if (!FDragging) {
        // Until the mouse has moved the platform's drag distance, the press stays a plain click.
        if ((pos - FDragStart).manhattanLength() < QApplication::startDragDistance()) return false;
        FDragging = true;
        FGrid->viewport()->setCursor(Qt::ClosedHandCursor);
      }
      // The line at the edge of the target row the function would pass to.
      const int to = rowAt(pos.y());
      // The line sits on the top edge of the target row when moving up and on its bottom edge when
      // moving down. It is hidden while the mouse is over the source row.
      const int y = FGrid->rowViewportPosition(to) + (to > FDragFrom ? FGrid->rowHeight(to) : 0);
      FDropLine->setGeometry(0, std::max(0, y - 1), FGrid->viewport()->width(), 3);
      FDropLine->setVisible(to != FDragFrom);
      FDropLine->raise();
      return true;  // no selection sweep while dragging
    }
    case QEvent::MouseButtonRelease: {
      // Drag state is cleared before DragRow, which refills the grid. The release is consumed only
      // when a real drag took place.
      const int from = FDragFrom;
      const bool dropped = FDragging;
      FDragFrom = -1;
      FDragging = false;
      FDropLine->hide();
      FGrid->viewport()->unsetCursor();
      if (!dropped) return false;
      const int to = rowAt(static_cast<QMouseEvent*>(event)->position().toPoint().y());
      if (to != from) DragRow(from, to);
      return true;
    }
    default:
      return false;
  }
}

void TFrameIOConfig::SelectRow(int row) {
  // Row 0 is the header, and out-of-range rows are ignored. Making column 1 current fires
  // currentRowChanged as well as selecting the row.
  if (row < 1 || row >= FGrid->Model()->RowCount()) return;
  FGrid->setCurrentIndex(FGrid->Model()->index(row, 1));
  FGrid->selectRow(row);
  UpdateButtons();
}

int TFrameIOConfig::SelectedRow() const {
  const QModelIndex i = FGrid->currentIndex();
  // Returns -1 when no cell is current. CanMoveUp and CanMoveDown receive that value as it is.
  return i.isValid() ? i.row() : -1;
}

void TFrameIOConfig::UpdateButtons() {
  const int row = SelectedRow();
  FBtnUp->setEnabled(FAssign.CanMoveUp(row));
  FBtnDown->setEnabled(FAssign.CanMoveDown(row));
}

}  // namespace kv
