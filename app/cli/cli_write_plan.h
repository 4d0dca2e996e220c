// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

#include "app/cli/cli_args.h"
#include "devices/device_properties.h"

namespace kv::cli {

class TCliLink;

// What the controller holds now, as far as a write depends on it.
struct TRDC210WriteState {
  bool MainSwitchOn = false;
  int CommissioningPassword = 0;  // G09
};

// A write of one device of a configuration file, worked out in full and checked before
// anything goes to the device: which steps run, which rows go, the I/O tables. When
// Problems is not empty the write cannot be carried out and nothing is sent.
struct TWritePlan {
  TDeviceType Family = dtUnknown;
  TDeviceProperties* Device = nullptr;  // the file's device (not owned)
  bool TurnOffMainSwitch = false;
  bool SetApplicationMenu = false;      // RDC210/RDC260 from software 1.60
  int Rows = 0;                         // rows of the parameter write
  std::vector<std::pair<TIOKind, TIOConfigTables>> IOTables;
  bool MarkConfigured = false;          // QVA: "Previously configured" := 1 at the end

  QStringList Problems;  // what is wrong, in the user's terms; the first is the message
  TExitStatus ProblemStatus = esOK;
  bool Ok() const { return Problems.isEmpty(); }
};

// The plan of an RDC210/RDC260 write; the device's software version must be current.
// `password` is the commissioning password the user gave, `mayTurnOffMainSwitch` the
// --turn-off-main-switch flag.
TWritePlan PlanRDC210Write(TDeviceProperties& device, const TRDC210WriteState& state, const QByteArray& password,
                           bool mayTurnOffMainSwitch);
// The plan of a QVA write (service access is obtained before).
TWritePlan PlanQVAWrite(TDeviceProperties& device);

// Carries out a plan over the link, step by step. Returns the failures, one line each;
// empty only when every request of every step completed without error. A step that does
// not finish in time ends the write (what is still queued is dropped).
QStringList ExecuteWritePlan(const TWritePlan& plan, TCliLink& link);

}  // namespace kv::cli
