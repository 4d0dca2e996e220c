// SPDX-License-Identifier: GPL-3.0-or-later
#include "acquisition/workspace/workspace_document.h"

#include <algorithm>
#include <string>

namespace kv {
namespace {

// Counts from a damaged file must not make us loop for ever.
constexpr int kMaxTables = 1000;
constexpr int kMaxRows = 10000;
constexpr int kMaxPlots = 1000;
// Notes get a far larger cap than tables or plots because each note line is a separate key.
constexpr int kMaxNoteLines = 1000000;

std::string Str(const QString& s) { return s.toStdString(); }
QString QStr(const std::string& s) { return QString::fromStdString(s); }
std::string Num(int i) { return std::to_string(i); }

// Empty when the curve or its device item is missing. An empty stored label later makes Find fail,
// so that link is dropped.
QString LabelOf(const TDataAcquisitionItem* c) {
  return c && c->FModbusItem ? c->FModbusItem->FWPXLabel : QString();
}

// Fills the link of a curve; the pointer is dropped, it will not survive the rebuild.
template <class T>
void Store(const TDataAcquisitionDeviceList* devices, T& link, int deviceIdx, TDataAcquisitionItem*& item) {
  link.FStoredLabel = LabelOf(item);
  // A device index outside the list stores address 0.
  link.FStoredDevAddr = deviceIdx >= 0 && deviceIdx < devices->Count() ? devices->Items(deviceIdx)->FDeviceAddress : 0;
  item = nullptr;
}

// Finds a stored link again: the device with that address, in it the curve with that
// label (letter case ignored). False when either is gone or the label is empty.
bool Find(const TDataAcquisitionDeviceList* devices, const TStoredLink& link, int& deviceIdx, int& itemIdx) {
  if (link.FStoredLabel.isEmpty()) return false;
  // The lookup goes by address, so a device may come back at another position. A row stored for
  // address 17 at index 2 resolves to index 0 if address 17 is now first.
  const int d = devices->IndexOfDeviceAddress(link.FStoredDevAddr);
  if (d < 0) return false;
  const int k = devices->Items(d)->IndexOfMBLabel(link.FStoredLabel);
  if (k < 0) return false;
  deviceIdx = d;
  itemIdx = k;
  return true;
}

}  // namespace

TDataAcquisitionItem* CurveAt(const TDataAcquisitionDeviceList* devices, int deviceIdx, int itemIdx) {
  // A null list also gives nullptr.
  if (!devices || deviceIdx < 0 || deviceIdx >= devices->Count()) return nullptr;
  const TDataAcquisitionDevice* d = devices->Items(deviceIdx);
  if (itemIdx < 0 || itemIdx >= d->Count()) return nullptr;
  return d->Items(itemIdx);
}

// ---------------------------------------------------------------------------------------
// Tables

TDataAcquisitionGridItemList::TDataAcquisitionGridItemList(TDataAcquisitionDeviceList* devices)
    : FDevices(devices), FTitle(QStringLiteral("Table")) {}

// The row keeps both the positions, which the data file writes, and the resolved pointer.
bool TDataAcquisitionGridItemList::AddGridItem(int deviceIdx, int itemIdx) {
  TDataAcquisitionItem* c = CurveAt(FDevices, deviceIdx, itemIdx);
  if (!c) return false;
  TDataAcquisitionGridItem row;
  row.FDeviceIdx = deviceIdx;
  row.FItemIdx = itemIdx;
  row.FDataItem = c;
  FItems.push_back(row);
  return true;
}

void TDataAcquisitionGridItemList::WriteDataConfig(TIniFile& ini, int g) const {
  // Each table writes its title and count in "Grid_g", and each row its positions in
  // "Grid_g_Item_k" (table 1, row 0 gives "Grid_1_Item_0"). Positions are only meaningful against
  // the same device and curve order.
  const std::string s = "Grid_" + Num(g);
  ini.WriteString(s, "Title", Str(FTitle));
  ini.WriteInteger(s, "NumItems", Count());
  for (int k = 0; k < Count(); ++k) {
    const std::string is = s + "_Item_" + Num(k);
    ini.WriteInteger(is, "DeviceIdx", FItems[size_t(k)].FDeviceIdx);
    ini.WriteInteger(is, "ItemIdx", FItems[size_t(k)].FItemIdx);
  }
}

void TDataAcquisitionGridItemList::ReadDataConfig(const TIniFile& ini, int g) {
  // Earlier rows are discarded, and a missing title reads as empty.
  FItems.clear();
  const std::string s = "Grid_" + Num(g);
  FTitle = QStr(ini.ReadString(s, "Title", ""));
  // The count is clamped to 0..kMaxRows, so a negative count reads no rows.
  const int n = std::clamp(ini.ReadInteger(s, "NumItems", 0), 0, kMaxRows);
  for (int k = 0; k < n; ++k) {
    const std::string is = s + "_Item_" + Num(k);
    // A row naming a device or curve that is not loaded is dropped.
    AddGridItem(ini.ReadInteger(is, "DeviceIdx", -1), ini.ReadInteger(is, "ItemIdx", -1));
  }
}

void TDataAcquisitionGridItemList::WriteSettingsConfig(TIniFile& ini, int g) const {
  // Here rows are keyed inside the table's own section by device index and device-item label.
  const std::string s = "Grid_" + Num(g);
  ini.WriteString(s, "Title", Str(FTitle));
  // NumItems counts every row, but rows without a device item are skipped below. This leaves gaps
  // in k, which the reader passes over because their label reads as empty.
  ini.WriteInteger(s, "NumItems", Count());
  for (int k = 0; k < Count(); ++k) {
    const TDataAcquisitionGridItem& r = FItems[size_t(k)];
    if (!r.FDataItem || !r.FDataItem->FModbusItem) continue;
    ini.WriteInteger(s, "GridItem_" + Num(k) + "_DeviceIdx", r.FDeviceIdx);
    ini.WriteString(s, "GridItem_" + Num(k) + "_MBLabel", Str(r.FDataItem->FModbusItem->FWPXLabel));
  }
}

// Curves are found by label within the device at the stored index, so curves reordered within a
// device are still found, but the device index must still match.
void TDataAcquisitionGridItemList::ReadSettingsConfig(const TIniFile& ini, int g) {
  FItems.clear();
  const std::string s = "Grid_" + Num(g);
  FTitle = QStr(ini.ReadString(s, "Title", ""));
  const int n = std::clamp(ini.ReadInteger(s, "NumItems", 0), 0, kMaxRows);
  for (int k = 0; k < n; ++k) {
    const int d = ini.ReadInteger(s, "GridItem_" + Num(k) + "_DeviceIdx", -1);
    const QString label = QStr(ini.ReadString(s, "GridItem_" + Num(k) + "_MBLabel", ""));
    if (d < 0 || d >= FDevices->Count() || label.isEmpty()) continue;
    const int i = FDevices->Items(d)->IndexOfMBLabel(label);
    if (i >= 0) AddGridItem(d, i);
  }
}

void TDataAcquisitionGridItemList::StoreLinkedItems() {
  for (auto& r : FItems) Store(FDevices, r, r.FDeviceIdx, r.FDataItem);
}

void TDataAcquisitionGridItemList::CheckLinkedItems() {
  // The loop runs backwards so erasing a row does not shift rows still to be visited.
  for (int k = Count() - 1; k >= 0; --k) {
    TDataAcquisitionGridItem& r = FItems[size_t(k)];
    int d = -1, i = -1;
    if (Find(FDevices, r, d, i)) {
      r.FDeviceIdx = d;
      r.FItemIdx = i;
      // Indexes and pointer are refreshed together, keeping what the data file writes consistent
      // with the curve shown.
      r.FDataItem = FDevices->Items(d)->Items(i);
    } else {
      FItems.erase(FItems.begin() + k);
    }
  }
}

TDataAcquisitionGridItemList* TDataAcquisitionGridList::Add(const QString& title) {
  // The new table shares the workspace's device list. Its title replaces the constructor's
  // "Table".
  FGrids.push_back(std::make_unique<TDataAcquisitionGridItemList>(FDevices));
  FGrids.back()->FTitle = title;
  return FGrids.back().get();
}

void TDataAcquisitionGridList::Delete(int i) {
  // An index outside the list is ignored.
  if (i >= 0 && i < Count()) FGrids.erase(FGrids.begin() + i);
}

// `to` is the position in the resulting list. In [A,B,C], moving 0 to 2 gives [B,C,A].
// Out-of-range or equal positions do nothing.
void TDataAcquisitionGridList::Move(int from, int to) {
  if (from < 0 || from >= Count() || to < 0 || to >= Count() || from == to) return;
  auto g = std::move(FGrids[size_t(from)]);
  FGrids.erase(FGrids.begin() + from);
  FGrids.insert(FGrids.begin() + to, std::move(g));
}

void TDataAcquisitionGridList::WriteDataConfig(TIniFile& ini) const {
  // Tables are numbered by their current position, so the order left by Move is what gets saved.
  ini.WriteInteger("Grids", "NumGrids", Count());
  for (int g = 0; g < Count(); ++g) FGrids[size_t(g)]->WriteDataConfig(ini, g);
}

void TDataAcquisitionGridList::ReadDataConfig(const TIniFile& ini) {
  // Existing tables are dropped first. Each added table's empty title is then replaced by the one
  // read from its section.
  Clear();
  const int n = std::clamp(ini.ReadInteger("Grids", "NumGrids", 0), 0, kMaxTables);
  for (int g = 0; g < n; ++g) Add(QString())->ReadDataConfig(ini, g);
}

void TDataAcquisitionGridList::WriteSettingsConfig(TIniFile& ini) const {
  ini.WriteInteger("Grids", "NumGrids", Count());
  for (int g = 0; g < Count(); ++g) FGrids[size_t(g)]->WriteSettingsConfig(ini, g);
}

void TDataAcquisitionGridList::ReadSettingsConfig(const TIniFile& ini) {
  Clear();
  const int n = std::clamp(ini.ReadInteger("Grids", "NumGrids", 0), 0, kMaxTables);
  for (int g = 0; g < n; ++g) Add(QString())->ReadSettingsConfig(ini, g);
}

void TDataAcquisitionGridList::StoreLinkedItems() {
  for (auto& g : FGrids) g->StoreLinkedItems();
}

void TDataAcquisitionGridList::CheckLinkedItems() {
  for (auto& g : FGrids) g->CheckLinkedItems();
  // Tables that had no rows before the check are removed as well, not only those the check
  // emptied.
  std::erase_if(FGrids, [](const auto& g) { return g->Count() == 0; });
}

// ---------------------------------------------------------------------------------------
// Plots

namespace {

std::string PlotSection(int p) { return "Plot_" + Num(p); }
// For example, ItemKey(3, "ItemIdx") gives "PlotItem_3_ItemIdx", inside the plot's "Plot_p"
// section.
std::string ItemKey(int k, const char* key) { return "PlotItem_" + Num(k) + "_" + key; }

// The title is the only plot-level value both files share.
void WritePlotHead(const TPlotDoc& d, TIniFile& ini, const std::string& s) {
  ini.WriteString(s, "Title", Str(d.Title));
}

// Both files write the curve's positions and its y scale.
void WriteScale(const TPlotItemDoc& it, TIniFile& ini, const std::string& s, int k) {
  ini.WriteInteger(s, ItemKey(k, "DeviceIdx"), it.DeviceIdx);
  ini.WriteInteger(s, ItemKey(k, "ItemIdx"), it.ItemIdx);
  ini.WriteBool(s, ItemKey(k, "AutoScaleYAxis"), it.AutoScaleYAxis);
  ini.WriteFloat(s, ItemKey(k, "FixedYMin"), it.FixedYMin);
  ini.WriteFloat(s, ItemKey(k, "FixedYMax"), it.FixedYMax);
}

// Only the scale is read here; the curve's position comes from the locate callback. Missing keys
// give automatic scaling with a 0..0 fixed range.
void ReadScale(TPlotItemDoc& it, const TIniFile& ini, const std::string& s, int k) {
  it.AutoScaleYAxis = ini.ReadBool(s, ItemKey(k, "AutoScaleYAxis"), true);
  it.FixedYMin = ini.ReadFloat(s, ItemKey(k, "FixedYMin"), 0);
  it.FixedYMax = ini.ReadFloat(s, ItemKey(k, "FixedYMax"), 0);
}

}  // namespace

void WritePlotsDataConfig(const std::vector<TPlotDoc>& plots, TIniFile& ini) {
  // The data file holds the title, the axis settings and every item by position.
  ini.WriteInteger("Plots", "NumPlots", int(plots.size()));
  for (int p = 0; p < int(plots.size()); ++p) {
    const TPlotDoc& d = plots[size_t(p)];
    const std::string s = PlotSection(p);
    WritePlotHead(d, ini, s);
    ini.WriteString(s, "TimeAxisWindow", Str(d.TimeAxisWindow));
    ini.WriteString(s, "TimeAxisFormat", Str(d.TimeAxisFormat));
    ini.WriteString(s, "YAxisKind", Str(d.YAxisKind));
    ini.WriteBool(s, "AutoTimeAxisFormat", d.AutoTimeAxisFormat);
    ini.WriteBool(s, "LastValueInLegend", d.LastValueInLegend);
    ini.WriteBool(s, "ShowMouseCoordinates", d.ShowMouseCoordinates);
    ini.WriteInteger(s, "NumPlotItems", int(d.Items.size()));
    for (int k = 0; k < int(d.Items.size()); ++k) WriteScale(d.Items[size_t(k)], ini, s, k);
  }
}

namespace {
// The plots of either file. `locate` sets where a stored curve is in the loaded devices
// (false: the curve is skipped); a curve that is not in the loaded recording is skipped
// too. The acquisition file also keeps each plot's axis settings (withHead).
template <class TLocate>
std::vector<TPlotDoc> ReadPlots(const TDataAcquisitionDeviceList* devices, const TIniFile& ini, bool withHead,
                                TLocate locate) {
  std::vector<TPlotDoc> plots;
  // The plot count is clamped to 0..kMaxPlots, and each plot's item count to 0..kMaxRows.
  const int n = std::clamp(ini.ReadInteger("Plots", "NumPlots", 0), 0, kMaxPlots);
  for (int p = 0; p < n; ++p) {
    const std::string s = PlotSection(p);
    TPlotDoc d;
    // A plot without a stored title is named by its 1-based number, e.g. "Plot 1" for section
    // "Plot_0".
    d.Title = QStr(ini.ReadString(s, "Title", "Plot " + Num(p + 1)));
    const int items = std::clamp(ini.ReadInteger(s, "NumPlotItems", 0), 0, kMaxRows);
    for (int k = 0; k < items; ++k) {
      TPlotItemDoc it;
      if (!locate(s, k, it)) continue;
      // Even a located curve is dropped if those positions do not exist in the loaded device list.
      it.DataItem = CurveAt(devices, it.DeviceIdx, it.ItemIdx);
      if (!it.DataItem) continue;
      // The scale is read only for items that were kept.
      ReadScale(it, ini, s, k);
      d.Items.push_back(it);
    }
    // Without the head, the axis fields keep TPlotDoc's defaults. A plot is kept even when none of
    // its items survive.
    if (withHead) {
      d.TimeAxisWindow = QStr(ini.ReadString(s, "TimeAxisWindow", "taw1hour"));
      d.TimeAxisFormat = QStr(ini.ReadString(s, "TimeAxisFormat", "tafHourMinSec"));
      d.YAxisKind = QStr(ini.ReadString(s, "YAxisKind", "yakIndividual"));
      d.AutoTimeAxisFormat = ini.ReadBool(s, "AutoTimeAxisFormat", true);
      d.LastValueInLegend = ini.ReadBool(s, "LastValueInLegend", true);
      d.ShowMouseCoordinates = ini.ReadBool(s, "ShowMouseCoordinates", true);
    }
    plots.push_back(std::move(d));
  }
  return plots;
}
}  // namespace

std::vector<TPlotDoc> ReadPlotsDataConfig(const TDataAcquisitionDeviceList* devices, const TIniFile& ini) {
  // Positions are taken as stored. Invalid ones are rejected afterwards by CurveAt.
  return ReadPlots(devices, ini, true, [&](const std::string& s, int k, TPlotItemDoc& it) {
    it.DeviceIdx = ini.ReadInteger(s, ItemKey(k, "DeviceIdx"), -1);
    it.ItemIdx = ini.ReadInteger(s, ItemKey(k, "ItemIdx"), -1);
    return true;
  });
}

void WritePlotsSettingsConfig(const std::vector<TPlotDoc>& plots, TIniFile& ini) {
  // The settings file keeps only titles and items, not the axis settings.
  ini.WriteInteger("Plots", "NumPlots", int(plots.size()));
  for (int p = 0; p < int(plots.size()); ++p) {
    const TPlotDoc& d = plots[size_t(p)];
    const std::string s = PlotSection(p);
    WritePlotHead(d, ini, s);
    ini.WriteInteger(s, "NumPlotItems", int(d.Items.size()));
    for (int k = 0; k < int(d.Items.size()); ++k) {
      const TPlotItemDoc& it = d.Items[size_t(k)];
      // Curves without a device item cannot be found again by label.
      if (!it.DataItem || !it.DataItem->FModbusItem) continue;
      // Positions are written here too, but reading this file uses only DeviceIdx and MBLabel.
      WriteScale(it, ini, s, k);
      ini.WriteString(s, ItemKey(k, "MBLabel"), Str(it.DataItem->FModbusItem->FWPXLabel));
    }
  }
}

std::vector<TPlotDoc> ReadPlotsSettingsConfig(const TDataAcquisitionDeviceList* devices, const TIniFile& ini) {
  return ReadPlots(devices, ini, false, [&](const std::string& s, int k, TPlotItemDoc& it) {
    it.DeviceIdx = ini.ReadInteger(s, ItemKey(k, "DeviceIdx"), -1);
    const QString label = QStr(ini.ReadString(s, ItemKey(k, "MBLabel"), ""));
    // A device index outside the list or an empty label skips the item.
    if (it.DeviceIdx < 0 || it.DeviceIdx >= devices->Count() || label.isEmpty()) return false;
    // A label not found in that device gives -1, which CurveAt then rejects.
    it.ItemIdx = devices->Items(it.DeviceIdx)->IndexOfMBLabel(label);
    return true;
  });
}

void StoreLinkedPlotItems(const TDataAcquisitionDeviceList* devices, std::vector<TPlotDoc>& plots) {
  for (auto& p : plots)
    for (auto& it : p.Items) Store(devices, it, it.DeviceIdx, it.DataItem);
}

void CheckLinkedPlotItems(const TDataAcquisitionDeviceList* devices, std::vector<TPlotDoc>& plots) {
  for (auto& p : plots)
    for (int k = int(p.Items.size()) - 1; k >= 0; --k) {
      TPlotItemDoc& it = p.Items[size_t(k)];
      int d = -1, i = -1;
      if (Find(devices, it, d, i)) {
        it.DeviceIdx = d;
        it.ItemIdx = i;
        it.DataItem = devices->Items(d)->Items(i);
      } else {
        p.Items.erase(p.Items.begin() + k);
      }
    }
}

// ---------------------------------------------------------------------------------------
// Notes and the document

void WriteNotes(const QStringList& lines, TIniFile& ini) {
  // Each line is its own key, "Line_0", "Line_1" and so on, in the "Notes" section.
  ini.WriteInteger("Notes", "NumLines", int(lines.size()));
  for (int n = 0; n < int(lines.size()); ++n) ini.WriteString("Notes", "Line_" + Num(n), Str(lines[n]));
}

QStringList ReadNotes(const TIniFile& ini) {
  QStringList lines;
  const int n = std::clamp(ini.ReadInteger("Notes", "NumLines", 0), 0, kMaxNoteLines);
  // A line missing from the file reads as an empty string, keeping the count.
  for (int i = 0; i < n; ++i) lines << QStr(ini.ReadString("Notes", "Line_" + Num(i), ""));
  return lines;
}

void TAcqWorkspaceDocument::WriteDataConfig(TIniFile& ini) const {
  // Written in the order plots, tables, notes, after the device list's own sections.
  WritePlotsDataConfig(FPlots, ini);
  FGrids.WriteDataConfig(ini);
  WriteNotes(FNotes, ini);
}

void TAcqWorkspaceDocument::ReadDataConfig(const TIniFile& ini) {
  FPlots = ReadPlotsDataConfig(FDevices, ini);
  FGrids.ReadDataConfig(ini);
  FNotes = ReadNotes(ini);
}

void TAcqWorkspaceDocument::WriteSettingsConfig(TIniFile& ini) const {
  // The settings file has no notes section.
  WritePlotsSettingsConfig(FPlots, ini);
  FGrids.WriteSettingsConfig(ini);
}

void TAcqWorkspaceDocument::ReadSettingsConfig(const TIniFile& ini) {
  // Notes are left as they are when settings are read.
  FPlots = ReadPlotsSettingsConfig(FDevices, ini);
  FGrids.ReadSettingsConfig(ini);
}

void TAcqWorkspaceDocument::StoreLinkedItems() {
  // Call this before the device list's curves are rebuilt, and CheckLinkedItems afterwards. Until
  // then every row and plot item has a null curve pointer and only its stored address and label.
  StoreLinkedPlotItems(FDevices, FPlots);
  FGrids.StoreLinkedItems();
}

void TAcqWorkspaceDocument::CheckLinkedItems() {
  // Plots stay even when emptied, while empty tables are removed.
  CheckLinkedPlotItems(FDevices, FPlots);
  FGrids.CheckLinkedItems();
}

}  // namespace kv
