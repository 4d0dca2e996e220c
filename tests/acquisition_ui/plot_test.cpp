// SPDX-License-Identifier: GPL-3.0-or-later
// The plots of the recording workspace, driven offscreen over a real recording loaded
// from a sample file.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSet>
#include <QPointer>
#include <QSpinBox>
#include <QTabBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <qcustomplot.h>

#include <cmath>
#include <functional>
#include <memory>

#include "acquisition/data_acquisition_device.h"
#include "acquisition/sample_file.h"
#include "model/modbus_item_list.h"
#include "acquisition/ui/plots/chart.h"
#include "acquisition/ui/plots/data_acquisition_plot_item.h"
#include "acquisition/ui/plots/data_acquisition_plot_list.h"
#include "acquisition/ui/plots/device_samples_graph.h"
#include "acquisition/ui/plots/plot_dialogs.h"
#include "widgets/numerical_input.h"
#include "widgets/page_control.h"
#include "widgets/undock_dlg.h"
#include "widgets/visual_style.h"

namespace kv {
namespace {

// Runs `fn` on the next modal window that opens (message boxes, dialogs run by exec()).
void OnNextModal(std::function<void(QWidget*)> fn) {
  // Polls every 10 ms instead of waiting for a signal, because exec() on a message box or dialog
  // runs a nested event loop and blocks the caller; the timer still fires inside that loop. It
  // must be armed before the click that opens the window. The timer has no parent and deletes
  // itself once it has found a window.
  auto* timer = new QTimer;
  timer->setInterval(10);
  QObject::connect(timer, &QTimer::timeout, [timer, fn] {
    if (QWidget* w = QApplication::activeModalWidget()) {
      // The timer is stopped before `fn` runs, so `fn` runs once even when closing the window lets
      // further events, and timeouts, be processed.
      timer->stop();
      timer->deleteLater();
      fn(w);
    }
  });
  timer->start();
}

// One device with three curves spanning 0..37, 95..100 and -1000..1000, one sample per
// second for `rows` seconds, loaded from a real sample file.
class PlotFixture : public testing::Test {
 protected:
  // Writes `rows` one-second records of three rising values and loads them into a single device,
  // so every test sees the same known ranges.
  void Load(int rows) {
    TDataAcquisitionDevice* d = FDevices.Add(1, QStringLiteral("Cold room"), 0);
    const char* titles[] = {"Air temperature", "Humidity", "Valve opening"};
    for (int i = 0; i < 3; ++i) {
      // Parameters P0..P2 at Modbus addresses 100..102 share the range -1000..1000 with one
      // decimal; only the written samples differ per curve.
      TModbusParameter* p = FParams.AddParameter({.WPXLabel = QStringLiteral("P%1").arg(i),
                                                  .Group1 = "G1",
                                                  .Group2 = "G2",
                                                  .Name = QString::fromLatin1(titles[i]),
                                                  .Min = -1000,
                                                  .Max = 1000,
                                                  .Decimals = 1,
                                                  .ParamType = mptInt,
                                                  .ModbusAddress = uint16_t(100 + i)});
      d->AddItem(p)->SetTitle(QString::fromLatin1(titles[i]));
    }
    // The file lives in the fixture's temporary folder, so it disappears with the fixture.
    const std::string file = FDir.filePath("plot. 00.kvsmp").toStdString();
    TSampleFileWriter w;
    // ASSERT_TRUE in this void helper only returns from Load on failure; the calling test carries
    // on unless it checks for a fatal failure itself.
    ASSERT_TRUE(w.Open(file, 3, 120));
    for (int r = 0; r < rows; ++r) {
      // `x` runs from 0 at the first record to 1 at the last. A single row gets x = 0, which
      // avoids dividing by rows - 1 = 0.
      const double x = rows > 1 ? double(r) / (rows - 1) : 0;
      // For x = 0.5: 18.5, 97.5 and 0, the midpoints of 0..37, 95..100 and -1000..1000.
      const float v[3] = {float(37 * x), float(95 + 5 * x), float(-1000 + 2000 * x)};
      // Time is counted in days, so adding r / 86400.0 places the records one second apart: r = 60
      // lands exactly one minute after r = 0.
      w.WriteRecord(45000.5 + r / 86400.0, v);
    }
    w.Close();
    // The samples are read back from the file into the device's own sample store, which the graphs
    // draw from.
    ASSERT_TRUE(d->LoadFile(QString::fromStdString(file)));
  }
  // Every test uses device 0, so curve `i` is item `i` of that device.
  TDataAcquisitionItem* Curve(int i) { return FDevices.Items(0)->Items(i); }
  // The "Plots" page over the loaded devices, shown at 1000 × 600.
  TDataAcquisitionPlotList& ShownPage() {
    // Assigning a new page destroys any page made earlier before the new one is linked to the
    // devices.
    FPage = std::make_unique<TDataAcquisitionPlotList>();
    FPage->SetDevices(&FDevices);
    FPage->resize(1000, 600);
    FPage->show();
    return *FPage;
  }
  // AddPlot returns the new plot's index, and Plot() turns that index into the plot. Each curve is
  // added as device 0, item `c`. The plot is then redrawn in its not-recording state, so the
  // loaded samples show at once.
  TDataAcquisitionPlotItemList* NewPlot(TDataAcquisitionPlotList& page, std::initializer_list<int> curves) {
    TDataAcquisitionPlotItemList* p = page.Plot(page.AddPlot(QStringLiteral("Plot")));
    for (int c : curves) p->AddPlotItem(0, c, Curve(c));
    p->UpdatePlotNotRunning();
    return p;
  }

  // Members are destroyed in reverse order of declaration. FPage therefore goes first, while the
  // devices it points into still exist, and FDir goes last, after the devices have let go of the
  // sample file.
  QTemporaryDir FDir;
  TModbusParameterList FParams;
  TDataAcquisitionDeviceList FDevices;
  std::unique_ptr<TDataAcquisitionPlotList> FPage;  // goes before the devices
};

TEST_F(PlotFixture, IndividualAxesStandSideBySideAndTheLeftMarginIsTheirTotal) {
  Load(100);
  TDataAcquisitionPlotList& page = ShownPage();
  TDataAcquisitionPlotItemList* plot = NewPlot(page, {0, 1, 2});
  plot->SetYAxisKind(yakIndividual);

  // Each individual axis is placed where the previous one ends: its label width plus 4 plus 5
  // pixels further left. Label widths of 30 and 28 give offsets of 0, 39 and 76, and a left margin
  // of 76 + the third width + 9.
  int total = 0;
  for (int i = 0; i < 3; ++i) {
    TDataAcquisitionPlotItem* it = plot->Items(i);
    EXPECT_TRUE(it->FVertAxis->visible());
    EXPECT_EQ(it->FVertAxis->offset(), total) << "axis " << i << " starts where the one before ends";
    EXPECT_GT(it->LabelWidth(), 0);
    total += it->LabelWidth() + 4 + 5;
  }
  EXPECT_EQ(plot->FLeftMargin, total);
  EXPECT_EQ(plot->Chart()->axisRect()->margins().left(), total);
  // The scaled ranges run past the data on both sides: 0..37 is shown as -5..40, and 95..100 as
  // 94..101.
  EXPECT_DOUBLE_EQ(plot->Items(0)->FVertAxis->range().lower, -5);
  EXPECT_DOUBLE_EQ(plot->Items(0)->FVertAxis->range().upper, 40);
  EXPECT_DOUBLE_EQ(plot->Items(1)->FVertAxis->range().lower, 94);
  EXPECT_DOUBLE_EQ(plot->Items(1)->FVertAxis->range().upper, 101);

  // A hidden curve gives up its axis and the others close ranks.
  QTest::mouseClick(plot->Items(1)->FLegendItem.FCheckBox, Qt::LeftButton);
  EXPECT_FALSE(plot->Items(1)->FVertAxis->visible());
  // With curve 1 hidden, curve 2 moves into its place, one label width plus 9 pixels from curve 0.
  EXPECT_EQ(plot->Items(2)->FVertAxis->offset(), plot->Items(0)->LabelWidth() + 9);
}

// A recording shorter than a minute under the 1-hour window: its ticks are seconds apart,
// so their labels carry the seconds (hours and minutes alone would all read the same).
TEST_F(PlotFixture, TicksSecondsApartAreLabelledWithTheirSeconds) {
  // 30 records one second apart span 29 seconds, far less than the one-hour window the plot starts
  // with.
  Load(30);
  TDataAcquisitionPlotList& page = ShownPage();
  TDataAcquisitionPlotItemList* plot = NewPlot(page, {0});
  ASSERT_EQ(plot->TimeAxisWindow(), taw1hour);
  plot->Chart()->replot();
  const QVector<QString> labels = plot->Chart()->xAxis->tickVectorLabels();
  ASSERT_GE(labels.size(), 3);
  // Building a set from the labels removes duplicates, so a set smaller than the label list means
  // two ticks read the same.
  EXPECT_EQ(QSet<QString>(labels.begin(), labels.end()).size(), labels.size()) << QStringList(labels).join(' ').toStdString();

  // On a narrow plot (here: a wide left margin, as many individual axes make it) the labels
  // keep their distance: fewer ticks, none running into the next.
  QMargins m = plot->Chart()->axisRect()->margins();
  // A 520-pixel left margin on the 1000-pixel page leaves well under half the width for the time
  // axis.
  m.setLeft(520);
  plot->Chart()->axisRect()->setMargins(m);
  plot->Chart()->replot();
  QCPAxis* x = plot->Chart()->xAxis;
  const QVector<double> ticks = x->tickVector();
  const QVector<QString> narrow = x->tickVectorLabels();
  ASSERT_GE(ticks.size(), 2) << plot->Chart()->axisRect()->width();
  const QFontMetrics fm(x->tickLabelFont());
  // The pixel gap between two neighbouring ticks must exceed the width of the later label;
  // otherwise the labels would overlap.
  for (int i = 1; i < ticks.size(); ++i)
    EXPECT_GT(x->coordToPixel(ticks[i]) - x->coordToPixel(ticks[i - 1]), fm.horizontalAdvance(narrow[i]))
        << QStringList(narrow).join(' ').toStdString();
}

// No two time labels read the same, also where the step is finer than the labels can
// show: a plot before its first sample (five seconds in halves) and a chosen "hh:nn"
// format over half a minute of seconds.
TEST_F(PlotFixture, NoTwoTimeLabelsReadTheSame) {
  Load(30);
  TDataAcquisitionPlotList& page = ShownPage();
  // Plot 0 has no curves and so no samples to draw. Plot 1 shows curve 0 with the hh:nn format
  // chosen by hand.
  page.AddPlot(QStringLiteral("Empty"));
  NewPlot(page, {0});
  page.Plot(1)->SetAutoTimeAxisFormat(false);
  page.Plot(1)->SetTimeAxisFormat(tafHourMin);
  for (int i = 0; i < 2; ++i) {
    // Each plot is made the current tab before it is redrawn and checked.
    page.SetCurrentIndex(i);
    TDataAcquisitionPlotItemList* plot = page.Plot(i);
    plot->Chart()->replot();
    const QVector<QString> labels = plot->Chart()->xAxis->tickVectorLabels();
    const std::string shown = QStringList(labels).join(' ').toStdString();
    EXPECT_GE(labels.size(), 1) << shown;
    EXPECT_EQ(QSet<QString>(labels.begin(), labels.end()).size(), labels.size()) << shown;
  }
}

// In the one-axis mode a button steps through the curves' axes, showing one axis at a time.
TEST_F(PlotFixture, ShowOneWithCurvesTwoAndThreeHiddenReturnsToCurveOne) {
  Load(100);
  TDataAcquisitionPlotList& page = ShownPage();
  TDataAcquisitionPlotItemList* plot = NewPlot(page, {0, 1, 2});
  plot->SetYAxisKind(yakIndividualOne);
  auto* next = plot->findChild<QPushButton*>(QStringLiteral("BtnNextYAxis"));
  ASSERT_TRUE(next && next->isEnabled());
  // Returns the index of the single visible axis, or -1 when none is visible. A second visible
  // axis fails the test.
  auto shownAxis = [&] {
    int shown = -1;
    for (int i = 0; i < plot->Count(); ++i)
      if (plot->Items(i)->FVertAxis->visible()) {
        EXPECT_EQ(shown, -1) << "only one axis at a time";
        shown = i;
      }
    return shown;
  };
  EXPECT_EQ(shownAxis(), 0);
  QTest::mouseClick(next, Qt::LeftButton);
  EXPECT_EQ(shownAxis(), 1);
  EXPECT_EQ(plot->Items(1)->FVertAxis->label(), QStringLiteral("Humidity"));

  // Two more steps from axis 1 pass axis 2 and wrap round to axis 0.
  QTest::mouseClick(next, Qt::LeftButton);
  QTest::mouseClick(next, Qt::LeftButton);
  ASSERT_EQ(shownAxis(), 0);
  QTest::mouseClick(plot->Items(1)->FLegendItem.FCheckBox, Qt::LeftButton);
  QTest::mouseClick(plot->Items(2)->FLegendItem.FCheckBox, Qt::LeftButton);
  // With curves 1 and 2 hidden, stepping on from axis 0 finds no other visible curve and stays on
  // axis 0.
  QTest::mouseClick(next, Qt::LeftButton);
  EXPECT_EQ(plot->FVisibleYAxis, 0);
  EXPECT_EQ(shownAxis(), 0);
}

TEST_F(PlotFixture, ACurveInTwoPlotsIsDrawnInBothEachWithItsOwnVisibility) {
  // 1000 records give enough samples for each drawing to produce more than 10 points.
  Load(1000);
  TDataAcquisitionPlotList& page = ShownPage();
  TDataAcquisitionPlotItemList* a = NewPlot(page, {0, 1});
  TDataAcquisitionPlotItemList* b = NewPlot(page, {0});
  // The second plot sits on a tab that is not shown, so both plots are given a size and drawn at
  // once before their point counts are read.
  for (TDataAcquisitionPlotItemList* p : {a, b}) {
    p->resize(900, 500);
    p->Chart()->replot(QCustomPlot::rpImmediateRefresh);
    EXPECT_GT(p->Items(0)->FGraph->LastPointCount(), 10u) << "the shared curve is drawn";
  }
  // Hiding it in one plot leaves the other alone.
  QTest::mouseClick(a->Items(0)->FLegendItem.FCheckBox, Qt::LeftButton);
  EXPECT_FALSE(a->Items(0)->FGraph->visible());
  EXPECT_TRUE(b->Items(0)->FGraph->visible());
  b->Chart()->replot(QCustomPlot::rpImmediateRefresh);
  EXPECT_GT(b->Items(0)->FGraph->LastPointCount(), 10u);
}

// A double-click on the active tab takes its plot out into a window of its own. The tab
// stays, with a word on where the plot went: the plot keeps its title in the files, its
// place and the page's commands, and a second double-click brings it back.
TEST_F(PlotFixture, AnUndockedPlotKeepsItsTabAndComesBack) {
  Load(100);
  TDataAcquisitionPlotList& page = ShownPage();
  NewPlot(page, {0});
  TDataAcquisitionPlotItemList* plot = NewPlot(page, {1});
  page.RenamePlot(1, QStringLiteral("Humidity"));
  page.SetCurrentIndex(1);
  QTabBar* bar = page.Tabs()->tabBar();
  auto* away = page.Tabs()->widget(1)->findChild<QLabel*>(QStringLiteral("LblPlotUndocked"));
  ASSERT_TRUE(away);

  // The double-click lands in the middle of tab 1, which is the current tab, as undocking
  // requires.
  QTest::mouseDClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
  auto* window = qobject_cast<TUndockDlg*>(plot->window());
  ASSERT_TRUE(window) << "the plot is in a window of its own";
  EXPECT_EQ(window->windowTitle(), QStringLiteral("Humidity"));
  EXPECT_TRUE(window->isVisible());
  EXPECT_TRUE(away->isVisible());
  ASSERT_EQ(page.PlotCount(), 2);
  EXPECT_EQ(page.Plot(1), plot);
  EXPECT_EQ(page.PlotDocs().at(1).Title, QStringLiteral("Humidity"));
  // The pause is set on the page, not on the plot, to check that the page's commands still reach a
  // plot that has left its tab.
  page.SetPaused(true);
  EXPECT_TRUE(plot->FPauseXAxis) << "the page's commands reach the undocked plot";

  // The same double-click docks the plot again: it returns under its tab page and the notice label
  // hides.
  QTest::mouseDClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
  EXPECT_EQ(plot->parentWidget(), page.Tabs()->widget(1));
  EXPECT_TRUE(plot->isVisible());
  EXPECT_FALSE(away->isVisible());

  // Closing its window brings it back as well; deleting an undocked plot leaves no window.
  QTest::mouseDClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
  ASSERT_TRUE(qobject_cast<TUndockDlg*>(plot->window()));
  // Closing the window docks the plot as well, the same way a double-click does.
  plot->window()->close();
  EXPECT_EQ(plot->parentWidget(), page.Tabs()->widget(1));
  QTest::mouseDClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
  // QPointer turns null when the window is destroyed. Sending the deferred deletes runs any
  // deleteLater() still pending, so the check sees the final state.
  QPointer<QWidget> undocked = plot->window();
  page.DeletePlot(1);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(undocked.isNull());
  EXPECT_EQ(page.PlotCount(), 1);
}

TEST_F(PlotFixture, AMillionSamplesAreDrawnAsOneSpanPerPixelColumn) {
  // One sample per second for a million seconds is about 11.6 days, which fits inside the 30-day
  // window.
  Load(1000000);
  TDataAcquisitionPlotList& page = ShownPage();
  TDataAcquisitionPlotItemList* plot = NewPlot(page, {0});
  plot->SetTimeAxisWindow(taw30days);
  plot->Chart()->replot(QCustomPlot::rpImmediateRefresh);
  // One span per pixel column yields about two points per column, its lowest and highest value. A
  // 900-pixel area must give more than 450 and at most 1804 points.
  const int width = plot->Chart()->axisRect()->width();
  const size_t points = plot->Items(0)->FGraph->LastPointCount();
  EXPECT_GT(points, size_t(width) / 2);
  EXPECT_LE(points, size_t(2 * width + 4));
  // Comparing addresses shows that the graph reads the device's store directly.
  EXPECT_EQ(plot->Items(0)->FGraph->Samples(), &FDevices.Items(0)->Samples())
      << "drawn from the store itself";
}

TEST_F(PlotFixture, EditLineRefusesAMinimumNotBelowTheMaximum) {
  Load(100);
  TDataAcquisitionPlotList& page = ShownPage();
  TDataAcquisitionPlotItemList* plot = NewPlot(page, {0, 1});
  // Clicking a curve's legend line opens its editor. The editor is not modal, so the page stays
  // usable.
  QTest::mouseClick(plot->Items(0)->FLegendItem.FLine, Qt::LeftButton);
  TEditLineDlg* dlg = page.EditLineDlg();
  ASSERT_TRUE(dlg && dlg->isVisible());
  EXPECT_FALSE(dlg->isModal());
  EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Edit Air temperature"));

  dlg->FCustomScale->setChecked(true);
  // Equal limits count as invalid; the minimum must be strictly lower.
  dlg->FMin->SetValue(50);
  dlg->FMax->SetValue(50);
  QString shown;
  // Armed before the click, because the warning box is modal and blocks Apply's click until the
  // box is closed.
  OnNextModal([&](QWidget* w) {
    shown = static_cast<QMessageBox*>(w)->text();
    static_cast<QMessageBox*>(w)->accept();
  });
  QTest::mouseClick(dlg->FBtnApply, Qt::LeftButton);
  EXPECT_EQ(shown, QStringLiteral("Minimum value must be less than maximum value"));
  EXPECT_TRUE(plot->Items(0)->FAutoScaleYAxis) << "nothing changed";

  // Valid limits switch the curve to a fixed scale, and the axis shows exactly -10..60.
  dlg->FMin->SetValue(-10);
  dlg->FMax->SetValue(60);
  QTest::mouseClick(dlg->FBtnApply, Qt::LeftButton);
  EXPECT_FALSE(plot->Items(0)->FAutoScaleYAxis);
  EXPECT_DOUBLE_EQ(plot->Items(0)->FVertAxis->range().lower, -10);
  EXPECT_DOUBLE_EQ(plot->Items(0)->FVertAxis->range().upper, 60);

  // "Next" moves the editor to the plot's following curve. From the last of the two curves it
  // wraps back to the first.
  QTest::mouseClick(dlg->FBtnNext, Qt::LeftButton);
  EXPECT_EQ(dlg->PlotItem(), plot->Items(1));
  QTest::mouseClick(dlg->FBtnNext, Qt::LeftButton);
  EXPECT_EQ(dlg->PlotItem(), plot->Items(0)) << "wraps to the first curve";

  // Another plot tab hides the editor.
  NewPlot(page, {2});
  page.SetCurrentIndex(1);
  EXPECT_FALSE(dlg->isVisible());
}

TEST_F(PlotFixture, AddPlotCancelledRemovesTheTabAndOkShowsTheChosenCurves) {
  Load(100);
  // The page lives on the stack, so it is destroyed at the end of the test, before the fixture's
  // devices.
  TDataAcquisitionPlotList page;
  page.SetDevices(&FDevices);
  page.show();
  auto* add = page.findChild<QPushButton*>(QStringLiteral("BtnAddPlot"));
  auto* del = page.findChild<QPushButton*>(QStringLiteral("BtnDeletePlot"));
  EXPECT_FALSE(del->isEnabled());
  // Cancelling the new-plot dialog removes the tab that Add had already created, leaving no plots
  // and the delete button still disabled.
  OnNextModal([](QWidget* w) { static_cast<QDialog*>(w)->reject(); });
  QTest::mouseClick(add, Qt::LeftButton);
  EXPECT_EQ(page.PlotCount(), 0);

  // In the curve grid, checking row 1 picks curve 1, and the spin box in column 3 sets that
  // curve's line width to 7.
  OnNextModal([](QWidget* w) {
    auto* dlg = static_cast<TEditPlotDlg*>(w);
    dlg->findChild<QLineEdit*>(QStringLiteral("EdName"))->setText(QStringLiteral("Room"));
    QTableWidget* grid = dlg->Grid(0);
    grid->item(1, 1)->setCheckState(Qt::Checked);
    static_cast<QSpinBox*>(grid->cellWidget(1, 3))->setValue(7);
    dlg->accept();
  });
  QTest::mouseClick(add, Qt::LeftButton);
  ASSERT_EQ(page.PlotCount(), 1);
  EXPECT_EQ(page.PlotTitle(0), QStringLiteral("Room"));
  ASSERT_EQ(page.Plot(0)->Count(), 1);
  EXPECT_EQ(page.Plot(0)->Items(0)->FDataItem, Curve(1));
  EXPECT_EQ(Curve(1)->LineWidth(), 7);
  EXPECT_TRUE(del->isEnabled());

  QString asked;
  // The delete confirmation names the plot. Answering Yes removes it.
  OnNextModal([&](QWidget* w) {
    asked = static_cast<QMessageBox*>(w)->text();
    static_cast<QMessageBox*>(w)->button(QMessageBox::Yes)->click();
  });
  QTest::mouseClick(del, Qt::LeftButton);
  EXPECT_EQ(asked, QStringLiteral("Are you sure you want to delete Room?"));
  EXPECT_EQ(page.PlotCount(), 0);
}

TEST_F(PlotFixture, PlotsSurviveANewParameterSelection) {
  Load(100);
  TDataAcquisitionPlotList page;
  page.SetDevices(&FDevices);
  NewPlot(page, {0, 2});
  // The plots record the device address and label of each curve before the curve list changes, so
  // CheckLinkedItems can find the curves again afterwards.
  page.StoreLinkedItems();
  // The selection rebuilds the curves: the middle one goes.
  FDevices.Items(0)->Delete(1);
  page.CheckLinkedItems();
  ASSERT_EQ(page.Plot(0)->Count(), 2);
  EXPECT_EQ(page.Plot(0)->Items(1)->FDataItem, Curve(1));
  EXPECT_EQ(page.Plot(0)->Items(1)->FDataItem->Title(), QStringLiteral("Valve opening"));
}

// Pictures for a person to look at: KV_SCREENSHOT_DIR names the folder.
TEST_F(PlotFixture, Screenshots) {
  const QString dir = qEnvironmentVariable("KV_SCREENSHOT_DIR");
  // These pictures are only written when the variable names a folder. Without it the test is
  // skipped, not failed.
  if (dir.isEmpty()) GTEST_SKIP() << "KV_SCREENSHOT_DIR not set";
  QDir().mkpath(dir);
  Load(3600);
  // Each style gets a fresh page, so nothing drawn under one style carries over to the other.
  // Spaces are removed from the style name so it can go into the file names.
  for (const char* style : {kStyleLight, kStyleDark}) {
    ASSERT_TRUE(ApplyVisualStyle(style));
    const QString tag = QString::fromLatin1(style).remove(QLatin1Char(' '));
    TDataAcquisitionPlotList page;
    page.SetDevices(&FDevices);
    page.resize(1200, 650);
    page.show();
    TDataAcquisitionPlotItemList* a = NewPlot(page, {0, 1, 2});
    a->SetTimeAxisWindow(taw1hour);
    NewPlot(page, {1});
    QApplication::processEvents();
    a->Chart()->replot(QCustomPlot::rpImmediateRefresh);
    // The tracking cursor is placed at the centre of the plot area, so the first picture shows it.
    a->TrackCursor(QPointF(a->Chart()->axisRect()->center()));
    EXPECT_TRUE(page.grab().save(dir + QStringLiteral("/plots_all_%1.png").arg(tag)));
    a->SetYAxisKind(yakIndividualOne);
    a->Chart()->replot(QCustomPlot::rpImmediateRefresh);
    EXPECT_TRUE(page.grab().save(dir + QStringLiteral("/plots_one_%1.png").arg(tag)));
    a->SetYAxisKind(yakCommon);
    a->Chart()->replot(QCustomPlot::rpImmediateRefresh);
    EXPECT_TRUE(page.grab().save(dir + QStringLiteral("/plots_common_%1.png").arg(tag)));
    EXPECT_TRUE(page.ScreenDumpImage().save(dir + QStringLiteral("/plots_dump_%1.png").arg(tag)));
  }
  // The light style is restored so that tests run later in the same process do not inherit the
  // dark one.
  ApplyVisualStyle(kStyleLight);
}

}  // namespace
}  // namespace kv
