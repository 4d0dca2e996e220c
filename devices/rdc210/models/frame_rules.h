// SPDX-License-Identifier: GPL-3.0-or-later
// What the RDC210/RDC260 device frame and its dialogs decide, without widgets: the
// commissioning password, the relay-output selector, which tabs are shown, the I/O check
// messages and the predefined applications dialog.
#pragma once
#include <QString>
#include <QStringList>

#include "model/modbus_item.h"

namespace kv::rdc210 {

// ---- Commissioning password ----

// After this many wrong passwords the frame refuses every further check at once.
inline constexpr int kMaxInvalidPasswordAttempts = 4;

enum TPasswordOutcome {
  poAccepted,  // the dialog closes; the check passes
  poOutOfRange,  // not a number from 1 to 999: refused without counting
  poInvalid,     // wrong; the dialog stays open
  poTooMany      // the attempt that used up the last chance: the dialog closes
};

// Judges one entry of the password dialog against the controller's password and counts a
// wrong one in `invalidAttempts`.
TPasswordOutcome JudgePassword(const QString& entry, int validPassword, int& invalidAttempts);
// The message the dialog shows for an outcome (empty for poAccepted).
QString PasswordMessage(TPasswordOutcome outcome, const QString& deviceName);
// Whether a check passes after the dialog: closed with OK and attempts left.
inline bool PasswordCheckPassed(bool okPressed, int invalidAttempts) {
  return okPressed && invalidAttempts < kMaxInvalidPasswordAttempts;
}
// "Too many attempts writing configuration to <device> with invalid commissioning password".
QString TooManyPasswordAttemptsText(const QString& deviceName);

// ---- Relay output selector ----

struct TSSRSelector {
  QStringList Items;  // "DO 5", "DO 6" (and "DO 5 and 6")
  int Index = 0;
  bool Enabled = true;
};
// The selector for the number of functions that need a relay output (the panel shows
// only when there is at least one) and the choice shown before.
TSSRSelector SSRSelector(int relayFunctions, int previousIndex);
// The outputs the first and second relay function go to for a selector choice.
struct TSSRChannels {
  int First = 5, Second = 6;
};
TSSRChannels SSRChannelsOfChoice(int index);
// The label left of the selector.
QString SSRLabelText(bool rdc260);

// ---- Tabs ----

struct TTabVisibility {
  bool QuickSetup = false, IOConfiguration = false, Details = false;  // need a chosen mode
  bool Status = false, Actions = false;                              // and a connection
  bool ParameterInfo = false;                                        // the info button
  bool SystemReadWrite = false;                                      // System page's link block
};
TTabVisibility TabVisibility(bool modeChosen, bool connected);

// The controller numbers its analogue-input functions the old way before 1.70.
inline bool UsesLegacyAnalogInputs(int major, int minor) { return major <= 1 && minor < 70; }
// The application panel exists from 1.60 on.
inline bool ShowsApplicationPanel(int major, int minor) { return major > 1 || (major == 1 && minor >= 60); }

// ---- I/O check ----

// "digital inputs", "digital outputs", "analog inputs", "analog outputs".
QString IOKindText(TIOKind kind);
// "  - there are too many digital outputs defined".
QString TooManyFunctionsLine(TIOKind kind);
// "  - 0-20 mA or 4-20 mA Analog inputs are positioned after Analog input 4".
QString CurrentInputsLine();
// The lines of a kind whose assignment read from the controller did not fit.
QStringList IOReadBackResetLines(TIOKind kind);
// The checked list with its heading, or nothing when there is no error.
QStringList IOCheckReport(const QStringList& errors);

// ---- Manual actions ----

// The main switch must be on for an action ("... is Off ..." + line break + where to turn it on).
QString MainSwitchOffForActionText(const QString& deviceName);
// The main switch must be off for a factory reset.
QString MainSwitchOnForResetText(const QString& deviceName);
QString FactoryResetQuestion();

// ---- Predefined applications ----

// The dialog's choices: 0 pump circulation (with a thermostat sub-choice 0..2 or -1 for
// none), 1 direct expansion, 2 DX controller replacement, 3 flooded controller replacement.
// The application number 1..6, or 0 for pump circulation without a sub-choice.
int PredefinedApplicationNumber(int choice, int thermostatChoice);

}  // namespace kv::rdc210
