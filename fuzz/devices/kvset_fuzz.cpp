// SPDX-License-Identifier: GPL-3.0-or-later
// Arbitrary bytes as a configuration file: loading must end with a clear error or with
// devices, and whatever was loaded must save and load back to the same values.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "devices/device_properties_list.h"
#include "model/process_state.h"
#include "tests/devices/test_family.h"

// Says where the property broke before stopping.
#define KV_FAIL() (std::fprintf(stderr, "kvset property broken at line %d\n", __LINE__), std::abort())

namespace {

// Returns a maker of test properties for any known device type; dtUnknown gets nullptr instead of
// a device object.
kv::TCreateDevicePropertiesObjectEvent Factory() {
  return [](kv::TDevicePropertiesList*, kv::TDeviceType t) -> std::unique_ptr<kv::TDeviceProperties> {
    if (t == kv::dtUnknown) return nullptr;
    return std::make_unique<kv::test::TTestProperties>(t);
  };
}

// Aborts unless both lists hold the same devices in order, compared by type, address, every
// written parameter value, and, for each of the four I/O kinds, the polarity and each channel's
// physical I/O, selected type and both ranges.
void SameDevices(const kv::TDevicePropertiesList& a, const kv::TDevicePropertiesList& b) {
  if (a.Count() != b.Count()) KV_FAIL();
  for (int i = 0; i < a.Count(); ++i) {
    kv::TDeviceProperties* x = a[i];
    kv::TDeviceProperties* y = b[i];
    if (x->FDeviceType != y->FDeviceType || x->FDeviceAddress != y->FDeviceAddress) KV_FAIL();
    for (int p = 0; p < x->Params()->Count(); ++p) {
      // Labels listed in FNoWriteSystemLabels are skipped; only the remaining parameters must
      // match after the round trip.
      if (x->ParamHandler()->FNoWriteSystemLabels.contains(x->Params()->Items(p)->WPXLabel())) continue;
      if (x->Params()->Items(p)->WriteValue() != y->Params()->Items(p)->WriteValue()) KV_FAIL();
    }
    for (kv::TIOKind k : {kv::ioDigitalIn, kv::ioDigitalOut, kv::ioAnalogIn, kv::ioAnalogOut}) {
      kv::TIOHandler* hx = x->IOHandler(k);
      kv::TIOHandler* hy = y->IOHandler(k);
      if (hx->Polarity().WriteValue() != hy->Polarity().WriteValue()) KV_FAIL();
      for (int j = 0; j < hx->IOList()->Count(); ++j) {
        kv::TModBusIO* u = hx->IOList()->IO(j);
        kv::TModBusIO* v = hy->IOList()->IO(j);
        if (u->FPhysicalIO != v->FPhysicalIO || u->FSelectedType != v->FSelectedType || u->FMin != v->FMin ||
            u->FMax != v->FMax || u->FIOMin != v->FIOMin || u->FIOMax != v->FIOMax)
          KV_FAIL();
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Created once per process; every input overwrites the same two files in this folder.
  static QTemporaryDir dir;
  static const QString in = dir.filePath(QStringLiteral("in.kvset"));
  static const QString out = dir.filePath(QStringLiteral("out.kvset"));
  kv::SetCurrentDeviceVersion(2, 0);
  kv::SetOffline(true);
  {
    QFile f(in);
    // The inner block closes the file so its bytes are on disk before the readers below open it.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) KV_FAIL();
    f.write(reinterpret_cast<const char*>(data), qint64(size));
  }
  (void)kv::TDevicePropertiesList::ReadDeviceType(in);
  const int count = kv::TDevicePropertiesList::ReadPanelCount(in);
  // Even for garbage, the panel count must fall in 1 to kMaxPanelCount.
  if (count < 1 || count > kv::kMaxPanelCount) KV_FAIL();

  // Half the inputs with a family chosen by the caller, so that files naming none load too.
  const kv::TDeviceType force = (size % 2) ? kv::dtQVA : kv::dtUnknown;
  kv::TDevicePropertiesList list(kv::dtQVA, Factory());
  QString error;
  if (!list.LoadFromFile(in, force, &error)) {
    // A refused load must give a reason and leave no devices behind.
    if (error.isEmpty() || list.Count() != 0) KV_FAIL();
    return 0;
  }
  if (list.Count() < 1 || list.Count() > kv::kMaxPanelCount) KV_FAIL();
  if (!list.SaveToFile(out, &error)) KV_FAIL();
  kv::TDevicePropertiesList back(kv::dtQVA, Factory());
  // Reloading with dtUnknown means the saved file must name its own family.
  if (!back.LoadFromFile(out, kv::dtUnknown, &error)) KV_FAIL();
  SameDevices(list, back);
  return 0;
}
