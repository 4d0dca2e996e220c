// SPDX-License-Identifier: GPL-3.0-or-later
// The commands that talk to a device: identify, read, write, scan.
#include <QFileInfo>

#include <algorithm>
#include <optional>

#include "app/cli/cli_commands.h"
#include "app/cli/cli_session.h"
#include "operations/device_scan.h"
#include "operations/identify.h"
#include "operations/read_settings.h"
#include "operations/service_access.h"
#include "operations/write_log.h"
#include "operations/write_preview.h"
#include "operations/write_settings.h"

namespace kv::cli {

using json = nlohmann::ordered_json;

namespace {

// Converts to a UTF-8 std::string, the form in which the json type takes text.
std::string S(const QString& s) { return s.toStdString(); }

// Writes the identify keys. read and write call it before adding their own keys, so their ordered
// JSON starts with the same keys. The address comes from the link, not from the identity, and
// production_date is written only for a QVA.
void IdentityToOutput(const TCliLink& link, const TDeviceIdentity& id, TOutput& out) {
  out.Json["address"] = S(link.AddressText());
  out.Json["device_type_id"] = id.TypeID;
  out.Json["family"] = S(FamilyKey(id.Family));
  out.Json["device_type"] = S(FamilyName(id.Family));
  out.Json["software_version"] = S(id.SWVersion);
  out.Json["hardware_version"] = S(id.HWVersion);
  out.Json["serial_number"] = S(id.SerialNumber);
  out.Json["code_number"] = S(id.CodeNumber);
  if (id.Family == dtQVA) out.Json["production_date"] = S(id.ProductionDate);
}

// The QVA's service access for one run: the service password comes from the
// environment variable of --password-env, only when the device asks for it, and only
// once (a refused password ends the command before anything else goes to the device).
// `doing` completes the message ("nothing was read").
void ObtainServiceAccess(TCliLink& link, const TCliArgs& args, const QString& doing) {
  TQVAServiceAccess access;
  // The access logic calls this with the number of refused attempts so far. From the second call
  // on it answers nullopt instead of offering the same password again.
  access.OnAskPassword = [&args](int invalidAttempts) -> std::optional<uint32_t> {
    if (invalidAttempts > 0) return std::nullopt;
    const QByteArray text = PasswordFromEnvironment(args, QStringLiteral("the QVA's service password"));
    // As in the password dialog: a number of at most eight digits.
    bool digits = !text.isEmpty() && text.size() <= 8;
    for (char c : text) digits = digits && c >= '0' && c <= '9';
    if (!digits)
      throw ECliError(esUsage, QStringLiteral("the service password in %1 must be a number of up to eight digits")
                                   .arg(args.Value("password-env")));
    return uint32_t(text.toULong());
  };
  // Any result other than sarGranted, including a refused password, ends the command with a device
  // error before the caller reads or writes anything.
  if (access.Obtain(link) != TQVAServiceAccess::sarGranted)
    throw ECliError(esDevice, QStringLiteral("the %1 did not accept the service password in %2: %3")
                                  .arg(link.DeviceText(), args.Value("password-env"), doing));
}

// Every kind not named above falls to the default and is called analog outputs.
QString IOTablesName(TIOKind kind) {
  switch (kind) {
    case ioDigitalIn: return QStringLiteral("digital inputs");
    case ioDigitalOut: return QStringLiteral("digital outputs");
    case ioAnalogIn: return QStringLiteral("analog inputs");
    default: return QStringLiteral("analog outputs");
  }
}

// Example: "20" with unit "s" gives "20 s"; an empty unit leaves the value unchanged.
QString WithUnit(const QString& value, const QString& unit) {
  return unit.isEmpty() ? value : value + QLatin1Char(' ') + unit;
}

// The plan as the dry run shows it: in JSON every row with what becomes of it; as text
// the rows that change and the rows left out whose value differs from the device's.
void PlanToOutput(const TWritePlan& plan, const TWritePreview& preview, bool onlyChanged, TOutput& out) {
  // The JSON lists every preview row. The text lists only the rows that are sent and change, plus
  // the rows left out that were read and differ; rows sent unchanged or left out with equal values
  // appear in JSON only.
  json rows = json::array();
  QStringList changes, leftOut;
  for (const TWritePreviewRow& r : preview.Rows()) {
    // A row counts as sent when its label is in the plan. After RestrictPlanToChanges this
    // excludes the rows that would not change. The search is linear, once per row.
    const bool sent = std::find(plan.RowLabels.begin(), plan.RowLabels.end(), r.Label) != plan.RowLabels.end();
    const QString note = r.Note(onlyChanged);
    json row;
    row["code"] = S(r.Code);
    row["caption"] = S(r.Caption);
    row["unit"] = S(r.Unit);
    // A JSON null marks a row whose device value was not read, whereas the text then shows only
    // "-> new".
    row["device"] = r.DeviceRead ? json(S(r.Device.Shown)) : json(nullptr);
    row["new"] = S(r.New.Shown);
    row["written"] = sent;
    row["changes"] = sent && r.Changes();
    row["note"] = S(note);
    rows.push_back(std::move(row));
    const QString values = r.DeviceRead ? QStringLiteral("%1 -> %2").arg(WithUnit(r.Device.Shown, r.Unit), WithUnit(r.New.Shown, r.Unit))
                                        : QStringLiteral("-> %1").arg(WithUnit(r.New.Shown, r.Unit));
    const QString line = QStringLiteral("  %1\t%2: %3").arg(r.Code, r.Caption, values);
    if (sent && r.Changes()) changes << line;
    else if (!r.Written() && r.DeviceRead && r.Differs) leftOut << line + QStringLiteral(" (") + note + QLatin1Char(')');
  }
  json io = json::array();
  for (const auto& [kind, tables] : plan.IOTables) io.push_back(S(IOTablesName(kind)));
  out.Json["dry_run"] = true;
  out.Json["only_changed"] = onlyChanged;
  // This counts every planned row, whether or not it changes the device.
  out.Json["parameters"] = plan.RowLabels.size();
  out.Json["changes"] = preview.ChangeCount();
  out.Json["io_tables"] = io;
  out.Json["rows"] = rows;
  // The heading is printed even when nothing changes, with "none" under it.
  out.Text << QStringLiteral("Rows that change:") << (changes.isEmpty() ? QStringList{QStringLiteral("  none")} : changes);
  if (!leftOut.isEmpty()) out.Text << QStringLiteral("Rows not written although the file holds another value:") << leftOut;
  if (!plan.IOTables.empty()) {
    QStringList kinds;
    for (const auto& [kind, tables] : plan.IOTables) kinds << IOTablesName(kind);
    out.Text << QStringLiteral("I/O tables written: %1").arg(kinds.join(QStringLiteral(", ")));
  }
}

}  // namespace

// ---- identify ----

TExitStatus RunIdentify(const TCliArgs& args, TOutput& out) {
  TCliLink link(args);
  link.Connect();
  const TDeviceIdentity id = IdentifyDevice(link, true);
  IdentityToOutput(link, id, out);
  // Headers and values are paired by position; a surplus on either side is dropped.
  for (int i = 0; i < id.InfoHeaders.size() && i < id.InfoValues.size(); ++i)
    out.Text << id.InfoHeaders[i] + QStringLiteral(": ") + id.InfoValues[i];
  return esOK;
}

// ---- read ----

TExitStatus RunRead(const TCliArgs& args, TOutput& out) {
  const QString outFile = args.Value("out");
  // --out is checked before the link is opened, so this usage error sends nothing to the device.
  if (outFile.isEmpty()) throw ECliError(esUsage, QStringLiteral("read needs --out FILE.kvset"));
  TDeviceType expected = dtUnknown;
  if (args.Has("family")) {
    expected = FamilyFromKey(args.Value("family"));
    // A key that FamilyFromKey does not know is refused here, rather than left as dtUnknown, the
    // value used when --family is absent.
    if (expected == dtUnknown) throw ECliError(esUsage, QStringLiteral("--family takes rdc210, rdc260 or qva"));
  }
  TCliLink link(args);
  link.Connect();
  const TDeviceIdentity id = IdentifyForTransfer(link, expected);
  // The description is made after the version is known: the analog-input functions
  // of older controllers differ.
  std::unique_ptr<TDeviceProperties> props = CreateFamilyProperties(id.Family, id.Version);
  if (!props)
    throw ECliError(esDevice, QStringLiteral("this build cannot read %1 settings").arg(FamilyName(id.Family)));
  if (props->NeedsServiceAccess()) ObtainServiceAccess(link, args, QStringLiteral("nothing was read"));
  // The I/O messages go both to standard error as progress and into the JSON.
  const QStringList ioMessages = ReadSettings(*props, link);
  for (const QString& m : ioMessages) Progress(m);
  // The configuration file is saved as a list holding only this one device.
  TDevicePropertiesList list(id.Family, FamilyFactory(), false);
  list.Add(props.get());
  QString error;
  // simplified() turns a multi-line error into the one line the message needs.
  if (!list.SaveToFile(outFile, &error))
    throw ECliError(esFile, QStringLiteral("%1: %2").arg(outFile, error.simplified()));
  IdentityToOutput(link, id, out);
  out.Json["file"] = S(outFile);
  out.Json["parameters"] = props->ParamHandler()->DownloadParamCount();
  json msgs = json::array();
  for (const QString& m : ioMessages) msgs.push_back(S(m));
  out.Json["io_messages"] = msgs;
  out.Text << QStringLiteral("Read the settings of the %1 (%2 %3) into %4")
                  .arg(link.DeviceText(), FamilyName(id.Family), id.SWVersion, outFile);
  return esOK;
}

// ---- write ----

TExitStatus RunWrite(const TCliArgs& args, TOutput& out) {
  const QString file = args.Positional.value(0);
  // The device index is 0 to 1000, and the default 0 is the file's first device.
  const int index = args.IntValue("device", 0, 0, 1000);
  // The file is checked before anything goes on the line.
  TDeviceType family;
  // Loaded in its own scope only to learn the family and whether the chosen device has a
  // commissioning password row. A bad file, a missing device or an unsupported family therefore
  // fails before any connection, and this copy is released before the link opens.
  bool needsPassword = false;
  {
    auto check = LoadConfiguration(file);
    needsPassword = DeviceOfFile(*check, index, file)->CommissioningPasswordRow() >= 0;
    family = check->DeviceType();
  }
  if (!FindDeviceFamily(family))
    throw ECliError(esDevice, QStringLiteral("this build cannot write %1 settings").arg(FamilyName(family)));
  QByteArray password;
  // The password is taken from the environment before the link is opened, and only when the file's
  // device has a password row.
  if (needsPassword) password = PasswordFromEnvironment(args, QStringLiteral("the commissioning password"));
  TCliLink link(args);
  link.Connect();
  // The file's family is passed as the family expected of the device.
  const TDeviceIdentity id = IdentifyForTransfer(link, family);
  // Loaded again now that the device's version is current (older controllers have
  // other analog-input functions).
  auto list = LoadConfiguration(file);
  TDeviceProperties* props = DeviceOfFile(*list, index, file);
  props->SetMBHandler(&link.Handler());

  // First the whole write is planned and checked; only a plan that can be carried out
  // sends anything.
  if (props->NeedsServiceAccess()) ObtainServiceAccess(link, args, QStringLiteral("nothing was written"));
  // The state read here, the password and the main-switch permission decide the plan. A plan that
  // is not Ok stops the command before anything is written.
  const TWriteState state = ReadWriteState(*props, link);
  TCommissioningPasswordCheck passwordCheck;
  TWritePlan plan = PlanWrite(*props, state, password, args.Has("turn-off-main-switch"), passwordCheck);
  if (plan.MainSwitchRefused)
    plan.Problems.front() += QStringLiteral(
        " Use --turn-off-main-switch to let kelvanto-cli turn it off; it is not turned on again afterwards.");
  if (!plan.Ok()) {
    QString message = QStringLiteral("%1 (writing %2 to the %3): nothing was written")
                          .arg(plan.Problems.front(), file, link.DeviceText());
    // Example: three problems give the first one plus " (and 2 more; --verbose lists them)". All
    // of them go into the details, and the exit status comes from the plan.
    if (plan.Problems.size() > 1)
      message += QStringLiteral(" (and %1 more; --verbose lists them)").arg(plan.Problems.size() - 1);
    throw ECliError(TExitStatus(plan.ProblemStatus), message, plan.Problems);
  }

  // The device's values are read only when the command needs them: a plain write sends
  // what it always sent and nothing more.
  const bool dryRun = args.Has("dry-run"), onlyChanged = args.Has("only-changed"), verify = args.Has("verify");
  TDeviceSnapshot snapshot;
  // Without --dry-run or --only-changed the snapshot stays default, and the preview is given its
  // unset device pointer, so a plain write reads nothing extra.
  if (dryRun || onlyChanged) {
    link.Progress(QStringLiteral("Reading the settings the %1 holds now...").arg(link.DeviceText()));
    snapshot = ReadDeviceForPreview(*props, link);
  }
  const TWritePreview preview(plan, *props, snapshot.Device.get(), snapshot.IOAsRead);
  // The plan is narrowed before both the dry run and the execution, so both see the same reduced
  // plan.
  if (onlyChanged) RestrictPlanToChanges(plan, preview);
  IdentityToOutput(link, id, out);
  out.Json["file"] = S(file);
  out.Json["device"] = index;
  // The dry run returns before the write log is prepared, so it leaves no log entry.
  if (dryRun) {
    PlanToOutput(plan, preview, onlyChanged, out);
    // Prepended so that the summary line comes before the lines PlanToOutput added.
    out.Text.prepend(QStringLiteral("Plan of writing device %1 of %2 to the %3 (nothing was sent): %4 rows, %5 change")
                         .arg(index)
                         .arg(file, link.DeviceText())
                         .arg(plan.RowLabels.size())
                         .arg(preview.ChangeCount()));
    return esOK;
  }

  TWriteTarget target;
  target.Family = id.Family;
  target.Serial = id.SerialNumber;
  target.Software = id.SWVersion;
  target.Hardware = id.HWVersion;
  target.CodeNumber = id.CodeNumber;
  target.File = QFileInfo(file).fileName();
  SetTargetLink(target, link);
  const TWriteLog log;
  // The lambda captures target, plan and preview by reference, so each entry describes the plan as
  // it was narrowed and executed.
  auto appendLog = [&](const QStringList& failures, const std::optional<std::vector<TWriteDifference>>& differences) {
    QString error;
    // The write happened whatever the log says: a log that cannot be written is told,
    // not turned into a failed write.
    if (!log.Append(MakeWriteLogEntry(target, plan, preview, failures, differences), &error))
      Progress(QStringLiteral("warning: the write log could not be written: %1").arg(error));
  };
  const QStringList failures = ExecuteWritePlan(plan, link);
  // A failed execution is logged with its failures and no differences, then ends the command with
  // those failures as details.
  if (!failures.isEmpty()) {
    appendLog(failures, std::nullopt);
    throw OperationFailure(QStringLiteral("writing %1 to the %2").arg(file, link.DeviceText()), failures);
  }
  std::optional<std::vector<TWriteDifference>> differences;
  if (verify) {
    // If the read-back fails, the write is still logged (without differences). The error is
    // rethrown with the same status and details, and its message states that the file was written.
    try {
      differences = VerifyWrite(plan, link);
    } catch (const EOperationError& e) {
      appendLog({}, std::nullopt);
      throw EOperationError(e.Status(),
                            QStringLiteral("wrote %1 to the %2, but %3").arg(file, link.DeviceText(), e.Message()),
                            e.Details());
    }
  }
  appendLog({}, differences);
  out.Json["only_changed"] = onlyChanged;
  // Here parameters is plan.Rows, whereas in the dry run it is the number of row labels.
  out.Json["parameters"] = plan.Rows;
  out.Text << QStringLiteral("Wrote device %1 of %2 to the %3").arg(index).arg(file, link.DeviceText());
  // Without --verify the differences stay empty, so no verified or differences keys are added.
  if (!differences) return esOK;
  json diffs = json::array();
  for (const TWriteDifference& d : *differences) {
    diffs.push_back({{"code", S(d.Code)}, {"caption", S(d.Caption)}, {"unit", S(d.Unit)}, {"written", S(d.Written.Shown)},
                     {"read", S(d.Read.Shown)}});
    out.Text << QStringLiteral("  %1\t%2: written %3, read %4")
                    .arg(d.Code, d.Caption, WithUnit(d.Written.Shown, d.Unit), WithUnit(d.Read.Shown, d.Unit));
  }
  // verified is true only when no row differs; otherwise the command returns exit status 5.
  out.Json["verified"] = differences->empty();
  out.Json["differences"] = diffs;
  out.Text << VerifiedText(*differences);
  return differences->empty() ? esOK : esNotVerified;
}

// ---- scan ----

TExitStatus RunScan(const TCliArgs& args, TOutput& out) {
  TCliLink link(args);
  quint32 from = 0, to = 0;
  // Parses one bound according to the link. The empty check runs first, so the default 1 given to
  // IntValue is never used.
  auto address = [&](const QString& name, quint32& v) {
    const QString text = args.Value(name);
    if (text.isEmpty()) throw ECliError(esUsage, QStringLiteral("scan needs --%1").arg(name));
    if (link.Tcp()) {
      // On TCP both bounds must be IPv4 addresses, which ParseIPv4 puts into the 32-bit value.
      if (!ParseIPv4(text, v)) throw ECliError(esUsage, QStringLiteral("--%1 takes an IPv4 address on TCP").arg(name));
    } else {
      // Serial bounds are device IDs from 0 to 247.
      v = quint32(args.IntValue(name, 1, 0, 247));
    }
  };
  address("from", from);
  address("to", to);
  json found = json::array();
  // The difference is taken only when to >= from, so the unsigned subtraction cannot wrap. A
  // difference of 65535 (65536 addresses) passes, and 65536 is refused; the limit matters only on
  // TCP.
  if (to >= from && to - from > 65535) throw ECliError(esUsage, QStringLiteral("scan at most 65536 addresses at once"));
  for (const TScanHit& hit : ScanAddresses(link, from, to)) {
    found.push_back({{"address", S(link.AddressText(hit.Address))}, {"device_type_id", hit.TypeID},
                     {"family", S(FamilyKey(hit.Family))}, {"device_type", S(FamilyName(hit.Family))}});
    out.Text << QStringLiteral("%1\t%2").arg(link.AddressText(hit.Address), FamilyName(hit.Family));
  }
  out.Json["devices"] = found;
  // With no hits the JSON carries an empty devices array, and the text says so in one line.
  if (found.empty()) out.Text << QStringLiteral("No supported device found.");
  return esOK;
}

}  // namespace kv::cli
