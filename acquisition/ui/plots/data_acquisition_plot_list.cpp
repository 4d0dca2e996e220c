// SPDX-License-Identifier: GPL-3.0-or-later
#include "acquisition/ui/plots/data_acquisition_plot_list.h"

#include <QImage>
#include <QTabWidget>
#include <QVBoxLayout>

namespace kv {

TDataAcquisitionPlotList::TDataAcquisitionPlotList(QWidget* parent) : QWidget(parent) { BuildUi(); }
TDataAcquisitionPlotList::~TDataAcquisitionPlotList() { Unsubscribe(); }

void TDataAcquisitionPlotList::BuildUi() {
  auto* lay = new QVBoxLayout(this);
  FTabs = new QTabWidget(this);
  FTabs->setObjectName("PCPlots");
  lay->addWidget(FTabs);
}
void TDataAcquisitionPlotList::SetDevices(TDataAcquisitionDeviceList* devices) { FDevices = devices; }
int TDataAcquisitionPlotList::PlotCount() const { return FTabs->count(); }
TDataAcquisitionPlotFrame* TDataAcquisitionPlotList::Plot(int) const { return nullptr; }
TDataAcquisitionPlotFrame* TDataAcquisitionPlotList::CurrentPlot() const { return nullptr; }
int TDataAcquisitionPlotList::CurrentIndex() const { return FTabs->currentIndex(); }
void TDataAcquisitionPlotList::SetCurrentIndex(int i) { FTabs->setCurrentIndex(i); }
QString TDataAcquisitionPlotList::PlotTitle(int i) const { return FTabs->tabText(i); }
int TDataAcquisitionPlotList::AddPlot(const QString& title) { return FTabs->addTab(new QWidget, title); }
void TDataAcquisitionPlotList::AddPlotInteractive() {}
void TDataAcquisitionPlotList::EditPlotInteractive() {}
void TDataAcquisitionPlotList::DeletePlotInteractive() {}
void TDataAcquisitionPlotList::DeletePlot(int i) { delete FTabs->widget(i); }
void TDataAcquisitionPlotList::RenamePlot(int i, const QString& title) { FTabs->setTabText(i, title); }
void TDataAcquisitionPlotList::ClearPlots() { while (FTabs->count()) DeletePlot(0); }
void TDataAcquisitionPlotList::SetPaused(bool paused) { FPaused = paused; }
void TDataAcquisitionPlotList::SetViewingFile(bool viewing) { FViewingFile = viewing; }
void TDataAcquisitionPlotList::SetPlotDocs(const std::vector<TPlotDoc>&) {}
std::vector<TPlotDoc> TDataAcquisitionPlotList::PlotDocs() const { return {}; }
void TDataAcquisitionPlotList::StoreLinkedItems() {}
void TDataAcquisitionPlotList::CheckLinkedItems() {}
void TDataAcquisitionPlotList::UpdateNames() {}
void TDataAcquisitionPlotList::UpdatePlotsNotRunning() {}
QImage TDataAcquisitionPlotList::ScreenDumpImage() { return {}; }
void TDataAcquisitionPlotList::ScreenDumpToClipboard() {}
void TDataAcquisitionPlotList::UpdateButtons() {}
void TDataAcquisitionPlotList::OnCurrentChanged(int) {}
void TDataAcquisitionPlotList::Unsubscribe() {}

}  // namespace kv
