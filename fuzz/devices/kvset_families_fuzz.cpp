// SPDX-License-Identifier: GPL-3.0-or-later
// Arbitrary bytes as a configuration file loaded through the real RDC210, RDC260 and QVA
// descriptions (their catalogues, I/O lists and conditions): loading ends with a clear
// error or with devices, and whatever was loaded saves and loads back to the same values.
#include <QTemporaryDir>

#include "devices/device_properties_list.h"
#include "devices/qva/qva_properties.h"
#include "devices/rdc210/rdc210_properties.h"
#include "fuzz/fuzz_support.h"
#include "model/process_state.h"

namespace {

kv::TCreateDevicePropertiesObjectEvent Factory() {
  return [](kv::TDevicePropertiesList*, kv::TDeviceType t) -> std::unique_ptr<kv::TDeviceProperties> {
    if (t == kv::dtRDC210 || t == kv::dtRDC260) return kv::CreateRDC210FamilyProperties(t);
    if (t == kv::dtQVA) return kv::TQVAProperties::New();
    return nullptr;
  };
}

void SameDevices(const kv::TDevicePropertiesList& a, const kv::TDevicePropertiesList& b) {
  KV_FUZZ_CHECK(a.Count() == b.Count());
  for (int i = 0; i < a.Count(); ++i) {
    kv::TDeviceProperties* x = a[i];
    kv::TDeviceProperties* y = b[i];
    KV_FUZZ_CHECK(x->FDeviceType == y->FDeviceType && x->FDeviceAddress == y->FDeviceAddress);
    KV_FUZZ_CHECK(x->Params()->Count() == y->Params()->Count());
    for (int p = 0; p < x->Params()->Count(); ++p) {
      if (x->ParamHandler()->FNoWriteSystemLabels.contains(x->Params()->Items(p)->WPXLabel())) continue;
      KV_FUZZ_CHECK(x->Params()->Items(p)->WriteValue() == y->Params()->Items(p)->WriteValue());
    }
    for (kv::TIOKind k : {kv::ioDigitalIn, kv::ioDigitalOut, kv::ioAnalogIn, kv::ioAnalogOut}) {
      kv::TIOHandler* hx = x->IOHandler(k);
      kv::TIOHandler* hy = y->IOHandler(k);
      KV_FUZZ_CHECK(!hx == !hy);
      if (!hx) continue;
      KV_FUZZ_CHECK(hx->Polarity().WriteValue() == hy->Polarity().WriteValue());
      KV_FUZZ_CHECK(hx->IOList()->Count() == hy->IOList()->Count());
      for (int j = 0; j < hx->IOList()->Count(); ++j) {
        kv::TModBusIO* u = hx->IOList()->IO(j);
        kv::TModBusIO* v = hy->IOList()->IO(j);
        KV_FUZZ_CHECK(u->FPhysicalIO == v->FPhysicalIO && u->FSelectedType == v->FSelectedType &&
                      u->FMin == v->FMin && u->FMax == v->FMax && u->FIOMin == v->FIOMin && u->FIOMax == v->FIOMax);
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Controllers of the old I/O table and of today's.
  kv::SetCurrentDeviceVersion(size % 4 == 0 ? 1 : 2, size % 4 == 0 ? 60 : 10);
  kv::SetOffline(true);
  const QString in = kv::fuzz::WriteFile(QStringLiteral("in.kvset"), kv::fuzz::Bytes(data, size));
  const QString out = kv::fuzz::WorkDir().filePath(QStringLiteral("out.kvset"));
  const int count = kv::TDevicePropertiesList::ReadPanelCount(in);
  KV_FUZZ_CHECK(count >= 1 && count <= kv::kMaxPanelCount);

  // Files that name no family load as the one the caller chooses.
  const kv::TDeviceType forced[] = {kv::dtUnknown, kv::dtRDC210, kv::dtRDC260, kv::dtQVA};
  kv::TDevicePropertiesList list(kv::dtRDC210, Factory());
  QString error;
  if (!list.LoadFromFile(in, forced[(size / 2) % 4], &error)) {
    KV_FUZZ_CHECK(!error.isEmpty() && list.Count() == 0);
    return 0;
  }
  KV_FUZZ_CHECK(list.Count() >= 1 && list.Count() <= kv::kMaxPanelCount);
  if (!list.SaveToFile(out, &error)) KV_FUZZ_FAIL();
  kv::TDevicePropertiesList back(kv::dtRDC210, Factory());
  if (!back.LoadFromFile(out, kv::dtUnknown, &error)) KV_FUZZ_FAIL();
  SameDevices(list, back);
  return 0;
}
