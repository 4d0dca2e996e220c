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
#include "devices/rdc210/rdc210_pages.h"
#include "diagram/request/diagram_request.h"
#include "model/process_state.h"

namespace kv::cli {

using json = nlohmann::ordered_json;

namespace {

std::string S(const QString& s) { return s.toStdString(); }

// Files hold no device version: they are shown as the desktop program shows them
// without a device, every row by its rules alone, for the newest supported software.
void WorkOffline(TDeviceType family) {
  int major = 0, minor = 0;
  NewestSupportedVersion(family, major, minor);
  SetCurrentDeviceVersion(major, minor);
  SetOffline(true);
}

QString IOKindName(TIOKind kind) {
  switch (kind) {
    case ioDigitalIn: return QString::fromUtf8(_("Digital input"));
    case ioDigitalOut: return QString::fromUtf8(_("Digital output"));
    case ioAnalogIn: return QString::fromUtf8(_("Analog input"));
    default: return QString::fromUtf8(_("Analog output"));
  }
}

// The visible function on each channel of a kind (channel 1 at position 0).
std::vector<TModBusIO*> ChannelFunctions(TDeviceProperties& d, TIOKind kind, int channels) {
  std::vector<TModBusIO*> out(size_t(std::max(0, channels)), nullptr);
  TIOHandler* h = d.IOHandler(kind);
  if (!h) return out;
  TModBusIOList* list = h->IOList();
  for (int i = 0; i < list->Count(); ++i) {
    TModBusIO* io = list->IO(i);
    if (!io->Visible(d.Params())) continue;
    if (io->FPhysicalIO >= 1 && io->FPhysicalIO <= channels) out[size_t(io->FPhysicalIO - 1)] = io;
  }
  return out;
}

// Rows that the comparison leaves out: the status read-out and the commands.
std::vector<int> StatusAndActionRows(TDeviceType family) {
  std::vector<int> out;
  if (family == dtQVA) {
    out = qva::RowsOfKind(qva::prkStatus);
    const auto a = qva::RowsOfKind(qva::prkActions);
    out.insert(out.end(), a.begin(), a.end());
  } else {
    out = rdc210::RowsOfKind(rdc210::prkStatus);
    const auto a = rdc210::RowsOfKind(rdc210::prkActions);
    out.insert(out.end(), a.begin(), a.end());
  }
  return out;
}

// The QVA description of one device of a configuration file; a file error when the file
// holds settings of another family.
TQVAProperties* QVAOfFile(const TDevicePropertiesList& list, int index, const QString& fileName) {
  if (list.DeviceType() != dtQVA)
    throw ECliError(esFile, QStringLiteral("%1 holds %2 settings; the Kelvanto Mobile exchange is for QVA settings")
                                .arg(fileName, FamilyName(list.DeviceType())));
  auto* qva = dynamic_cast<TQVAProperties*>(DeviceOfFile(list, index, fileName));
  if (!qva) throw ECliError(esFile, QStringLiteral("%1: device %2 holds no QVA settings").arg(fileName).arg(index));
  return qva;
}

}  // namespace

// ---- show ----

TExitStatus RunShow(const TCliArgs& args, TOutput& out) {
  const QString file = args.Positional.value(0);
  auto list = LoadConfiguration(file);
  const int index = args.IntValue("device", 0, 0, 1000);
  TDeviceProperties* d = DeviceOfFile(*list, index, file);
  WorkOffline(list->DeviceType());
  TModbusParameterList* params = d->Params();
  std::vector<int> labels;
  for (const QString& code : args.Values("param")) {
    for (const QString& c : code.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
      const int l = params->IndexOfLabel(c.trimmed());
      if (l < 0)
        throw ECliError(esUsage, QStringLiteral("%1 settings have no parameter %2").arg(FamilyName(list->DeviceType()), c));
      labels.push_back(l);
    }
  }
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
    const bool visible = p->Visible(params);
    // An enumeration's texts carry their unit already ("8 hours").
    QString value = (!p->FIncluded || p->FIsAlarm) ? QStringLiteral("-")
                    : p->FParamType == mptEnum      ? p->DisplayValueStr()
                                                    : p->DisplayValueStrUnit();
    // The QVA's name, IPv4 values and 32-bit counters span several rows.
    if (list->DeviceType() == dtQVA) {
      QString text;
      if (qva::QVAParamStr(*params, l, text)) value = text;
    }
    rows.push_back({{"code", S(p->WPXLabel())}, {"name", S(p->Name())}, {"value", S(value)}, {"unit", S(p->DisplayUnitStr())},
                    {"visible", visible}});
    out.Text << QStringLiteral("%1\t%2\t%3\t%4")
                    .arg(p->WPXLabel(), p->Name(), value, visible ? QStringLiteral("visible") : QStringLiteral("hidden"));
  }
  out.Json["parameters"] = rows;
  json io = json::array();
  if (all) {
    for (TIOKind kind : {ioDigitalOut, ioDigitalIn, ioAnalogOut, ioAnalogIn}) {
      TIOHandler* h = d->IOHandler(kind);
      if (!h || h->MaxIO() <= 0) continue;
      const auto functions = ChannelFunctions(*d, kind, h->MaxIO());
      for (int ch = 1; ch <= h->MaxIO(); ++ch) {
        TModBusIO* f = functions[size_t(ch - 1)];
        const QString channel = IOKindName(kind) + QLatin1Char(' ') + QString::number(ch);
        json row = {{"channel", S(channel)}, {"code", f ? S(f->WPXLabel()) : ""}, {"function", f ? S(f->Description()) : ""}};
        QString line = channel + QLatin1Char('\t') + (f ? f->Description() : QStringLiteral("-"));
        if (f && kind == ioAnalogIn) {
          row["signal_type"] = S(f->SelectedTypeText());
          line += QLatin1Char('\t') + f->SelectedTypeText();
        }
        io.push_back(row);
        out.Text << line;
      }
    }
  }
  out.Json["io"] = io;
  return esOK;
}

// ---- diff ----

TExitStatus RunDiff(const TCliArgs& args, TOutput& out) {
  if (args.Positional.size() < 2) throw ECliError(esUsage, QStringLiteral("diff needs at least two files"));
  std::vector<std::unique_ptr<TDevicePropertiesList>> files;
  TDevicePropertiesList devices(dtUnknown, FamilyFactory(), false);
  QStringList columns;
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
    if (!files.empty() && list->DeviceType() != devices.DeviceType())
      throw ECliError(esFile, QStringLiteral("%1 holds %2 settings, not %3 settings like %4")
                                  .arg(file, FamilyName(list->DeviceType()), FamilyName(devices.DeviceType()),
                                       args.Positional.front()));
    devices.SetDeviceType(list->DeviceType());
    devices.Add(d);
    columns << QFileInfo(file).completeBaseName() + QStringLiteral(". Device ") + QString::number(index);
    files.push_back(std::move(list));
  }
  const TDeviceType family = devices.DeviceType();
  WorkOffline(family);
  TDeviceProperties* first = devices.Items(0);
  const std::vector<int> skip = StatusAndActionRows(family);
  const QStringList& noWrite = first->ParamHandler()->FNoWriteSystemLabels;

  int differing = 0;
  json params = json::array();
  out.Text << QStringLiteral("  Label ID\tParameter name\t") + columns.join(QLatin1Char('\t'));
  for (int i = 0; i < first->Params()->Count(); ++i) {
    TModbusParameter* p = first->Params()->Params(i);
    if (!devices.OneParamVisible(i)) continue;
    if (noWrite.contains(p->WPXLabel())) continue;
    if (std::find(skip.begin(), skip.end(), i) != skip.end()) continue;
    if (p->FRO || p->FUniqueValue) continue;
    QStringList values;
    bool differs = false;
    for (int k = 0; k < devices.Count(); ++k) {
      values << devices.Items(k)->ParamStr(i);
      if (values.back().compare(values.front(), Qt::CaseInsensitive) != 0) differs = true;
    }
    if (differs) ++differing;
    json v = json::array();
    for (const QString& s : values) v.push_back(S(s));
    params.push_back({{"code", S(p->WPXLabel())}, {"name", S(p->Name())}, {"values", v}, {"differs", differs}});
    out.Text << QStringLiteral("%1 %2\t%3\t%4").arg(differs ? QStringLiteral("*") : QStringLiteral(" "), p->WPXLabel(),
                                                   p->Name(), values.join(QLatin1Char('\t')));
  }

  json io = json::array();
  bool anyIO = false;
  for (TIOKind kind : {ioDigitalOut, ioDigitalIn, ioAnalogOut, ioAnalogIn}) {
    TIOHandler* h = first->IOHandler(kind);
    if (h && h->MaxIO() > 0) anyIO = true;
  }
  if (anyIO) {
    out.Text << QString() << QStringLiteral("  Channel\t") + columns.join(QLatin1Char('\t'));
    for (TIOKind kind : {ioDigitalOut, ioDigitalIn, ioAnalogOut, ioAnalogIn}) {
      TIOHandler* h = first->IOHandler(kind);
      const int channels = h ? h->MaxIO() : 0;
      std::vector<std::vector<TModBusIO*>> perDevice;
      for (int k = 0; k < devices.Count(); ++k) perDevice.push_back(ChannelFunctions(*devices.Items(k), kind, channels));
      for (int ch = 1; ch <= channels; ++ch) {
        QStringList values;
        bool differs = false;
        for (const auto& fs : perDevice) {
          values << (fs[size_t(ch - 1)] ? fs[size_t(ch - 1)]->Description() : QString());
          if (values.back().compare(values.front(), Qt::CaseInsensitive) != 0) differs = true;
        }
        if (differs) ++differing;
        const QString channel = IOKindName(kind) + QLatin1Char(' ') + QString::number(ch);
        json v = json::array();
        for (const QString& s : values) v.push_back(S(s));
        io.push_back({{"channel", S(channel)}, {"values", v}, {"differs", differs}});
        out.Text << QStringLiteral("%1 %2\t%3").arg(differs ? QStringLiteral("*") : QStringLiteral(" "), channel,
                                                   values.join(QLatin1Char('\t')));
      }
    }
  }
  json cols = json::array();
  for (const QString& c : columns) cols.push_back(S(c));
  out.Json["family"] = S(FamilyKey(family));
  out.Json["columns"] = cols;
  out.Json["parameters"] = params;
  out.Json["io"] = io;
  out.Json["differences"] = differing;
  out.Text << QString()
           << (differing ? QStringLiteral("%1 row(s) differ.").arg(differing) : QStringLiteral("The settings are equal."));
  return differing ? esDiffer : esOK;
}

// ---- diagram ----

TExitStatus RunDiagram(const TCliArgs& args, TOutput& out) {
  const QString file = args.Positional.value(0);
  const QString pdf = args.Value("out");
  if (pdf.isEmpty()) throw ECliError(esUsage, QStringLiteral("diagram needs --out FILE.pdf"));
  auto list = LoadConfiguration(file);
  const int index = args.IntValue("device", 0, 0, 1000);
  TDeviceProperties* d = DeviceOfFile(*list, index, file);
  if (list->DeviceType() == dtQVA)
    throw ECliError(esUsage, QStringLiteral("%1: wiring diagrams exist for RDC 210 and RDC 260 settings only").arg(file));
  WorkOffline(list->DeviceType());
  // The renderer replaces the PDF only once the new one is complete: a failed run keeps
  // the old one.
  const QString pdfPath = QFileInfo(pdf).absoluteFilePath();
  QString error;
  Progress(QStringLiteral("Drawing the wiring diagram..."));
  const bool created = CreateElectricalDiagram(*d, pdfPath, QCoreApplication::applicationDirPath(), &error);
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
  if (target.isEmpty()) throw ECliError(esUsage, QStringLiteral("mobile-export needs --out FILE.kelvantomobile"));
  auto list = LoadConfiguration(file);
  const int index = args.IntValue("device", 0, 0, 1000);
  TQVAProperties* qva = QVAOfFile(*list, index, file);
  WorkOffline(dtQVA);
  // Configuration files keep no device software version: the exchange file then carries
  // the newest version this program supports, as an export without a connected QVA does.
  QString error;
  if (!qva::ExportToKelvantoMobile(target, *qva, std::nullopt, &error))
    throw ECliError(esFile, QStringLiteral("%1: %2").arg(target, error.simplified()));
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
  if (file.isEmpty()) throw ECliError(esUsage, QStringLiteral("mobile-import needs --into FILE.kvset"));
  CheckInputFile(source, QStringLiteral("file"));
  const int index = args.IntValue("device", 0, 0, 1000);
  // A configuration that does not exist yet starts as one QVA with factory settings.
  std::unique_ptr<TDevicePropertiesList> list;
  const bool created = !QFileInfo::exists(file);
  if (created) {
    if (index != 0) throw ECliError(esUsage, QStringLiteral("%1 does not exist: only --device 0 can be made").arg(file));
    list = std::make_unique<TDevicePropertiesList>(dtQVA, FamilyFactory());
    list->AddDevice();
  } else {
    list = LoadConfiguration(file);
  }
  TQVAProperties* qva = QVAOfFile(*list, index, file);
  WorkOffline(dtQVA);
  const qva::TExchangeImportResult r = qva::ImportFromKelvantoMobile(source, *qva);
  if (r.Status == qva::TExchangeImportResult::eirNotJson)
    throw ECliError(esFile, QStringLiteral("%1: not a Kelvanto Mobile file (no JSON text): nothing was imported").arg(source));
  if (!r.Ok())
    throw ECliError(esFile, QStringLiteral("%1: %2 Nothing was imported.").arg(source, r.Message.simplified()));
  QString error;
  if (!list->SaveToFile(file, &error)) throw ECliError(esFile, QStringLiteral("%1: %2").arg(file, error.simplified()));
  out.Json["file"] = source.toStdString();
  out.Json["into"] = file.toStdString();
  out.Json["device"] = index;
  out.Json["created"] = created;
  out.Text << QStringLiteral("Imported %1 into device %2 of %3").arg(source).arg(index).arg(file);
  return esOK;
}

}  // namespace kv::cli
