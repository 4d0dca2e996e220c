// SPDX-License-Identifier: GPL-3.0-or-later
#include "devices/rdc210/models/frame_rules.h"

#include "model/translate_qt.h"

namespace kv::rdc210 {

// Text that is not an integer counts as 0 and so lands in the out-of-range case without costing an
// attempt.
TPasswordOutcome JudgePassword(const QString& entry, int validPassword, int& invalidAttempts) {
  bool ok = false;
  int value = entry.trimmed().toInt(&ok);
  if (!ok) value = 0;
  // "000" and empty masks are no password at all: the user is told the range, and it costs
  // no attempt.
  if (value < 1 || value > 999) return poOutOfRange;
  if (value == validPassword) return poAccepted;
  // The counter is never reset here, not even by a later correct entry; the caller owns it.
  ++invalidAttempts;
  // With a limit of 4, a counter going from 3 to 4 gives poTooMany; from 0 to 1 it gives
  // poInvalid.
  return invalidAttempts >= kMaxInvalidPasswordAttempts ? poTooMany : poInvalid;
}

// The translated text carries a literal "%s" placeholder, which is replaced rather than filled
// with arg.
QString TooManyPasswordAttemptsText(const QString& deviceName) {
  return TrQ("Too many attempts writing configuration to %s with invalid commissioning password")
      .replace(QLatin1String("%s"), deviceName);
}

// poAccepted breaks out of the switch and gets the empty string.
QString PasswordMessage(TPasswordOutcome outcome, const QString& deviceName) {
  switch (outcome) {
    case poOutOfRange: return TrQ("Commissioning password must be between 1 and 999");
    case poInvalid: return TrQ("Invalid commissioning password");
    case poTooMany: return TooManyPasswordAttemptsText(deviceName);
    case poAccepted: break;
  }
  return {};
}

// Two or more relay functions give three items, index 2 and a disabled selector; otherwise an
// earlier index of 0 or 1 is kept and anything else, such as 2 left over from two functions, falls
// back to 0.
TSSRSelector SSRSelector(int relayFunctions, int previousIndex) {
  TSSRSelector s;
  s.Items = QStringList{TrQ("DO 5"), TrQ("DO 6")};
  if (relayFunctions > 1) {
    // Both relay outputs are taken: there is nothing left to choose.
    s.Items << TrQ("DO 5 and 6");
    s.Index = 2;
    s.Enabled = false;
  } else {
    s.Index = previousIndex == 0 || previousIndex == 1 ? previousIndex : 0;
  }
  return s;
}

// Only choice 1 swaps the outputs; 0, 2 ("DO 5 and 6") and any other value give first 5, second 6.
TSSRChannels SSRChannelsOfChoice(int index) {
  if (index == 1) return {6, 5};
  return {5, 6};
}

QString SSRLabelText(bool rdc260) {
  return rdc260 ? TrQ("Position of PULVA valve and/or HeatTip power:") : TrQ("Position of PULVA valve:");
}

// With a mode but no connection, setup, I/O, details and the info button show while status,
// actions and the link block stay hidden; the link block depends on the connection alone.
TTabVisibility TabVisibility(bool modeChosen, bool connected) {
  TTabVisibility v;
  v.QuickSetup = v.IOConfiguration = v.Details = modeChosen;
  v.Status = v.Actions = modeChosen && connected;
  v.ParameterInfo = modeChosen;
  v.SystemReadWrite = connected;
  return v;
}

// The default branch covers analogue outputs and any other value.
QString IOKindText(TIOKind kind) {
  switch (kind) {
    case ioDigitalIn: return TrQ("digital inputs");
    case ioDigitalOut: return TrQ("digital outputs");
    case ioAnalogIn: return TrQ("analog inputs");
    default: return TrQ("analog outputs");
  }
}

// The two leading blanks indent the line under the report heading.
QString TooManyFunctionsLine(TIOKind kind) {
  return QStringLiteral("  ") + TrQ("- there are too many") + QLatin1Char(' ') + IOKindText(kind) + QLatin1Char(' ') +
         TrQ("defined");
}

QString CurrentInputsLine() {
  return QStringLiteral("  ") + TrQ("- 0-20 mA or 4-20 mA Analog inputs are positioned after Analog input 4");
}

// Three lines: the error, an indented note about the reset, and a 60-star separator.
QStringList IOReadBackResetLines(TIOKind kind) {
  return {TrQ("Error in configuration of") + QLatin1Char(' ') + IOKindText(kind) + QLatin1Char(' ') +
              TrQ("read from controller"),
          QStringLiteral("  ") + TrQ("Shown configuration is reset to default"), QString(60, QLatin1Char('*'))};
}

QStringList IOCheckReport(const QStringList& errors) {
  if (errors.isEmpty()) return {};
  QStringList out{TrQ("Error in I/O configuration:")};
  out << errors;
  return out;
}

QString MainSwitchOffForActionText(const QString& deviceName) {
  return TrQ("Main switch on %s is Off. Please turn main switch On before executing a manual action.")
             .replace(QLatin1String("%s"), deviceName) +
         QLatin1Char('\n') + TrQ("Main switch can be turned On on the Connection tab.");
}

QString MainSwitchOnForResetText(const QString& deviceName) {
  return TrQ("Main switch on %s is On. Please turn main switch Off before performing a Factory reset.")
             .replace(QLatin1String("%s"), deviceName) +
         QLatin1Char('\n') + TrQ("Main switch can be turned Off on the Connection tab.");
}

QString FactoryResetQuestion() { return TrQ("Are you sure you want to reset settings to Factory default?"); }

// Choice 0 with sub-choice 1 gives 3 and with -1 gives 0; choice 1 gives 2, choice 2 gives 5, and
// any other choice gives 6.
int PredefinedApplicationNumber(int choice, int thermostatChoice) {
  switch (choice) {
    case 0:
      switch (thermostatChoice) {
        case 0: return 1;
        case 1: return 3;
        case 2: return 4;
        default: return 0;
      }
    case 1: return 2;
    case 2: return 5;
    default: return 6;
  }
}

}  // namespace kv::rdc210
