// SPDX-License-Identifier: GPL-3.0-or-later
#include "operations/write_settings.h"
#include "model/translate_qt.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <set>

#include "base/number_text.h"
#include "base/translate.h"
#include "devices/device_family_registry.h"
#include "model/process_state.h"

namespace kv {

namespace {

// The counter persists across Check calls on the same object: the fourth wrong password gives the
// "too many attempts" text.
constexpr int kMaxInvalidPasswordAttempts = 4;

QString KindSingular(TIOKind kind) {
  switch (kind) {
    case ioDigitalIn: return QStringLiteral("digital input");
    case ioDigitalOut: return QStringLiteral("digital output");
    case ioAnalogIn: return QStringLiteral("analog input");
    default: return QStringLiteral("analog output");
  }
}

// The result has the form "description" (name), as the I/O placement problems quote each function.
QString FunctionText(const TModBusIO* io) { return QStringLiteral("\"%1\" (%2)").arg(io->Description(), io->Name()); }

// The rows a write of all values sends: those of the family's write list, visible now,
// valid for the device, writable, and no commands.
std::function<bool(TModbusParameter*)> WriteSelection(TDeviceProperties& props) {
  // The flag vector is indexed by label and built once. The shared_ptr lets every copy of the
  // returned function share it for as long as the handler keeps the function. The raw pointers
  // stay valid only while `props` lives.
  auto inPages = std::make_shared<std::vector<bool>>(size_t(props.Params()->Count()), false);
  for (int l : props.WriteAllRows())
    if (l >= 0 && size_t(l) < inPages->size()) (*inPages)[size_t(l)] = true;
  TModbusParameterList* params = props.Params();
  TDeviceProperties* device = &props;
  return [inPages, params, device](TModbusParameter* p) {
    const int l = p->FWPXIndex;
    if (l < 0 || size_t(l) >= inPages->size() || !(*inPages)[size_t(l)]) return false;
    if (device->IsActionRow(l) || p->FRO || p->FParamType == mptManualAction) return false;
    // Visibility is evaluated on each call, so it follows the description's settings at write time
    // rather than when the plan was made.
    return p->Visible(params);
  };
}

// The rows WriteValuesToDevice sends with the handler's selection, in its order.
TLabelList SentRows(TParameterHandler& ph) {
  TLabelList out;
  // Priority rows come first, and only when visible. The rest of the handler's selection follows,
  // minus those priority rows and the labels the handler never writes.
  for (int label : ph.FPriorityLabels)
    if (ph.ItemList()->Items(label)->Visible(ph.ParamList())) out.push_back(label);
  for (int label : ph.UISelection()) {
    const bool priority = std::find(ph.FPriorityLabels.begin(), ph.FPriorityLabels.end(), label) !=
                          ph.FPriorityLabels.end();
    if (!priority && !ph.FNoWriteSystemLabels.contains(ph.ItemList()->Items(label)->WPXLabel())) out.push_back(label);
  }
  return out;
}

void AddProblem(TWritePlan& plan, TOperationStatus status, const QString& text) {
  // The plan's status is that of the first problem; later problems only add their text.
  if (plan.Problems.isEmpty()) plan.ProblemStatus = status;
  plan.Problems << text;
}

// The I/O tables for the device's software, or the reasons why the description's
// assignment cannot be written.
void PlanIOTables(TWritePlan& plan, TDeviceProperties& device) {
  for (TIOKind kind : {ioDigitalIn, ioDigitalOut, ioAnalogIn, ioAnalogOut}) {
    TIOHandler* h = device.IOHandler(kind);
    if (!h) continue;
    // A file made for another layout gets a problem and no table for that kind; the other kinds
    // are still planned.
    if (device.IOFileState(kind) == iofsOtherLayout) {
      AddProblem(plan, osFile,
                 QStringLiteral("the %1 assignment of the file lists %2 functions, but %3 software %4 has %5: it was "
                                "made for other controller software. Read the controller's settings into a new file, "
                                "or remove the file's %6 section to write the default assignment")
                     .arg(KindSingular(kind))
                     .arg(device.IOFileCount(kind))
                     .arg(FamilyName(device.FDeviceType), device.Version().Text())
                     .arg(h->IOList()->Count())
                     .arg(IOSectionName(kind)));
      continue;
    }
    TIOConfigTables tables;
    std::vector<TIOPlacementIssue> issues;
    h->BuildIOConfigTables(tables, &issues);
    // An issue naming another function means two functions share a channel; otherwise the channel
    // lies outside 1 to MaxIO. Tables with issues are still appended alongside the problems.
    for (const TIOPlacementIssue& i : issues) {
      if (i.Other)
        AddProblem(plan, osFile, QStringLiteral("the %1 functions %2 and %3 are both on channel %4")
                                     .arg(KindSingular(kind), FunctionText(i.Other), FunctionText(i.IO))
                                     .arg(i.Channel));
      else
        AddProblem(plan, osFile, QStringLiteral("the %1 function %2 is in use but has no channel from 1 to %3 (the "
                                                "file gives %4)")
                                     .arg(KindSingular(kind), FunctionText(i.IO))
                                     .arg(h->MaxIO())
                                     .arg(i.Channel));
    }
    plan.IOTables.emplace_back(kind, std::move(tables));
  }
}

}  // namespace

TWriteState ReadWriteState(const TDeviceProperties& device, TDeviceLink& link) {
  TWriteState state;
  const int mainSwitch = device.MainSwitchRow(), password = device.CommissioningPasswordRow();
  // Without a main switch and a password row, the default state is returned and nothing goes over
  // the link.
  if (mainSwitch < 0 && password < 0) return state;
  // A separate description receives the read values, so the caller's document is not changed. Both
  // reads are queued before the single wait.
  std::unique_ptr<TDeviceProperties> live = CreateFamilyProperties(device.FDeviceType);
  live->SetMBHandler(&link.Handler());
  TParameterHandler* lh = live->ParamHandler();
  lh->ClearErrors();
  if (mainSwitch >= 0) lh->ReadValueFromDevice(mainSwitch);
  if (password >= 0) lh->ReadValueFromDevice(password);
  WaitOrFail(*lh, link, QStringLiteral("reading the main switch and the commissioning password"));
  if (mainSwitch >= 0) state.MainSwitchOn = lh->BoolVal(mainSwitch);
  if (password >= 0) state.CommissioningPassword = lh->IntVal(password);
  return state;
}

QString TCommissioningPasswordCheck::Check(const QByteArray& entered, int validPassword, const QString& deviceName,
                                           TOperationStatus& status) {
  const QString tooMany = TrQ("Too many attempts writing configuration to %s with invalid commissioning "
                                              "password")
                              .replace(QLatin1String("%s"), deviceName);
  status = osDevice;
  // Once the limit is reached, every later call refuses, even with the right password.
  if (FInvalidAttempts >= kMaxInvalidPasswordAttempts) return tooMany;
  const std::optional<int32_t> value = ParseInt32(entered.toStdString());
  // An entry that cannot be parsed or lies outside 1 to 999 is a usage problem and does not count
  // as an attempt.
  if (!value || *value < 1 || *value > 999) {
    status = osUsage;
    return TrQ("Commissioning password must be between 1 and 999");
  }
  if (*value == validPassword) return QString();
  ++FInvalidAttempts;
  if (FInvalidAttempts >= kMaxInvalidPasswordAttempts) return tooMany;
  return TrQ("Invalid commissioning password");
}

TWritePlan PlanWrite(TDeviceProperties& device, const TWriteState& state, const QByteArray& password,
                     bool mayTurnOffMainSwitch, TCommissioningPasswordCheck& check) {
  TWritePlan plan;
  plan.Device = &device;
  const QString name = FamilyName(device.FDeviceType);
  if (device.MainSwitchRow() >= 0) {
    // Refusal is recorded as a problem rather than thrown, so the caller can show every problem of
    // the plan together.
    if (state.MainSwitchOn && !mayTurnOffMainSwitch) {
      plan.MainSwitchRefused = true;
      AddProblem(plan, osDevice,
                 QStringLiteral("%1. %2").arg(
                     TrQ("Main switch on the %s device is On").replace(QLatin1String("%s"), name),
                     TrQ("Main switch must be Off before writing parameters.")));
    }
    plan.TurnOffMainSwitch = state.MainSwitchOn;
  }
  if (device.CommissioningPasswordRow() >= 0) {
    TOperationStatus status = osDevice;
    const QString problem = check.Check(password, state.CommissioningPassword, name, status);
    if (!problem.isEmpty()) AddProblem(plan, status, problem);
  }
  plan.ApplicationMenuRegister = device.ApplicationMenuRegister();
  TParameterHandler* ph = device.ParamHandler();
  // This replaces the document handler's selection, which ExecuteWritePlan reuses. It must come
  // before UIItemCount and SentRows, which read that selection.
  ph->MainEnabledFunc = WriteSelection(device);
  plan.Rows = ph->UIItemCount();
  plan.RowLabels = SentRows(*ph);
  if (device.HasIOConfiguration()) PlanIOTables(plan, device);
  plan.ConfiguredMarkRow = device.ConfiguredMarkRow();
  return plan;
}

QStringList ExecuteWritePlan(const TWritePlan& plan, TDeviceLink& link) {
  QStringList failures;
  // A plan with problems, or one without a device, sends nothing and returns its problems as the
  // failures.
  if (!plan.Ok() || !plan.Device) return plan.Problems;
  TDeviceProperties& device = *plan.Device;
  device.SetMBHandler(&link.Handler());
  TParameterHandler* ph = device.ParamHandler();
  // A step that did not finish ends the write: the link does not keep up, and what
  // follows must not go out after the failure was reported.
  auto step = [&](TModbusItemHandler& h, const QString& what, int timeoutMs) {
    bool finished = false;
    WaitForStep(h, link, what, timeoutMs, failures, true, &finished);
    return finished;
  };
  if (plan.TurnOffMainSwitch) {
    link.Progress(QStringLiteral("Turning the main switch off..."));
    ph->ClearErrors();
    ph->WriteRegisterToDevice(device.MBItem(device.MainSwitchRow())->FAddr, 0);
    // Nothing is written while the device may still run.
    if (!step(*ph, QStringLiteral("turning the main switch off"), 10000) || !failures.isEmpty()) return failures;
  }
  // Register 0 means the plan has no application menu step.
  if (plan.ApplicationMenuRegister != 0) {
    ph->ClearErrors();
    ph->SetQuickApplMenuToUser(plan.ApplicationMenuRegister);
    if (!step(*ph, QStringLiteral("application menu (register %1)").arg(plan.ApplicationMenuRegister), 10000))
      return failures;
  }
  link.Progress(QStringLiteral("Writing %1 parameters to the %2...").arg(plan.Rows).arg(link.DeviceText()));
  ph->ClearErrors();
  // The handler's selection and priority list are saved so that the narrowing for OnlyChanged is
  // undone right after the write is queued. Queuing it comes before the wait, so the document
  // keeps its full selection even when the wait fails.
  const auto selection = ph->MainEnabledFunc;
  const TLabelList priority = ph->FPriorityLabels;
  if (plan.OnlyChanged) {
    // The write of all settings narrowed to the plan's rows, priority rows still first.
    auto rows = std::make_shared<std::set<int>>(plan.RowLabels.begin(), plan.RowLabels.end());
    ph->MainEnabledFunc = [rows](TModbusParameter* p) { return rows->count(p->FWPXIndex) > 0; };
    ph->FPriorityLabels.clear();
    for (int label : priority)
      if (rows->count(label)) ph->FPriorityLabels.push_back(label);
  }
  ph->WriteValuesToDevice();
  ph->MainEnabledFunc = selection;
  ph->FPriorityLabels = priority;
  if (!step(*ph, QStringLiteral("parameters"), 120000)) return failures;
  if (!plan.IOTables.empty()) link.Progress(QStringLiteral("Writing the I/O configuration..."));
  // Each I/O kind gets its own 60-second step; the first one that does not finish ends the write.
  for (const auto& [kind, tables] : plan.IOTables) {
    TIOHandler* h = device.IOHandler(kind);
    h->ClearErrors();
    h->WriteIOConfigTables(tables);
    if (!step(*h, QStringLiteral("I/O configuration (%1s)").arg(KindSingular(kind)), 60000)) return failures;
  }
  // Only a complete write marks the device as configured.
  if (plan.ConfiguredMarkRow >= 0 && failures.isEmpty()) {
    ph->ClearErrors();
    ph->WriteValueToDevice(plan.ConfiguredMarkRow, 1);
    // The step's result is not needed here: any failure is already in `failures`, which is
    // returned next.
    step(*ph,
         QStringLiteral("\"%1\" (%2)").arg(QStringLiteral("Previously configured"),
                                          device.MBItem(plan.ConfiguredMarkRow)->FName),
         10000);
  }
  return failures;
}

void SetMainSwitch(TDeviceProperties& device, TDeviceLink& link, bool on) {
  const int row = device.MainSwitchRow();
  // Asking for a main switch on a family without one is a usage error, thrown before anything is
  // sent.
  if (row < 0) throw EOperationError(osUsage, QStringLiteral("the %1 has no main switch").arg(link.DeviceText()));
  device.SetMBHandler(&link.Handler());
  TParameterHandler* ph = device.ParamHandler();
  ph->ClearErrors();
  ph->WriteRegisterToDevice(device.MBItem(row)->FAddr, on ? 1 : 0);
  WaitOrFail(*ph, link, QStringLiteral("setting the main switch"), 10000);
}

}  // namespace kv
