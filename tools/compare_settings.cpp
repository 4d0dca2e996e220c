// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/compare_settings.h"
#include "model/translate_qt.h"

#include <algorithm>

#include "base/translate.h"

namespace kv {

QString IOKindName(TIOKind kind) {
  switch (kind) {
    case ioDigitalIn: return TrQ("Digital input");
    case ioDigitalOut: return TrQ("Digital output");
    case ioAnalogIn: return TrQ("Analog input");
    // The default branch also names any kind other than the first three.
    default: return TrQ("Analog output");
  }
}

std::vector<TModBusIO*> ChannelFunctions(const TDeviceProperties& d, TIOKind kind, int channels) {
  // One slot per channel, all null at first, so a device without a handler for this kind gives
  // only free channels.
  std::vector<TModBusIO*> out(size_t(std::max(0, channels)), nullptr);
  TIOHandler* h = d.IOHandler(kind);
  if (!h) return out;
  TModBusIOList* list = h->IOList();
  for (int i = 0; i < list->Count(); ++i) {
    TModBusIO* io = list->IO(i);
    if (!io->Visible(d.Params())) continue;
    // FPhysicalIO counts from 1; channel numbers outside 1 .. channels are ignored, and when two
    // visible functions share a channel, the later one in the list wins.
    if (io->FPhysicalIO >= 1 && io->FPhysicalIO <= channels) out[size_t(io->FPhysicalIO - 1)] = io;
  }
  return out;
}

namespace {
// Each value is compared with the first, ignoring case; an empty list gives false.
bool AnyDiffers(const QStringList& values) {
  for (const QString& v : values)
    if (v.compare(values.front(), Qt::CaseInsensitive) != 0) return true;
  return false;
}
}  // namespace

TSettingsComparison::TSettingsComparison(const TDevicePropertiesList& devices, const std::vector<int>& skipped) {
  // With no devices, both tables stay empty and Differences is 0.
  if (devices.Count() == 0) return;
  TDeviceProperties* first = devices.Items(0);
  // The first device's own skipped rows are merged with the caller's indexes; index i is then read
  // on every device, which assumes they share one parameter layout.
  std::vector<int> skip = first->ComparisonSkippedRows();
  skip.insert(skip.end(), skipped.begin(), skipped.end());
  const QStringList& noWrite = first->ParamHandler()->FNoWriteSystemLabels;
  for (int i = 0; i < first->Params()->Count(); ++i) {
    TModbusParameter* p = first->Params()->Params(i);
    if (!devices.OneParamVisible(i)) continue;
    if (noWrite.contains(p->WPXLabel())) continue;
    if (std::find(skip.begin(), skip.end(), i) != skip.end()) continue;
    if (p->FRO || p->FUniqueValue) continue;
    TCompareRow row;
    row.Code = p->WPXLabel();
    row.Name = p->Name();
    row.Unit = p->DisplayUnitStr();
    for (int k = 0; k < devices.Count(); ++k) row.Values << devices.Items(k)->ParamStr(i);
    row.Differs = AnyDiffers(row.Values);
    // A differing row adds 1 to the count.
    FDifferences += row.Differs;
    FParameters.push_back(std::move(row));
  }
  // The I/O table lists digital outputs, then digital inputs, analog outputs and analog inputs.
  for (TIOKind kind : {ioDigitalOut, ioDigitalIn, ioAnalogOut, ioAnalogIn}) {
    TIOHandler* h = first->IOHandler(kind);
    // The channel count comes from the first device; another device without this handler shows
    // every channel as free.
    const int channels = h ? h->MaxIO() : 0;
    std::vector<std::vector<TModBusIO*>> perDevice;
    for (int k = 0; k < devices.Count(); ++k) perDevice.push_back(ChannelFunctions(*devices.Items(k), kind, channels));
    for (int ch = 1; ch <= channels; ++ch) {
      TCompareRow row;
      row.Name = IOKindName(kind) + QLatin1Char(' ') + QString::number(ch);
      // A free channel gives an empty string, so a channel that is free on every device does not
      // count as differing.
      for (const auto& fs : perDevice) row.Values << (fs[size_t(ch - 1)] ? fs[size_t(ch - 1)]->Description() : QString());
      row.Differs = AnyDiffers(row.Values);
      FDifferences += row.Differs;
      FIO.push_back(std::move(row));
    }
  }
}

}  // namespace kv
