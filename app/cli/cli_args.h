// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
#include <stdexcept>
#include <vector>

namespace kv::cli {

// Exit statuses of the program.
enum TExitStatus {
  esOK = 0,
  esDevice = 1,  // communication or device error
  esUsage = 2,
  esFile = 3,
  esDiffer = 4,  // diff: the settings differ
  esNotVerified = 5,  // write --verify: the device holds other values than were written
};

// An error that ends the command with an exit status and a one-line message; the
// details (every cause, one line each) are shown with --verbose.
class ECliError : public std::runtime_error {
 public:
  ECliError(TExitStatus status, const QString& message, const QStringList& details = {})
      : std::runtime_error(message.toStdString()), FStatus(status), FMessage(message), FDetails(details) {}
  TExitStatus Status() const { return FStatus; }
  const QString& Message() const { return FMessage; }
  const QStringList& Details() const { return FDetails; }

 private:
  TExitStatus FStatus;
  QString FMessage;
  QStringList FDetails;
};

struct TOptionDef {
  QString Name;      // without the leading "--"
  QString Arg;       // empty: a flag
  QString Help;
  bool Repeat = false;
};

// The parsed command line of one command.
class TCliArgs {
 public:
  QString Command;
  QStringList Positional;
  bool Json = false;
  bool Help = false;
  bool Verbose = false;

  bool Has(const QString& name) const { return FValues.contains(name); }
  QString Value(const QString& name, const QString& def = QString()) const;
  QStringList Values(const QString& name) const { return FValues.value(name); }
  // An integer option within [lo, hi]; a usage error otherwise.
  int IntValue(const QString& name, int def, int lo, int hi) const;

  // Splits the arguments after the program name. The global flags (--json, --help,
  // --verbose) may stand anywhere; the first other word is the command, whose options
  // are checked against its defs ("--name value" and "--name=value"). defsOf answers
  // nullptr for an unknown command.
  static TCliArgs Parse(const QStringList& args,
                        const std::function<const std::vector<TOptionDef>*(const QString&)>& defsOf);

  QMap<QString, QStringList> FValues;
};

}  // namespace kv::cli
