// SPDX-License-Identifier: GPL-3.0-or-later
// Arbitrary words as kelvanto-cli's command line (one argument per line), parsed against
// command definitions shaped like the program's (link options, flags, options with a
// value, a repeatable option). The parser ends in a usage error with a one-line message
// or in a result that holds only options of its command, each with the shape its
// definition gives; whole-number options take only numbers in range.
#include <algorithm>

#include "app/cli/cli_args.h"
#include "fuzz/fuzz_support.h"

namespace {

using kv::cli::TOptionDef;

const std::vector<TOptionDef>* Defs(const QString& command) {
  static const std::vector<TOptionDef> link = {
      {"serial", "PORT", ""}, {"baud", "N", ""},   {"parity", "none|odd|even", ""}, {"stop", "1|2", ""},
      {"id", "N", ""},        {"tcp", "HOST", ""}, {"timeout", "MS", ""},           {"retries", "N", ""}};
  static const std::vector<TOptionDef> identify = link;
  static const std::vector<TOptionDef> write = [] {
    std::vector<TOptionDef> d = link;
    d.push_back({"device", "N", ""});
    d.push_back({"password-env", "VAR", ""});
    d.push_back({"turn-off-main-switch", "", ""});
    return d;
  }();
  static const std::vector<TOptionDef> show = {{"device", "N", ""}, {"param", "CODE", "", true}};
  static const std::vector<TOptionDef> diff = {};
  if (command == QLatin1String("identify")) return &identify;
  if (command == QLatin1String("write")) return &write;
  if (command == QLatin1String("show")) return &show;
  if (command == QLatin1String("diff")) return &diff;
  return nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kv::cli;
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
  QStringList args = text.split(QLatin1Char('\n'));
  if (text.isEmpty()) args.clear();
  TCliArgs a;
  try {
    a = TCliArgs::Parse(args, Defs);
  } catch (const ECliError& e) {
    KV_FUZZ_CHECK(e.Status() == esUsage && !e.Message().isEmpty());
    return 0;
  }
  // A global flag may also be the value of an option ("--id --json"): then it is a value.
  if (a.Json) KV_FUZZ_CHECK(args.contains(QStringLiteral("--json")));
  if (a.Help) KV_FUZZ_CHECK(args.contains(QStringLiteral("--help")) || args.contains(QStringLiteral("-h")));
  if (a.Command.isEmpty()) {
    KV_FUZZ_CHECK(a.FValues.isEmpty() && a.Positional.isEmpty());
    return 0;
  }
  const std::vector<TOptionDef>* defs = Defs(a.Command);
  KV_FUZZ_CHECK(defs != nullptr);
  for (auto it = a.FValues.cbegin(); it != a.FValues.cend(); ++it) {
    const auto def = std::find_if(defs->begin(), defs->end(), [&](const TOptionDef& d) { return d.Name == it.key(); });
    KV_FUZZ_CHECK(def != defs->end() && !it.value().isEmpty());
    if (!def->Repeat) KV_FUZZ_CHECK(it.value().size() == 1);
    if (def->Arg.isEmpty()) KV_FUZZ_CHECK(it.value().front().isEmpty());
    if (def->Arg == QLatin1String("N")) {
      try {
        const int v = a.IntValue(it.key(), -1, 0, 247);
        KV_FUZZ_CHECK(v >= 0 && v <= 247);
      } catch (const ECliError& e) {
        KV_FUZZ_CHECK(e.Status() == esUsage && !e.Message().isEmpty());
      }
    }
  }
  return 0;
}
