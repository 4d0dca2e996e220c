// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QWidget>

#include <vector>

#include "acquisition/plot_axis.h"
#include "acquisition/workspace/workspace_document.h"

class QTabWidget;
class QToolButton;
class QPushButton;
class QComboBox;
class QCheckBox;

namespace kv {

class TDataAcquisitionDeviceList;
class TDataAcquisitionPlotFrame;
class TEditLineDlg;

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
  TDataAcquisitionPlotFrame* Plot(int i) const;
  TDataAcquisitionPlotFrame* CurrentPlot() const;
  int CurrentIndex() const;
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

  // Pause freezes the time axes and enables scrolling through the data.
  void SetPaused(bool paused);
  bool Paused() const { return FPaused; }
  // Open-file mode: no recording, the data are only viewed.
  void SetViewingFile(bool viewing);

  // The plots as the workspace document keeps them (items already resolved to their
  // curves; items without a curve are skipped). Replaces all tabs.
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
  void BuildUi();
  void UpdateButtons();
  void OnCurrentChanged(int index);
  void Unsubscribe();

  TDataAcquisitionDeviceList* FDevices = nullptr;
  QTabWidget* FTabs = nullptr;
  QPushButton* FBtnAddPlot = nullptr;
  QPushButton* FBtnDeletePlot = nullptr;
  QPushButton* FBtnEditPlot = nullptr;
  QPushButton* FBtnPause = nullptr;
  QPushButton* FBtnScreenDump = nullptr;
  TEditLineDlg* FEditLineDlg = nullptr;
  bool FPaused = false;
  bool FViewingFile = false;
  bool FUndockWarned = false;
  int FTokStart = 0, FTokStop = 0, FTokNewTime = 0, FTokDoneLoading = 0;
};

}  // namespace kv
