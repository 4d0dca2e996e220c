// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QString>
#include <QStringList>

#include <vector>

#include "devices/device_properties_list.h"

namespace kv {

// One row of a comparison: a parameter (Code, Name, Unit) or an I/O channel (Name is
// "Digital output 5", Code and Unit are empty), with one value per compared device.
struct TCompareRow {
  QString Code;
  QString Name;
  QStringList Values;
  QString Unit;
  bool Differs = false;  // some value differs from the first one (case ignored)
};

// The comparison of devices of one family, as the compare dialog and the CLI's diff
// show it: the parameters every writer would send (no read-only, unique, status,
// command or never-written rows, and only rows visible on at least one device), then
// the function on every I/O channel.
class TSettingsComparison {
 public:
  // `devices` holds the compared descriptions of one family (not owned). `skipped`: the
  // parameter indexes the device screen shows as status or uses as actions.
  explicit TSettingsComparison(const TDevicePropertiesList& devices, const std::vector<int>& skipped = {});

  const std::vector<TCompareRow>& Parameters() const { return FParameters; }
  const std::vector<TCompareRow>& IO() const { return FIO; }
  // Rows (of both tables) that differ.
  int Differences() const { return FDifferences; }

 private:
  std::vector<TCompareRow> FParameters, FIO;
  int FDifferences = 0;
};

// "Digital input", "Digital output", "Analog input", "Analog output" (translated).
QString IOKindName(TIOKind kind);
// The visible function on each channel of a kind (channel 1 at position 0; nullptr for
// a free channel).
std::vector<TModBusIO*> ChannelFunctions(const TDeviceProperties& d, TIOKind kind, int channels);

}  // namespace kv
