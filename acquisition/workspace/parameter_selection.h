// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <vector>

#include "acquisition/data_acquisition_device.h"
#include "acquisition/data_acquisition_item.h"
#include "model/modbus_item_list.h"

namespace kv {

class TDeviceProperties;
class TDevicePropertiesList;

// One group of the "Select parameters" check list; the order is the list's.
enum TSelectionGroupKind { sgkStatus, sgkDigitalIn, sgkDigitalOut, sgkAnalogIn, sgkAnalogOut, sgkParameters };

struct TSelectionEntry {
  TModbusItem* Item = nullptr;  // not owned
  int Label = -1;               // the item's index in its list
  QString Text;
  bool Editable = false;
  bool Checked = false;
};

struct TSelectionGroup {
  TSelectionGroupKind Kind = sgkParameters;
  QString Caption;
  std::vector<TSelectionEntry> Entries;
};

// One page of the dialog: one configured device.
struct TSelectionPage {
  QString Name;
  int ConfigIndex = 0;
  uint32_t Address = 0;
  std::vector<TSelectionGroup> Groups;
};

// The group captions ("Status parameters", "Digital input", ..., "Parameters").
QString SelectionGroupCaption(TSelectionGroupKind k);
// name + ". (" + description + ". " + label + ")", and for entries that can be changed
// while recording a tab and "Can be changed when data acquisition is running".
QString SelectionEntryText(const TModbusItem* item, bool editable);

// What decides whether a parameter of the device screen can be offered: its control (or
// the one registered for an additional parameter) exists and is visible. Asked with the
// parameter's label; no function offers every parameter.
using TControlVisibleFunc = std::function<bool(int label)>;

// The page of one configured device.
TSelectionPage BuildSelectionPage(TDeviceProperties* device, int configIndex, const QString& name,
                                  const TLabelList* statusVars, const TControlVisibleFunc& controlVisible);
// The labels checked on `from`, parameters and each input/output kind apart, become the
// checks of every other page; entries whose label was not checked there are unchecked.
void CopySelectionsToOtherPages(std::vector<TSelectionPage>& pages, int from);
// Rebuilds the acquisition from the pages (marks items, one curve per checked entry,
// titles), leaving out devices without curves.
void ApplySelection(const std::vector<TSelectionPage>& pages, TDataAcquisitionDeviceList& devices);

// The title of a curve: its item's name, or device name + "." + name with several devices.
QString CurveTitle(const QString& deviceName, const TModbusItem* item, bool severalDevices);
// "Apply names": each device takes the name of the grid row whose address is its own
// (rows: address and name), its curves the titles above (several = more than one device
// in the acquisition).
struct TDeviceNameRow {
  uint32_t Address = 0;
  QString Name;
};
void ApplyNames(TDataAcquisitionDeviceList& devices, const std::vector<TDeviceNameRow>& rows);

}  // namespace kv
