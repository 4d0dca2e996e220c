// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "acquisition/workspace/additional_params_file.h"
#include "acquisition/workspace/parameter_selection.h"
#include "acquisition/workspace/workspace_document.h"
#include "acquisition/workspace/workspace_texts.h"
#include "devices/device_properties_list.h"
#include "devices/rdc210/rdc210_properties.h"
#include "tests/acquisition/acq_test_util.h"
#include "tests/support/test_support.h"

using namespace kv;

namespace {

// Two devices (addresses 1 and 2) with curves r0, r1 / r0 of their own parameter lists.
struct TwoDevices {
  TModbusParameterList P1, P2;
  TDataAcquisitionDeviceList List;
  TwoDevices() {
    auto* a = List.Add(1, "A", 0);
    a->AddItem(test::AddParam(P1, "r0", 100));
    a->AddItem(test::AddParam(P1, "r1", 101));
    List.Add(2, "B", 1)->AddItem(test::AddParam(P2, "r0", 100));
  }
};

}  // namespace

// Plot items and table rows that name a device or a curve beyond the loaded recording are
// skipped when a measurement file is read; the rest keep their order and scale keys.
TEST(WorkspaceDocument, ReferencesBeyondTheLoadedDevicesAreSkipped) {
  TwoDevices t;
  TIniFile ini;
  ini.WriteInteger("Plots", "NumPlots", 1);
  ini.WriteInteger("Plot_0", "NumPlotItems", 4);
  const int refs[4][2] = {{0, 1}, {5, 0}, {1, 3}, {1, 0}};
  for (int k = 0; k < 4; ++k) {
    ini.WriteInteger("Plot_0", "PlotItem_" + std::to_string(k) + "_DeviceIdx", refs[k][0]);
    ini.WriteInteger("Plot_0", "PlotItem_" + std::to_string(k) + "_ItemIdx", refs[k][1]);
  }
  ini.WriteBool("Plot_0", "PlotItem_3_AutoScaleYAxis", false);
  ini.WriteFloat("Plot_0", "PlotItem_3_FixedYMax", 12.5);
  ini.WriteInteger("Grids", "NumGrids", 1);
  ini.WriteString("Grid_0", "Title", "T");
  ini.WriteInteger("Grid_0", "NumItems", 4);
  for (int k = 0; k < 4; ++k) {
    ini.WriteInteger("Grid_0_Item_" + std::to_string(k), "DeviceIdx", refs[k][0]);
    ini.WriteInteger("Grid_0_Item_" + std::to_string(k), "ItemIdx", refs[k][1]);
  }

  TAcqWorkspaceDocument doc(&t.List);
  doc.ReadDataConfig(ini);
  ASSERT_EQ(doc.FPlots.size(), 1u);
  EXPECT_EQ(doc.FPlots[0].Title, "Plot 1");  // the read default
  EXPECT_EQ(doc.FPlots[0].TimeAxisWindow, "taw1hour");
  ASSERT_EQ(doc.FPlots[0].Items.size(), 2u);
  EXPECT_EQ(doc.FPlots[0].Items[0].DataItem, t.List.Items(0)->Items(1));
  EXPECT_EQ(doc.FPlots[0].Items[1].DataItem, t.List.Items(1)->Items(0));
  EXPECT_FALSE(doc.FPlots[0].Items[1].AutoScaleYAxis);
  EXPECT_DOUBLE_EQ(doc.FPlots[0].Items[1].FixedYMax, 12.5);
  ASSERT_EQ(doc.FGrids.Count(), 1);
  const auto& rows = doc.FGrids.Items(0)->FItems;
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].FDataItem, t.List.Items(0)->Items(1));
  EXPECT_EQ(rows[1].FDataItem, t.List.Items(1)->Items(0));
}

// Both files round-trip: the measurement file by position, the settings file by label,
// so a settings file still finds a curve that moved within its device.
TEST(WorkspaceDocument, FilesRoundTripAndSettingsFindCurvesByLabel) {
  TwoDevices t;
  TAcqWorkspaceDocument doc(&t.List);
  TPlotDoc p;
  p.Title = "Temps";
  p.YAxisKind = "yakCommon";
  p.LastValueInLegend = false;
  p.Items.push_back({{}, 0, 1, t.List.Items(0)->Items(1), false, -5, 40});
  doc.FPlots.push_back(p);
  auto* g = doc.FGrids.Add("Values");
  g->AddGridItem(1, 0);
  g->AddGridItem(0, 1);
  doc.FNotes = QStringList{"first", "", "third; with = signs"};

  TIniFile data;
  doc.WriteDataConfig(data);
  TAcqWorkspaceDocument back(&t.List);
  back.ReadDataConfig(data);
  ASSERT_EQ(back.FPlots.size(), 1u);
  EXPECT_EQ(back.FPlots[0].Title, "Temps");
  EXPECT_EQ(back.FPlots[0].YAxisKind, "yakCommon");
  EXPECT_FALSE(back.FPlots[0].LastValueInLegend);
  EXPECT_DOUBLE_EQ(back.FPlots[0].Items[0].FixedYMin, -5);
  EXPECT_EQ(back.FGrids.Items(0)->FTitle, "Values");
  EXPECT_EQ(back.FGrids.Items(0)->Count(), 2);
  EXPECT_EQ(back.FNotes, doc.FNotes);

  TIniFile settings;
  doc.WriteSettingsConfig(settings);
  EXPECT_EQ(settings.ReadString("Grid_0", "GridItem_1_MBLabel"), "r1");
  // The same labels in another order: r1 is now the first curve of device 0.
  TModbusParameterList q;
  TDataAcquisitionDeviceList other;
  auto* a = other.Add(1, "A", 0);
  a->AddItem(test::AddParam(q, "R1", 101));  // letter case differs
  a->AddItem(test::AddParam(q, "r0", 100));
  other.Add(2, "B", 1)->AddItem(test::AddParam(q, "x9", 109));  // r0 is gone on device 1
  TAcqWorkspaceDocument restored(&other);
  restored.ReadSettingsConfig(settings);
  ASSERT_EQ(restored.FPlots[0].Items.size(), 1u);
  EXPECT_EQ(restored.FPlots[0].Items[0].DataItem, other.Items(0)->Items(0));
  EXPECT_FALSE(restored.FPlots[0].Items[0].AutoScaleYAxis);
  ASSERT_EQ(restored.FGrids.Items(0)->Count(), 1);
  EXPECT_EQ(restored.FGrids.Items(0)->FItems[0].FItemIdx, 0);
}

// After a new parameter selection, rows and plot items find their curves by device
// address and label; a table whose only curve went with its device disappears, a plot
// stays (empty).
TEST(WorkspaceDocument, RelinkAfterANewSelection) {
  TwoDevices t;
  TAcqWorkspaceDocument doc(&t.List);
  doc.FGrids.Add("Keep")->AddGridItem(0, 1);
  doc.FGrids.Add("Gone")->AddGridItem(1, 0);
  TPlotDoc p;
  p.Items.push_back({{}, 1, 0, t.List.Items(1)->Items(0)});
  p.Items.push_back({{}, 0, 1, t.List.Items(0)->Items(1)});
  doc.FPlots.push_back(p);

  doc.StoreLinkedItems();
  // The new selection: only device 1 with r1 then r0; device 2 left out.
  TModbusItem* r1 = t.List.Items(0)->Items(1)->FModbusItem;
  TModbusItem* r0 = t.List.Items(0)->Items(0)->FModbusItem;
  t.List.Clear();
  auto* a = t.List.Add(1, "A", 0);
  a->AddItem(r1);
  a->AddItem(r0);
  doc.CheckLinkedItems();

  ASSERT_EQ(doc.FGrids.Count(), 1);
  EXPECT_EQ(doc.FGrids.Items(0)->FTitle, "Keep");
  EXPECT_EQ(doc.FGrids.Items(0)->FItems[0].FItemIdx, 0);
  EXPECT_EQ(doc.FGrids.Items(0)->FItems[0].FDataItem, a->Items(0));
  ASSERT_EQ(doc.FPlots.size(), 1u);
  ASSERT_EQ(doc.FPlots[0].Items.size(), 1u);
  EXPECT_EQ(doc.FPlots[0].Items[0].DataItem, a->Items(0));
}

// Selecting parameters only on the second of two configured devices gives a recording of
// one device; the titles carry the device name until "Apply names" sees one device.
TEST(ParameterSelection, OnlyTheSecondDeviceThenApplyNames) {
  TModbusParameterList p1, p2;
  test::AddParam(p1, "r0", 100);
  TModbusItem* b0 = test::AddParam(p2, "r0", 100);
  TModbusItem* b1 = test::AddParam(p2, "r1", 101);
  std::vector<TSelectionPage> pages(2);
  pages[0] = {"Left", 0, 1, {{sgkParameters, "Parameters", {{p1.Items(0), 0, "", true, false}}}}};
  pages[1] = {"Right", 1, 2, {{sgkParameters, "Parameters", {{b0, 0, "", true, true}, {b1, 1, "", true, true}}}}};
  TDataAcquisitionDeviceList list;
  ApplySelection(pages, list);
  ASSERT_EQ(list.Count(), 1);
  EXPECT_EQ(list.Items(0)->FDeviceAddress, 2u);
  EXPECT_EQ(list.Items(0)->FDeviceIndex, 1);
  EXPECT_EQ(list.Items(0)->Items(1)->Title(), "Right.r1 name");
  EXPECT_TRUE(b1->FInDataAcquision);
  EXPECT_FALSE(p1.Items(0)->FInDataAcquision);

  ApplyNames(list, {{1, "Other"}, {2, "Cold room"}});
  EXPECT_EQ(list.Items(0)->FDeviceName, "Cold room");
  EXPECT_EQ(list.Items(0)->Items(0)->Title(), "r0 name");
  EXPECT_EQ(list.Items(0)->Items(1)->Title(), "r1 name");
}

// The selection pages of a real controller: the filter keeps writable, visible,
// non-lockable parameters whose control is shown; copying checks exactly the labels of the
// active page on the others.
TEST(ParameterSelection, FilterEntryTextsAndCopy) {
  TDevicePropertiesList devs(dtRDC210, [](TDevicePropertiesList*, TDeviceType t) { return CreateRDC210FamilyProperties(t); });
  devs.AddDevice();
  devs.AddDevice();
  TModbusParameterList* params = devs[0]->Params();
  TLabelList status{rdc210::T26};
  const int hidden = rdc210::R01;
  auto visible = [&](int label) { return label != hidden; };
  std::vector<TSelectionPage> pages{BuildSelectionPage(devs[0], 0, "Device 1", &status, visible),
                                    BuildSelectionPage(devs[1], 1, "Device 2", &status, visible)};
  ASSERT_EQ(pages[0].Groups.size(), 6u);
  EXPECT_EQ(pages[0].Groups[0].Caption, "Status parameters");
  EXPECT_EQ(pages[0].Groups[5].Caption, "Parameters");
  const auto& ps = pages[0].Groups[5].Entries;
  ASSERT_FALSE(ps.empty());
  for (const auto& e : ps) {
    auto* p = static_cast<TModbusParameter*>(e.Item);
    EXPECT_FALSE(p->FRO) << p->FWPXLabel.toStdString();
    EXPECT_FALSE(p->FLockable) << p->FWPXLabel.toStdString();
    EXPECT_NE(e.Label, hidden);
    EXPECT_NE(e.Label, int(rdc210::T26));
    EXPECT_TRUE(e.Text.endsWith("\tCan be changed when data acquisition is running"));
  }
  const TModbusItem* first = ps[0].Item;
  EXPECT_TRUE(ps[0].Text.startsWith(first->FName + ". (" + first->FDescription + ". " + first->FWPXLabel + ")"));
  (void)params;

  // Check two parameters on page 2 and one other on page 1, then copy from page 2.
  pages[1].Groups[5].Entries[0].Checked = true;
  pages[1].Groups[5].Entries[2].Checked = true;
  pages[0].Groups[5].Entries[1].Checked = true;
  CopySelectionsToOtherPages(pages, 1);
  for (size_t i = 0; i < pages[0].Groups[5].Entries.size(); ++i)
    EXPECT_EQ(pages[0].Groups[5].Entries[i].Checked, i == 0 || i == 2) << i;
}

TEST(WorkspaceTexts, StatusIntervalsAndUndoClear) {
  struct Case {
    double Seconds;
    const char* Text;
  } cases[] = {{0.25, "0.25 seconds"}, {59.999, "60.00 seconds"}, {61.5, "1 minutes 1 seconds"},
               {3723, "1 hours 2 minutes 3 seconds"}};
  QLocale::setDefault(QLocale::c());
  for (const auto& c : cases) EXPECT_EQ(SampleIntervalText(c.Seconds), c.Text) << c.Seconds;
  const QStringList u = UndoClearLines({"a", "b"});
  ASSERT_EQ(u.size(), 8);
  EXPECT_EQ(u[0], QString(90, '*'));
  EXPECT_EQ(u[1], "Start of lines from before last Clear");
  EXPECT_EQ(u.mid(3, 2), (QStringList{"a", "b"}));
  EXPECT_EQ(u[6], "End of lines from before last Clear");
  EXPECT_EQ(ExportCustomFormatOrDefault("  "), "yyyy/mm/dd hh:nn:ss");
  EXPECT_FALSE(ExportRangeValid(2.5, 2.5));
}

// The additional-parameters file: rows with a blank name are dropped, the address defaults
// to 1000, and a rewrite leaves no key of a removed row behind.
TEST(AdditionalParams, FileRoundTripAndPaste) {
  test::TTempDir dir;
  const QString f = AdditionalParamsFileName(dir.Path(), "QVA");
  EXPECT_TRUE(f.endsWith("/QVA.addparams"));
  auto rows = AdditionalParamsFromClipboardText(
      "Name\tType\tDescription\r\nFan\tData\tFan speed\t0\t100\t50\t%\t1\t\t\r\n\t\t\r\nDoor\tPlot\tDoor\tClose\tOpen\tClose\r\n");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].ModbusAddress, 1000);
  EXPECT_EQ(rows[0].Decimals, 1);
  EXPECT_EQ(rows[1].MaxValue, "Open");
  rows.insert(rows.begin() + 1, TAdditionalParamRow{});  // blank: not written
  ASSERT_TRUE(WriteAdditionalParams(f, rows));
  auto back = ReadAdditionalParams(f);
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[1].Name, "Door");
  ASSERT_TRUE(WriteAdditionalParams(f, {back[0]}));
  TIniFile ini(f.toStdString());
  EXPECT_EQ(ini.ReadInteger("General", "NumParams", -1), 1);
  EXPECT_FALSE(ini.ValueExists("Parameters", "Name_1"));
}
