// SPDX-License-Identifier: GPL-3.0-or-later
// The acquisition settings reader over arbitrary text, against a small configuration.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "acquisition/data_acquisition_device.h"

namespace {

// Built once and never freed, so every fuzz run shares it. It holds four parameters labelled r00
// to r03 at Modbus addresses 100 to 103.
kv::TModbusParameterList& Params() {
  static kv::TModbusParameterList* list = [] {
    auto* l = new kv::TModbusParameterList;
    for (int i = 0; i < 4; ++i)
      l->AddParameter({.WPXLabel = QStringLiteral("r0%1").arg(i),
                       .Group1 = "G1",
                       .Group2 = "G2",
                       .Name = "name",
                       .Max = 10,
                       .ModbusAddress = uint16_t(100 + i)});
    return l;
  }();
  return *list;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kv::TIniFile ini;
  ini.SetText(std::string_view(reinterpret_cast<const char*>(data), size));
  kv::TDataAcquisitionDeviceList list;
  // Both devices, at addresses 1 and 2, use the same parameter list, so the reader can produce at
  // most two devices.
  list.ReadSettingsConfig({{1, &Params()}, {2, &Params()}}, ini);
  if (list.Count() > 2) std::abort();
  for (int i = 0; i < list.Count(); ++i) {
    const kv::TDataAcquisitionDevice* d = list.Items(i);
    // Device i must carry address i+1, so devices keep the order of the configuration.
    if (d->FDeviceAddress != uint32_t(i + 1)) std::abort();
    for (int k = 0; k < d->Count(); ++k)
      if (!d->Items(k)->FModbusItem) std::abort();  // only labels of the configuration
  }
  kv::TIniFile out;
  // Writing is only exercised; its output is not compared.
  list.WriteSettingsConfig(out);
  return 0;
}
