// SPDX-License-Identifier: GPL-3.0-or-later
// Recording live values and exporting recordings: record, export-csv.
#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>

#include <atomic>
#include <csignal>

#include "acquisition/data_acquisition_runner.h"
#include "acquisition/export_data_options.h"
#include "app/cli/cli_commands.h"
#include "app/cli/cli_session.h"
#include "operations/identify.h"
#include "model/device_info.h"

namespace kv::cli {

namespace {

// Converts a QString to the UTF-8 std::string that the JSON output stores.
std::string S(const QString& s) { return s.toStdString(); }

// Set only by OnInterrupt. It is atomic because the signal handler writes it while the recording
// loop reads it.
std::atomic<bool> GInterrupted{false};
extern "C" void OnInterrupt(int) { GInterrupted = true; }

// The option must match "yyyy-MM-dd HH:mm:ss" exactly after trimming. DateTimeToDays turns it into
// the day count the export options use.
double ParseTime(const TCliArgs& args, const QString& name) {
  const QDateTime t = QDateTime::fromString(args.Value(name).trimmed(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
  if (!t.isValid())
    throw ECliError(esUsage, QStringLiteral("--%1 takes \"yyyy-mm-dd hh:nn:ss\", not \"%2\"").arg(name, args.Value(name)));
  return DateTimeToDays(t);
}

}  // namespace

TExitStatus RunRecord(const TCliArgs& args, TOutput& out) {
  const QStringList codes = args.Value("params").split(QLatin1Char(','), Qt::SkipEmptyParts);
  if (codes.isEmpty()) throw ECliError(esUsage, QStringLiteral("record needs --params CODE,CODE,..."));
  // The sampling interval in milliseconds: 1000 by default, within 10 to 3600000.
  const int interval = args.IntValue("interval-ms", 1000, 10, 3600000);
  // Exactly one stop condition is required: both or neither is a usage error.
  if (args.Has("samples") == args.Has("seconds"))
    throw ECliError(esUsage, QStringLiteral("record needs either --samples N or --seconds S"));
  // Both are read with default 0. The one not given stays 0, and the loop ignores a 0 limit.
  const int samples = args.IntValue("samples", 0, 1, 100000000);
  const int seconds = args.IntValue("seconds", 0, 1, 100000000);
  const bool autoStore = args.Has("auto-store");
  // Exactly one of --out and --auto-store is required.
  if (autoStore == args.Has("out"))
    throw ECliError(esUsage, QStringLiteral("record needs either --out FILE.kvacq or --auto-store FOLDER --project NAME"));
  if (autoStore && !args.Has("project")) throw ECliError(esUsage, QStringLiteral("--auto-store needs --project NAME"));

  TCliLink link(args);
  link.Connect();
  // The family and version come from the connected device, and the properties are built for that
  // pair.
  const TDeviceIdentity id = IdentifyForTransfer(link, dtUnknown);
  std::unique_ptr<TDeviceProperties> props = CreateFamilyProperties(id.Family, id.Version);
  if (!props) throw ECliError(esDevice, QStringLiteral("this build cannot record from a %1").arg(FamilyName(id.Family)));
  props->SetMBHandler(&link.Handler());

  TDataAcquisitionDeviceList list;
  // A single acquisition device at the link's address receives every requested item.
  TDataAcquisitionDevice* device = list.Add(link.Address(), FamilyName(id.Family), 0);
  // Every code is resolved before recording starts, so an unknown code stops the command with
  // nothing written.
  for (const QString& c : codes) {
    const int l = props->Params()->IndexOfLabel(c.trimmed());
    if (l < 0) throw ECliError(esUsage, QStringLiteral("%1 has no parameter %2").arg(FamilyName(id.Family), c));
    device->AddItem(props->Params()->Items(l));
  }
  list.FAutoStoreData = autoStore;
  if (autoStore) {
    list.FAutoStoreFolder = args.Value("auto-store");
    list.FProjectName = args.Value("project");
  }
  int rows = 0;
  // Each new time stamp counts as one sample; this count drives the --samples limit and the
  // report.
  list.FOnNewTime.Add([&rows](TDataAcquisitionDeviceList*, double) { ++rows; });
  if (!list.Start(true, QFileInfo(args.Value("out")).absoluteFilePath(), 120))
    throw ECliError(esFile, QStringLiteral("%1: %2").arg(list.FFileName, list.LastError()));

  // One runner device whose parameter handler comes from the identified properties.
  std::vector<TAcqRunnerDevice> runnerDevices(1);
  runnerDevices[0].Handlers[mitParam] = props->ParamHandler();
  TAcqDeviceConnection connection;
  connection.Link = &link.Handler();
  connection.SetDataAqDeviceAddress = [](uint32_t) {};  // one device: the link already points at it
  // With one device there is only one handler, so switching is a no-op.
  connection.SetCurrentParamHandler = [](TModbusItemHandler*) {};
  TOwnerEvent event;
  TDataAcquisitionRunner runner(TValidUserLevelEvent(), TValidUserLevelEvent(), interval, &runnerDevices, &list,
                                &connection, &event);
  // The flag is reset before the handlers are installed, so a stale interrupt cannot end this
  // recording at once.
  GInterrupted = false;
  std::signal(SIGINT, OnInterrupt);
  std::signal(SIGTERM, OnInterrupt);
  Progress(QStringLiteral("Recording into %1 (Ctrl+C stops)...").arg(list.FFileName));
  QElapsedTimer clock;
  clock.start();
  runner.start();
  // Polls for an interrupt, the runner ending, the sample limit and the time limit. processEvents
  // (at most 20 ms) and a 5 ms sleep let queued events reach this thread between checks.
  while (!GInterrupted && !runner.isFinished()) {
    if (samples > 0 && rows >= samples) break;
    if (seconds > 0 && clock.elapsed() >= qint64(seconds) * 1000) break;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(5);
  }
  // The runner is stopped before the default signal handling is restored and before the list is
  // closed.
  runner.Stop();
  std::signal(SIGINT, SIG_DFL);
  std::signal(SIGTERM, SIG_DFL);
  const bool stopped = list.Stop();
  // A recording that could not be written ends as a file error, even when its last
  // flush happened to succeed: samples are missing from the file.
  if (runner.FileError())
    throw ECliError(esFile, QStringLiteral("%1: %2 (%3 sample(s) recorded)")
                                .arg(list.FFileName, runner.ErrorText().simplified())
                                .arg(rows));
  // A thread error is reported only when there was no file error.
  if (runner.ThreadError())
    throw ECliError(esDevice, QStringLiteral("recording from the %1: %2").arg(link.DeviceText(), runner.ErrorText()));
  if (!stopped) throw ECliError(esFile, QStringLiteral("%1: %2").arg(list.FFileName, list.LastError()));
  out.Json["file"] = S(list.FFileName);
  out.Json["samples"] = rows;
  // True when SIGINT or SIGTERM ended the recording rather than a limit.
  out.Json["interrupted"] = bool(GInterrupted);
  out.Text << QStringLiteral("Recorded %1 sample(s) into %2").arg(rows).arg(list.FFileName);
  return esOK;
}

TExitStatus RunExportCsv(const TCliArgs& args, TOutput& out) {
  const QString file = args.Positional.value(0), csv = args.Value("out");
  if (csv.isEmpty()) throw ECliError(esUsage, QStringLiteral("export-csv needs --out FILE.csv"));
  TExportDataOptions options;
  // Four named delimiters, or any single character, such as "|", as a custom one.
  const QString delim = args.Value("delimiter", QStringLiteral("semicolon"));
  if (delim == QLatin1String("semicolon")) options.ColDelimiter = ecdSemicolon;
  else if (delim == QLatin1String("comma")) options.ColDelimiter = ecdComma;
  else if (delim == QLatin1String("tab")) options.ColDelimiter = ecdTab;
  else if (delim == QLatin1String("space")) options.ColDelimiter = ecdSpace;
  else if (delim.size() == 1) {
    options.ColDelimiter = ecdCustom;
    options.CustomDelim = delim[0];
  } else {
    throw ECliError(esUsage, QStringLiteral("--delimiter takes semicolon, comma, tab, space or one character"));
  }
  // "custom:" must be followed by a format: "custom:" alone has 7 characters and is rejected.
  // "custom:hh:mm" gives the format "hh:mm".
  const QString time = args.Value("time", QStringLiteral("default"));
  if (time == QLatin1String("default")) options.TimeFormat = etfDefault;
  else if (time == QLatin1String("sample")) options.TimeFormat = etfSample;
  else if (time == QLatin1String("seconds")) options.TimeFormat = etfSeconds;
  else if (time.startsWith(QLatin1String("custom:")) && time.size() > 7) {
    options.TimeFormat = etfCustom;
    options.CustomFormat = time.mid(7);
  } else {
    throw ECliError(esUsage, QStringLiteral("--time takes default, sample, seconds or custom:FORMAT"));
  }
  // A time range needs both ends; one alone is a usage error.
  if (args.Has("from") != args.Has("to")) throw ECliError(esUsage, QStringLiteral("give both --from and --to"));
  if (args.Has("from")) {
    options.Range = erCustom;
    options.FromDateTime = ParseTime(args, "from");
    options.ToDateTime = ParseTime(args, "to");
  }
  CheckInputFile(file, QStringLiteral("recording"));
  TDataAcquisitionDeviceList list;
  if (!list.LoadFile(file)) throw ECliError(esFile, QStringLiteral("%1: %2").arg(file, list.LastError().simplified()));
  // "All" is the recording's own span, as the export dialog fills it in.
  if (options.Range == erAll) RecordingSpan(list, options.FromDateTime, options.ToDateTime);
  // Called only after the range is final, including the span filled in for "All".
  options.InitSamples();
  QString error;
  size_t skipped = 0;
  if (!ExportDataToText(list, options, csv, &error, &skipped))
    throw ECliError(esFile, QStringLiteral("%1: %2").arg(csv, error.simplified()));
  // Samples without a valid time are reported on standard error and as "skipped" in JSON; the
  // export still succeeds.
  if (skipped > 0)
    Progress(QStringLiteral("%1: %2 sample(s) without a valid time were left out").arg(file).arg(qulonglong(skipped)));
  out.Json["skipped"] = skipped;
  out.Json["file"] = S(file);
  out.Json["csv"] = S(csv);
  out.Text << QStringLiteral("Exported %1 to %2").arg(file, csv);
  return esOK;
}

}  // namespace kv::cli
