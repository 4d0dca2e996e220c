// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>

#include "base/ini_file.h"
#include "devices/rdc210/rdc210_properties.h"
#include "model/process_state.h"
#include "screens/rdc210/io/frame_io_config.h"
#include "widgets/grid.h"
#include "widgets/toggle_switch.h"
#include "widgets/visual_style.h"

using namespace kv;

namespace {
// A DX controller with two pulse valves (relay outputs 5 and 6 taken) and the four frames
// of the "I/O Configuration" tab, messages caught.
struct IoConfigFrames : ::testing::Test {
  void SetUp() override {
    SetOffline(false);
    SetCurrentDeviceVersion(2, 5);
    FDevice = CreateRDC210FamilyProperties(dtRDC210);
    TIniFile ini;
    for (auto [code, value] : {std::pair{"R01", 2}, {"R2B", 8}, {"D1A", 1}, {"D40", 2}})
      ini.WriteInteger("Properties_0_Parameters", code, value);
    FDevice->LoadFromFile(ini, "Properties_0");
    FHost = std::make_unique<QWidget>();
    auto* lay = new QVBoxLayout(FHost.get());
    for (TIOKind k : {ioDigitalIn, ioDigitalOut, ioAnalogIn, ioAnalogOut}) {
      auto* f = new TFrameIOConfig(FHost.get());
      f->SetHandler(FDevice->IOHandler(k));
      f->OnMessageDlg = [this](QObject*, const QString& msg, int, QMessageBox::StandardButtons, QMessageBox::Icon) {
        FMessages << msg;
        return QMessageBox::Ok;
      };
      bool tooMany = true, wrong = true;
      f->SetIO(tooMany, wrong);
      EXPECT_FALSE(tooMany) << k;
      EXPECT_FALSE(wrong) << k;
      lay->addWidget(f);
      FFrames[k] = f;
    }
    FHost->resize(900, 1200);
    FHost->show();
    QApplication::processEvents();
  }
  void TearDown() override {
    FHost.reset();
    SetOffline(true);
  }
  TModBusIO* IO(TIOKind k, const QString& description) {
    TIOHandler* h = FDevice->IOHandler(k);
    return h->IOList()->IO(h->IndexOfDescription(description));
  }

  std::unique_ptr<TDeviceProperties> FDevice;
  std::unique_ptr<QWidget> FHost;
  TFrameIOConfig* FFrames[4] = {};
  QStringList FMessages;
};
}  // namespace

TEST_F(IoConfigFrames, DownFromFourJumpsOverBothRelayOutputs) {
  TFrameIOConfig* f = FFrames[ioDigitalOut];
  TKvGrid* g = f->Grid();
  EXPECT_EQ(g->Model()->Cell(0, 0), "Digital output");
  EXPECT_EQ(g->Model()->Cell(0, 1), "Active at");
  EXPECT_EQ(g->Model()->Cell(4, 0), "Digital output 4");
  // The relay rows cannot move.
  f->SelectRow(5);
  EXPECT_FALSE(f->UpButton()->isEnabled());
  EXPECT_FALSE(f->DownButton()->isEnabled());

  f->SelectRow(4);
  const QString moved = g->Model()->Cell(4, 2);
  const QString was7 = g->Model()->Cell(7, 2);
  ASSERT_TRUE(f->DownButton()->isEnabled());
  QTest::mouseClick(f->DownButton(), Qt::LeftButton);
  EXPECT_EQ(f->SelectedRow(), 7);
  EXPECT_EQ(g->Model()->Cell(7, 2), moved);
  EXPECT_EQ(g->Model()->Cell(4, 2), was7);
  if (!moved.isEmpty()) EXPECT_EQ(IO(ioDigitalOut, moved)->FPhysicalIO, 7);  // taken back at once

  // The "Active at" switch writes the position's polarity back.
  auto* sw = g->findChild<TToggleSwitch*>("ActiveAt2");
  ASSERT_TRUE(sw);
  EXPECT_GE(g->columnWidth(1), sw->sizeHint().width() + 10);
  QTest::mouseClick(sw, Qt::LeftButton);
  EXPECT_EQ(g->Model()->Cell(2, 1), "Off");
  EXPECT_EQ(FDevice->IOHandler(ioDigitalOut)->ActiveOn(2), ooOff);
}

// A row dragged with the mouse takes its function to the row it is dropped on, and the
// assignment is taken back at once; a relay output's row does not drag.
TEST_F(IoConfigFrames, DraggingARowMovesItsFunction) {
  TFrameIOConfig* f = FFrames[ioDigitalOut];
  TKvGrid* g = f->Grid();
  QWidget* vp = g->viewport();
  // The middle of a row's function cell; row -1 is just above the grid.
  auto at = [&](int row) {
    const QPoint centre = g->visualRect(g->Model()->index(std::max(row, 1), 2)).center();
    return row < 0 ? QPoint(centre.x(), -5) : centre;
  };
  auto drag = [&](int from, int to) {
    QTest::mousePress(vp, Qt::LeftButton, {}, at(from));
    QTest::mouseMove(vp, at(from) + QPoint(0, 3));
    QTest::mouseMove(vp, at(to));
    auto* line = g->findChild<QWidget*>("DropLine");
    EXPECT_TRUE(line && line->isVisible()) << "the line shows where the row goes";
    QTest::mouseRelease(vp, Qt::LeftButton, {}, at(to));
  };
  const QString first = g->Model()->Cell(1, 2), second = g->Model()->Cell(2, 2), third = g->Model()->Cell(3, 2);
  ASSERT_FALSE(first.isEmpty());
  drag(1, 3);
  EXPECT_EQ(g->Model()->Cell(1, 2), second);
  EXPECT_EQ(g->Model()->Cell(2, 2), third);
  EXPECT_EQ(g->Model()->Cell(3, 2), first);
  EXPECT_EQ(f->SelectedRow(), 3);
  EXPECT_EQ(IO(ioDigitalOut, first)->FPhysicalIO, 3);
  EXPECT_FALSE(g->findChild<QWidget*>("DropLine")->isVisible());

  // Dragged above the grid, a row goes to the first position.
  drag(3, -1);
  EXPECT_EQ(g->Model()->Cell(1, 2), first);
  drag(1, 3);

  const QString relay = g->Model()->Cell(5, 2);
  QTest::mousePress(vp, Qt::LeftButton, {}, at(5));
  QTest::mouseMove(vp, at(5) + QPoint(0, 3));
  QTest::mouseMove(vp, at(1));
  QTest::mouseRelease(vp, Qt::LeftButton, {}, at(1));
  EXPECT_EQ(g->Model()->Cell(5, 2), relay);
  EXPECT_EQ(g->Model()->Cell(1, 2), second);
  EXPECT_TRUE(FMessages.isEmpty()) << FMessages.join('\n').toStdString();
}

TEST_F(IoConfigFrames, CurrentTypeRefusedAboveInputFourAndRangeOnlyForTemperatureSignals) {
  TFrameIOConfig* f = FFrames[ioAnalogIn];
  TModBusIO* air = IO(ioAnalogIn, "Ther. air");
  // Put "Ther. air" on input 5 (swapping with what was there).
  for (int r = 1; r <= 8; ++r)
    if (f->Assignment().IOAt(r) == air) {
      TModBusIO* other = f->Assignment().IOAt(5);
      air->FPhysicalIO = 5;
      if (other) other->FPhysicalIO = r;
    }
  bool tooMany = false, wrong = false;
  f->SetIO(tooMany, wrong);
  ASSERT_EQ(f->Assignment().IOAt(5), air);
  auto* type = f->Grid()->findChild<QComboBox*>("Type5");
  ASSERT_TRUE(type);
  const QString before = type->currentText();
  const int mA = type->findText("4-20 mA");
  ASSERT_GE(mA, 0);
  type->setCurrentIndex(mA);
  emit type->activated(mA);
  QApplication::processEvents();
  EXPECT_EQ(FMessages, QStringList{"4-20 mA input only allowed in Analog Input 1 to Analog Input 4"});
  EXPECT_EQ(air->SelectedTypeText(), before);
  EXPECT_EQ(type->currentText(), before);

  // PT1000: fixed range, no spin edit; "0-20 mA" on input 1 to 4: editable, stored in °C.
  ASSERT_EQ(before, "PT1000");
  EXPECT_FALSE(f->Grid()->indexWidget(f->Grid()->Model()->index(5, 3)));
  QTest::mouseClick(FFrames[ioAnalogIn]->UpButton(), Qt::LeftButton);  // nothing selected: nothing moves
  f->SelectRow(5);
  QTest::mouseClick(f->UpButton(), Qt::LeftButton);
  ASSERT_EQ(f->Assignment().IOAt(4), air);
  TKvGrid* g = f->Grid();
  auto* type4 = qobject_cast<QComboBox*>(g->indexWidget(g->Model()->index(4, 2)));
  ASSERT_TRUE(type4);
  const int mA0 = type4->findText("0-20 mA");
  type4->setCurrentIndex(mA0);
  emit type4->activated(mA0);
  QApplication::processEvents();
  EXPECT_EQ(air->SelectedTypeText(), "0-20 mA");
  auto* max = qobject_cast<QDoubleSpinBox*>(g->indexWidget(g->Model()->index(4, 4)));
  ASSERT_TRUE(max);
  max->setValue(55.5);
  EXPECT_FLOAT_EQ(air->FIOMax, 55.5f);
  EXPECT_EQ(f->Grid()->Model()->Cell(4, 4), "55.5");
}

// Pictures of the tab's content in both styles, for looking at by eye.
TEST_F(IoConfigFrames, Screenshots) {
  const QString dir = qEnvironmentVariable("KV_SCREENSHOT_DIR");
  if (dir.isEmpty()) GTEST_SKIP() << "KV_SCREENSHOT_DIR not set";
  FHost->resize(760, 1150);
  for (bool dark : {false, true}) {
    ApplyVisualStyle(QString::fromLatin1(dark ? kStyleDark : kStyleLight));
    QTest::qWait(100);
    FHost->grab().save(QStringLiteral("%1/io-config-%2.png").arg(dir, dark ? "dark" : "light"));
  }
  ApplyVisualStyle(QString::fromLatin1(kStyleLight));
}
