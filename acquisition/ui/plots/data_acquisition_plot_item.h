// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QColor>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

#include "acquisition/plot_axis.h"
#include "acquisition/workspace/workspace_document.h"

class QCustomPlot;
class QCPAxis;
class QCPItemLine;
class QCheckBox;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QScrollBar;

namespace kv {

class TChart;
class TDataAcquisitionItem;
class TDataAcquisitionDeviceList;
class TDataAcquisitionPlotItemList;
class TDeviceSamplesGraph;

// The clickable line sample of a legend row, in the curve's colour and width.
class TLegendLine : public QWidget {
  Q_OBJECT
 public:
  explicit TLegendLine(QWidget* parent);
  void SetPen(const QColor& color, int width);
  std::function<void()> OnClick;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QColor FColor;
  int FWidth = 2;
};

// One legend row: visibility check box with the title, line sample, last value.
struct TLegendItem {
  QCheckBox* FCheckBox = nullptr;
  TLegendLine* FLine = nullptr;
  QLabel* FValue = nullptr;
};

// One curve on one plot: its graph, its own Y axis and its legend row. The samples stay
// in the acquisition's store; any number of plots may show the same curve.
class TDataAcquisitionPlotItem {
 public:
  TDataAcquisitionPlotItem(TDataAcquisitionPlotItemList* list, TDataAcquisitionItem* dataItem, int deviceIdx,
                           int itemIdx);
  ~TDataAcquisitionPlotItem();
  TDataAcquisitionPlotItem(const TDataAcquisitionPlotItem&) = delete;
  TDataAcquisitionPlotItem& operator=(const TDataAcquisitionPlotItem&) = delete;

  TDataAcquisitionItem* FDataItem;  // not owned
  int FDeviceIdx;
  int FItemIdx;
  bool FAutoScaleYAxis = true;
  double FFixedYMin = 0;
  double FFixedYMax = 0;
  double FYMinOnAxis = 0;
  double FYMaxOnAxis = 0;
  int FNumDec = 0;
  TLegendItem FLegendItem;
  QCPAxis* FVertAxis = nullptr;         // owned by the chart's axis rect
  TDeviceSamplesGraph* FGraph = nullptr;  // owned by the chart

  // The legend check box: the curve is drawn in this plot.
  bool Shown() const;
  void SetShown(bool shown);
  QString Title() const;
  void SetTitle(const QString& t);
  QColor Color() const;
  void SetColor(const QColor& c);
  int LineWidth() const;
  void SetLineWidth(int w);
  // The fixed scale used while not auto-scaling.
  void UpdateFixedScaling(double max, double min);
  // Sets the axis from the data (or the fixed scale); unforced only when the data left
  // the rounded range.
  void RescaleYAxis(bool forced);
  void UpdateLegendValue();
  // The curve's look and name as the store has them now.
  void UpdateFromDataItem();
  // Axis label texts at its current range, for the margins.
  int LabelWidth() const;

 private:
  void OnNewValue();
  TDataAcquisitionPlotItemList* FList;
  int FNewValueToken = 0;
};

// One plot tab: the chart, its legend and read-out, and the curves it shows.
class TDataAcquisitionPlotItemList : public QWidget {
  Q_OBJECT
 public:
  TDataAcquisitionPlotItemList(TDataAcquisitionDeviceList* devices, QWidget* parent = nullptr);
  ~TDataAcquisitionPlotItemList() override;

  TDataAcquisitionDeviceList* FDevices;  // not owned
  int FTimeCnt = 0;
  bool FPauseXAxis = false;
  bool FRunning = false;
  bool FViewingFile = false;
  TTimeAxisState FTimeAxis;
  int FVisibleYAxis = 0;
  // The left-axis offsets and the resulting left margin of the last RepositionAxis.
  std::vector<int> FAxisOffsets;
  int FLeftMargin = 0;

  int Count() const { return int(FItems.size()); }
  TDataAcquisitionPlotItem* Items(int i) const { return FItems.at(size_t(i)).get(); }
  TDataAcquisitionPlotItem* AddPlotItem(int deviceIdx, int itemIdx, TDataAcquisitionItem* dataItem);
  void DeleteItem(int i);
  void ClearItems();
  // Back to a plot just made, widgets and paint buffers kept: no curves, no cursor or
  // read-out, the time axis and pause as at the start.
  void ResetForReuse();
  int IndexOfDataItem(const TDataAcquisitionItem* item) const;

  TChart* Chart() const { return FChart; }
  QPlainTextEdit* Memo() const { return FMemo; }
  QScrollBar* ScrollBar() const { return FScrollBar; }

  TTimeAxisWindow TimeAxisWindow() const { return FTimeAxisWindow; }
  void SetTimeAxisWindow(TTimeAxisWindow w);
  TTimeAxisFormat TimeAxisFormat() const { return FTimeAxisFormat; }
  void SetTimeAxisFormat(TTimeAxisFormat f);
  bool AutoTimeAxisFormat() const { return FAutoTimeAxisFormat; }
  void SetAutoTimeAxisFormat(bool b);
  TYAxisKind YAxisKind() const { return FYAxisKind; }
  void SetYAxisKind(TYAxisKind k);
  bool LastValueInLegend() const { return FLastValueInLegend; }
  void SetLastValueInLegend(bool b);
  bool ShowMouseCoordinates() const { return FShowMouseCoordinates; }
  void SetShowMouseCoordinates(bool b);
  void SetPauseXAxis(bool b);

  // Recording events of the device list.
  void Start();
  void Stop();
  void NewTime(double days);
  void DoneLoading();

  void RepositionAxis();
  void PositionLegend();
  void NextYAxis();
  void ForceYAxisMaxMin();
  void UpdateTimeAxis();
  void UpdatePlotNotRunning();
  void UpdateNames();
  void Replot();
  // The crosshair and read-out at a chart position.
  void TrackCursor(const QPointF& pos);
  bool CursorVisible() const;

  TPlotDoc ToDoc() const;
  void FromDoc(const TPlotDoc& doc);

  // Hides and restores what the screen dump leaves out.
  void SetDumpMode(bool dump);

  std::function<void(TDataAcquisitionPlotItem*)> OnLegendLineClick;
  std::function<void(TDataAcquisitionPlotItemList*, bool paused)> OnPauseChanged;
  std::function<void(TDataAcquisitionPlotItemList*)> OnScreenDump;
  std::function<void(TDataAcquisitionPlotItemList*)> OnEditPlot;

  QWidget* LegendBox() const { return FLegendBox; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  friend class TDataAcquisitionPlotItem;
  void BuildUi();
  void SyncControls();
  void ApplyTimeFormat();
  void UpdateScrollBar();
  void OnScroll(int value);
  void SetXRange(double mn, double mx);
  void ApplyStyleColors();
  bool ItemActive(int i) const;
  void CreateItemWidgets(TDataAcquisitionPlotItem* item);

  std::vector<std::unique_ptr<TDataAcquisitionPlotItem>> FItems;
  TTimeAxisWindow FTimeAxisWindow = taw1hour;
  TTimeAxisFormat FTimeAxisFormat = tafHourMinSec;
  bool FAutoTimeAxisFormat = true;
  TYAxisKind FYAxisKind = yakIndividual;
  bool FLastValueInLegend = true;
  bool FShowMouseCoordinates = true;
  bool FSyncing = false;

  TChart* FChart = nullptr;
  QCPItemLine* FCursorV = nullptr;
  QCPItemLine* FCursorH = nullptr;
  QWidget* FToolBar = nullptr;
  QComboBox* FCBTimeWindow = nullptr;
  QComboBox* FCBYAxisKind = nullptr;
  QPushButton* FBtnNextYAxis = nullptr;
  QPushButton* FBtnRecalcY = nullptr;
  QCheckBox* FCBTrackCursor = nullptr;
  QCheckBox* FCBLastValue = nullptr;
  QPushButton* FBtnPause = nullptr;
  QPushButton* FBtnScreenDump = nullptr;
  QLabel* FLegendHeader = nullptr;
  QScrollArea* FSBLegend = nullptr;
  QWidget* FLegendBox = nullptr;
  QPlainTextEdit* FMemo = nullptr;
  QScrollBar* FScrollBar = nullptr;
  QWidget* FLegendPanel = nullptr;
};

}  // namespace kv
