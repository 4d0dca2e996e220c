// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

#include "devices/device_properties.h"
#include "operations/device_link.h"

namespace kv {

// What the device holds now, as far as a write depends on it.
struct TWriteState {
  bool MainSwitchOn = false;
  int CommissioningPassword = 0;
};

// Reads the main switch and the commissioning password of a device of `device`'s family
// (into a description of its own, so that `device`'s values stay as they are). Families
// without them give the default state. An operation error when the read fails.
TWriteState ReadWriteState(const TDeviceProperties& device, TDeviceLink& link);

// The check of the commissioning password before a write, with the invalid attempts of
// its owner (a frame, a command): after four wrong passwords every check fails.
class TCommissioningPasswordCheck {
 public:
  // Empty when `entered` is the device's password, else the message; `status` says
  // whether the entry itself was bad (osUsage) or did not match (osDevice).
  QString Check(const QByteArray& entered, int validPassword, const QString& deviceName, TOperationStatus& status);
  int InvalidAttempts() const { return FInvalidAttempts; }

 private:
  int FInvalidAttempts = 0;
};

// A write of one device description, worked out in full and checked before anything
// goes to the device: which steps run, which rows go, the I/O tables. When Problems is
// not empty the write cannot be carried out and nothing is sent.
struct TWritePlan {
  TDeviceProperties* Device = nullptr;  // not owned
  bool TurnOffMainSwitch = false;
  // Refused because the main switch is on and may not be turned off; then the first
  // problem says so.
  bool MainSwitchRefused = false;
  uint16_t ApplicationMenuRegister = 0;  // set to "user" first; 0: no such step
  int Rows = 0;                          // rows of the parameter write
  // The rows the parameter write sends, in the order it sends them: the family's
  // priority rows (each alone), then the others.
  TLabelList RowLabels;
  // Only RowLabels go (the rows that differ from the device's, see write_preview.h),
  // not every row of the write of all settings.
  bool OnlyChanged = false;
  std::vector<std::pair<TIOKind, TIOConfigTables>> IOTables;
  int ConfiguredMarkRow = -1;  // set to 1 after a complete write

  QStringList Problems;  // what is wrong, in the user's terms; the first is the message
  TOperationStatus ProblemStatus = osDevice;
  bool Ok() const { return Problems.isEmpty(); }
};

// The plan of a write of `device`; its software version must be current and any access
// its family needs obtained. `password` is the commissioning password the user gave
// (checked by `check` when the family has one), `mayTurnOffMainSwitch` whether the user
// allows turning the main switch off.
TWritePlan PlanWrite(TDeviceProperties& device, const TWriteState& state, const QByteArray& password,
                     bool mayTurnOffMainSwitch, TCommissioningPasswordCheck& check);

// Carries out a plan over the link, step by step. Returns the failures, one line each;
// empty only when every request of every step completed without error. A step that does
// not finish in time ends the write (what is still queued is dropped).
QStringList ExecuteWritePlan(const TWritePlan& plan, TDeviceLink& link);

// Turns a device's main switch on or off; an operation error when it fails.
void SetMainSwitch(TDeviceProperties& device, TDeviceLink& link, bool on);

}  // namespace kv
