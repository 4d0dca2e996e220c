// SPDX-License-Identifier: GPL-3.0-or-later
// Arbitrary text as an additional-parameter file: it loads (or is refused with a reason),
// every entry taken has a register in range and shows, and a register word read into
// any of them encodes back to the same word.
#include "fuzz/fuzz_support.h"
#include "modbus/parameter_handler.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kv;
  const QString file = fuzz::WriteFile(QStringLiteral("params.ini"), fuzz::Bytes(data, size));
  TParameterHandler h;
  QString error;
  if (!h.LoadAdditionalParams(file, &error)) {
    KV_FUZZ_CHECK(!error.isEmpty());
    return 0;
  }
  TModbusParameterList& params = *h.Params();
  const int count = params.Count();
  for (int i = 0; i < count; ++i) {
    TModbusParameter* p = params.Params(i);
    KV_FUZZ_CHECK(p->FAdditionalParam && !p->Name().trimmed().isEmpty() && p->FDecimals <= 9);
    (void)p->Minimum(&params);
    (void)p->Maximum(&params);
    (void)p->DisplayValueStrUnit();
    for (uint16_t w : {uint16_t(0), uint16_t(1), uint16_t(0x7FFF), uint16_t(0x8000), uint16_t(0xFFFF)}) {
      p->SetReadValue(w);
      (void)p->DisplayValueStrUnit();
      (void)p->EnumStr();
      KV_FUZZ_CHECK(p->WriteValue() == w);
    }
  }
  QStringList lines;
  TLabelList labels;
  for (int i = 0; i < count; ++i) labels.push_back(i);
  h.AddStatusToList(labels, lines, false, false);
  // Loading again replaces the earlier entries instead of adding to them.
  if (!h.LoadAdditionalParams(file, &error)) KV_FUZZ_FAIL();
  KV_FUZZ_CHECK(params.Count() == count);
  return 0;
}
