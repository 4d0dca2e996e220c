// SPDX-License-Identifier: GPL-3.0-or-later
// The dialogs of the file and multi-device tools driven offscreen: what the user sees
// in the lists and grids after each click.
#include <gtest/gtest.h>

#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>

#include "devices/device_family_registry.h"
#include "devices/rdc210/rdc210_labels.h"
#include "tests/devices/test_family.h"
#include "tests/support/test_support.h"
#include "tools/ui/compare_settings_dlg.h"
#include "tools/ui/copy_tool_dlg.h"
#include "tools/ui/multi_config_setup_dlg.h"
#include "tools/ui/select_files_to_compare_dlg.h"
#include "widgets/grid.h"
#include "widgets/visual_style.h"

namespace kv {
namespace {

// Saves both styles of a dialog when KV_SCREENSHOT_DIR names a folder.
void Shoot(QWidget* w, const QString& name) {
  const QString dir = qEnvironmentVariable("KV_SCREENSHOT_DIR");
  if (dir.isEmpty()) return;
  w->show();
  for (bool dark : {false, true}) {
    ApplyVisualStyle(dark ? QStringLiteral("Onyx Blue") : QStringLiteral("Orrimet"));
    QTest::qWait(100);
    w->grab().save(QStringLiteral("%1/%2-%3.png").arg(dir, name, dark ? "dark" : "light"), "PNG");
  }
  ApplyVisualStyle(QStringLiteral("Orrimet"));
}

// A device without any input/output channel.
class TNoIOProperties : public TDeviceProperties {
 public:
  TNoIOProperties() : TDeviceProperties(dtQVA, 0, 0, 0, 0, 0, test::TestIOAddresses(), {}, {}) {}

 protected:
  void DoAddParameters(TModbusParameterList* l) override {
    l->AddParameter({.WPXLabel = "p01",
                     .Group1 = "Main",
                     .Group2 = "Sub",
                     .Name = "Speed",
                     .Description = "Speed",
                     .Min = 0,
                     .Max = 10,
                     .Factory = 1,
                     .ParamType = mptInt,
                     .MajorVersion = 1,
                     .ModbusAddress = 100});
  }
  void DoAddIOValues(TModBusIOList*, TIOKind) override {}
};

QString SaveFile(const test::TTempDir& dir, const QString& name, TDeviceType t, int count) {
  TDevicePropertiesList list(t, FamilyFactory());
  for (int i = 0; i < count; ++i) list.AddDevice();
  const QString file = dir.File(name);
  EXPECT_TRUE(list.SaveToFile(file));
  return file;
}

TEST(ToolsDialogs, SelectFilesToCompare) {
  test::TTempDir dir;
  const QString store4 = SaveFile(dir, "Store4.kvset", dtRDC210, 3);
  const QString cold = SaveFile(dir, "Cold room.kvset", dtRDC210, 1);
  const QString valve = SaveFile(dir, "Valve.kvset", dtQVA, 1);
  TSelectFilesToCompareDlg dlg;
  QStringList boxes;
  QMessageBox::StandardButton answer = QMessageBox::No;
  dlg.MessageBoxHook = [&](QMessageBox::Icon, const QString& text, QMessageBox::StandardButtons) {
    boxes << text;
    return answer;
  };
  QStringList chosen;
  dlg.GetOpenFileNames = [&] { return chosen; };
  auto* files = dlg.findChild<QListWidget*>("LBFiles");
  auto* devices = dlg.findChild<QListWidget*>("LBDeviceInFile");
  auto* up = dlg.findChild<QPushButton*>("BtnMoveUp");
  auto* down = dlg.findChild<QPushButton*>("BtnMoveDown");
  auto* del = dlg.findChild<QPushButton*>("BtnDeleteFile");
  dlg.SetComparer({{dir.File("gone.kvset")}, {0}});
  dlg.show();
  // The RDC 260 is not offered; a remembered file that is gone is not listed.
  EXPECT_FALSE(dlg.findChild<QRadioButton*>("RBRDC260")->isVisible());
  EXPECT_TRUE(dlg.findChild<QRadioButton*>("RBRDC210")->isChecked());
  EXPECT_EQ(files->count(), 0);
  EXPECT_FALSE(del->isEnabled());

  // A QVA file among RDC 210 files is refused; the others are added.
  chosen = {store4, valve, cold};
  QTest::mouseClick(dlg.findChild<QPushButton*>("BtnAddFiles"), Qt::LeftButton);
  ASSERT_EQ(boxes.size(), 1);
  EXPECT_TRUE(boxes[0].startsWith("Device in file:\n    " + valve + "\nIs of type QVA\n")) << boxes[0].toStdString();
  ASSERT_EQ(files->count(), 2);
  EXPECT_EQ(files->currentRow(), 1);
  EXPECT_TRUE(up->isEnabled());
  EXPECT_FALSE(down->isEnabled());

  // The first file's devices, counted from 0; the click is the file's choice.
  files->setCurrentRow(0);
  EXPECT_EQ(devices->count(), 3);
  EXPECT_EQ(devices->item(2)->text(), "Device 2");
  devices->setCurrentRow(2);
  QTest::mouseClick(down, Qt::LeftButton);
  EXPECT_EQ(files->currentRow(), 1);
  EXPECT_EQ(files->item(1)->text(), store4);
  EXPECT_EQ(devices->currentRow(), 2);
  Shoot(&dlg, "select-files-to-compare");

  // Another family asks first; No keeps the family and the files.
  QTest::mouseClick(dlg.findChild<QRadioButton*>("RBQVA"), Qt::LeftButton);
  EXPECT_EQ(boxes.last(), "Changing device type will clear list of selected files. Do you want to continue?");
  EXPECT_TRUE(dlg.findChild<QRadioButton*>("RBRDC210")->isChecked());
  EXPECT_EQ(files->count(), 2);

  TKelvantoFileComparer comparer;
  dlg.GetComparer(comparer);
  EXPECT_EQ(comparer.FFiles, (QStringList{cold, store4}));
  EXPECT_EQ(comparer.FDeviceInFile, (std::vector<int>{0, 2}));

  // OK with one file stays open with the message.
  QTest::mouseClick(del, Qt::LeftButton);
  EXPECT_EQ(files->count(), 1);
  dlg.accept();
  EXPECT_EQ(boxes.last(), "Select at least 2 files to compare");
  EXPECT_TRUE(dlg.isVisible());

  // Yes empties the list for the new family.
  answer = QMessageBox::Yes;
  QTest::mouseClick(dlg.findChild<QRadioButton*>("RBQVA"), Qt::LeftButton);
  EXPECT_EQ(files->count(), 0);
  EXPECT_EQ(dlg.GetDeviceInFiles(), dtQVA);
}

TEST(ToolsDialogs, CompareSettingsMarksDifferingRows) {
  TDevicePropertiesList devices(dtRDC210, FamilyFactory());
  devices.AddDevice();
  devices.AddDevice();
  devices.Items(1)->MBItem(rdc210::R01)->SetIntValue(devices.Items(0)->MBItem(rdc210::R01)->IntValue() + 5);
  TCompareSettingsDlg dlg;
  dlg.CompareSettings(devices, {}, {"Store4. Device 2"}, {});
  TKvGridModel* m = dlg.GridParameters()->Model();
  EXPECT_EQ(m->Cell(0, 0), "Label ID");
  EXPECT_EQ(m->Cell(0, 1), "Parameter name");
  // A missing name is filled with the default heading.
  EXPECT_EQ(m->Cell(0, 2), "Store4. Device 2");
  EXPECT_EQ(m->Cell(0, 3), "Device 2");
  int marked = 0;
  for (int r = 1; r < m->RowCount(); ++r) {
    const bool differs = m->Cell(r, 2).compare(m->Cell(r, 3), Qt::CaseInsensitive) != 0;
    EXPECT_EQ(m->RowColor(r) == QColor(251, 213, 181), differs) << m->Cell(r, 0).toStdString();
    if (differs) {
      ++marked;
      EXPECT_EQ(m->data(m->index(r, 2), Qt::ForegroundRole).value<QColor>(), QColor(Qt::black));
    }
  }
  EXPECT_EQ(marked, 1);
  EXPECT_TRUE(dlg.PageControl()->isVisibleTo(&dlg));
  EXPECT_EQ(dlg.GridIO()->Model()->Cell(0, 0), "Channel");
  Shoot(&dlg, "compare-settings");

  // Devices without any input/output channel: the parameters alone.
  auto a = TDeviceProperties::Create<TNoIOProperties>();
  TDevicePropertiesList plain(dtQVA, {}, false);
  plain.Add(a.get());
  plain.Add(a.get());
  TCompareSettingsDlg noIO;
  noIO.CompareSettings(plain, {}, {}, {});
  noIO.show();
  EXPECT_FALSE(noIO.PageControl()->isVisible());
  EXPECT_TRUE(noIO.GridParameters()->isVisible());
}

TEST(ToolsDialogs, CopyToolCopiesToCheckedDevices) {
  TDevicePropertiesList devices(dtRDC210, FamilyFactory());
  for (int i = 0; i < 3; ++i) devices.AddDevice();
  const int before = devices.Items(0)->MBItem(rdc210::R01)->IntValue();
  devices.Items(0)->MBItem(rdc210::R01)->SetIntValue(before + 3);
  // A row unique to each device keeps its own value in every target.
  TModbusItem* unique = nullptr;
  for (int i = 0; i < devices.Items(0)->Params()->Count() && !unique; ++i)
    if (devices.Items(0)->Params()->Items(i)->FUniqueValue) unique = devices.Items(0)->Params()->Items(i);
  ASSERT_NE(unique, nullptr);
  const int uniqueIndex = devices.Items(0)->Params()->IndexOfLabel(unique->WPXLabel());
  for (int d = 0; d < 3; ++d) devices.Items(d)->Params()->Items(uniqueIndex)->SetIntValue(d + 1);

  TCopyToolDlg dlg;
  dlg.SetDevicePropertiesList(&devices, 0);
  dlg.show();
  EXPECT_EQ(dlg.SourceList()->currentRow(), 0);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(dlg.TargetList()->item(i)->checkState(), Qt::Checked);
  QTest::mouseClick(dlg.findChild<QPushButton*>("BtnCopy"), Qt::LeftButton);
  QStringList texts;
  for (int i = 0; i < 3; ++i) {
    texts << dlg.TargetList()->item(i)->text();
    EXPECT_EQ(dlg.TargetList()->item(i)->checkState(), Qt::Unchecked);
  }
  EXPECT_EQ(texts, (QStringList{"Device 1", "Device 2 = Device 1", "Device 3 = Device 1"}));
  for (int d = 0; d < 3; ++d) {
    SCOPED_TRACE(d);
    EXPECT_EQ(devices.Items(d)->MBItem(rdc210::R01)->IntValue(), before + 3);
    EXPECT_EQ(devices.Items(d)->Params()->Items(uniqueIndex)->IntValue(), d + 1);
  }
  Shoot(&dlg, "copy-tool");
}

TEST(ToolsDialogs, MultiConfigSetupAddresses) {
  TMultiConfigSetupDlg dlg;
  TKvGridModel* m = dlg.Grid()->Model();
  // One configured device: two rows, the second after the first.
  dlg.SetCurrentDevices({7});
  EXPECT_EQ(dlg.CountEditor()->value(), 2);
  EXPECT_EQ(m->Cell(0, 0), "Device");
  EXPECT_EQ(m->Cell(0, 1), "Modbus Device ID");
  EXPECT_EQ(m->Cell(2, 0), "Device 2");
  EXPECT_EQ(dlg.Addresses(), (std::vector<quint32>{7, 8}));

  // Raising the count continues after the highest address.
  dlg.SetCurrentDevices({5, 9, 7});
  dlg.CountEditor()->setValue(5);
  EXPECT_EQ(dlg.Addresses(), (std::vector<quint32>{5, 9, 7, 10, 11}));
  EXPECT_EQ(m->Cell(5, 0), "Device 5");
  // A row emptied by the user takes the highest above it + 1 when the count changes.
  m->SetCell(2, 1, "");
  dlg.CountEditor()->setValue(4);
  EXPECT_EQ(dlg.Addresses(), (std::vector<quint32>{5, 6, 7, 10}));
  EXPECT_EQ(dlg.DeviceCount(), 4);

  // The scan's addresses replace the rows as found.
  dlg.OnScan = [](std::vector<quint32>& found) {
    found = {3, 1};
    return true;
  };
  dlg.show();
  QTest::mouseClick(dlg.findChild<QPushButton*>("BtnScan"), Qt::LeftButton);
  EXPECT_EQ(dlg.Addresses(), (std::vector<quint32>{3, 1}));
  EXPECT_EQ(dlg.CountEditor()->value(), 2);
  Shoot(&dlg, "multi-config-setup");
}

}  // namespace
}  // namespace kv
