// SPDX-License-Identifier: GPL-3.0-or-later
// The plain parameter list of a device frame: every parameter of the shown description,
// refreshed when another description is shown or the device's software changes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>

#include "devices/device_family_registry.h"
#include "devices/rdc210/rdc210_labels.h"
#include "model/process_state.h"
#include "screens/frame_plain_parameters.h"
#include "screens/plain_parameter_rows.h"
#include "widgets/grid.h"
#include "widgets/grid_model.h"
#include "widgets/visual_style.h"

using namespace kv;

namespace {
// The grid row of a parameter code; -1 when it is not listed.
int RowOf(const TKvGridModel* m, const QString& code) {
  for (int r = 1; r < m->RowCount(); ++r)
    if (m->Cell(r, 0) == code) return r;
  return -1;
}
}  // namespace

TEST(FramePlainParameters, ListsTheParametersAndFollowsUpdateUIFromProperties) {
  auto a = CreateFamilyProperties(dtRDC210, TDeviceVersion{2, 10});
  auto b = CreateFamilyProperties(dtRDC210, TDeviceVersion{2, 10});
  a->Params()->Params(rdc210::S17)->SetIntValue(7);
  b->Params()->Params(rdc210::S17)->SetIntValue(42);

  TFramePlainParameters frame;
  TKvGridModel* m = frame.Grid()->Model();
  EXPECT_EQ(m->RowCount(), 1);  // only the header without a device
  EXPECT_EQ(m->Cell(0, 0), "Code");
  EXPECT_EQ(m->Cell(0, 3), "Visible");

  frame.UpdateUIFromProperties(a.get(), false, false);
  EXPECT_EQ(m->RowCount(), a->Params()->Count() + 1);
  const int r = RowOf(m, "S17");
  ASSERT_GT(r, 0);
  EXPECT_EQ(m->Cell(r, 1), "Cooling time");
  EXPECT_EQ(m->Cell(r, 2), "7 min");
  EXPECT_EQ(m->Cell(r, 3), "Yes");

  frame.UpdateUIFromProperties(b.get(), false, true);
  EXPECT_EQ(frame.DeviceProperties, b.get());
  EXPECT_EQ(m->Cell(RowOf(m, "S17"), 2), "42 min");
}

TEST(FramePlainParameters, VisibilityFollowsTheDevicesSoftware) {
  const TDeviceVersion before = CurrentDeviceVersion();
  auto props = CreateFamilyProperties(dtRDC210, TDeviceVersion{2, 10});
  // The reheat state exists from 1.60 on; while connected, older software hides it.
  const bool offline = Offline();
  SetOffline(false);
  props->SetVersion(TDeviceVersion{1, 20});
  const QString code = "S31";
  TFramePlainParameters frame;
  frame.UpdateUIFromProperties(props.get(), false, false);
  TKvGridModel* m = frame.Grid()->Model();
  EXPECT_EQ(m->Cell(RowOf(m, code), 3), "No");
  frame.DeviceVersionChanged(2, 10);
  EXPECT_EQ(props->Version(), (TDeviceVersion{2, 10}));
  EXPECT_EQ(m->Cell(RowOf(m, code), 3), "Yes");
  SetCurrentDeviceVersion(before);
  SetOffline(offline);
}

TEST(FramePlainParameters, ReadAndWriteWithoutALinkSayWhy) {
  auto props = CreateFamilyProperties(dtRDC210);
  TFramePlainParameters frame;
  frame.UpdateUIFromProperties(props.get(), false, false);
  EXPECT_FALSE(frame.ReadParameters());
  EXPECT_EQ(frame.ParamErrors, QStringList({"No device connected"}));
  EXPECT_FALSE(frame.WriteParameters(false));
  EXPECT_EQ(frame.ParamErrors, QStringList({"No device connected"}));
}

// Screenshots for a person to look at: KV_SCREENSHOT_DIR names the folder.
TEST(FramePlainParameters, RendersInBothStyles) {
  const QString dir = qEnvironmentVariable("KV_SCREENSHOT_DIR");
  if (dir.isEmpty()) GTEST_SKIP() << "KV_SCREENSHOT_DIR not set";
  auto props = CreateFamilyProperties(dtRDC210, TDeviceVersion{2, 10});
  for (const QString& style : {QStringLiteral("Orrimet"), QStringLiteral("Onyx Blue")}) {
    ASSERT_TRUE(ApplyVisualStyle(style));
    TFramePlainParameters frame;
    frame.UpdateUIFromProperties(props.get(), false, false);
    frame.resize(760, 520);
    frame.show();
    QApplication::processEvents();
    const QString file = QDir(dir).filePath("plain_frame_" + QString(style).remove(' ') + ".png");
    EXPECT_TRUE(frame.grab().save(file));
  }
}
