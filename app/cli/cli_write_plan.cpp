// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/cli/cli_write_plan.h"

#include <algorithm>
#include <memory>

#include "app/cli/cli_session.h"
#include "base/number_text.h"
#include "base/translate.h"
#include "devices/qva/qva_labels.h"
#include "devices/qva/qva_pages.h"
#include "devices/rdc210/rdc210_labels.h"
#include "devices/rdc210/rdc210_pages.h"
#include "model/process_state.h"

namespace kv::cli {

namespace {

// Register of the RDC210's quick-application menu: set to "user" before a write, so that
// the controller takes the written application instead of a predefined one.
constexpr uint16_t kQuickApplMenuRegister = 3470;

// Compares the software version currently set against the given one, e.g. current 1.59 against (1,
// 60): the majors match and 59 < 60, so false; a current 2.05 gives true because its major alone
// is greater.
bool VersionAtLeast(int major, int minor) {
  const int ma = CurrentMajorVersion(), mi = CurrentMinorVersion();
  return ma > major || (ma == major && mi >= minor);
}

// The minor is padded to two digits, so major 1 and minor 5 read "1.05".
QString VersionText() {
  return QStringLiteral("%1.%2").arg(CurrentMajorVersion()).arg(CurrentMinorVersion(), 2, 10, QLatin1Char('0'));
}

// ioAnalogOut and any other value fall to the default text.
QString KindSingular(TIOKind kind) {
  switch (kind) {
    case ioDigitalIn: return QStringLiteral("digital input");
    case ioDigitalOut: return QStringLiteral("digital output");
    case ioAnalogIn: return QStringLiteral("analog input");
    default: return QStringLiteral("analog output");
  }
}

QString FunctionText(const TModBusIO* io) {
  return QStringLiteral("\"%1\" (%2)").arg(io->Description(), io->Name());
}

// The rows a write of all values sends: those the family's pages show, visible now,
// valid for the device, writable, and no commands.
std::function<bool(TModbusParameter*)> WriteSelection(TDeviceProperties& props, const std::vector<int>& pageRows,
                                                      const std::function<bool(int)>& isAction) {
  // One flag per parameter row, true for the rows the pages show. It is held by a shared_ptr so
  // that every copy of the returned function uses the same vector, and the vector lives as long as
  // those copies do. Page rows outside 0..Count()-1 are dropped.
  auto inPages = std::make_shared<std::vector<bool>>(size_t(props.Params()->Count()), false);
  for (int l : pageRows)
    if (l >= 0 && size_t(l) < inPages->size()) (*inPages)[size_t(l)] = true;
  TModbusParameterList* params = props.Params();
  // The selection keeps the device's parameter list pointer, so it may only run while the device
  // exists.
  return [inPages, params, isAction](TModbusParameter* p) {
    const int l = p->FWPXIndex;
    // A parameter whose FWPXIndex is negative, beyond the count taken when the selection was
    // built, or not on a page is never written.
    if (l < 0 || size_t(l) >= inPages->size() || !(*inPages)[size_t(l)]) return false;
    if (isAction(l) || p->FRO || p->FParamType == mptManualAction) return false;
    return p->Visible(params);
  };
}

// The rows a write of all values sends to a QVA: those its pages bind, without the
// connection settings, which the device takes only as a block of their own and which
// would cut the link.
std::vector<int> QVAWriteRows() {
  // std::binary_search needs the connection rows in ascending order.
  std::vector<int> rows = qva::PageRows();
  const std::vector<int> connection = qva::PageRows(QStringLiteral("Connection settings"));
  rows.erase(std::remove_if(rows.begin(), rows.end(),
                            [&](int l) { return std::binary_search(connection.begin(), connection.end(), l); }),
             rows.end());
  return rows;
}

// Only the first problem sets ProblemStatus, which is the status of the message shown; later
// problems are only added to the list.
void AddProblem(TWritePlan& plan, TExitStatus status, const QString& text) {
  if (plan.Problems.isEmpty()) plan.ProblemStatus = status;
  plan.Problems << text;
}

// The I/O tables for the device's software, or the reasons why the file's assignment
// cannot be written.
void PlanIOTables(TWritePlan& plan, TDeviceProperties& device) {
  // The kinds are planned in this fixed order, and ExecuteWritePlan writes them in the same order;
  // a kind the device has no handler for is skipped.
  for (TIOKind kind : {ioDigitalIn, ioDigitalOut, ioAnalogIn, ioAnalogOut}) {
    TIOHandler* h = device.IOHandler(kind);
    if (!h) continue;
    // A file laid out for other software gets no tables for this kind, only a problem.
    if (device.IOFileState(kind) == iofsOtherLayout) {
      AddProblem(plan, esFile,
                 QStringLiteral("the %1 assignment of the file lists %2 functions, but %3 software %4 has %5: it was "
                                "made for other controller software. Read the controller's settings into a new file, "
                                "or remove the file's %6 section to write the default assignment")
                     .arg(KindSingular(kind))
                     .arg(device.IOFileCount(kind))
                     .arg(FamilyName(plan.Family), VersionText())
                     .arg(h->IOList()->Count())
                     .arg(IOSectionName(kind)));
      continue;
    }
    TIOConfigTables tables;
    std::vector<TIOPlacementIssue> issues;
    // In each issue, a non-null Other means two functions share one channel; a null Other means a
    // function in use has a channel outside 1..MaxIO().
    h->BuildIOConfigTables(tables, &issues);
    for (const TIOPlacementIssue& i : issues) {
      if (i.Other)
        AddProblem(plan, esFile, QStringLiteral("the %1 functions %2 and %3 are both on channel %4")
                                     .arg(KindSingular(kind), FunctionText(i.Other), FunctionText(i.IO))
                                     .arg(i.Channel));
      else
        AddProblem(plan, esFile, QStringLiteral("the %1 function %2 is in use but has no channel from 1 to %3 (the "
                                                "file gives %4)")
                                     .arg(KindSingular(kind), FunctionText(i.IO))
                                     .arg(h->MaxIO())
                                     .arg(i.Channel));
    }
    // The tables are kept even when issues were found; any problem makes the plan not Ok, so
    // ExecuteWritePlan sends none of them.
    plan.IOTables.emplace_back(kind, std::move(tables));
  }
}

}  // namespace

TWritePlan PlanRDC210Write(TDeviceProperties& device, const TRDC210WriteState& state, const QByteArray& password,
                           bool mayTurnOffMainSwitch) {
  TWritePlan plan;
  plan.Family = device.FDeviceType;
  plan.Device = &device;
  // Checking goes on after this problem, so the user sees every reason at once, such as a wrong
  // password as well.
  if (state.MainSwitchOn && !mayTurnOffMainSwitch)
    AddProblem(plan, esDevice,
               QStringLiteral("%1. %2 Use --turn-off-main-switch to let kelvanto-cli turn it off; it is not turned on "
                              "again afterwards.")
                   .arg(QString::fromUtf8(_("Main switch on the %s device is On"))
                            .replace(QLatin1String("%s"), FamilyName(plan.Family)),
                        QString::fromUtf8(_("Main switch must be Off before writing parameters."))));
  // "1000" parses to a number above 999 and "abc" to none: both are usage errors. "42" against a
  // stored 41 is a device error.
  const std::optional<int32_t> entered = ParseInt32(password.toStdString());
  if (!entered || *entered < 1 || *entered > 999)
    AddProblem(plan, esUsage, QString::fromUtf8(_("Commissioning password must be between 1 and 999")));
  else if (*entered != state.CommissioningPassword)
    AddProblem(plan, esDevice, QString::fromUtf8(_("Invalid commissioning password")));
  // This is taken from the state alone; when the flag forbids it, the plan already carries a
  // problem and is never carried out.
  plan.TurnOffMainSwitch = state.MainSwitchOn;
  plan.SetApplicationMenu = VersionAtLeast(1, 60);
  TParameterHandler* ph = device.ParamHandler();
  // The selection must be set before UIItemCount is read, so that Rows counts the rows this write
  // sends.
  ph->MainEnabledFunc = WriteSelection(device, rdc210::PageRows(), [](int l) { return rdc210::IsActionRow(l); });
  plan.Rows = ph->UIItemCount();
  PlanIOTables(plan, device);
  return plan;
}

TWritePlan PlanQVAWrite(TDeviceProperties& device) {
  TWritePlan plan;
  plan.Family = dtQVA;
  plan.Device = &device;
  TParameterHandler* ph = device.ParamHandler();
  ph->MainEnabledFunc = WriteSelection(device, QVAWriteRows(), [](int l) { return qva::IsActionRow(l); });
  plan.Rows = ph->UIItemCount();
  plan.MarkConfigured = true;
  return plan;
}

QStringList ExecuteWritePlan(const TWritePlan& plan, TCliLink& link) {
  QStringList failures;
  // A plan with problems sends nothing and hands back its problems as the failures.
  if (!plan.Ok() || !plan.Device) return plan.Problems;
  TDeviceProperties& device = *plan.Device;
  TParameterHandler* ph = device.ParamHandler();
  // A step that did not finish ends the write: the link does not keep up, and what
  // follows must not go out after the failure was reported.
  auto step = [&](TModbusItemHandler& h, const QString& what, int timeoutMs) {
    bool finished = false;
    WaitForStep(h, link, what, timeoutMs, failures, true, &finished);
    return finished;
  };
  if (plan.TurnOffMainSwitch) {
    Progress(QStringLiteral("Turning the main switch off..."));
    ph->ClearErrors();
    // A 0 at the register of M01 turns the main switch off.
    ph->WriteRegisterToDevice(device.MBItem(rdc210::M01)->FAddr, 0);
    // Nothing is written while the controller may still run.
    if (!step(*ph, QStringLiteral("turning the main switch off"), 10000) || !failures.isEmpty()) return failures;
  }
  if (plan.SetApplicationMenu) {
    ph->ClearErrors();
    ph->SetQuickApplMenuToUser(kQuickApplMenuRegister);
    // Here only a step that did not finish stops the write; errors from a finished menu step stay
    // in failures and the parameters still go.
    if (!step(*ph, QStringLiteral("application menu (register %1)").arg(kQuickApplMenuRegister), 10000))
      return failures;
  }
  Progress(QStringLiteral("Writing %1 parameters to the %2...").arg(plan.Rows).arg(link.DeviceText()));
  ph->ClearErrors();
  ph->WriteValuesToDevice();
  // The parameter write gets the longest wait, 120 s, since all selected rows go in this one step.
  if (!step(*ph, QStringLiteral("parameters"), 120000)) return failures;
  if (!plan.IOTables.empty()) Progress(QStringLiteral("Writing the I/O configuration..."));
  // Each I/O kind is written by its own handler, and the first one that does not finish ends the
  // write.
  for (const auto& [kind, tables] : plan.IOTables) {
    TIOHandler* h = device.IOHandler(kind);
    h->ClearErrors();
    h->WriteIOConfigTables(tables);
    if (!step(*h, QStringLiteral("I/O configuration (%1s)").arg(KindSingular(kind)), 60000)) return failures;
  }
  // Only a complete write marks the QVA as configured.
  if (plan.MarkConfigured && failures.isEmpty()) {
    ph->ClearErrors();
    // Sent only after every earlier step ended without a failure; a failure here is added to the
    // list, and nothing follows it.
    ph->WriteValueToDevice(qva::ID102, 1);
    step(*ph, QStringLiteral("\"Previously configured\" (ID102)"), 10000);
  }
  return failures;
}

}  // namespace kv::cli
