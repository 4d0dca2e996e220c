// SPDX-License-Identifier: GPL-3.0-or-later
#include "acquisition/ui/plots/data_acquisition_plot_list.h"

#include "acquisition/ui/plots/chart.h"

#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QEvent>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <qcustomplot.h>

#include "acquisition/data_acquisition_device.h"
#include "acquisition/ui/plots/data_acquisition_plot_item.h"
#include "acquisition/ui/plots/plot_dialogs.h"
#include "acquisition/ui/plots/screen_dump.h"
#include "model/translate_qt.h"
#include "widgets/page_control.h"
#include "widgets/undock_dlg.h"

namespace kv {

namespace {

// The page of a plot tab. The plot lives in it, and leaves it for a window of its own when
// undocked: the tab stays, so the plot keeps its place, its title and its updates, and the
// page says where the plot went.
class TPlotPage : public QWidget {
 public:
  // The plot and the notice label share the page's layout, each with stretch 1; the label starts
  // hidden, so the plot fills the page until it is moved out.
  explicit TPlotPage(TDataAcquisitionPlotItemList* plot) : Plot(plot) {
    setObjectName(QStringLiteral("PlotPage"));
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(plot, 1);
    // This notice is only visible while the plot's parent is some widget other than this page.
    FAway = new QLabel(TrQ("This plot is in a window of its own. Close that window or double-click the tab to "
                           "bring it back."),
                       this);
    FAway->setObjectName(QStringLiteral("LblPlotUndocked"));
    FAway->setAlignment(Qt::AlignCenter);
    FAway->setWordWrap(true);
    FAway->hide();
    lay->addWidget(FAway, 1);
    // The page filters the plot's own events so it learns about every reparenting, whether by
    // undocking or by docking back.
    plot->installEventFilter(this);
  }
  TDataAcquisitionPlotItemList* const Plot;

 protected:
  // On each ParentChange of the plot, the notice is shown when the plot now lives elsewhere and
  // hidden when it is back here; returning false lets the plot handle the event as usual.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == Plot && event->type() == QEvent::ParentChange) FAway->setVisible(Plot->parentWidget() != this);
    return false;
  }

 private:
  QLabel* FAway;
};

}  // namespace

TDataAcquisitionPlotList::TDataAcquisitionPlotList(QWidget* parent)
    : QWidget(parent), FUndockList(std::make_unique<TUndockDlgList>()) {
  BuildUi();
}

// Device events are unsubscribed first, so no handler reaches a plot while it is being destroyed,
// and undocked windows are docked before the pages are deleted.
TDataAcquisitionPlotList::~TDataAcquisitionPlotList() {
  Unsubscribe();
  FUndockList->DockAll();
  // The plot items let go of their curves before the device list may go.
  while (FTabs->count()) delete FTabs->widget(0);
}

// Buttons sit in a bar above the tab control; the closing UpdateButtons disables edit and delete
// because there are no tabs yet.
void TDataAcquisitionPlotList::BuildUi() {
  setObjectName(QStringLiteral("PlotHandler"));
  auto* lay = new QVBoxLayout(this);
  lay->setContentsMargins(0, 0, 0, 0);
  lay->setSpacing(4);
  auto* bar = new QHBoxLayout;
  bar->setContentsMargins(4, 4, 4, 0);
  FBtnAddPlot = new QPushButton(TrQ("A&dd plot"), this);
  FBtnAddPlot->setObjectName(QStringLiteral("BtnAddPlot"));
  FBtnEditPlot = new QPushButton(TrQ("&Edit plot"), this);
  FBtnEditPlot->setObjectName(QStringLiteral("BtnEditPlot"));
  FBtnDeletePlot = new QPushButton(TrQ("De&lete plot"), this);
  FBtnDeletePlot->setObjectName(QStringLiteral("BtnDeletePlot"));
  bar->addWidget(FBtnAddPlot);
  bar->addWidget(FBtnEditPlot);
  bar->addWidget(FBtnDeletePlot);
  bar->addStretch(1);
  lay->addLayout(bar);
  FTabs = new TPageControl(this);
  FTabs->setObjectName(QStringLiteral("PCPlots"));
  // The plots fill their tab: no frame of its own inside the workspace page.
  FTabs->setDocumentMode(true);
  FTabs->SetRightClickChangesCaption(true);
  // An undock request from the tab control always acts on the current tab; UndockCurrent toggles,
  // so the same request brings the plot back.
  FTabs->OnUndockCurrentTab = [this](TPageControl*) { UndockCurrent(); };
  lay->addWidget(FTabs, 1);
  connect(FBtnAddPlot, &QPushButton::clicked, this, [this] { AddPlotInteractive(); });
  connect(FBtnEditPlot, &QPushButton::clicked, this, [this] { EditPlotInteractive(); });
  connect(FBtnDeletePlot, &QPushButton::clicked, this, [this] { DeletePlotInteractive(); });
  connect(FTabs, &QTabWidget::currentChanged, this, [this](int i) { OnCurrentChanged(i); });
  UpdateButtons();
}

// Each handler is removed by the token from its Add; clearing FDevices makes a repeated call a
// no-op, as SetDevices and the destructor may both call it.
void TDataAcquisitionPlotList::Unsubscribe() {
  if (!FDevices) return;
  FDevices->FOnStart.Remove(FTokStart);
  FDevices->FOnStop.Remove(FTokStop);
  FDevices->FOnNewTime.Remove(FTokNewTime);
  FDevices->FOnDoneLoading.Remove(FTokDoneLoading);
  FDevices = nullptr;
}

// Plots are cleared before the old list is dropped, since their curves point into its items; the
// handlers then go, and new ones are added only for a non-null list.
void TDataAcquisitionPlotList::SetDevices(TDataAcquisitionDeviceList* devices) {
  ClearPlots();
  Unsubscribe();
  FDevices = devices;
  if (!devices) return;
  // The loop reads PlotCount when an event fires, not when subscribing, so plots added later also
  // get Start, Stop, NewTime and DoneLoading.
  auto each = [this](auto fn) {
    for (int i = 0; i < PlotCount(); ++i) fn(Plot(i));
  };
  FTokStart = devices->FOnStart.Add([this, each](TDataAcquisitionDeviceList*) {
    FPaused = false;
    each([](TDataAcquisitionPlotItemList* p) { p->Start(); });
  });
  FTokStop = devices->FOnStop.Add([each](TDataAcquisitionDeviceList*) {
    each([](TDataAcquisitionPlotItemList* p) { p->Stop(); });
  });
  FTokNewTime = devices->FOnNewTime.Add([each](TDataAcquisitionDeviceList*, double t) {
    each([t](TDataAcquisitionPlotItemList* p) { p->NewTime(t); });
  });
  FTokDoneLoading = devices->FOnDoneLoading.Add([each](TDataAcquisitionDeviceList*) {
    each([](TDataAcquisitionPlotItemList* p) { p->DoneLoading(); });
  });
}

int TDataAcquisitionPlotList::PlotCount() const { return FTabs->count(); }

// Only the first device's FRunning decides; with no list or an empty one the result is false.
bool TDataAcquisitionPlotList::DevicesRunning() const {
  return FDevices && FDevices->Count() && FDevices->Items(0)->FRunning;
}

// Every tab holds a TPlotPage; the cast gives null for any other widget, and for an index with no
// tab, such as -1 when nothing is current.
TDataAcquisitionPlotItemList* TDataAcquisitionPlotList::Plot(int i) const {
  auto* page = dynamic_cast<TPlotPage*>(FTabs->widget(i));
  return page ? page->Plot : nullptr;
}

TDataAcquisitionPlotItemList* TDataAcquisitionPlotList::CurrentPlot() const { return Plot(FTabs->currentIndex()); }
int TDataAcquisitionPlotList::CurrentIndex() const { return FTabs->currentIndex(); }
void TDataAcquisitionPlotList::SetCurrentIndex(int i) { FTabs->setCurrentIndex(i); }
QString TDataAcquisitionPlotList::PlotTitle(int i) const { return FTabs->tabText(i); }

// The new plot takes the list's viewing-file and running state, and its callbacks send legend
// clicks, screen dumps, edit requests and pause changes back here; the page wraps it in its
// layout. Returns the new tab's index.
int TDataAcquisitionPlotList::AddPlot(const QString& title) {
  auto* plot = new TDataAcquisitionPlotItemList(FDevices);
  plot->FViewingFile = FViewingFile;
  plot->FRunning = DevicesRunning();
  plot->OnLegendLineClick = [this, plot](TDataAcquisitionPlotItem* item) { OpenEditLine(plot, item); };
  plot->OnScreenDump = [this](TDataAcquisitionPlotItemList*) { ScreenDumpToClipboard(); };
  plot->OnEditPlot = [this](TDataAcquisitionPlotItemList*) { EditPlotInteractive(); };
  plot->OnPauseChanged = [this](TDataAcquisitionPlotItemList*, bool paused) { FPaused = paused; };
  const int i = FTabs->addTab(new TPlotPage(plot), title);
  UpdateButtons();
  emit PlotCountChanged(PlotCount());
  return i;
}

// Returns false and leaves the plot untouched when there is no plot or the dialog is cancelled. On
// accept the curves are rebuilt in the dialog's order, and colour and width go to the stored item
// itself.
bool TDataAcquisitionPlotList::EditPlot(int i) {
  TDataAcquisitionPlotItemList* plot = Plot(i);
  if (!plot) return false;
  TEditPlotDlg dlg(FDevices, plot, FTabs->tabText(i), this);
  if (dlg.exec() != QDialog::Accepted) return false;
  FTabs->setTabText(i, dlg.Name());
  plot->ClearItems();
  for (const TEditPlotDlg::TChoice& c : dlg.Choices()) {
    TDataAcquisitionItem* item = FDevices->Items(c.DeviceIdx)->Items(c.ItemIdx);
    // Only the 24 RGB bits are kept, e.g. 0xFF3366CC becomes 0x3366CC.
    item->SetColor(c.Color.rgb() & 0xFFFFFF);
    item->SetLineWidth(c.Width);
    plot->AddPlotItem(c.DeviceIdx, c.ItemIdx, item);
  }
  // The new look reaches every plot that shows these curves.
  for (int k = 0; k < PlotCount(); ++k) Plot(k)->UpdateNames();
  // The same test as DevicesRunning: when stopped or viewing a file the whole plot is redrawn,
  // while recording only its axes are laid out again.
  const bool running = FDevices && FDevices->Count() && FDevices->Items(0)->FRunning;
  if (!running || FViewingFile) plot->UpdatePlotNotRunning();
  else plot->RepositionAxis();
  plot->PositionLegend();
  return true;
}

// The tab is made and shown first so the dialog edits a real plot; cancelling deletes it again,
// leaving no empty tab behind.
void TDataAcquisitionPlotList::AddPlotInteractive() {
  const int i = AddPlot(TrQ("Plot"));
  FTabs->setCurrentIndex(i);
  if (!EditPlot(i)) DeletePlot(i);
}

void TDataAcquisitionPlotList::EditPlotInteractive() {
  if (CurrentIndex() >= 0) EditPlot(CurrentIndex());
}

void TDataAcquisitionPlotList::DeletePlotInteractive() {
  const int i = CurrentIndex();
  if (i < 0) return;
  // The tab title replaces the literal %s in the translated text.
  const QString question = TrQ("Are you sure you want to delete %s?").replace(QStringLiteral("%s"), FTabs->tabText(i));
  if (QMessageBox::question(this, TrQ("Confirm"), question) != QMessageBox::Yes) return;
  DeletePlot(i);
}

// Detaches the line dialog if it is editing this plot and docks the plot back if it is undocked,
// so it is in its own page before that page is reset or deleted.
void TDataAcquisitionPlotList::Release(QWidget* w) {
  if (FEditLineDlg && FEditLineDlg->Plot() == w) {
    FEditLineDlg->hide();
    FEditLineDlg->SetPlotItem(nullptr, nullptr);
  }
  FUndockList->DockWinControl(w);
}

// An index with no tab is ignored. Example with three tabs: deleting tab 1 makes the old tab 2
// current at index 1; deleting tab 2 makes index min(2, 1) = 1 current.
void TDataAcquisitionPlotList::DeletePlot(int i) {
  QWidget* w = FTabs->widget(i);
  if (!w) return;
  Release(Plot(i));
  FTabs->removeTab(i);
  delete w;
  // The tab that followed becomes the current one, or the last.
  if (FTabs->count()) FTabs->setCurrentIndex(std::min(i, FTabs->count() - 1));
  UpdateButtons();
  emit PlotCountChanged(PlotCount());
}

void TDataAcquisitionPlotList::RenamePlot(int i, const QString& title) { FTabs->setTabText(i, title); }

// Deleting from the end keeps the lower indices valid throughout the loop.
void TDataAcquisitionPlotList::ClearPlots() {
  while (FTabs->count()) DeletePlot(FTabs->count() - 1);
}

// Tabs and widgets stay; each plot only loses its curves, cursor and read-out.
void TDataAcquisitionPlotList::ClearPlotItems() {
  for (int i = 0; i < PlotCount(); ++i) {
    Release(Plot(i));
    Plot(i)->ResetForReuse();
  }
}

// A per-plot pause button reports back through OnPauseChanged, so FPaused follows whichever was
// used last.
void TDataAcquisitionPlotList::SetPaused(bool paused) {
  FPaused = paused;
  for (int i = 0; i < PlotCount(); ++i) Plot(i)->SetPauseXAxis(paused);
}

void TDataAcquisitionPlotList::SetViewingFile(bool viewing) {
  FViewingFile = viewing;
  for (int i = 0; i < PlotCount(); ++i) Plot(i)->FViewingFile = viewing;
}

// Surplus tabs go from the end and the remaining ones are reset; docs then fill existing tabs by
// position and new tabs are added for the rest. An untitled third doc gets "Plot 3". The first tab
// ends up current.
void TDataAcquisitionPlotList::SetPlotDocs(const std::vector<TPlotDoc>& plots) {
  while (PlotCount() > int(plots.size())) DeletePlot(PlotCount() - 1);
  ClearPlotItems();
  for (size_t p = 0; p < plots.size(); ++p) {
    const QString title = plots[p].Title.isEmpty() ? TrQ("Plot ") + QString::number(p + 1) : plots[p].Title;
    TDataAcquisitionPlotItemList* plot = nullptr;
    if (int(p) < PlotCount()) {
      plot = Plot(int(p));
      plot->FViewingFile = FViewingFile;
      plot->FRunning = DevicesRunning();
      FTabs->setTabText(int(p), title);
    } else {
      plot = Plot(AddPlot(title));
    }
    plot->FromDoc(plots[p]);
  }
  if (PlotCount()) FTabs->setCurrentIndex(0);
}

std::vector<TPlotDoc> TDataAcquisitionPlotList::PlotDocs() const {
  std::vector<TPlotDoc> out;
  for (int i = 0; i < PlotCount(); ++i) {
    out.push_back(Plot(i)->ToDoc());
    out.back().Title = FTabs->tabText(i);
  }
  return out;
}

// The docs snapshot is kept in FStoredDocs for CheckLinkedItems; the line dialog is detached
// because every plot's curves are cleared next.
void TDataAcquisitionPlotList::StoreLinkedItems() {
  std::vector<TPlotDoc>& docs = FStoredDocs;
  docs = PlotDocs();
  StoreLinkedPlotItems(FDevices, docs);
  if (FEditLineDlg) {
    FEditLineDlg->hide();
    FEditLineDlg->SetPlotItem(nullptr, nullptr);
  }
  for (int i = 0; i < PlotCount(); ++i) Plot(i)->ClearItems();
}

// Docs are applied by position to as many plots as both sides have; clearing them afterwards means
// a later call applies nothing.
void TDataAcquisitionPlotList::CheckLinkedItems() {
  std::vector<TPlotDoc>& docs = FStoredDocs;
  CheckLinkedPlotItems(FDevices, docs);
  for (int i = 0; i < PlotCount() && size_t(i) < docs.size(); ++i) Plot(i)->FromDoc(docs[size_t(i)]);
  docs.clear();
}

void TDataAcquisitionPlotList::UpdateNames() {
  for (int i = 0; i < PlotCount(); ++i) Plot(i)->UpdateNames();
}

void TDataAcquisitionPlotList::UpdatePlotsNotRunning() {
  for (int i = 0; i < PlotCount(); ++i) Plot(i)->UpdatePlotNotRunning();
}

void TDataAcquisitionPlotList::UpdateButtons() {
  FBtnEditPlot->setEnabled(FTabs->count() > 0);
  FBtnDeletePlot->setEnabled(FTabs->count() > 0);
}

// The line dialog is hidden because it may belong to a plot that is no longer shown.
void TDataAcquisitionPlotList::OnCurrentChanged(int index) {
  if (FEditLineDlg) FEditLineDlg->hide();
  emit CurrentPlotChanged(index);
}

// A single dialog is made on first use and kept; later clicks only point it at another curve.
void TDataAcquisitionPlotList::OpenEditLine(TDataAcquisitionPlotItemList* plot, TDataAcquisitionPlotItem* item) {
  if (!FEditLineDlg) FEditLineDlg = new TEditLineDlg(this);
  FEditLineDlg->SetPlotItem(plot, item);
  FEditLineDlg->show();
  FEditLineDlg->raise();
}

void TDataAcquisitionPlotList::UndockCurrent() {
  TDataAcquisitionPlotItemList* plot = CurrentPlot();
  if (!plot) return;
  // Every plot draws its curves from the store itself, so an undocked plot stays up to
  // date beside the others and needs no warning. A second double-click brings it back.
  ToggleUndock(*FUndockList, plot, FTabs->tabText(FTabs->currentIndex()).remove(QLatin1Char('&')));
}

// Dump mode hides what the image leaves out, and the immediate replot makes the grab see that
// state; afterwards the normal look is restored and redrawn. Gives an empty image when no tab is
// current.
QImage TDataAcquisitionPlotList::ScreenDumpImage() {
  TDataAcquisitionPlotItemList* plot = CurrentPlot();
  if (!plot) return {};
  plot->SetDumpMode(true);
  plot->Chart()->replot(QCustomPlot::rpImmediateRefresh);
  const QPixmap shot = plot->grab();
  plot->SetDumpMode(false);
  plot->Replot();

  return ScreenDumpWithHeader(shot.toImage());
}

void TDataAcquisitionPlotList::ScreenDumpToClipboard() { CopyImageToClipboard(ScreenDumpImage()); }

}  // namespace kv
