// SPDX-License-Identifier: GPL-3.0-or-later
// kelvanto-cli: what the desktop program does with a device or a configuration file,
// from the command line and with the same core code.
#include <QCoreApplication>

#include <clocale>
#include <csignal>
#include <iostream>

#include "app/cli/cli_commands.h"
#include "app/cli/cli_session.h"
#include "base/translate.h"

using namespace kv::cli;

namespace {

void Print(const QString& text) { std::cout << text.toStdString() << std::flush; }

int Finish(const TCliArgs& args, TExitStatus status, const QString& error, const TOutput& out,
           const QStringList& details = {}) {
  if (args.Json) {
    nlohmann::ordered_json doc = nlohmann::ordered_json::object();
    doc["command"] = args.Command.toStdString();
    doc["exit_status"] = int(status);
    if (!error.isEmpty()) {
      doc["error"] = error.toStdString();
      if (args.Verbose && !details.isEmpty()) {
        nlohmann::ordered_json all = nlohmann::ordered_json::array();
        for (const QString& d : details) all.push_back(d.toStdString());
        doc["errors"] = all;
      }
    } else {
      for (auto it = out.Json.begin(); it != out.Json.end(); ++it) doc[it.key()] = it.value();
    }
    std::cout << doc.dump(2) << std::endl;
  } else if (error.isEmpty()) {
    // Texts from files and devices may hold control characters: shown escaped, never
    // handed to the terminal.
    for (const QString& line : out.Text) Print(Printable(line) + QLatin1Char('\n'));
  }
  if (!error.isEmpty()) {
    std::cerr << "kelvanto-cli: " << Printable(error).toStdString() << std::endl;
    if (args.Verbose)
      for (const QString& d : details) std::cerr << "  " << Printable(d).toStdString() << std::endl;
  }
  return int(status);
}

}  // namespace

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "");
  QCoreApplication app(argc, argv);
  kv::InitTranslation(kv::ProgramDir());

  QStringList raw = QCoreApplication::arguments();
  raw.removeFirst();
  TCliArgs args;
  // Known before parsing, so that a usage error is reported in the form asked for.
  args.Json = raw.contains(QStringLiteral("--json"));
  args.Verbose = raw.contains(QStringLiteral("--verbose"));
  TOutput out;
  try {
    // Link options belong to every command that talks to a device.
    static std::vector<std::vector<TOptionDef>> defs;
    for (const TCommand& c : Commands()) {
      std::vector<TOptionDef> s = c.Options;
      if (c.Link) {
        const auto link = LinkOptionDefs();
        s.insert(s.end(), link.begin(), link.end());
      }
      defs.push_back(std::move(s));
    }
    args = TCliArgs::Parse(raw, [](const QString& name) -> const std::vector<TOptionDef>* {
      for (size_t i = 0; i < Commands().size(); ++i)
        if (Commands()[i].Name == name) return &defs[i];
      return nullptr;
    });
    const TCommand* c = FindCommand(args.Command);
    if (!c) {
      Print(ProgramHelp());
      return args.Help ? 0 : int(esUsage);
    }
    if (args.Help) {
      Print(CommandHelp(*c));
      return 0;
    }
    if (args.Positional.size() < c->MinArgs || (c->MaxArgs >= 0 && args.Positional.size() > c->MaxArgs))
      throw ECliError(esUsage, QStringLiteral("usage: kelvanto-cli %1 %2").arg(c->Name, c->Synopsis));
    const TExitStatus status = c->Run(args, out);
    return Finish(args, status, QString(), out);
  } catch (const ECliError& e) {
    return Finish(args, e.Status(), e.Message(), out, e.Details());
  } catch (const kv::EOperationError& e) {
    // The operations give every cause; the first is the message.
    QString message = e.Message();
    if (e.Details().size() > 1)
      message += QStringLiteral(" (and %1 more; --verbose lists them)").arg(e.Details().size() - 1);
    return Finish(args, TExitStatus(e.Status()), message, out, e.Details());
  } catch (const std::exception& e) {
    return Finish(args, esDevice, QString::fromUtf8(e.what()), out);
  }
}
