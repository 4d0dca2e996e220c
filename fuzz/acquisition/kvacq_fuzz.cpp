// SPDX-License-Identifier: GPL-3.0-or-later
// The acquisition description reader over arbitrary text.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "acquisition/data_acquisition_device.h"

// Parses arbitrary text as an acquisition description. It then checks bounds on what was read and
// that writing and re-reading keep the number of devices and curves.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kv::TIniFile ini;
  ini.SetText(std::string_view(reinterpret_cast<const char*>(data), size));
  kv::TDataAcquisitionDeviceList list;
  // The reader's result is not checked; only the shape of what was read is.
  list.ReadDataConfig(ini);
  size_t curves = 0;
  for (int i = 0; i < list.Count(); ++i) {
    const kv::TDataAcquisitionDevice* d = list.Items(i);
    if (d->Count() != d->Samples().CurveCount()) std::abort();
    for (int k = 0; k < d->Count(); ++k) {
      (void)d->Items(k)->Title();
      // Each curve colour must fit in 24 bits.
      if (d->Items(k)->Color() > 0xFFFFFFu) std::abort();
    }
    curves += size_t(d->Count());
  }
  if (list.Count() > 256 || curves > 4096) std::abort();
  // What was read writes back and reads again to the same shape.
  kv::TIniFile out;
  // Each device writes under its own index, and NumDevices is added before the text is read back.
  for (int i = 0; i < list.Count(); ++i) list.Items(i)->WriteDataConfig(out, i);
  out.WriteInteger("General", "NumDevices", list.Count());
  kv::TDataAcquisitionDeviceList again;
  again.ReadDataConfig(out);
  if (again.Count() != list.Count()) std::abort();
  for (int i = 0; i < list.Count(); ++i)
    if (again.Items(i)->Count() != list.Items(i)->Count()) std::abort();
  return 0;
}
