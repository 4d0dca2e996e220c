// SPDX-License-Identifier: GPL-3.0-or-later
// The commands that work on configuration files: show, diff, diagram, and the exchange
// file of the mobile app.
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

#include "app/cli/cli_commands.h"
#include "app/cli/cli_session.h"
#include "base/translate.h"
#include "devices/qva/qva_exchange_file.h"
#include "devices/qva/qva_pages.h"
#include "devices/qva/qva_values.h"
#include "diagram/request/diagram_request.h"
#include "tools/compare_settings.h"
#include "model/process_state.h"

namespace kv::cli {

using json = nlohmann::ordered_json;

namespace {

// Converts a QString to the UTF-8 std::string that the JSON output stores.
std::string S(const QString& s) { return s.toStdString(); }

// Files hold no device version: they are shown as the desktop program shows them
// without a device, every row by its rules alone, for the newest supported software.
void WorkOffline(TDeviceType family) {
  // major and minor start at 0 and are filled by NewestSupportedVersion for the family. That pair
  // becomes the current device version, so every later visibility and display call judges rows
  // against it.
  int major = 0, minor = 0;
  NewestSupportedVersion(family, major, minor);
  SetCurrentDeviceVersion(major, minor);
  SetOffline(true);
}

// The QVA description of one device of a configuration file; a file error when the file
// holds settings of another family.
TQVAProperties* QVAOfFile(const TDevicePropertiesList& list, int index, const QString& fileName) {
  // The family is checked before the device lookup, so a file of another family fails with both
  // family names instead of a device error.
  if (list.DeviceType() != dtQVA)
    throw ECliError(esFile, QStringLiteral("%1 holds %2 settings; the Kelvanto Mobile exchange is for QVA settings")
                                .arg(fileName, FamilyName(list.DeviceType())));
  // DeviceOfFile already throws on an index out of range. The cast gives null only when that
  // device's properties are not TQVAProperties.
  auto* qva = dynamic_cast<TQVAProperties*>(DeviceOfFile(list, index, fileName));
  if (!qva) throw ECliError(esFile, QStringLiteral("%1: device %2 holds no QVA settings").arg(fileName).arg(index));
  return qva;
}

}  // namespace

// ---- show ----

TExitStatus RunShow(const TCliArgs& args, TOutput& out) {
  // With no positional argument this is an empty name, and LoadConfiguration then fails with "no
  // such configuration file".
  const QString file = args.Positional.value(0);
  auto list = LoadConfiguration(file);
  // --device picks the device within the file and defaults to device 0.
  const int index = args.IntValue("device", 0, 0, 1000);
  TDeviceProperties* d = DeviceOfFile(*list, index, file);
  // Must run after the file is loaded (it needs the family) and before any value or Visible call
  // below.
  WorkOffline(list->DeviceType());
  TModbusParameterList* params = d->Params();
  std::vector<int> labels;
  // Each --param may repeat and may hold a comma list, so "--param A,B --param C" gives three
  // labels in that order. Empty pieces are dropped and each piece is trimmed. An unknown code
  // stops the command with a usage error. A code given twice is listed twice.
  for (const QString& code : args.Values("param")) {
    for (const QString& c : code.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
      const int l = params->IndexOfLabel(c.trimmed());
      if (l < 0)
        throw ECliError(esUsage, QStringLiteral("%1 settings have no parameter %2").arg(FamilyName(list->DeviceType()), c));
      labels.push_back(l);
    }
  }
  // Without --param, every index is taken and excluded or alarm rows are skipped. Rows named
  // explicitly are always listed, with "-" as their value when excluded or alarms.
  const bool all = labels.empty();
  if (all)
    for (int l = 0; l < params->Count(); ++l) labels.push_back(l);
  out.Json["file"] = S(file);
  out.Json["device"] = index;
  out.Json["family"] = S(FamilyKey(list->DeviceType()));
  json rows = json::array();
  for (int l : labels) {
    TModbusParameter* p = params->Params(l);
    if (all && (!p->FIncluded || p->FIsAlarm)) continue;
    // Visibility is reported in the output; it never filters rows.
    const bool visible = p->Visible(params);
    // An enumeration's texts carry their unit already ("8 hours").
    QString value = (!p->FIncluded || p->FIsAlarm) ? QStringLiteral("-")
                    : p->FParamType == mptEnum      ? p->DisplayValueStr()
                                                    : p->DisplayValueStrUnit();
    // The QVA's name, IPv4 values and 32-bit counters span several rows.
    if (list->DeviceType() == dtQVA) {
      QString text;
      // The multi-row text replaces the value only when QVAParamStr returns true; otherwise the
      // single-row text stays.
      if (qva::QVAParamStr(*params, l, text)) value = text;
    }
    // The text line has no unit column; the unit appears only in JSON and inside the value text.
    rows.push_back({{"code", S(p->WPXLabel())}, {"name", S(p->Name())}, {"value", S(value)}, {"unit", S(p->DisplayUnitStr())},
                    {"visible", visible}});
    out.Text << QStringLiteral("%1\t%2\t%3\t%4")
                    .arg(p->WPXLabel(), p->Name(), value, visible ? QStringLiteral("visible") : QStringLiteral("hidden"));
  }
  out.Json["parameters"] = rows;
  json io = json::array();
  // Channels are listed only in the full listing. Kinds come in this fixed order, and a missing
  // handler or one without channels is skipped.
  if (all) {
    for (TIOKind kind : {ioDigitalOut, ioDigitalIn, ioAnalogOut, ioAnalogIn}) {
      TIOHandler* h = d->IOHandler(kind);
      if (!h || h->MaxIO() <= 0) continue;
      // The functions vector is indexed from 0, so channel 1 reads element 0. A null entry prints
      // "-" in text and empty strings in JSON.
      const auto functions = ChannelFunctions(*d, kind, h->MaxIO());
      for (int ch = 1; ch <= h->MaxIO(); ++ch) {
        TModBusIO* f = functions[size_t(ch - 1)];
        const QString channel = IOKindName(kind) + QLatin1Char(' ') + QString::number(ch);
        json row = {{"channel", S(channel)}, {"code", f ? S(f->WPXLabel()) : ""}, {"function", f ? S(f->Description()) : ""}};
        QString line = channel + QLatin1Char('\t') + (f ? f->Description() : QStringLiteral("-"));
        // Only analog inputs that have a function get the signal-type column.
        if (f && kind == ioAnalogIn) {
          row["signal_type"] = S(f->SelectedTypeText());
          line += QLatin1Char('\t') + f->SelectedTypeText();
        }
        io.push_back(row);
        out.Text << line;
      }
    }
  }
  // "io" is always present; it is an empty array when --param was given.
  out.Json["io"] = io;
  return esOK;
}

// ---- diff ----

TExitStatus RunDiff(const TCliArgs& args, TOutput& out) {
  if (args.Positional.size() < 2) throw ECliError(esUsage, QStringLiteral("diff needs at least two files"));
  // Keeps each loaded list alive until the comparison is done, since devices only receives device
  // pointers held by those lists.
  std::vector<std::unique_ptr<TDevicePropertiesList>> files;
  // Starts as dtUnknown and takes the family of the first file loaded.
  TDevicePropertiesList devices(dtUnknown, FamilyFactory(), false);
  QStringList columns;
  // The greedy first group takes everything up to the last colon: "a:b.kvset:2" gives file
  // "a:b.kvset" and device 2.
  static const QRegularExpression deviceSuffix(QStringLiteral("^(.*):(\\d+)$"));
  for (const QString& arg : args.Positional) {
    QString file = arg;
    int index = 0;
    // "FILE:N" picks device N of the file, unless a file of that whole name exists.
    if (const auto m = deviceSuffix.match(arg); m.hasMatch() && !QFileInfo(arg).isFile()) {
      file = m.captured(1);
      index = m.captured(2).toInt();
    }
    auto list = LoadConfiguration(file);
    TDeviceProperties* d = DeviceOfFile(*list, index, file);
    // The first file fixes the family. Every later file must match it, and the error names the
    // first argument.
    if (!files.empty() && list->DeviceType() != devices.DeviceType())
      throw ECliError(esFile, QStringLiteral("%1 holds %2 settings, not %3 settings like %4")
                                  .arg(file, FamilyName(list->DeviceType()), FamilyName(devices.DeviceType()),
                                       args.Positional.front()));
    devices.SetDeviceType(list->DeviceType());
    devices.Add(d);
    // completeBaseName drops only the last suffix: "plant.v2.kvset" as device 1 gives the header
    // "plant.v2. Device 1".
    columns << QFileInfo(file).completeBaseName() + QStringLiteral(". Device ") + QString::number(index);
    files.push_back(std::move(list));
  }
  const TDeviceType family = devices.DeviceType();
  // Called once, after every file is loaded, with the family they all share.
  WorkOffline(family);
  const TSettingsComparison comparison(devices);
  auto values = [](const TCompareRow& r) {
    json v = json::array();
    for (const QString& s : r.Values) v.push_back(S(s));
    return v;
  };
  // A space for equal rows keeps the text columns aligned with the "*" rows.
  auto mark = [](const TCompareRow& r) { return r.Differs ? QStringLiteral("*") : QStringLiteral(" "); };
  json params = json::array();
  out.Text << QStringLiteral("  Label ID\tParameter name\t") + columns.join(QLatin1Char('\t'));
  for (const TCompareRow& r : comparison.Parameters()) {
    params.push_back({{"code", S(r.Code)}, {"name", S(r.Name)}, {"values", values(r)}, {"differs", r.Differs}});
    out.Text << QStringLiteral("%1 %2\t%3\t%4").arg(mark(r), r.Code, r.Name, r.Values.join(QLatin1Char('\t')));
  }
  json io = json::array();
  // The blank line and channel header are printed only when there are channel rows.
  if (!comparison.IO().empty()) out.Text << QString() << QStringLiteral("  Channel\t") + columns.join(QLatin1Char('\t'));
  for (const TCompareRow& r : comparison.IO()) {
    io.push_back({{"channel", S(r.Name)}, {"values", values(r)}, {"differs", r.Differs}});
    out.Text << QStringLiteral("%1 %2\t%3").arg(mark(r), r.Name, r.Values.join(QLatin1Char('\t')));
  }
  const int differing = comparison.Differences();
  json cols = json::array();
  for (const QString& c : columns) cols.push_back(S(c));
  out.Json["family"] = S(FamilyKey(family));
  out.Json["columns"] = cols;
  out.Json["parameters"] = params;
  out.Json["io"] = io;
  out.Json["differences"] = differing;
  out.Text << QString()
           << (differing ? QStringLiteral("%1 row(s) differ.").arg(differing) : QStringLiteral("The settings are equal."));
  // esDiffer lets a script learn from the exit status alone whether the settings differ.
  return differing ? esDiffer : esOK;
}

// ---- diagram ----

TExitStatus RunDiagram(const TCliArgs& args, TOutput& out) {
  const QString file = args.Positional.value(0);
  // --out is required and is checked before the file is loaded.
  const QString pdf = args.Value("out");
  if (pdf.isEmpty()) throw ECliError(esUsage, QStringLiteral("diagram needs --out FILE.pdf"));
  auto list = LoadConfiguration(file);
  const int index = args.IntValue("device", 0, 0, 1000);
  TDeviceProperties* d = DeviceOfFile(*list, index, file);
  // dtQVA is rejected only after loading, because the family is known only from the file.
  if (list->DeviceType() == dtQVA)
    throw ECliError(esUsage, QStringLiteral("%1: wiring diagrams exist for RDC 210 and RDC 260 settings only").arg(file));
  WorkOffline(list->DeviceType());
  // The renderer replaces the PDF only once the new one is complete: a failed run keeps
  // the old one.
  const QString pdfPath = QFileInfo(pdf).absoluteFilePath();
  QString error;
  Progress(QStringLiteral("Drawing the wiring diagram..."));
  const bool created = CreateElectricalDiagram(*d, pdfPath, QCoreApplication::applicationDirPath(), &error);
  // Success needs both a true return and an existing file. The renderer's error, with whitespace
  // collapsed, follows ": " only when it is not empty.
  if (!created || !QFileInfo(pdfPath).isFile())
    throw ECliError(esFile, QStringLiteral("%1: the wiring diagram was not created%2")
                                .arg(pdfPath, error.isEmpty() ? QString() : QStringLiteral(": ") + error.simplified()));
  out.Json["file"] = S(file);
  out.Json["device"] = index;
  out.Json["pdf"] = S(pdfPath);
  out.Text << QStringLiteral("Wrote the wiring diagram to %1").arg(pdfPath);
  return esOK;
}

}  // namespace kv::cli

namespace kv::cli {

using json = nlohmann::ordered_json;

// ---- the exchange file of the mobile app ----

TExitStatus RunMobileExport(const TCliArgs& args, TOutput& out) {
  const QString file = args.Positional.value(0);
  const QString target = args.Value("out");
  // --out is checked before the configuration is loaded.
  if (target.isEmpty()) throw ECliError(esUsage, QStringLiteral("mobile-export needs --out FILE.kelvantomobile"));
  auto list = LoadConfiguration(file);
  const int index = args.IntValue("device", 0, 0, 1000);
  // Rejects files of any family other than dtQVA, and devices without QVA properties.
  TQVAProperties* qva = QVAOfFile(*list, index, file);
  WorkOffline(dtQVA);
  // Configuration files keep no device software version: the exchange file then carries
  // the newest version this program supports, as an export without a connected QVA does.
  QString error;
  if (!qva::ExportToKelvantoMobile(target, *qva, std::nullopt, &error))
    throw ECliError(esFile, QStringLiteral("%1: %2").arg(target, error.simplified()));
  // The row count is computed separately with IsExchangeRow over every parameter index. It is used
  // only for the report.
  int rows = 0;
  for (int l = 0; l < qva->Params()->Count(); ++l)
    if (qva::IsExchangeRow(*qva, l)) ++rows;
  out.Json["file"] = file.toStdString();
  out.Json["device"] = index;
  out.Json["out"] = target.toStdString();
  out.Json["parameters"] = rows;
  out.Text << QStringLiteral("Exported %1 parameters of device %2 of %3 to %4").arg(rows).arg(index).arg(file, target);
  return esOK;
}

TExitStatus RunMobileImport(const TCliArgs& args, TOutput& out) {
  const QString source = args.Positional.value(0);
  const QString file = args.Value("into");
  // The positional argument is the exchange file to read; --into is the configuration that gets
  // written.
  if (file.isEmpty()) throw ECliError(esUsage, QStringLiteral("mobile-import needs --into FILE.kvset"));
  // The source is checked for existence and being a regular file before the target is touched.
  CheckInputFile(source, QStringLiteral("file"));
  const int index = args.IntValue("device", 0, 0, 1000);
  // A configuration that does not exist yet starts as one QVA with factory settings.
  std::unique_ptr<TDevicePropertiesList> list;
  // Whether the target exists decides between creating and loading it. The same flag is reported
  // as "created".
  const bool created = !QFileInfo::exists(file);
  if (created) {
    // A new configuration holds exactly one device, so only index 0 exists.
    if (index != 0) throw ECliError(esUsage, QStringLiteral("%1 does not exist: only --device 0 can be made").arg(file));
    list = std::make_unique<TDevicePropertiesList>(dtQVA, FamilyFactory());
    list->AddDevice();
  } else {
    list = LoadConfiguration(file);
  }
  TQVAProperties* qva = QVAOfFile(*list, index, file);
  WorkOffline(dtQVA);
  // The import changes only the in-memory device. The file is written only after the result is
  // checked, so any failure leaves an existing file unchanged.
  const qva::TExchangeImportResult r = qva::ImportFromKelvantoMobile(source, *qva);
  // Input that is not JSON gets its own message; every other failure reports r.Message.
  if (r.Status == qva::TExchangeImportResult::eirNotJson)
    throw ECliError(esFile, QStringLiteral("%1: not a Kelvanto Mobile file (no JSON text): nothing was imported").arg(source));
  if (!r.Ok())
    throw ECliError(esFile, QStringLiteral("%1: %2 Nothing was imported.").arg(source, r.Message.simplified()));
  QString error;
  // Writes the whole list back, including any other devices that were loaded from the file.
  if (!list->SaveToFile(file, &error)) throw ECliError(esFile, QStringLiteral("%1: %2").arg(file, error.simplified()));
  out.Json["file"] = source.toStdString();
  out.Json["into"] = file.toStdString();
  out.Json["device"] = index;
  out.Json["created"] = created;
  out.Text << QStringLiteral("Imported %1 into device %2 of %3").arg(source).arg(index).arg(file);
  return esOK;
}

}  // namespace kv::cli
