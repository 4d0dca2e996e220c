// SPDX-License-Identifier: GPL-3.0-or-later
// Arbitrary bytes as a mobile exchange file. The import must never crash or hang, must
// leave read-only rows alone, must change nothing when it reports a failure, and what it
// took must export and import again to the same exchange texts.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "devices/qva/qva_exchange_file.h"

namespace {

std::vector<float> Values(const kv::TModbusParameterList& p) {
  std::vector<float> v;
  for (int i = 0; i < p.Count(); ++i) v.push_back(p.Items(i)->FValue);
  return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  namespace q = kv::qva;
  auto qva = kv::TQVAProperties::New();
  const kv::TModbusParameterList& params = *qva->Params();
  const std::vector<float> before = Values(params);

  const q::TExchangeImportResult r =
      q::ImportExchangeText(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)), *qva);
  const std::vector<float> after = Values(params);
  for (int i = 0; i < params.Count(); ++i) {
    const bool changed = before[size_t(i)] != after[size_t(i)];
    if (changed && (params.Items(i)->FRO || !r.Ok())) std::abort();
  }
  if (r.Status == q::TExchangeImportResult::eirError && r.Message.isEmpty()) std::abort();
  if (!r.Ok()) return 0;

  q::TExchangeExportInfo info;
  info.Title = QStringLiteral("fuzz.kelvantomobile");
  info.Created = QDate(2024, 1, 1);
  const QByteArray text = q::BuildExchangeText(*qva, info);
  auto back = kv::TQVAProperties::New();
  if (!q::ImportExchangeText(text, *back).Ok()) std::abort();
  for (int i = 0; i < params.Count(); ++i) {
    if (!q::IsExchangeRow(*qva, i)) continue;
    const QString& code = params.Items(i)->FWPXLabel;
    if (qva->GetParamAsJsonStr(code) != back->GetParamAsJsonStr(code)) std::abort();
  }
  return 0;
}
