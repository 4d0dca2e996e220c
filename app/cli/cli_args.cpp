// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/cli/cli_args.h"

#include "base/number_text.h"

namespace kv::cli {

// A repeatable option keeps every value, and the last one given wins. A flag is stored by Parse as
// one empty string, so Value returns "" rather than def for it.
QString TCliArgs::Value(const QString& name, const QString& def) const {
  const auto it = FValues.constFind(name);
  return it == FValues.constEnd() || it->isEmpty() ? def : it->back();
}

int TCliArgs::IntValue(const QString& name, int def, int lo, int hi) const {
  // An absent option returns def unchecked, so def need not lie within [lo, hi].
  if (!Has(name)) return def;
  const std::optional<int32_t> v = ParseInt32(Value(name).trimmed().toStdString());
  // Example: --device " 7" trims to 7. With hi 1000, "1001" or "7x" is a usage error, and the
  // message quotes the value as typed.
  if (!v || *v < lo || *v > hi)
    throw ECliError(esUsage, QStringLiteral("--%1 takes a whole number from %2 to %3, not \"%4\"")
                                 .arg(name)
                                 .arg(lo)
                                 .arg(hi)
                                 .arg(Value(name)));
  return *v;
}

TCliArgs TCliArgs::Parse(const QStringList& args,
                         const std::function<const std::vector<TOptionDef>*(const QString&)>& defsOf) {
  TCliArgs out;
  const std::vector<TOptionDef>* defs = nullptr;
  for (int i = 0; i < args.size(); ++i) {
    const QString& a = args[i];
    if (a == QLatin1String("--json")) {
      out.Json = true;
      continue;
    }
    if (a == QLatin1String("--verbose")) {
      out.Verbose = true;
      continue;
    }
    if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
      out.Help = true;
      continue;
    }
    // A bare "--" is too short for this test, so it falls through and becomes the command or a
    // positional argument.
    if (a.startsWith(QLatin1String("--")) && a.size() > 2) {
      // Options can only be checked once the command word has supplied its defs; global flags are
      // handled above and may come first.
      if (!defs) throw ECliError(esUsage, QStringLiteral("option %1 before the command").arg(a));
      QString name = a.mid(2), value;
      bool inlineValue = false;
      // Only the first "=" splits, so "--out=a=b" names out with the value "a=b".
      if (const int eq = int(name.indexOf(QLatin1Char('='))); eq >= 0) {
        value = name.mid(eq + 1);
        name = name.left(eq);
        inlineValue = true;
      }
      const TOptionDef* def = nullptr;
      for (const TOptionDef& s : *defs)
        if (s.Name == name) def = &s;
      if (!def) throw ECliError(esUsage, QStringLiteral("%1 has no option --%2").arg(out.Command, name));
      if (def->Arg.isEmpty()) {
        if (inlineValue) throw ECliError(esUsage, QStringLiteral("--%1 takes no value").arg(name));
      } else if (!inlineValue) {
        if (i + 1 >= args.size()) throw ECliError(esUsage, QStringLiteral("--%1 needs %2").arg(name, def->Arg));
        // The next word is taken as it is, even when it begins with "--".
        value = args[++i];
      }
      if (out.FValues.contains(name) && !def->Repeat)
        throw ECliError(esUsage, QStringLiteral("--%1 given twice").arg(name));
      // A flag is stored with an empty value so that Has finds it.
      out.FValues[name] << value;
      continue;
    }
    // The first word that is neither a global flag nor an option becomes the command; every later
    // such word is positional.
    if (!defs) {
      defs = defsOf(a);
      if (!defs) throw ECliError(esUsage, QStringLiteral("unknown command \"%1\" (see kelvanto-cli --help)").arg(a));
      out.Command = a;
      continue;
    }
    out.Positional << a;
  }
  return out;
}

}  // namespace kv::cli
