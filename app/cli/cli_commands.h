// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>
#include <vector>

#include "app/cli/cli_args.h"

namespace kv::cli {

// What a command hands back for printing: one JSON document (with --json) or lines.
struct TOutput {
  nlohmann::ordered_json Json = nlohmann::ordered_json::object();
  QStringList Text;
};

struct TCommand {
  QString Name;
  QString Synopsis;  // the arguments after the command name
  QString Summary;   // one line for the program's help
  QString Help;      // the command's own help, including its JSON keys
  std::vector<TOptionDef> Options;
  bool Link = false;  // takes the link options
  int MinArgs = 0, MaxArgs = 0;  // positional arguments; -1: no upper limit
  TExitStatus (*Run)(const TCliArgs& args, TOutput& out) = nullptr;
};

const std::vector<TCommand>& Commands();
const TCommand* FindCommand(const QString& name);
QString ProgramHelp();
QString CommandHelp(const TCommand& c);

}  // namespace kv::cli
