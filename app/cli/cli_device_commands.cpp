// SPDX-License-Identifier: GPL-3.0-or-later
// The commands that talk to a device: identify, read, write, scan.
#include <QFileInfo>

#include <algorithm>
#include <cmath>

#include "app/cli/cli_commands.h"
#include "app/cli/cli_session.h"
#include "app/cli/cli_write_plan.h"
#include "base/number_text.h"
#include "base/translate.h"
#include "devices/qva/qva_labels.h"
#include "devices/qva/qva_pages.h"
#include "devices/qva/qva_update_mode.h"
#include "devices/rdc210/rdc210_labels.h"
#include "devices/rdc210/rdc210_pages.h"
#include "devices/rdc210/rdc210_properties.h"
#include "model/process_state.h"

namespace kv::cli {

using json = nlohmann::ordered_json;

namespace {

std::string S(const QString& s) { return s.toStdString(); }

bool RDC210Family(TDeviceType t) { return t == dtRDC210 || t == dtRDC260; }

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

QString KindText(TIOKind kind) {
  switch (kind) {
    case ioDigitalIn: return QString::fromUtf8(_("digital inputs"));
    case ioDigitalOut: return QString::fromUtf8(_("digital outputs"));
    case ioAnalogIn: return QString::fromUtf8(_("analog inputs"));
    default: return QString::fromUtf8(_("analog outputs"));
  }
}

// A register word decoded as the function's own value (its decimals and sign).
float DecodeLike(TModBusIO* io, int word) {
  const float keepValue = io->FValue;
  const int keepRaw = io->FRawValue;
  io->SetReadValue(static_cast<uint16_t>(word));
  const float v = io->FValue;
  io->FValue = keepValue;
  io->FRawValue = keepRaw;
  return v;
}

// Reads the four I/O tables and takes them when they fit the functions that are visible
// now; a table that does not fit is replaced by the default assignment, with the
// program's message in `messages`.
void ReadIOConfiguration(TDeviceProperties& props, TCliLink& link, QStringList& messages) {
  const bool legacyTypes = CurrentMajorVersion() <= 1 && CurrentMinorVersion() < 70;
  for (TIOKind kind : {ioDigitalIn, ioDigitalOut, ioAnalogIn, ioAnalogOut}) {
    TIOHandler* h = props.IOHandler(kind);
    if (!h || h->MaxIO() <= 0) continue;
    h->ClearErrors();
    TLabelList phys, types, mins, maxs;
    h->ReadIOConfigFromDevice(phys);
    WaitOrFail(*h, link, QStringLiteral("reading the %1 assignment").arg(KindText(kind)));
    if (kind == ioDigitalIn || kind == ioDigitalOut) {
      h->ReadIOPolarityFromDevice();
      WaitOrFail(*h, link, QStringLiteral("reading the %1 polarities").arg(KindText(kind)));
    } else if (kind == ioAnalogIn) {
      h->ReadIOTypeFromDevice(types);
      WaitOrFail(*h, link, QStringLiteral("reading the analog input types"));
      h->ReadIOMinFromDevice(mins);
      WaitOrFail(*h, link, QStringLiteral("reading the analog input minimums"));
      h->ReadIOMaxFromDevice(maxs);
      WaitOrFail(*h, link, QStringLiteral("reading the analog input maximums"));
    }
    TModBusIOList* list = h->IOList();
    TModbusParameterList* params = props.Params();
    // Every visible function must sit on exactly one position, and nothing else may.
    int visible = 0, assigned = 0;
    bool fits = true;
    for (int i = 0; i < list->Count(); ++i) {
      if (!list->IO(i)->Visible(params)) continue;
      ++visible;
      if (std::find(phys.begin(), phys.end(), i + 1) == phys.end()) fits = false;
    }
    for (int f : phys)
      if (f != 0) ++assigned;
    for (int f : phys)
      if (f < 0 || f > list->Count()) fits = false;
    if (assigned != visible) fits = false;
    if (!fits) {
      messages << QStringLiteral("%1 %2 %3").arg(QString::fromUtf8(_("Error in configuration of")), KindText(kind),
                                                 QString::fromUtf8(_("read from controller")))
               << QStringLiteral("  ") + QString::fromUtf8(_("Shown configuration is reset to default"))
               << QString(60, QLatin1Char('*'));
      h->DefaultIOConfig();
      continue;
    }
    for (int i = 0; i < list->Count(); ++i) list->IO(i)->FPhysicalIO = -1;
    for (int p = 0; p < int(phys.size()); ++p) {
      const int f = phys[size_t(p)];
      if (f <= 0) continue;
      TModBusIO* io = list->IO(f - 1);
      io->FPhysicalIO = p + 1;
      if (kind == ioAnalogIn) {
        if (legacyTypes) io->SetSelectedTypeFromPredef_1_6(types[size_t(p)]);
        else io->SetSelectedTypeFromPredef(types[size_t(p)]);
        io->FIOMin = DecodeLike(io, mins[size_t(p)]);
        io->FIOMax = DecodeLike(io, maxs[size_t(p)]);
      }
    }
  }
}

// The access level a QVA needs before it takes settings ("Service").
constexpr int kQVAServiceLevel = 2;

// The QVA's service access: its current access level is read, and only when it is below
// "Service" is the service password (from the environment variable of --password-env)
// sent, high word first, and the level read again. One attempt per run: a refused
// password ends the command before anything else goes to the device. `doing` completes
// the message ("nothing was read").
void ObtainServiceAccess(TCliLink& link, const TCliArgs& args, const QString& doing) {
  // A description of its own, so that the values being written stay as they are.
  std::unique_ptr<TDeviceProperties> live = CreateFamilyProperties(dtQVA);
  live->SetMBHandler(&link.Handler());
  TParameterHandler* lh = live->ParamHandler();
  lh->ClearErrors();
  lh->ReadValueFromDevice(qva::ID254);
  WaitOrFail(*lh, link, QStringLiteral("reading the access level"));
  if (lh->IntVal(qva::ID254) >= kQVAServiceLevel) return;

  const QByteArray text = PasswordFromEnvironment(args, QStringLiteral("the QVA's service password"));
  // As in the password dialog: a number of at most eight digits.
  bool digits = !text.isEmpty() && text.size() <= 8;
  for (char c : text) digits = digits && c >= '0' && c <= '9';
  if (!digits)
    throw ECliError(esUsage, QStringLiteral("the service password in %1 must be a number of up to eight digits")
                                 .arg(args.Value("password-env")));
  const uint32_t password = uint32_t(text.toULong());
  Progress(QStringLiteral("Obtaining service access..."));
  lh->WriteValueToDevice(qva::kServicePasswordRegister, password, true);
  WaitOrFail(*lh, link, QStringLiteral("sending the service password"));
  lh->ReadValueFromDevice(qva::ID254);
  WaitOrFail(*lh, link, QStringLiteral("reading the access level"));
  if (lh->IntVal(qva::ID254) < kQVAServiceLevel)
    throw ECliError(esDevice, QStringLiteral("the %1 did not accept the service password in %2: %3")
                                  .arg(link.DeviceText(), args.Value("password-env"), doing));
}

}  // namespace

// ---- identify ----

TExitStatus RunIdentify(const TCliArgs& args, TOutput& out) {
  TCliLink link(args);
  link.Connect();
  const TDeviceIdentity id = link.Identify(true);
  IdentityToOutput(link, id, out);
  for (int i = 0; i < id.InfoHeaders.size() && i < id.InfoValues.size(); ++i)
    out.Text << id.InfoHeaders[i] + QStringLiteral(": ") + id.InfoValues[i];
  return esOK;
}

// ---- read ----

TExitStatus RunRead(const TCliArgs& args, TOutput& out) {
  const QString outFile = args.Value("out");
  if (outFile.isEmpty()) throw ECliError(esUsage, QStringLiteral("read needs --out FILE.kvset"));
  TDeviceType expected = dtUnknown;
  if (args.Has("family")) {
    expected = FamilyFromKey(args.Value("family"));
    if (expected == dtUnknown) throw ECliError(esUsage, QStringLiteral("--family takes rdc210, rdc260 or qva"));
  }
  TCliLink link(args);
  link.Connect();
  const TDeviceIdentity id = link.IdentifyForTransfer(expected);
  // The description is made after the version is known: the analog-input functions
  // of older controllers differ.
  std::unique_ptr<TDeviceProperties> props = CreateFamilyProperties(id.Family);
  if (!props)
    throw ECliError(esDevice, QStringLiteral("this build cannot read %1 settings").arg(FamilyName(id.Family)));
  props->SetMBHandler(&link.Handler());
  props->FDeviceAddress = link.Address();
  if (id.Family == dtQVA) ObtainServiceAccess(link, args, QStringLiteral("nothing was read"));
  TParameterHandler* ph = props->ParamHandler();
  ph->ClearErrors();
  Progress(QStringLiteral("Reading %1 parameters from the %2...").arg(ph->DownloadParamCount()).arg(link.DeviceText()));
  ph->DownloadDeviceParameters();
  WaitOrFail(*ph, link, QStringLiteral("reading the parameters"), 120000);
  QStringList ioMessages;
  if (RDC210Family(id.Family)) {
    Progress(QStringLiteral("Reading the I/O configuration..."));
    ReadIOConfiguration(*props, link, ioMessages);
    for (const QString& m : ioMessages) Progress(m);
  }
  TDevicePropertiesList list(id.Family, FamilyFactory(), false);
  list.Add(props.get());
  QString error;
  if (!list.SaveToFile(outFile, &error))
    throw ECliError(esFile, QStringLiteral("%1: %2").arg(outFile, error.simplified()));
  IdentityToOutput(link, id, out);
  out.Json["file"] = S(outFile);
  out.Json["parameters"] = ph->DownloadParamCount();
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
  const int index = args.IntValue("device", 0, 0, 1000);
  // The file is checked before anything goes on the line.
  TDeviceType family;
  {
    auto check = LoadConfiguration(file);
    DeviceOfFile(*check, index, file);
    family = check->DeviceType();
  }
  if (!RDC210Family(family) && family != dtQVA)
    throw ECliError(esDevice, QStringLiteral("this build cannot write %1 settings").arg(FamilyName(family)));
  QByteArray password;
  if (RDC210Family(family)) password = PasswordFromEnvironment(args, QStringLiteral("the commissioning password"));
  TCliLink link(args);
  link.Connect();
  const TDeviceIdentity id = link.IdentifyForTransfer(family);
  // Loaded again now that the device's version is current (older controllers have
  // other analog-input functions).
  auto list = LoadConfiguration(file);
  TDeviceProperties* props = DeviceOfFile(*list, index, file);
  props->SetMBHandler(&link.Handler());

  // First the whole write is planned and checked; only a plan that can be carried out
  // sends anything.
  TWritePlan plan;
  if (RDC210Family(family)) {
    // What the device holds now (main switch, password) is read into a description of
    // its own, so that the file's values stay as they are.
    std::unique_ptr<TDeviceProperties> live = CreateFamilyProperties(family);
    live->SetMBHandler(&link.Handler());
    TParameterHandler* lh = live->ParamHandler();
    lh->ClearErrors();
    lh->ReadValueFromDevice(rdc210::M01);
    lh->ReadValueFromDevice(rdc210::G09);
    WaitOrFail(*lh, link, QStringLiteral("reading the main switch and the commissioning password"));
    TRDC210WriteState state;
    state.MainSwitchOn = lh->BoolVal(rdc210::M01);
    state.CommissioningPassword = lh->IntVal(rdc210::G09);
    plan = PlanRDC210Write(*props, state, password, args.Has("turn-off-main-switch"));
  } else {
    ObtainServiceAccess(link, args, QStringLiteral("nothing was written"));
    plan = PlanQVAWrite(*props);
  }
  if (!plan.Ok()) {
    QString message = QStringLiteral("%1 (writing %2 to the %3): nothing was written")
                          .arg(plan.Problems.front(), file, link.DeviceText());
    if (plan.Problems.size() > 1)
      message += QStringLiteral(" (and %1 more; --verbose lists them)").arg(plan.Problems.size() - 1);
    throw ECliError(plan.ProblemStatus, message, plan.Problems);
  }

  const QStringList failures = ExecuteWritePlan(plan, link);
  if (!failures.isEmpty())
    throw DeviceFailure(QStringLiteral("writing %1 to the %2").arg(file, link.DeviceText()), failures);
  IdentityToOutput(link, id, out);
  out.Json["file"] = S(file);
  out.Json["device"] = index;
  out.Json["parameters"] = plan.Rows;
  out.Text << QStringLiteral("Wrote device %1 of %2 to the %3").arg(index).arg(file, link.DeviceText());
  return esOK;
}

// ---- scan ----

TExitStatus RunScan(const TCliArgs& args, TOutput& out) {
  TCliLink link(args);
  quint32 from = 0, to = 0;
  auto address = [&](const QString& name, quint32& v) {
    const QString text = args.Value(name);
    if (text.isEmpty()) throw ECliError(esUsage, QStringLiteral("scan needs --%1").arg(name));
    if (link.Tcp()) {
      if (!ParseIPv4(text, v)) throw ECliError(esUsage, QStringLiteral("--%1 takes an IPv4 address on TCP").arg(name));
    } else {
      v = quint32(args.IntValue(name, 1, 0, 247));
    }
  };
  address("from", from);
  address("to", to);
  json found = json::array();
  if (to >= from && to - from > 65535) throw ECliError(esUsage, QStringLiteral("scan at most 65536 addresses at once"));
  for (quint64 a = from; a <= to; ++a) {
    const quint32 addr = quint32(a);
    Progress(QStringLiteral("Scanning %1...").arg(link.AddressText(addr)));
    if (!link.ConnectTo(addr)) continue;
    const int type = link.ProbeType();
    const TDeviceType family = FamilyOfTypeID(type);
    if (family == dtUnknown) continue;
    found.push_back({{"address", S(link.AddressText(addr))}, {"device_type_id", type},
                     {"family", S(FamilyKey(family))}, {"device_type", S(FamilyName(family))}});
    out.Text << QStringLiteral("%1\t%2").arg(link.AddressText(addr), FamilyName(family));
  }
  out.Json["devices"] = found;
  if (found.empty()) out.Text << QStringLiteral("No supported device found.");
  return esOK;
}

}  // namespace kv::cli
