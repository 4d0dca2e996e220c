// SPDX-License-Identifier: GPL-3.0-or-later
#include "acquisition/ui/data_acquisition_grid.h"

#include <QClipboard>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QLocale>
#include <QDateTime>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "acquisition/ui/data_acquisition_dialogs.h"
#include "acquisition/ui/plots/screen_dump.h"
#include "model/translate_qt.h"
#include "widgets/visual_style.h"

namespace kv {
namespace {
// Curve row r of the document sits at grid row kFixedRows + r, so the first curve is on grid row 2
// and every index conversion in this file adds this offset.
constexpr int kFixedRows = 2;  // title and headings

// Shading for the value cells of editable curves: a vertical gradient from the style's highlight
// at alpha 40 to alpha 90; ObjectMode with the final stop at (0,1) stretches it over each cell's
// own height rather than the 22 pixels given to the constructor.
QBrush EditableBrush() {
  const TKvStyleColors& c = StyleColors();
  QLinearGradient g(0, 0, 0, 22);
  g.setCoordinateMode(QGradient::ObjectMode);
  g.setFinalStop(0, 1);
  QColor top = c.Highlight;
  top.setAlpha(40);
  QColor bottom = c.Highlight;
  bottom.setAlpha(90);
  g.setColorAt(0, top);
  g.setColorAt(1, bottom);
  return QBrush(g);
}
}  // namespace

// ---------------------------------------------------------------------------------------

TFrameDataAcquisitionGrid::TFrameDataAcquisitionGrid(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("FrameDataAcquisitionGrid"));
  auto* lay = new QVBoxLayout(this);
  lay->setContentsMargins(0, 0, 0, 0);
  FGrid = new QTableWidget(this);
  FGrid->setObjectName(QStringLiteral("GridData"));
  // Only two columns and no headers: the title and the "Parameter"/"Value" headings are ordinary
  // rows 0 and 1 that Rebuild fills.
  FGrid->setColumnCount(2);
  FGrid->horizontalHeader()->hide();
  FGrid->verticalHeader()->hide();
  // Values are never typed into cells; changes go through the "Edit parameter" button and
  // FOnEditParam.
  FGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  FGrid->setSelectionMode(QAbstractItemView::NoSelection);
  FGrid->setFocusPolicy(Qt::TabFocus);
  FGrid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // FitWidth sets fixed width and height itself, so the scroll area must not resize the table to
  // its contents.
  FGrid->setSizeAdjustPolicy(QAbstractScrollArea::AdjustIgnored);
  // The room the table keeps beyond its columns goes to the values, not to a blank strip.
  FGrid->horizontalHeader()->setStretchLastSection(true);
  lay->addWidget(FGrid);
  lay->addStretch();
  // Title, heading and shading colours are the style's: a style switch repaints them.
  connect(&TKvStyle::Instance(), &TKvStyle::Changed, this, [this] { Rebuild(); });
}

// The device-list lambdas capture this, so they must be removed before the frame is gone.
TFrameDataAcquisitionGrid::~TFrameDataAcquisitionGrid() { Unsubscribe(); }

// Each token returned by Add is removed from its event; clearing FDevices makes a repeated call a
// no-op.
void TFrameDataAcquisitionGrid::Unsubscribe() {
  if (!FDevices) return;
  FDevices->FOnNewTime.Remove(FTokNewTime);
  FDevices->FOnStop.Remove(FTokStop);
  FDevices->FOnDoneLoading.Remove(FTokDone);
  FDevices->FOnStart.Remove(FTokStart);
  FDevices = nullptr;
}

void TFrameDataAcquisitionGrid::SetValues(TDataAcquisitionDeviceList* devices, TDataAcquisitionGridItemList* rows) {
  // Drops the old list's subscriptions first, so a frame pointed at a new list is not driven by
  // both.
  Unsubscribe();
  FDevices = devices;
  FRows = rows;
  if (FDevices) {
    FTokNewTime = FDevices->FOnNewTime.Add([this](TDataAcquisitionDeviceList*, double) {
      // A sample arriving while not running turns the edit buttons on before the values are
      // refreshed.
      if (!FRunning) SetRunning(true);
      UpdateValues();
    });
    FTokStop = FDevices->FOnStop.Add([this](TDataAcquisitionDeviceList*) { SetRunning(false); });
    FTokStart = FDevices->FOnStart.Add([this](TDataAcquisitionDeviceList* l) {
      // A file being loaded starts the list too; only a recording offers editing.
      bool loading = false;
      // One loading device is enough: with two devices where one has FLoading set, editing is not
      // offered.
      for (int i = 0; i < l->Count(); ++i) loading = loading || l->Items(i)->FLoading;
      if (!loading) SetRunning(true);
    });
    // The end of a load only refreshes the values; the running state is left as it is.
    FTokDone = FDevices->FOnDoneLoading.Add([this](TDataAcquisitionDeviceList*) { UpdateValues(); });
  }
  Rebuild();
}

void TFrameDataAcquisitionGrid::Rebuild() {
  // The old title span is cleared so the new title row can set its own.
  FGrid->clearSpans();
  FGrid->clearContents();
  const int n = FRows ? FRows->Count() : 0;
  // With no curves the table still has three rows, e.g. 5 curves give 7 rows.
  FGrid->setRowCount(kFixedRows + std::max(n, 1));  // an empty table still shows one row
  const TKvStyleColors& c = StyleColors();

  auto* title = new QTableWidgetItem(FRows ? FRows->FTitle : QString());
  QFont tf = title->font();
  tf.setBold(true);
  title->setFont(tf);
  title->setForeground(c.Title);
  title->setTextAlignment(Qt::AlignCenter);
  FGrid->setItem(0, 0, title);
  FGrid->setSpan(0, 0, 1, 2);
  for (int col = 0; col < 2; ++col) {
    auto* h = new QTableWidgetItem(col == 0 ? TrQ("Parameter") : TrQ("Value"));
    h->setBackground(c.GridFixedCell);
    h->setForeground(c.GridFixedCellText);
    QFont f = h->font();
    f.setBold(true);
    h->setFont(f);
    FGrid->setItem(1, col, h);
  }
  // A row without a curve gets empty cells; rows whose curve can edit its parameter get the
  // gradient shading.
  for (int r = 0; r < n; ++r) {
    const TDataAcquisitionGridItem& row = FRows->FItems[size_t(r)];
    FGrid->setItem(kFixedRows + r, 0, new QTableWidgetItem(row.FDataItem ? row.FDataItem->Title() : QString()));
    auto* v = new QTableWidgetItem(row.FDataItem ? row.FDataItem->GetDataValueStrUnit() : QString());
    if (row.FDataItem && row.FDataItem->CanEditParam()) v->setBackground(EditableBrush());
    FGrid->setItem(kFixedRows + r, 1, v);
  }
  // Re-applies the running state so the freshly built rows get their edit buttons, then sizes the
  // table.
  SetRunning(FRunning);
  FitWidth();
}

QAbstractButton* TFrameDataAcquisitionGrid::EditButton(int r) const {
  // The button lives inside a holder widget, so it is searched among the holder's children; r = 0
  // means grid row 2.
  QWidget* w = FGrid->cellWidget(kFixedRows + r, 1);
  return w ? w->findChild<QToolButton*>() : nullptr;
}

void TFrameDataAcquisitionGrid::SetRunning(bool running) {
  FRunning = running;
  const int n = FRows ? FRows->Count() : 0;
  for (int r = 0; r < n; ++r) {
    TDataAcquisitionItem* curve = FRows->FItems[size_t(r)].FDataItem;
    const bool offer = running && curve && curve->CanEditParam();
    QWidget* w = FGrid->cellWidget(kFixedRows + r, 1);
    // Holders are added or removed only where the offer changed, so repeated calls never stack a
    // second button on a cell.
    if (offer && !w) {
      // A transparent holder: the value text of the cell shows through, the button sits
      // at its right edge.
      auto* holder = new QWidget;
      auto* lay = new QHBoxLayout(holder);
      lay->setContentsMargins(0, 0, 0, 0);
      lay->addStretch();
      auto* b = new QToolButton(holder);
      b->setText(QStringLiteral("..."));
      b->setObjectName(QStringLiteral("BtnEditValue"));
      b->setAccessibleName(TrQ("Edit parameter"));
      b->setToolTip(TrQ("Edit parameter"));
      // Button height is the row height minus 4 but at least 18: a 30-pixel row gives 26, a
      // 20-pixel row gives 18.
      b->setFixedSize(28, std::max(18, FGrid->rowHeight(kFixedRows + r) - 4));
      lay->addWidget(b);
      connect(b, &QToolButton::clicked, this, [this, curve] {
        // FRunning is checked again at click time, and the values are refreshed after the dialog
        // returns.
        if (FOnEditParam && FRunning) FOnEditParam(curve);
        UpdateValues();
      });
      FGrid->setCellWidget(kFixedRows + r, 1, holder);
    } else if (!offer && w) {
      // Removing the cell widget also deletes the holder and its button.
      FGrid->removeCellWidget(kFixedRows + r, 1);
    }
  }
  FitWidth();
}

void TFrameDataAcquisitionGrid::UpdateValues() {
  const int n = FRows ? FRows->Count() : 0;
  bool wider = false;
  for (int r = 0; r < n; ++r) {
    const TDataAcquisitionItem* curve = FRows->FItems[size_t(r)].FDataItem;
    QTableWidgetItem* v = FGrid->item(kFixedRows + r, 1);
    if (!curve || !v) continue;
    const QString text = curve->GetDataValueStrUnit();
    // Only changed texts are rewritten; a text whose width plus 40 exceeds column 1 asks for a
    // refit, e.g. 120 pixels against a 150-pixel column gives 160 > 150.
    if (v->text() != text) {
      v->setText(text);
      wider = wider || FGrid->fontMetrics().horizontalAdvance(text) + 40 > FGrid->columnWidth(1);
    }
  }
  if (wider) FitWidth();
}

void TFrameDataAcquisitionGrid::FitWidth() {
  // Columns follow their contents but never narrow, so the table does not jump while the
  // values change.
  const QFontMetrics fm(FGrid->font());
  QFont bold = FGrid->font();
  bold.setBold(true);
  const QFontMetrics bm(bold);
  // Widths start from the current ones, which is what keeps columns from narrowing.
  int w0 = FGrid->columnWidth(0), w1 = FGrid->columnWidth(1);
  // While running, each value cell needs 34 extra pixels for its edit button.
  const int button = FRunning ? 34 : 0;
  for (int r = 1; r < FGrid->rowCount(); ++r) {
    // Row 1 holds the bold headings, so it is measured with the bold metrics; 16 pixels are added
    // for cell padding.
    if (auto* a = FGrid->item(r, 0)) w0 = std::max(w0, (r == 1 ? bm : fm).horizontalAdvance(a->text()) + 16);
    if (auto* b = FGrid->item(r, 1)) w1 = std::max(w1, (r == 1 ? bm : fm).horizontalAdvance(b->text()) + 16 + button);
  }
  if (auto* t = FGrid->item(0, 0)) {
    const int need = bm.horizontalAdvance(t->text()) + 16;
    // A title wider than both columns widens column 1 by the difference: w0 100, w1 80 and a
    // 250-pixel title give w1 150.
    if (need > w0 + w1) w1 += need - (w0 + w1);
  }
  FGrid->setColumnWidth(0, w0);
  FGrid->setColumnWidth(1, w1);
  // The height covers every row plus both frame edges, so the table never scrolls vertically.
  int h = 2 * FGrid->frameWidth();
  for (int r = 0; r < FGrid->rowCount(); ++r) h += FGrid->rowHeight(r);
  FGrid->setFixedHeight(h);
  // A current width above 100 is kept, otherwise the columns plus 32 are used, e.g. 180 gives 212.
  const int width = std::max(FGrid->width() > 100 ? FGrid->width() : 0, w0 + w1 + 32);
  FGrid->setFixedWidth(std::max(width, FGrid->minimumWidth()));
  setFixedWidth(FGrid->width());
}

// ---------------------------------------------------------------------------------------

TFrameDataAcquisitionGridHandler::TFrameDataAcquisitionGridHandler(TDataAcquisitionGridList* grids, QWidget* parent)
    : QWidget(parent), FGridList(grids) {
  setObjectName(QStringLiteral("FrameDataAcquisitionGridHandler"));
  auto* lay = new QVBoxLayout(this);
  lay->setContentsMargins(0, 0, 0, 0);
  // FArea holds the button bar and the scroll box; it is the widget that SetUndocked moves into
  // the floating window.
  FArea = new QWidget(this);
  auto* al = new QVBoxLayout(FArea);
  al->setContentsMargins(6, 6, 6, 6);
  FBar = new QWidget(FArea);
  auto* bl = new QHBoxLayout(FBar);
  bl->setContentsMargins(0, 0, 0, 0);
  FBtnSetup = new QPushButton(TrQ("&Setup data tables"), FBar);
  FBtnSetup->setObjectName(QStringLiteral("BtnSetupDataTables"));
  FBtnScreenDump = new QPushButton(TrQ("Screen dump"), FBar);
  FBtnScreenDump->setObjectName(QStringLiteral("BtnScreenDump"));
  FBtnUndock = new QPushButton(TrQ("Undock tables"), FBar);
  FBtnUndock->setObjectName(QStringLiteral("BtnUndockTables"));
  bl->addWidget(FBtnSetup);
  bl->addWidget(FBtnScreenDump);
  bl->addWidget(FBtnUndock);
  bl->addStretch();
  al->addWidget(FBar);
  FScroll = new QScrollArea(FArea);
  FScroll->setObjectName(QStringLiteral("SBTables"));
  FScroll->setWidgetResizable(true);
  FTablesBox = new QWidget;
  FTablesLayout = new QHBoxLayout(FTablesBox);
  FTablesLayout->setContentsMargins(4, 4, 4, 4);
  FTablesLayout->setSpacing(10);
  // The trailing stretch keeps the tables packed at the left; RebuildFrames inserts each frame
  // before it.
  FTablesLayout->addStretch();
  FScroll->setWidget(FTablesBox);
  al->addWidget(FScroll, 1);
  lay->addWidget(FArea);

  connect(FBtnSetup, &QPushButton::clicked, this, &TFrameDataAcquisitionGridHandler::SetupTables);
  connect(FBtnUndock, &QPushButton::clicked, this, [this] { SetUndocked(!Undocked()); });
  connect(FBtnScreenDump, &QPushButton::clicked, this, [this] {
    CopyImageToClipboard(ScreenDumpImage());
  });
}

TFrameDataAcquisitionGridHandler::~TFrameDataAcquisitionGridHandler() {
  // The frames unsubscribe from the device list as they go; free them first.
  for (auto* f : FFrames) delete f;
  FFrames.clear();
  // FFloating is a QPointer, so it is null here if Qt already deleted the dialog with its parent
  // window.
  if (FFloating) delete FFloating;
}

void TFrameDataAcquisitionGridHandler::ClearGrids() {
  // Empties the document's list, so the rebuild leaves no frames.
  FGridList->Clear();
  RebuildFrames();
}

void TFrameDataAcquisitionGridHandler::RebuildFrames() {
  // Deleting a frame unsubscribes it from the device list.
  for (auto* f : FFrames) delete f;
  FFrames.clear();
  for (int g = 0; g < FGridList->Count(); ++g) {
    auto* f = new TFrameDataAcquisitionGrid(FTablesBox);
    // The handler's FOnEditParam is looked up at click time, so it may be set after the frames are
    // built.
    f->FOnEditParam = [this](TDataAcquisitionItem* c) {
      if (FOnEditParam) FOnEditParam(c);
    };
    f->SetValues(FGridList->FDevices, FGridList->Items(g));
    // SetValues built the frame with its default running state; the handler's state is applied on
    // top.
    f->SetRunning(FRunning);
    FTablesLayout->insertWidget(g, f, 0, Qt::AlignTop);
    FFrames.push_back(f);
  }
}

void TFrameDataAcquisitionGridHandler::SetRunning(bool running) {
  FRunning = running;
  for (auto* f : FFrames) f->SetRunning(running);
}

// Undocked only while the floating dialog exists and FArea is parented to it.
bool TFrameDataAcquisitionGridHandler::Undocked() const { return FFloating && FArea->parentWidget() == FFloating; }

void TFrameDataAcquisitionGridHandler::SetUndocked(bool undocked) {
  if (undocked == Undocked()) return;
  if (undocked) {
    // The floating dialog is created once and reused; closing it docks the tables again through
    // FOnClose.
    if (!FFloating) {
      FFloating = new TFloatingDataDlg(window());
      FFloating->FOnClose = [this] { SetUndocked(false); };
      // The window opens at least 600 by 400 pixels.
      FFloating->resize(size().expandedTo(QSize(600, 400)));
    }
    // Reparenting alone does not place FArea; it must also join the dialog's layout, and
    // reparented widgets need show().
    FArea->setParent(FFloating);
    FFloating->layout()->addWidget(FArea);
    FArea->show();
    FFloating->show();
    FBtnUndock->setText(TrQ("Dock tables"));
  } else {
    FArea->setParent(this);
    layout()->addWidget(FArea);
    FArea->show();
    if (FFloating && FFloating->isVisible()) {
      // The close hook is cleared around the hide so docking cannot re-enter SetUndocked, then
      // restored for the next undock.
      FFloating->FOnClose = nullptr;
      FFloating->hide();
      FFloating->FOnClose = [this] { SetUndocked(false); };
    }
    FBtnUndock->setText(TrQ("Undock tables"));
  }
}

QImage TFrameDataAcquisitionGridHandler::ScreenDumpImage() {
  // The button bar is hidden while rendering so the image shows the tables only, on a white
  // background.
  FBar->hide();
  QImage body(FScroll->size(), QImage::Format_ARGB32);
  body.fill(Qt::white);
  FScroll->render(&body);
  FBar->show();
  return ScreenDumpWithHeader(body);
}

void TFrameDataAcquisitionGridHandler::SetupTables() {
  // The dialog edits FGridList directly and asks its Yes/No questions through FOnAsk.
  TSetupDataTablesDlg dlg(FGridList, this);
  dlg.FOnAsk = FOnAsk;
  dlg.exec();
  // Frames are rebuilt whatever the dialog's result.
  RebuildFrames();  // closing the dialog rebuilds all table frames
}

// ---------------------------------------------------------------------------------------

TFloatingDataDlg::TFloatingDataDlg(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("FloatingDataDlg"));
  setWindowTitle(TrQ("Tables"));
  setModal(false);
  auto* lay = new QVBoxLayout(this);
  // An empty layout, so SetUndocked can add FArea through layout().
  lay->setContentsMargins(0, 0, 0, 0);
}

void TFloatingDataDlg::closeEvent(QCloseEvent* e) {
  // The hook runs first, so FArea is docked back before the window closes.
  if (FOnClose) FOnClose();
  QDialog::closeEvent(e);
}

}  // namespace kv
