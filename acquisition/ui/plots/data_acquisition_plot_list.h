// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QWidget>

#include <memory>
#include <vector>

#include "acquisition/plot_axis.h"
#include "acquisition/workspace/workspace_document.h"

class QPushButton;

namespace kv {

class TDataAcquisitionDeviceList;
class TDataAcquisitionPlotItemList;
class TDataAcquisitionPlotItem;
class TEditLineDlg;
class TPageControl;
class TUndockDlgList;

// The "Plots" page of the recording workspace: a tool bar (add, delete and edit plots,
// pause, time window, Y-axis layout, options, screen dump) over one tab per plot.
class TDataAcquisitionPlotList : public QWidget {
  Q_OBJECT
 public:
  explicit TDataAcquisitionPlotList(QWidget* parent = nullptr);
  ~TDataAcquisitionPlotList() override;

  // The acquisition whose curves the plots show (not owned). Subscribes to its start, stop,
  // new-time and done-loading events; nullptr unsubscribes. Removes all plots.
  void SetDevices(TDataAcquisitionDeviceList* devices);
  TDataAcquisitionDeviceList* Devices() const { return FDevices; }

  int PlotCount() const;
  TDataAcquisitionPlotItemList* Plot(int i) const;
  TDataAcquisitionPlotItemList* CurrentPlot() const;
  int CurrentIndex() const;
  TPageControl* Tabs() const { return FTabs; }
  // The single, non-modal "Edit line" window (created on first use).
  TEditLineDlg* EditLineDlg() const { return FEditLineDlg; }
  void SetCurrentIndex(int i);
  QString PlotTitle(int i) const;

  // A new empty plot tab (no dialog); returns its index.
  int AddPlot(const QString& title);
  // "Add plot": a tab named "Plot" and the edit dialog; cancelling removes the tab.
  void AddPlotInteractive();
  // "Edit plot" on the current tab.
  void EditPlotInteractive();
  // "Delete plot" on the current tab, after the question.
  void DeletePlotInteractive();
  void DeletePlot(int i);
  void RenamePlot(int i, const QString& title);
  void ClearPlots();
  // Empties every plot of its curves but keeps the plots, for SetPlotDocs to fill again
  // (opening a recording): a plot built anew costs its widgets and paint buffers.
  void ClearPlotItems();

  // Pause freezes the time axes and enables scrolling through the data.
  void SetPaused(bool paused);
  bool Paused() const { return FPaused; }
  // Open-file mode: no recording, the data are only viewed.
  void SetViewingFile(bool viewing);

  // The plots as the workspace document keeps them (items already resolved to their
  // curves; items without a curve are skipped). Replaces what all tabs show; the tabs
  // there are are used again, as plots just made.
  void SetPlotDocs(const std::vector<TPlotDoc>& plots);
  std::vector<TPlotDoc> PlotDocs() const;

  // Around a new parameter selection: remember every curve by device address and label
  // and let go of the curves, then find them again (curves not found are dropped).
  void StoreLinkedItems();
  void CheckLinkedItems();
  // Titles and units of the curves changed ("Apply names").
  void UpdateNames();
  // Recomputes every axis from the data (after loading, or while not recording).
  void UpdatePlotsNotRunning();

  // The current plot painted below the header band, as the PNG that goes to the clipboard.
  QImage ScreenDumpImage();
  void ScreenDumpToClipboard();

 signals:
  void PlotCountChanged(int count);
  void CurrentPlotChanged(int index);

 private:
  // Lets go of what points at a plot that is deleted or used again.
  void Release(QWidget* plot);
  // Whether the acquisition records now (a plot made or used again starts so).
  bool DevicesRunning() const;
  void BuildUi();
  void UpdateButtons();
  void OnCurrentChanged(int index);
  void Unsubscribe();
  void OpenEditLine(TDataAcquisitionPlotItemList* plot, TDataAcquisitionPlotItem* item);
  void UndockCurrent();
  bool EditPlot(int i);

  TDataAcquisitionDeviceList* FDevices = nullptr;
  TPageControl* FTabs = nullptr;
  std::unique_ptr<TUndockDlgList> FUndockList;
  QPushButton* FBtnAddPlot = nullptr;
  QPushButton* FBtnDeletePlot = nullptr;
  QPushButton* FBtnEditPlot = nullptr;
  TEditLineDlg* FEditLineDlg = nullptr;
  bool FPaused = false;
  bool FViewingFile = false;
  std::vector<TPlotDoc> FStoredDocs;  // the plots while the curves are being rebuilt
  int FTokStart = 0, FTokStop = 0, FTokNewTime = 0, FTokDoneLoading = 0;
};

}  // namespace kv
