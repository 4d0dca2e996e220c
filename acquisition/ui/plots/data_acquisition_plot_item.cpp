// SPDX-License-Identifier: GPL-3.0-or-later
#include "acquisition/ui/plots/data_acquisition_plot_item.h"

#include "acquisition/ui/plots/chart.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <qcustomplot.h>

#include <algorithm>
#include <cmath>

#include "acquisition/data_acquisition_device.h"
#include "acquisition/data_acquisition_item.h"
#include "acquisition/export_data_options.h"
#include "acquisition/ui/plots/device_samples_graph.h"
#include "model/translate_qt.h"
#include "widgets/visual_style.h"

namespace kv {

namespace {

// Length in pixels of the outward ticks on every Y axis; sub-ticks get half of it, and the
// left-margin sums in RepositionAxis add it once per axis.
constexpr int kTickLength = 4;
const QColor kCursorColor(134, 144, 152);

// Ticks at whole multiples of a fixed step, labelled in local wall-clock time. The axis
// counts local seconds, so no time zone is applied and the hours never shift. A step finer
// than the labels can tell apart (half seconds under "hh:nn:ss", 15 s under "hh:nn") grows
// to the labels' resolution, so that no two labels read the same. Where the labels would
// run into each other (a wide span on a narrow plot), every second, third, fourth, sixth,
// twelfth... tick is kept.
class TTimeTicker : public QCPAxisTicker {
 public:
  // The axis is kept so that the tick step can be measured against the width of its axis rect and
  // the size of its tick labels.
  explicit TTimeTicker(QCPAxis* axis) : FAxis(axis) {}
  // Seconds between ticks, as set by SetXRange or UpdateTimeAxis. FResolution is the smallest step
  // the current label pattern can show; ApplyTimeFormat sets it together with FPattern.
  double FStep = 60;
  int FMinor = 1;
  QString FPattern = QStringLiteral("hh:nn:ss");
  double FResolution = 1;

 protected:
  // Thins the ticks until one label fits in each gap. Example: a 600 px plot showing 3600 s with a
  // 60 s step gives 10 px per step. With 60 px labels the multiples 1, 2, 3 and 4 are too narrow,
  // and 6 gives 60 px, so the step is 360 s. With 150 px labels, 12 gives only 120 px, so k
  // doubles to 24 and the step becomes 1440 s.
  double getTickStep(const QCPRange& range) override {
    // A zero, negative or NaN step is passed through unchanged. The negated comparison also
    // catches NaN.
    if (!(FStep > 0)) return FStep;
    const double step = FStep < FResolution ? FResolution : FStep;
    const double width = FAxis && FAxis->axisRect() ? FAxis->axisRect()->width() : 0;
    // Before the first layout the axis rect has no width, and an empty range has no scale. In both
    // cases the step is used unthinned.
    if (width <= 0 || !(range.size() > 0)) return step;
    const QFontMetrics fm(FAxis->tickLabelFont());
    // The text at the lower end stands for every label, plus two average characters of gap between
    // neighbours.
    const double label = fm.horizontalAdvance(AxisSecondsText(range.lower, FPattern)) + fm.averageCharWidth() * 2;
    const double perStep = width * step / range.size();
    static constexpr int kMultiples[] = {1, 2, 3, 4, 6, 12};
    int k = 1;
    for (int m : kMultiples) {
      k = m;
      if (perStep * k >= label) return step * k;
    }
    while (perStep * k < label && k < (1 << 20)) k *= 2;
    return step * k;
  }
  int getSubTickCount(double) override { return FMinor; }
  // Labels ignore the locale arguments; AxisSecondsText formats the tick's seconds with the
  // current pattern.
  QString getTickLabel(double tick, const QLocale&, QChar, int) override { return AxisSecondsText(tick, FPattern); }

 private:
  QCPAxis* FAxis;
};

// The Y ticks of a nice scale: its increment and minor ticks, from its minimum.
class TFixedStepTicker : public QCPAxisTicker {
 public:
  // The increment of the scale, used exactly as given. SetAxisScale puts the tick origin at the
  // scale's minimum, so ticks fall on min, min+step, and so on.
  double FStep = 1;
  int FMinor = 1;

 protected:
  double getTickStep(const QCPRange&) override { return FStep; }
  int getSubTickCount(double) override { return FMinor; }
};

// Reuses the axis's fixed-step ticker when it has one, and installs one otherwise. A step of zero
// or less becomes 1, negative decimals become 0, and an empty or inverted range is widened to one
// unit. Example: mn = mx = 5 gives the range 5..6.
void SetAxisScale(QCPAxis* axis, double mn, double mx, double step, int minor, int decimals) {
  auto ticker = qSharedPointerDynamicCast<TFixedStepTicker>(axis->ticker());
  if (!ticker) {
    ticker = QSharedPointer<TFixedStepTicker>::create();
    axis->setTicker(ticker);
  }
  ticker->FStep = step > 0 ? step : 1;
  ticker->FMinor = minor;
  ticker->setTickOrigin(mn);
  axis->setNumberFormat(QStringLiteral("f"));
  axis->setNumberPrecision(std::max(0, decimals));
  if (!(mx > mn)) mx = mn + 1;
  axis->setRange(mn, mx);
}

// Decimals are held to 0..15, the most that QString::number shows usefully. A request for 20 gives
// 15, and a request for -1 gives 0.
QString ValueText(double v, int decimals) { return QString::number(v, 'f', std::clamp(decimals, 0, 15)); }

}  // namespace

// --- legend line -------------------------------------------------------------------------

TLegendLine::TLegendLine(QWidget* parent) : QWidget(parent) {
  // PositionLegend depends on this size. It centres the line in rows at least 20 px high and puts
  // the value column 40 px past the line's left edge, plus a gap.
  setFixedSize(40, 20);
  setCursor(Qt::PointingHandCursor);
}

void TLegendLine::SetPen(const QColor& color, int width) {
  FColor = color;
  FWidth = width;
  update();
}

void TLegendLine::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // The pen is capped at 10 px, so a very wide curve still draws inside the 20 px high swatch.
  p.setPen(QPen(FColor, std::min(FWidth, 10)));
  p.drawLine(2, height() / 2, width() - 2, height() / 2);
}

void TLegendLine::mouseReleaseEvent(QMouseEvent* event) {
  // Only a left-button release inside the swatch counts as a click, so a press that is dragged
  // away does nothing.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && OnClick) OnClick();
}

// --- plot item ---------------------------------------------------------------------------

TDataAcquisitionPlotItem::TDataAcquisitionPlotItem(TDataAcquisitionPlotItemList* list, TDataAcquisitionItem* dataItem,
                                                   int deviceIdx, int itemIdx)
    : FDataItem(dataItem), FDeviceIdx(deviceIdx), FItemIdx(itemIdx), FList(list) {
  // Each curve gets its own left axis on the shared X axis. Widgets come before UpdateFromDataItem
  // because that call reads the legend checkbox (Shown) and sets the legend line's pen.
  QCustomPlot* chart = list->Chart();
  FVertAxis = chart->axisRect()->addAxis(QCPAxis::atLeft);
  FVertAxis->setTickLengthIn(0);
  FVertAxis->setTickLengthOut(kTickLength);
  FVertAxis->setSubTickLengthIn(0);
  FVertAxis->setSubTickLengthOut(kTickLength / 2);
  FVertAxis->setTickLabelPadding(2);
  FVertAxis->setLabelPadding(2);
  FVertAxis->grid()->setVisible(false);
  // The graph is given the data item's sample store and column. UpdateFromDataItem binds them
  // again each time it runs.
  FGraph = new TDeviceSamplesGraph(chart->xAxis, FVertAxis, &dataItem->Samples(), dataItem->Column());
  list->CreateItemWidgets(this);
  // The token is kept so that the destructor can unsubscribe. Every new sample goes to OnNewValue.
  FNewValueToken = dataItem->FOnNewValue.Add([this](TDataAcquisitionItem*, float) { OnNewValue(); });
  UpdateFromDataItem();
}

// Undoes the constructor: the value subscription, the graph, the curve's own axis and its three
// legend widgets.
TDataAcquisitionPlotItem::~TDataAcquisitionPlotItem() {
  if (FDataItem) FDataItem->FOnNewValue.Remove(FNewValueToken);
  QCustomPlot* chart = FList->Chart();
  chart->removePlottable(FGraph);
  chart->axisRect()->removeAxis(FVertAxis);
  delete FLegendItem.FCheckBox;
  delete FLegendItem.FLine;
  delete FLegendItem.FValue;
}

// The legend checkbox is where the shown state lives; no separate flag is kept.
bool TDataAcquisitionPlotItem::Shown() const { return FLegendItem.FCheckBox->isChecked(); }
void TDataAcquisitionPlotItem::SetShown(bool shown) { FLegendItem.FCheckBox->setChecked(shown); }
QString TDataAcquisitionPlotItem::Title() const { return FDataItem->Title(); }

void TDataAcquisitionPlotItem::SetTitle(const QString& t) {
  FDataItem->SetTitle(t);
  UpdateFromDataItem();
}

QColor TDataAcquisitionPlotItem::Color() const { return QColor::fromRgb(FDataItem->Color()); }

void TDataAcquisitionPlotItem::SetColor(const QColor& c) {
  // The data item stores 24-bit RGB, so the alpha byte is masked off.
  FDataItem->SetColor(c.rgb() & 0xFFFFFF);
  UpdateFromDataItem();
}

int TDataAcquisitionPlotItem::LineWidth() const { return FDataItem->LineWidth(); }

void TDataAcquisitionPlotItem::SetLineWidth(int w) {
  FDataItem->SetLineWidth(w);
  UpdateFromDataItem();
}

// Copies the data item's look onto the graph, the curve's axis and its legend row. The graph is
// visible only when it is both checked in the legend and active in the data item. Axis label,
// ticks and base all take the curve's colour.
void TDataAcquisitionPlotItem::UpdateFromDataItem() {
  const QColor c = Color();
  FGraph->SetSource(&FDataItem->Samples(), FDataItem->Column());
  FGraph->setPen(QPen(c, LineWidth()));
  FGraph->setVisible(Shown() && FDataItem->Active());
  FVertAxis->setTickLabelColor(c);
  FVertAxis->setLabelColor(c);
  FVertAxis->setBasePen(QPen(c));
  FVertAxis->setTickPen(QPen(c));
  FVertAxis->setSubTickPen(QPen(c));
  FVertAxis->setLabel(Title());
  QFont f = FVertAxis->labelFont();
  f.setBold(true);
  f.setPointSize(10);
  FVertAxis->setLabelFont(f);
  FLegendItem.FCheckBox->setText(Title());
  FLegendItem.FLine->SetPen(c, LineWidth());
}

// Only stores the bounds. They take effect at the next forced RescaleYAxis, and only when
// autoscaling is off. The argument order is max, then min.
void TDataAcquisitionPlotItem::UpdateFixedScaling(double max, double min) {
  FFixedYMax = max;
  FFixedYMin = min;
}

// With autoscaling, or on the common axis (where this axis is hidden but its bounds are still
// tracked), the axis follows the data. An unforced call only widens it. Example: with the axis at
// 0..10, a new maximum of 12 picks a new nice scale, while data within 3..8 changes nothing. Empty
// data leaves the axis as it is. Fixed bounds are applied exactly, and only when forced; NiceScale
// then supplies just the increment and the decimals.
void TDataAcquisitionPlotItem::RescaleYAxis(bool forced) {
  if (FAutoScaleYAxis || FList->FYAxisKind == yakCommon) {
    const TMinMax m = FDataItem->Samples().MinMax(FDataItem->Column());
    if (m.Empty()) return;
    if (forced || m.Min < FYMinOnAxis || m.Max > FYMaxOnAxis) {
      const TNiceScale s = NiceScale(m.Min, m.Max, true);
      SetAxisScale(FVertAxis, s.Min, s.Max, s.Increment, s.MinorTicks, s.Decimals);
      FYMinOnAxis = s.Min;
      FYMaxOnAxis = s.Max;
      FNumDec = s.Decimals;
    }
  } else if (forced) {
    const TNiceScale s = NiceScale(FFixedYMin, FFixedYMax, true);
    SetAxisScale(FVertAxis, FFixedYMin, FFixedYMax, s.Increment, s.MinorTicks, s.Decimals);
    FYMinOnAxis = FFixedYMin;
    FYMaxOnAxis = FFixedYMax;
    FNumDec = s.Decimals;
  }
}

void TDataAcquisitionPlotItem::UpdateLegendValue() {
  QString text;
  // The value stays blank when the option is off or the curve is inactive. While stopped, or when
  // a file is being viewed, the last stored row is shown; during a live recording the current
  // reading is shown with its unit.
  if (FList->FLastValueInLegend && FDataItem->Active()) {
    if (!FList->FRunning || FList->FViewingFile) {
      const size_t n = FDataItem->NumPoints();
      if (n) text = FDataItem->LineValueStr(n - 1);
    } else {
      text = FDataItem->GetDataValueStrUnit();
    }
  }
  FLegendItem.FValue->setText(text);
  FLegendItem.FValue->adjustSize();
  // A value longer than the legend was laid out for widens it; it would be cut off else.
  if (FLegendItem.FValue->geometry().right() + 5 > FList->FLegendBox->width()) FList->PositionLegend();
}

// The width of the wider of the two end labels at the axis's decimals. RepositionAxis uses it to
// stack the individual axes side by side.
int TDataAcquisitionPlotItem::LabelWidth() const {
  const QFontMetrics fm(FVertAxis->tickLabelFont());
  const QCPRange r = FVertAxis->range();
  return std::max(fm.horizontalAdvance(ValueText(r.lower, FNumDec)), fm.horizontalAdvance(ValueText(r.upper, FNumDec)));
}

// Runs for every sample a curve receives. On the common axis, the layout is redone only when data
// leaves the shared range. Otherwise the curve's own axis is widened as needed, and the stack is
// moved only when its bounds changed under the individual layout. While the time axis is paused
// the legend value is left alone. The replot is always queued, so a burst of samples draws once.
void TDataAcquisitionPlotItem::OnNewValue() {
  if (!FDataItem->Active()) return;
  if (FList->FYAxisKind == yakCommon) {
    const TMinMax m = FDataItem->Samples().MinMax(FDataItem->Column());
    const QCPRange r = FList->Chart()->yAxis->range();
    if (!m.Empty() && (m.Min < r.lower || m.Max > r.upper)) FList->RepositionAxis();
  } else {
    const double lo = FYMinOnAxis, hi = FYMaxOnAxis;
    RescaleYAxis(false);
    // A wider axis label pushes the axes to its left.
    if ((lo != FYMinOnAxis || hi != FYMaxOnAxis) && FList->FYAxisKind == yakIndividual) FList->RepositionAxis();
  }
  if (!FList->FPauseXAxis) UpdateLegendValue();
  FList->Replot();
}

// --- plot (one tab) ----------------------------------------------------------------------

TDataAcquisitionPlotItemList::TDataAcquisitionPlotItemList(TDataAcquisitionDeviceList* devices, QWidget* parent)
    : QWidget(parent), FDevices(devices) {
  // The toolbar and chart are built before the window is set, because SetTimeAxisWindow updates
  // the combo box, the ticker and the scroll bar. The style's Changed signal recolours the chart
  // from then on.
  BuildUi();
  SetTimeAxisWindow(taw1hour);
  connect(&TKvStyle::Instance(), &TKvStyle::Changed, this, [this] { ApplyStyleColors(); });
}

// Each item's destructor removes its graph and axis from FChart and deletes its legend widgets, so
// the items are cleared while those still exist.
TDataAcquisitionPlotItemList::~TDataAcquisitionPlotItemList() { FItems.clear(); }

void TDataAcquisitionPlotItemList::BuildUi() {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(4, 4, 4, 4);
  outer->setSpacing(4);

  // The toolbar, the legend header and the scroll bar are hidden by SetDumpMode, so that a screen
  // dump shows only the chart and the legend.
  FToolBar = new QWidget(this);
  auto* tb = new QHBoxLayout(FToolBar);
  tb->setContentsMargins(0, 0, 0, 0);
  auto* lblWindow = new QLabel(TrQ("Time &window:"), FToolBar);
  FCBTimeWindow = new QComboBox(FToolBar);
  FCBTimeWindow->setObjectName(QStringLiteral("CBTimeWindow"));
  for (int i = 0; i < kTimeAxisWindowCount; ++i) FCBTimeWindow->addItem(TimeAxisWindowText(TTimeAxisWindow(i)));
  lblWindow->setBuddy(FCBTimeWindow);
  auto* lblAxis = new QLabel(TrQ("&Y-axis:"), FToolBar);
  FCBYAxisKind = new QComboBox(FToolBar);
  FCBYAxisKind->setObjectName(QStringLiteral("CBYAxisKind"));
  for (int i = 0; i < kYAxisKindCount; ++i) FCBYAxisKind->addItem(YAxisKindText(TYAxisKind(i)));
  lblAxis->setBuddy(FCBYAxisKind);
  // SyncControls enables this button only under the one-axis-at-a-time layout. Alt+Right steps to
  // the next active curve's axis.
  FBtnNextYAxis = new QPushButton(QStringLiteral("->"), FToolBar);
  FBtnNextYAxis->setObjectName(QStringLiteral("BtnNextYAxis"));
  FBtnNextYAxis->setAccessibleName(TrQ("Next Y-axis"));
  FBtnNextYAxis->setToolTip(TrQ("Next Y-axis"));
  FBtnNextYAxis->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Right));
  FBtnRecalcY = new QPushButton(TrQ("&Recalculate Y-Axis"), FToolBar);
  FBtnRecalcY->setObjectName(QStringLiteral("BtnRecalcYAxis"));
  FCBTrackCursor = new QCheckBox(TrQ("&Track cursor"), FToolBar);
  FCBTrackCursor->setObjectName(QStringLiteral("CBTrackCursor"));
  FCBLastValue = new QCheckBox(TrQ("Show &last values in legend"), FToolBar);
  FCBLastValue->setObjectName(QStringLiteral("CBLastValueInLegend"));
  FBtnPause = new QPushButton(TrQ("&Pause"), FToolBar);
  FBtnPause->setObjectName(QStringLiteral("BtnPause"));
  FBtnPause->setToolTip(TrQ("Pause auto time axis scaling. Allows scrolling through data "));
  FBtnScreenDump = new QPushButton(TrQ("Screen &dump"), FToolBar);
  FBtnScreenDump->setObjectName(QStringLiteral("BtnScreenDump"));
  tb->addWidget(lblWindow);
  tb->addWidget(FCBTimeWindow);
  tb->addSpacing(8);
  tb->addWidget(lblAxis);
  tb->addWidget(FCBYAxisKind);
  tb->addWidget(FBtnNextYAxis);
  tb->addWidget(FBtnRecalcY);
  tb->addSpacing(8);
  tb->addWidget(FCBTrackCursor);
  tb->addWidget(FCBLastValue);
  tb->addStretch(1);
  tb->addWidget(FBtnPause);
  tb->addWidget(FBtnScreenDump);
  outer->addWidget(FToolBar);

  auto* body = new QHBoxLayout;
  body->setSpacing(6);
  auto* chartCol = new QVBoxLayout;
  chartCol->setSpacing(0);
  FChart = new TChart(this);
  FChart->setObjectName(QStringLiteral("Chart"));
  FChart->setMinimumSize(300, 200);
  FChart->setNoAntialiasingOnDrag(true);
  // With immediate refresh off, replot calls are not forced through at once. Together with
  // TChart's queued replot, many updates cost one drawing.
  FChart->setPlottingHint(QCP::phImmediateRefresh, false);
  FChart->plotLayout()->setRowSpacing(0);
  FChart->setAutoAddPlottableToLegend(false);
  FChart->legend->setVisible(false);
  FChart->yAxis2->setVisible(false);
  FChart->xAxis2->setVisible(false);
  FChart->xAxis->setTicker(QSharedPointer<TTimeTicker>::create(FChart->xAxis));
  FChart->xAxis->grid()->setSubGridVisible(true);
  FChart->yAxis->setTickLengthIn(0);
  FChart->yAxis->setTickLengthOut(kTickLength);
  FChart->yAxis->setSubTickLengthIn(0);
  FChart->yAxis->setSubTickLengthOut(kTickLength / 2);
  // Only the bottom margin is automatic. RepositionAxis sets the left and top margins and
  // ApplyTimeFormat sets the right one.
  FChart->axisRect()->setAutoMargins(QCP::msBottom);
  FChart->axisRect()->setMargins(QMargins(40, 15, 25, 15));
  FChart->setMouseTracking(true);
  FChart->installEventFilter(this);
  // The cursor lines sit on their own buffered layer, so a mouse move redraws just that layer
  // (layer->replot) and not the curves below. The overlay layer gets no buffer of its own.
  if (!FChart->layer(QStringLiteral("cursor"))) FChart->addLayer(QStringLiteral("cursor"));
  FChart->layer(QStringLiteral("cursor"))->setMode(QCPLayer::lmBuffered);
  FChart->layer(QStringLiteral("overlay"))->setMode(QCPLayer::lmLogical);
  // The cursor lines use absolute pixel positions and are not clipped to the axis rect. This lets
  // the horizontal line reach into the stacked axes left of the plot.
  auto makeCursor = [this] {
    auto* l = new QCPItemLine(FChart);
    l->setLayer(QStringLiteral("cursor"));
    l->setClipToAxisRect(false);
    l->start->setType(QCPItemPosition::ptAbsolute);
    l->end->setType(QCPItemPosition::ptAbsolute);
    l->setPen(QPen(kCursorColor, 2));
    l->setVisible(false);
    return l;
  };
  FCursorV = makeCursor();
  FCursorH = makeCursor();
  // Under the one-axis layout, clicking any left axis steps to the next curve, just like the arrow
  // button.
  connect(FChart, &QCustomPlot::axisClick, this, [this](QCPAxis* axis, QCPAxis::SelectablePart, QMouseEvent*) {
    if (FYAxisKind == yakIndividualOne && axis->axisType() == QCPAxis::atLeft) NextYAxis();
  });
  connect(FChart, &QCustomPlot::mouseDoubleClick, this, [this](QMouseEvent*) {
    if (OnEditPlot) OnEditPlot(this);
  });
  chartCol->addWidget(FChart, 1);
  FScrollBar = new QScrollBar(Qt::Horizontal, this);
  FScrollBar->setObjectName(QStringLiteral("SBTime"));
  // The scroll bar stays disabled during a live, unpaused recording. Stop, pause and DoneLoading
  // enable it.
  FScrollBar->setEnabled(false);
  chartCol->addWidget(FScrollBar);
  body->addLayout(chartCol, 1);

  FLegendPanel = new QWidget(this);
  FLegendPanel->setObjectName(QStringLiteral("PnlLegend"));
  FLegendPanel->setMinimumWidth(220);
  auto* lp = new QVBoxLayout(FLegendPanel);
  lp->setContentsMargins(0, 0, 0, 0);
  lp->setSpacing(4);
  FLegendHeader = new QLabel(TrQ("Legend"), FLegendPanel);
  QFont hf = FLegendHeader->font();
  hf.setBold(true);
  FLegendHeader->setFont(hf);
  lp->addWidget(FLegendHeader);
  FSBLegend = new QScrollArea(FLegendPanel);
  FSBLegend->setObjectName(QStringLiteral("SBLegend"));
  FSBLegend->setFrameShape(QFrame::NoFrame);
  // The legend box is not resized by the scroll area; PositionLegend sets its size, and the area
  // scrolls it when the rows are taller than the panel.
  FSBLegend->setWidgetResizable(false);
  FLegendBox = new QWidget;
  FLegendBox->setObjectName(QStringLiteral("LegendBox"));
  FSBLegend->setWidget(FLegendBox);
  lp->addWidget(FSBLegend);
  lp->addStretch(1);
  FMemo = new QPlainTextEdit(FLegendPanel);
  FMemo->setObjectName(QStringLiteral("MemoCoordinates"));
  FMemo->setReadOnly(true);
  FMemo->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  // This is only the starting height; TrackCursor resizes the read-out to fit its lines.
  FMemo->setFixedHeight(100);
  FMemo->setFocusPolicy(Qt::NoFocus);
  FMemo->setVisible(false);
  lp->addWidget(FMemo);
  body->addWidget(FLegendPanel);
  outer->addLayout(body, 1);

  // FSyncing is set while SyncControls writes the controls, so their change signals do not call
  // the setters back.
  connect(FCBTimeWindow, &QComboBox::currentIndexChanged, this, [this](int i) {
    if (!FSyncing && i >= 0) SetTimeAxisWindow(TTimeAxisWindow(i));
  });
  connect(FCBYAxisKind, &QComboBox::currentIndexChanged, this, [this](int i) {
    if (!FSyncing && i >= 0) SetYAxisKind(TYAxisKind(i));
  });
  connect(FBtnNextYAxis, &QPushButton::clicked, this, [this] { NextYAxis(); });
  connect(FBtnRecalcY, &QPushButton::clicked, this, [this] { ForceYAxisMaxMin(); });
  connect(FCBTrackCursor, &QCheckBox::toggled, this, [this](bool b) {
    if (!FSyncing) SetShowMouseCoordinates(b);
  });
  connect(FCBLastValue, &QCheckBox::toggled, this, [this](bool b) {
    if (!FSyncing) SetLastValueInLegend(b);
  });
  connect(FBtnPause, &QPushButton::clicked, this, [this] { SetPauseXAxis(!FPauseXAxis); });
  connect(FBtnScreenDump, &QPushButton::clicked, this, [this] {
    if (OnScreenDump) OnScreenDump(this);
  });
  connect(FScrollBar, &QScrollBar::valueChanged, this, [this](int v) { OnScroll(v); });
  // SyncControls writes the defaults into the controls. ApplyStyleColors needs FChart, which is
  // built by this point.
  SyncControls();
  ApplyStyleColors();
}

// Style colours that are not set fall back to the palette, and the grid falls back to a light
// grey. The sub-grid is drawn darker (factor 80) on a dark style and lighter (110) on a light one.
// Zero lines are switched off. The curves' own axes keep their curve colours; only their grid pens
// follow the style.
void TDataAcquisitionPlotItemList::ApplyStyleColors() {
  const TKvStyleColors& c = StyleColors();
  const QColor back = c.GridBack.isValid() ? c.GridBack : palette().base().color();
  const QColor text = c.GridCellText.isValid() ? c.GridCellText : palette().text().color();
  QColor grid = c.GridLine.isValid() ? c.GridLine : QColor(200, 200, 200);
  FChart->setBackground(back);
  for (QCPAxis* a : {FChart->xAxis, FChart->yAxis}) {
    a->setBasePen(QPen(text));
    a->setTickPen(QPen(text));
    a->setSubTickPen(QPen(text));
    a->setTickLabelColor(text);
    a->setLabelColor(text);
    a->grid()->setPen(QPen(grid, 1, Qt::DotLine));
    a->grid()->setSubGridPen(QPen(grid.lighter(TKvStyle::Instance().IsDark() ? 80 : 110), 1, Qt::DotLine));
    a->grid()->setZeroLinePen(Qt::NoPen);
  }
  for (auto& it : FItems) {
    it->FVertAxis->grid()->setPen(QPen(grid, 1, Qt::DotLine));
    it->FVertAxis->grid()->setZeroLinePen(Qt::NoPen);
  }
  FChart->QueueReplot();
}

// The legend row widgets are children of the legend box. They are shown explicitly, because a
// child added to a widget that is already visible stays hidden until shown. Checking or unchecking
// a row changes the graph's visibility and the axis layout.
void TDataAcquisitionPlotItemList::CreateItemWidgets(TDataAcquisitionPlotItem* item) {
  item->FLegendItem.FCheckBox = new QCheckBox(FLegendBox);
  item->FLegendItem.FCheckBox->setChecked(true);
  item->FLegendItem.FLine = new TLegendLine(FLegendBox);
  item->FLegendItem.FLine->setAccessibleName(TrQ("Edit line"));
  item->FLegendItem.FValue = new QLabel(FLegendBox);
  for (QWidget* w : {static_cast<QWidget*>(item->FLegendItem.FCheckBox), static_cast<QWidget*>(item->FLegendItem.FLine),
                     static_cast<QWidget*>(item->FLegendItem.FValue)})
    w->show();
  connect(item->FLegendItem.FCheckBox, &QCheckBox::toggled, this, [this, item](bool) {
    item->UpdateFromDataItem();
    RepositionAxis();
    Replot();
  });
  item->FLegendItem.FLine->OnClick = [this, item] {
    if (OnLegendLineClick) OnLegendLineClick(item);
  };
}

// A curve counts only if its data item is active and it is checked in the legend. Axis layout,
// cursor read-out and axis stepping all skip the others.
bool TDataAcquisitionPlotItemList::ItemActive(int i) const {
  const auto& it = FItems[size_t(i)];
  return it->FDataItem->Active() && it->Shown();
}

// No item is made without a data item, and callers get null back. The curve's grid pen is copied
// from the X grid so that it matches the current style.
TDataAcquisitionPlotItem* TDataAcquisitionPlotItemList::AddPlotItem(int deviceIdx, int itemIdx,
                                                                    TDataAcquisitionItem* dataItem) {
  if (!dataItem) return nullptr;
  FItems.push_back(std::make_unique<TDataAcquisitionPlotItem>(this, dataItem, deviceIdx, itemIdx));
  TDataAcquisitionPlotItem* item = FItems.back().get();
  item->FVertAxis->grid()->setPen(FChart->xAxis->grid()->pen());
  item->FVertAxis->grid()->setZeroLinePen(Qt::NoPen);
  item->UpdateLegendValue();
  return item;
}

// An index out of range is ignored. The visible-axis index goes back to 0 when it now points past
// the end. The axes are not laid out again here.
void TDataAcquisitionPlotItemList::DeleteItem(int i) {
  if (i < 0 || i >= Count()) return;
  FItems.erase(FItems.begin() + i);
  if (FVisibleYAxis >= Count()) FVisibleYAxis = 0;
}

void TDataAcquisitionPlotItemList::ClearItems() {
  FItems.clear();
  FVisibleYAxis = 0;
}

// Clears the curves, the time-axis state, the pause, the axis offsets, the cursor and the
// read-out, so that an unused list can be handed out again. The window, the Y layout and the
// legend options are kept.
void TDataAcquisitionPlotItemList::ResetForReuse() {
  ClearItems();
  FTimeCnt = 0;
  FTimeAxis = TTimeAxisState();
  FPauseXAxis = false;
  FAxisOffsets.clear();
  FLeftMargin = 0;
  FCursorV->setVisible(false);
  FCursorH->setVisible(false);
  FMemo->clear();
  FMemo->setVisible(false);
  FScrollBar->setEnabled(false);
  SyncControls();
  Replot();
}

// A linear search by pointer; -1 when the data item has no curve here.
int TDataAcquisitionPlotItemList::IndexOfDataItem(const TDataAcquisitionItem* item) const {
  for (int i = 0; i < Count(); ++i)
    if (FItems[size_t(i)]->FDataItem == item) return i;
  return -1;
}

void TDataAcquisitionPlotItemList::SyncControls() {
  FSyncing = true;
  FCBTimeWindow->setCurrentIndex(int(FTimeAxisWindow));
  FCBYAxisKind->setCurrentIndex(int(FYAxisKind));
  FCBTrackCursor->setChecked(FShowMouseCoordinates);
  FCBLastValue->setChecked(FLastValueInLegend);
  FBtnNextYAxis->setEnabled(FYAxisKind == yakIndividualOne);
  FBtnPause->setText(FPauseXAxis ? TrQ("&Resume") : TrQ("&Pause"));
  FSyncing = false;
}

// Leaves window mode in the time-axis state off, then rebuilds the time axis and the scroll range
// for the new width.
void TDataAcquisitionPlotItemList::SetTimeAxisWindow(TTimeAxisWindow w) {
  FTimeAxisWindow = w;
  if (FAutoTimeAxisFormat) FTimeAxisFormat = kv::AutoTimeAxisFormat(w);
  ApplyTimeFormat();
  FTimeAxis.WindowMode = false;
  SyncControls();
  UpdateTimeAxis();
  UpdateScrollBar();
  Replot();
}

void TDataAcquisitionPlotItemList::SetTimeAxisFormat(TTimeAxisFormat f) {
  FTimeAxisFormat = f;
  ApplyTimeFormat();
  Replot();
}

void TDataAcquisitionPlotItemList::SetAutoTimeAxisFormat(bool b) {
  FAutoTimeAxisFormat = b;
  if (b) SetTimeAxisFormat(kv::AutoTimeAxisFormat(FTimeAxisWindow));
}

// Sets the label pattern and resolution on the ticker, then makes the right margin fit the labels.
void TDataAcquisitionPlotItemList::ApplyTimeFormat() {
  auto ticker = qSharedPointerDynamicCast<TTimeTicker>(FChart->xAxis->ticker());
  const QString pattern = TimeAxisLabelPattern(FTimeAxisFormat);
  if (ticker) {
    ticker->FPattern = pattern;
    ticker->FResolution = TimeAxisLabelResolution(FTimeAxisFormat);
  }
  // Half the width of a time label sticks out to the right of the last tick.
  const QFontMetrics fm(FChart->xAxis->tickLabelFont());
  // The text for the current time at this pattern stands for every label. A 60 px label, for
  // example, gives a right margin of 40 px.
  const int right = fm.horizontalAdvance(FormatDateTimePattern(pattern, NowAsDays())) / 2 + 10;
  QMargins m = FChart->axisRect()->margins();
  m.setRight(right);
  FChart->axisRect()->setMargins(m);
}

// Every curve's axis is rescaled before the layout is redone, so each layout starts from current
// bounds.
void TDataAcquisitionPlotItemList::SetYAxisKind(TYAxisKind k) {
  FYAxisKind = k;
  SyncControls();
  // The read-out lists other lines per layout: it comes back with the next mouse move.
  FCursorV->setVisible(false);
  FCursorH->setVisible(false);
  FMemo->setVisible(false);
  for (auto& it : FItems) it->RescaleYAxis(true);
  RepositionAxis();
  Replot();
}

void TDataAcquisitionPlotItemList::SetLastValueInLegend(bool b) {
  FLastValueInLegend = b;
  SyncControls();
  for (auto& it : FItems) it->UpdateLegendValue();
  PositionLegend();
}

// Turning tracking off also hides the cursor and the read-out, and redraws just the cursor layer.
void TDataAcquisitionPlotItemList::SetShowMouseCoordinates(bool b) {
  FShowMouseCoordinates = b;
  SyncControls();
  if (!b) {
    FMemo->setVisible(false);
    FCursorV->setVisible(false);
    FCursorH->setVisible(false);
    FChart->layer(QStringLiteral("cursor"))->replot();
  }
  PositionLegend();
}

// Resuming during a recording jumps back to the live time axis. Pausing, or any change while
// stopped, enables scrolling over all the recorded data. OnPauseChanged is told in both cases.
void TDataAcquisitionPlotItemList::SetPauseXAxis(bool b) {
  FPauseXAxis = b;
  SyncControls();
  if (!b && FRunning) {
    FScrollBar->setEnabled(false);
    UpdateTimeAxis();
    Replot();
  } else {
    UpdateScrollBar();
    FScrollBar->setEnabled(true);
  }
  if (OnPauseChanged) OnPauseChanged(this, b);
}

// Zeroed bounds make the first sample rescale each curve's axis, unless that sample is exactly 0.
void TDataAcquisitionPlotItemList::Start() {
  FTimeCnt = 0;
  FTimeAxis = TTimeAxisState();
  FPauseXAxis = false;
  FRunning = true;
  FScrollBar->setEnabled(false);
  for (auto& it : FItems) {
    it->FYMinOnAxis = it->FYMaxOnAxis = 0;
    it->UpdateFromDataItem();
  }
  SyncControls();
}

void TDataAcquisitionPlotItemList::Stop() {
  FRunning = false;
  UpdateScrollBar();
  FScrollBar->setEnabled(true);
}

// The axes are laid out once more at the second time stamp, so the margins fit the first values.
// The time count is kept even while paused.
void TDataAcquisitionPlotItemList::NewTime(double days) {
  ++FTimeCnt;
  if (FTimeCnt == 2) RepositionAxis();
  if (FPauseXAxis) return;
  const double secs = DaysToAxisSeconds(days);
  // A zero minimum means that no time has been seen since the reset. The first time stamp gets a
  // one-second window centred on it; for example, 36000 s gives 35999.5..36000.5. After that, only
  // a time beyond the axis end moves it.
  if (std::fabs(FTimeAxis.XMinOnAxis) < 1e-12) {
    FTimeAxis.XMinOnAxis = FTimeAxis.XMaxOnAxis = secs;
    SetXRange(secs - 0.5, secs + 0.5);
  } else if (secs > FTimeAxis.XMaxOnAxis) {
    UpdateTimeAxis();
  }
  Replot();
}

void TDataAcquisitionPlotItemList::DoneLoading() {
  UpdateTimeAxis();
  for (auto& it : FItems) {
    it->RescaleYAxis(true);
    it->UpdateLegendValue();
  }
  RepositionAxis();
  UpdateScrollBar();
  FScrollBar->setEnabled(true);
  FScrollBar->setValue(FScrollBar->maximum());
  Replot();
}

// TimeAxisIncrement picks the step for the span. When it gives none, a plain nice scale over the
// span does. Origin 0 puts ticks on whole multiples of the step in local seconds. An empty or
// inverted range becomes one second wide.
void TDataAcquisitionPlotItemList::SetXRange(double mn, double mx) {
  double inc;
  int minor;
  TimeAxisIncrement(mx - mn, inc, minor);
  if (inc <= 0) {
    const TNiceScale n = NiceScale(0, mx - mn, false);
    inc = n.Increment;
    minor = n.MinorTicks;
  }
  if (auto ticker = qSharedPointerDynamicCast<TTimeTicker>(FChart->xAxis->ticker())) {
    ticker->FStep = inc;
    ticker->FMinor = minor;
    ticker->setTickOrigin(0);
  }
  FChart->xAxis->setRange(mn, mx > mn ? mx : mn + 1);
}

// With curves but no samples yet, the axis is left as it is. With no curves at all, the current
// range is passed through the window logic.
void TDataAcquisitionPlotItemList::UpdateTimeAxis() {
  // The first curve's rows give the data range; without curves the axis keeps its range.
  const TDeviceSamples* s = nullptr;
  for (auto& it : FItems)
    if (it->FDataItem->Samples().Count()) {
      s = &it->FDataItem->Samples();
      break;
    }
  double first, last;
  if (s) {
    first = DaysToAxisSeconds(s->Time(0));
    last = DaysToAxisSeconds(s->LastTime());
  } else {
    first = FChart->xAxis->range().lower;
    last = FChart->xAxis->range().upper;
    if (!FItems.empty()) return;
  }
  const TTimeAxisRange r = kv::UpdateTimeAxis(first, last, TimeAxisWindowSeconds(FTimeAxisWindow), FTimeAxis);
  // Ticks less than a minute apart (a recording shorter than a minute) need the seconds in
  // their labels, or neighbours would read the same hour and minute.
  if (FAutoTimeAxisFormat) {
    // Example: a 10 s increment needs seconds in the labels, so hh:nn:ss is used whatever the
    // window's usual format is.
    const TTimeAxisFormat f = r.Increment < 60 ? tafHourMinSec : kv::AutoTimeAxisFormat(FTimeAxisWindow);
    if (f != FTimeAxisFormat) {
      FTimeAxisFormat = f;
      ApplyTimeFormat();
    }
  }
  if (auto ticker = qSharedPointerDynamicCast<TTimeTicker>(FChart->xAxis->ticker())) {
    ticker->FStep = r.Increment;
    ticker->FMinor = r.MinorTicks;
    ticker->setTickOrigin(0);
  }
  FChart->xAxis->setRange(r.Min, r.Max);
}

// The scroll value is the number of seconds from the first sample to the left edge of the window.
// Example: 5400 s of data in a 3600 s window gives 0..1800. With no samples the range is 0..0.
void TDataAcquisitionPlotItemList::UpdateScrollBar() {
  const TDeviceSamples* s = nullptr;
  for (auto& it : FItems)
    if (it->FDataItem->Samples().Count()) {
      s = &it->FDataItem->Samples();
      break;
    }
  const double window = TimeAxisWindowSeconds(FTimeAxisWindow);
  if (!s) {
    FScrollBar->setRange(0, 0);
    return;
  }
  const double span = DaysToAxisSeconds(s->LastTime()) - DaysToAxisSeconds(s->Time(0));
  // Changing the range can move the value. Blocking the bar's signals keeps that from scrolling
  // the plot through OnScroll.
  const QSignalBlocker block(FScrollBar);
  FScrollBar->setRange(0, int(std::max(0.0, std::ceil(span - window))));
  // The page step is capped to fit an int, and the single step is a tenth of the window, at least
  // 1 s.
  FScrollBar->setPageStep(int(std::min(window, 2e9)));
  FScrollBar->setSingleStep(int(std::max(1.0, window / 10)));
}

// Ignored while the axis follows a live recording. The first curve with samples sets the origin,
// and the window starts that many seconds after its first sample.
void TDataAcquisitionPlotItemList::OnScroll(int value) {
  if (FRunning && !FPauseXAxis) return;
  for (auto& it : FItems) {
    const TDeviceSamples& s = it->FDataItem->Samples();
    if (!s.Count()) continue;
    const double from = DaysToAxisSeconds(s.Time(0)) + value;
    SetXRange(from, from + TimeAxisWindowSeconds(FTimeAxisWindow));
    Replot();
    return;
  }
}

// Lays out the Y axes for the chosen kind and sets the left margin to fit them. The graphs move
// between the shared axis and their own axes here.
void TDataAcquisitionPlotItemList::RepositionAxis() {
  QCPAxisRect* rect = FChart->axisRect();
  FAxisOffsets.clear();
  int margin = 0;
  const QFontMetrics fm(FChart->yAxis->tickLabelFont());
  // Common axis: all graphs draw on the chart's yAxis, and its scale covers the active curves'
  // combined minimum and maximum. The margin fits both the data's own texts and the nice scale's
  // end labels.
  if (FYAxisKind == yakCommon) {
    FChart->yAxis->setVisible(true);
    FChart->yAxis->grid()->setVisible(true);
    double lo = INFINITY, hi = -INFINITY;
    int labelSpace = 0;
    for (int i = 0; i < Count(); ++i) {
      TDataAcquisitionPlotItem* it = Items(i);
      it->FVertAxis->setVisible(false);
      it->FVertAxis->grid()->setVisible(false);
      it->FGraph->setValueAxis(FChart->yAxis);
      if (!ItemActive(i)) continue;
      const TMinMax m = it->FDataItem->Samples().MinMax(it->FDataItem->Column());
      if (m.Empty()) continue;
      lo = std::min(lo, double(m.Min));
      hi = std::max(hi, double(m.Max));
      const int dec = it->FDataItem->NumDecimals();
      labelSpace = std::max({labelSpace, fm.horizontalAdvance(QString::fromStdString(FixedPrec7Text(m.Min, dec))),
                             fm.horizontalAdvance(QString::fromStdString(FixedPrec7Text(m.Max, dec)))});
    }
    // Without active data, the low and high limits stay infinite, and the shared axis keeps its
    // scale.
    if (std::isfinite(lo)) {
      const TNiceScale s = NiceScale(lo, hi, true);
      SetAxisScale(FChart->yAxis, s.Min, s.Max, s.Increment, s.MinorTicks, s.Decimals);
      labelSpace = std::max({labelSpace, fm.horizontalAdvance(ValueText(s.Min, s.Decimals)),
                             fm.horizontalAdvance(ValueText(s.Max, s.Decimals))});
    }
    FChart->yAxis->setOffset(0);
    margin = labelSpace + kTickLength + 10;
  } else if (FYAxisKind == yakIndividual) {
    FChart->yAxis->setVisible(false);
    FChart->yAxis->grid()->setVisible(false);
    int c = 0;
    for (int i = 0; i < Count(); ++i) {
      TDataAcquisitionPlotItem* it = Items(i);
      it->FGraph->setValueAxis(it->FVertAxis);
      const bool on = ItemActive(i);
      it->FVertAxis->setVisible(on);
      it->FVertAxis->grid()->setVisible(false);
      it->FVertAxis->setLabel(QString());
      if (!on) continue;
      it->RescaleYAxis(true);
      it->FVertAxis->setOffset(-c);
      FAxisOffsets.push_back(-c);
      c -= it->LabelWidth() + kTickLength + 5;
    }
    margin = std::abs(c);
  } else {
    FChart->yAxis->setVisible(false);
    FChart->yAxis->grid()->setVisible(false);
    if (FVisibleYAxis >= Count()) FVisibleYAxis = 0;
    int labelWidth = 0;
    int titleHeight = 0;
    for (int i = 0; i < Count(); ++i) {
      TDataAcquisitionPlotItem* it = Items(i);
      it->FGraph->setValueAxis(it->FVertAxis);
      it->RescaleYAxis(true);
      const bool on = i == FVisibleYAxis;
      it->FVertAxis->setVisible(on);
      it->FVertAxis->grid()->setVisible(on);
      it->FVertAxis->setLabel(on ? it->Title() : QString());
      if (!on) continue;
      it->FVertAxis->setOffset(0);
      FAxisOffsets.push_back(0);
      labelWidth = it->LabelWidth();
      titleHeight = QFontMetrics(it->FVertAxis->labelFont()).height();
    }
    margin = std::max(titleHeight, 30) + std::max(fm.horizontalAdvance(QStringLiteral("-10.2")), labelWidth) +
             kTickLength + 10;
  }
  FLeftMargin = margin;
  QMargins m = rect->margins();
  m.setLeft(margin);
  m.setTop(15);
  rect->setMargins(m);
  Replot();
}

void TDataAcquisitionPlotItemList::NextYAxis() {
  const int n = Count();
  if (n == 0) return;
  // Searches onward from the next index, wrapping around, for an active curve. Example: with 3
  // curves and axis 2 shown, it tries 0, 1 and then 2. When none is active the index stays.
  int next = (FVisibleYAxis + 1) % n;
  for (int k = 0; k < n; ++k) {
    const int i = (next + k) % n;
    if (ItemActive(i)) {
      FVisibleYAxis = i;
      break;
    }
  }
  RepositionAxis();
}

void TDataAcquisitionPlotItemList::ForceYAxisMaxMin() {
  for (auto& it : FItems) it->RescaleYAxis(true);
  RepositionAxis();
}

// A full refresh for viewing stopped or loaded data: the time axis, each curve's look, scale and
// legend value, then the axes, the scroll range and the legend.
void TDataAcquisitionPlotItemList::UpdatePlotNotRunning() {
  UpdateTimeAxis();
  for (auto& it : FItems) {
    it->UpdateFromDataItem();
    it->RescaleYAxis(true);
    it->UpdateLegendValue();
  }
  RepositionAxis();
  UpdateScrollBar();
  PositionLegend();
  Replot();
}

void TDataAcquisitionPlotItemList::UpdateNames() {
  for (auto& it : FItems) it->UpdateFromDataItem();
  PositionLegend();
  Replot();
}

// Only queues a redraw, so any number of calls before the next paint draw once.
void TDataAcquisitionPlotItemList::Replot() { FChart->QueueReplot(); }

// Lays out the legend rows: a checkbox column as wide as the widest title, then the 40 px line
// swatch, then the value. Rows are at least 20 px high with 5 px between them.
void TDataAcquisitionPlotItemList::PositionLegend() {
  int top = 5;
  int widest = 0;
  for (auto& it : FItems) {
    it->FLegendItem.FCheckBox->adjustSize();
    widest = std::max(widest, it->FLegendItem.FCheckBox->sizeHint().width());
  }
  int valueRight = 0;
  for (auto& it : FItems) {
    QCheckBox* cb = it->FLegendItem.FCheckBox;
    const int h = std::max(cb->sizeHint().height(), 20);
    cb->setGeometry(5, top, widest, h);
    it->FLegendItem.FLine->move(5 + widest + 10, top + (h - 20) / 2);
    it->FLegendItem.FValue->adjustSize();
    it->FLegendItem.FValue->move(5 + widest + 40 + 20, top + (h - it->FLegendItem.FValue->height()) / 2);
    valueRight = std::max(valueRight, 5 + widest + 60 + it->FLegendItem.FValue->width());
    top += h + 5;
  }
  FLegendBox->resize(std::max(valueRight + 5, 10), top + 10);
  // The rows take what they need, up to the panel less the header and the read-out.
  int maxHeight = FLegendPanel->height() - FLegendHeader->height() - 10;
  if (FMemo->isVisible()) maxHeight -= FMemo->height();
  const int want = top + 10 + 2 * FSBLegend->frameWidth();
  FSBLegend->setFixedHeight(maxHeight > 60 ? std::min(maxHeight, want) : want);
  // The panel grows with the legend, held to 220..480 px, and leaves room for the vertical scroll
  // bar.
  FLegendPanel->setMinimumWidth(
      std::clamp(FLegendBox->width() + FSBLegend->verticalScrollBar()->sizeHint().width() + 6, 220, 480));
}

bool TDataAcquisitionPlotItemList::CursorVisible() const { return FCursorV->visible(); }

void TDataAcquisitionPlotItemList::TrackCursor(const QPointF& pos) {
  QCPAxisRect* rect = FChart->axisRect();
  // The cursor shows only inside the axis rect and only with tracking on. Leaving the rect hides
  // the lines but keeps the last read-out.
  const bool inside = FShowMouseCoordinates && rect->rect().contains(pos.toPoint());
  FCursorV->setVisible(inside);
  FCursorH->setVisible(inside);
  if (!FShowMouseCoordinates) {
    FMemo->setVisible(false);
    FChart->layer(QStringLiteral("cursor"))->replot();
    return;
  }
  if (inside) {
    const QRect r = rect->rect();
    // With axes of their own, the horizontal line starts at x = 0 so that it crosses the stacked
    // axes to the left.
    const bool ownAxes = FYAxisKind != yakCommon && Count() > 0;
    FCursorV->start->setCoords(pos.x(), r.top());
    FCursorV->end->setCoords(pos.x(), r.bottom());
    FCursorH->start->setCoords(ownAxes ? 0 : r.left(), pos.y());
    FCursorH->end->setCoords(r.right(), pos.y());
    // The read-out, its lines aligned at "=".
    QStringList names{TrQ("Time")}, values;
    const double secs = FChart->xAxis->pixelToCoord(pos.x());
    values << AxisSecondsText(secs, TimeAxisCursorPattern(FTimeAxisFormat));
    if (FYAxisKind == yakCommon) {
      names << QStringLiteral("Y");
      values << ValueText(FChart->yAxis->pixelToCoord(pos.y()), 4);
    } else {
      for (int i = 0; i < Count(); ++i) {
        if (!ItemActive(i)) continue;
        TDataAcquisitionPlotItem* it = Items(i);
        names << it->Title();
        // The curve values are read off each curve's own axis at the mouse height, with one more
        // decimal than the data.
        values << ValueText(it->FVertAxis->pixelToCoord(pos.y()), it->FDataItem->NumDecimals() + 1);
      }
    }
    int w = 0;
    for (const QString& n : names) w = std::max(w, int(n.size()));
    QStringList lines;
    // Names are padded to the longest one. Example: "Time" and "Y" give "Time = ..." and "Y    =
    // ...".
    for (int i = 0; i < names.size(); ++i) lines << names[i].leftJustified(w) + QStringLiteral(" = ") + values[i];
    const QString text = lines.join(QLatin1Char('\n'));
    // The text is replaced only when it changes, so a still mouse does not reset the read-out.
    if (FMemo->toPlainText() != text) FMemo->setPlainText(text);
    // Tall enough for every line (a line per curve); only beyond half the panel it scrolls.
    const int want = int(lines.size()) * QFontMetrics(FMemo->font()).lineSpacing() + 2 * FMemo->frameWidth() +
                     int(std::ceil(2 * FMemo->document()->documentMargin())) + 2;
    // The read-out is at least 40 px high and grows to whichever is larger: 100 px or half the
    // legend panel.
    const int height = std::clamp(want, 40, std::max(100, FLegendPanel->height() / 2));
    const bool resized = FMemo->height() != height;
    if (resized) FMemo->setFixedHeight(height);
    // The read-out takes room from the legend rows, so the legend is laid out again when it first
    // appears or changes height.
    if (!FMemo->isVisible() || resized) {
      FMemo->setVisible(true);
      PositionLegend();
    }
  }
  FChart->layer(QStringLiteral("cursor"))->replot();
}

bool TDataAcquisitionPlotItemList::eventFilter(QObject* watched, QEvent* event) {
  if (watched == FChart) {
    if (event->type() == QEvent::MouseMove) {
      TrackCursor(static_cast<QMouseEvent*>(event)->position());
    } else if (event->type() == QEvent::Leave) {
      FCursorV->setVisible(false);
      FCursorH->setVisible(false);
      FChart->layer(QStringLiteral("cursor"))->replot();
    }
  }
  // Events are only watched, never consumed, so QCustomPlot still gets every mouse move.
  return QWidget::eventFilter(watched, event);
}

void TDataAcquisitionPlotItemList::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  PositionLegend();
}

void TDataAcquisitionPlotItemList::SetDumpMode(bool dump) {
  // The setting from before the dump is kept in one static for the whole thread, shared by all
  // lists. Each dump call must be followed by its undump call before another list dumps.
  static thread_local bool savedLast = true;
  FToolBar->setVisible(!dump);
  FLegendHeader->setVisible(!dump);
  FScrollBar->setVisible(!dump);
  FCursorV->setVisible(false);
  FCursorH->setVisible(false);
  if (dump) {
    savedLast = FLastValueInLegend;
    FMemo->setVisible(false);
    FLastValueInLegend = false;
  } else {
    FLastValueInLegend = savedLast;
  }
  for (auto& it : FItems) it->UpdateLegendValue();
  PositionLegend();
  // The dump is grabbed right away: lay out what was hidden or shown now.
  layout()->activate();
  FLegendPanel->layout()->activate();
}

// Enum settings are stored by name. Each curve keeps its device and item indices, its data item
// pointer and its scaling.
TPlotDoc TDataAcquisitionPlotItemList::ToDoc() const {
  TPlotDoc d;
  d.TimeAxisWindow = QString::fromLatin1(TimeAxisWindowName(FTimeAxisWindow));
  d.TimeAxisFormat = QString::fromLatin1(TimeAxisFormatName(FTimeAxisFormat));
  d.YAxisKind = QString::fromLatin1(YAxisKindName(FYAxisKind));
  d.AutoTimeAxisFormat = FAutoTimeAxisFormat;
  d.LastValueInLegend = FLastValueInLegend;
  d.ShowMouseCoordinates = FShowMouseCoordinates;
  for (const auto& it : FItems) {
    TPlotItemDoc i;
    i.DeviceIdx = it->FDeviceIdx;
    i.ItemIdx = it->FItemIdx;
    i.DataItem = it->FDataItem;
    i.AutoScaleYAxis = it->FAutoScaleYAxis;
    i.FixedYMin = it->FFixedYMin;
    i.FixedYMax = it->FFixedYMax;
    d.Items.push_back(i);
  }
  return d;
}

// Curves whose data item is null are skipped. Unknown names fall back to a 1-hour window, the
// hh:nn:ss format and individual axes. The automatic format overrides the stored one. The fields
// are set directly, and SyncControls updates the controls without calling the setters back.
void TDataAcquisitionPlotItemList::FromDoc(const TPlotDoc& doc) {
  ClearItems();
  for (const TPlotItemDoc& i : doc.Items) {
    TDataAcquisitionPlotItem* it = AddPlotItem(i.DeviceIdx, i.ItemIdx, i.DataItem);
    if (!it) continue;
    it->FAutoScaleYAxis = i.AutoScaleYAxis;
    it->FFixedYMin = i.FixedYMin;
    it->FFixedYMax = i.FixedYMax;
  }
  FTimeAxisWindow = TimeAxisWindowFromName(doc.TimeAxisWindow.toStdString(), taw1hour);
  FTimeAxisFormat = TimeAxisFormatFromName(doc.TimeAxisFormat.toStdString(), tafHourMinSec);
  FYAxisKind = YAxisKindFromName(doc.YAxisKind.toStdString(), yakIndividual);
  FAutoTimeAxisFormat = doc.AutoTimeAxisFormat;
  if (FAutoTimeAxisFormat) FTimeAxisFormat = kv::AutoTimeAxisFormat(FTimeAxisWindow);
  FLastValueInLegend = doc.LastValueInLegend;
  FShowMouseCoordinates = doc.ShowMouseCoordinates;
  ApplyTimeFormat();
  SyncControls();
  UpdatePlotNotRunning();
}

}  // namespace kv
