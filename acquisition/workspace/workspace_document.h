// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

#include "acquisition/data_acquisition_device.h"
#include "base/ini_file.h"

namespace kv {

// The link a row or plot item keeps to its curve while the parameter selection rebuilds
// the curves: the device's bus address and the curve's device-item label.
struct TStoredLink {
  QString FStoredLabel;
  uint32_t FStoredDevAddr = 0;
};

// The curve at (device, curve) of the list, or nullptr when either is out of range.
TDataAcquisitionItem* CurveAt(const TDataAcquisitionDeviceList* devices, int deviceIdx, int itemIdx);

// ---------------------------------------------------------------------------------------
// Tables

// One table row: a curve of the acquisition.
struct TDataAcquisitionGridItem : TStoredLink {
  int FDeviceIdx = -1;
  TDataAcquisitionItem* FDataItem = nullptr;  // not owned
  int FItemIdx = -1;
};

// One table: a title and its rows.
class TDataAcquisitionGridItemList {
 public:
  explicit TDataAcquisitionGridItemList(TDataAcquisitionDeviceList* devices);

  TDataAcquisitionDeviceList* FDevices;  // not owned
  QString FTitle;
  std::vector<TDataAcquisitionGridItem> FItems;

  int Count() const { return static_cast<int>(FItems.size()); }
  // Adds the curve at those positions; false (and nothing added) when there is none.
  bool AddGridItem(int deviceIdx, int itemIdx);
  void WriteDataConfig(TIniFile& ini, int g) const;
  void ReadDataConfig(const TIniFile& ini, int g);
  void WriteSettingsConfig(TIniFile& ini, int g) const;
  void ReadSettingsConfig(const TIniFile& ini, int g);
  void StoreLinkedItems();
  void CheckLinkedItems();
};

// All tables of a workspace.
class TDataAcquisitionGridList {
 public:
  explicit TDataAcquisitionGridList(TDataAcquisitionDeviceList* devices) : FDevices(devices) {}

  TDataAcquisitionDeviceList* FDevices;  // not owned
  std::vector<std::unique_ptr<TDataAcquisitionGridItemList>> FGrids;

  int Count() const { return static_cast<int>(FGrids.size()); }
  TDataAcquisitionGridItemList* Items(int i) const { return FGrids.at(size_t(i)).get(); }
  TDataAcquisitionGridItemList* Add(const QString& title);
  void Delete(int i);
  void Move(int from, int to);
  void Clear() { FGrids.clear(); }
  void WriteDataConfig(TIniFile& ini) const;
  void ReadDataConfig(const TIniFile& ini);
  void WriteSettingsConfig(TIniFile& ini) const;
  void ReadSettingsConfig(const TIniFile& ini);
  void StoreLinkedItems();
  // Re-attaches every row; rows whose curve is gone are removed, then tables left empty.
  void CheckLinkedItems();
};

// ---------------------------------------------------------------------------------------
// Plots: what a plot tab keeps in the files. The plot area renders it and hands it back.

struct TPlotItemDoc : TStoredLink {
  int DeviceIdx = -1;
  int ItemIdx = -1;
  TDataAcquisitionItem* DataItem = nullptr;  // not owned
  bool AutoScaleYAxis = true;
  double FixedYMin = 0;
  double FixedYMax = 0;
};

struct TPlotDoc {
  QString Title;
  // Member names of the axis enumerations, as the files hold them.
  QString TimeAxisWindow = QStringLiteral("taw1hour");
  QString TimeAxisFormat = QStringLiteral("tafHourMinSec");
  QString YAxisKind = QStringLiteral("yakIndividual");
  bool AutoTimeAxisFormat = true;
  bool LastValueInLegend = true;
  bool ShowMouseCoordinates = true;
  std::vector<TPlotItemDoc> Items;
};

void WritePlotsDataConfig(const std::vector<TPlotDoc>& plots, TIniFile& ini);
// Items whose device or curve is not loaded are skipped.
std::vector<TPlotDoc> ReadPlotsDataConfig(const TDataAcquisitionDeviceList* devices, const TIniFile& ini);
void WritePlotsSettingsConfig(const std::vector<TPlotDoc>& plots, TIniFile& ini);
// Items are found by their label within the device at DeviceIdx.
std::vector<TPlotDoc> ReadPlotsSettingsConfig(const TDataAcquisitionDeviceList* devices, const TIniFile& ini);
void StoreLinkedPlotItems(const TDataAcquisitionDeviceList* devices, std::vector<TPlotDoc>& plots);
// Items whose curve is gone are removed; the plots themselves stay.
void CheckLinkedPlotItems(const TDataAcquisitionDeviceList* devices, std::vector<TPlotDoc>& plots);

// ---------------------------------------------------------------------------------------
// Notes

void WriteNotes(const QStringList& lines, TIniFile& ini);
QStringList ReadNotes(const TIniFile& ini);

// The workspace's document: plots, tables and notes over one acquisition. The device
// list writes its own sections; this adds the plot, table and notes sections after them.
class TAcqWorkspaceDocument {
 public:
  explicit TAcqWorkspaceDocument(TDataAcquisitionDeviceList* devices) : FDevices(devices), FGrids(devices) {}

  TDataAcquisitionDeviceList* FDevices;  // not owned
  TDataAcquisitionGridList FGrids;
  std::vector<TPlotDoc> FPlots;
  QStringList FNotes;

  void WriteDataConfig(TIniFile& ini) const;
  void ReadDataConfig(const TIniFile& ini);
  void WriteSettingsConfig(TIniFile& ini) const;
  void ReadSettingsConfig(const TIniFile& ini);
  void StoreLinkedItems();
  void CheckLinkedItems();
};

}  // namespace kv
