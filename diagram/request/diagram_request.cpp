// SPDX-License-Identifier: GPL-3.0-or-later
#include "diagram/request/diagram_request.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include "base/ini_file.h"
#include "model/outside_programs.h"

namespace kv {

namespace {
// Compares case-insensitively against each literal. Example: "pressure SENSOR" matches "Pressure
// sensor".
bool In(const QString& text, std::initializer_list<const char*> list) {
  for (const char* s : list)
    if (text.compare(QLatin1String(s), Qt::CaseInsensitive) == 0) return true;
  return false;
}

// Works in two steps: the description picks a group, then the exact type text picks a module
// within it. A description outside every group gives "Relay", while a group with an unmatched type
// gives NotDefined. Example: "Pe Evap. press" with "4-20 mA" gives "PE 4-20 mA", but with "0-10 V"
// it gives NotDefined.
QString AnalogInputModule(const QString& description, const QString& type) {
  enum Group { None, Temperature, Pressure, General, Feedback } group = None;
  if (In(description, {"Ther. air", "Ther. air 2", "Ther. air 3", "Alarm air", "ProductTemp", "Defrost temp",
                       "S2 suction pipe", "S3 air inlet temp", "SM Evap. inlet sensor", "SM Evap. outlet sensor",
                       "SM Evap. air outlet sensor", "Temperature sensor", "HeatTip temperature"}))
    group = Temperature;
  else if (In(description, {"Pe Evap. press", "Pressure sensor"}))
    group = Pressure;
  else if (In(description, {"ExtRef Curr.", "ExtRef Volt.", "Gas Conc.tra.", "GasConc.tra.XL", "ExtRef Cur. SH",
                            "ExtRef Vol.SH", "Humidity sens.", "ExtRef Cur. T0", "ExtRef Vol.T0"}))
    group = General;
  else if (In(description, {"LL feedback", "WR/SL feedback", "HG feedback"}))
    group = Feedback;
  // Unlike In, this comparison is case-sensitive.
  auto is = [&](std::initializer_list<const char*> types) {
    for (const char* t : types)
      if (type == QLatin1String(t)) return true;
    return false;
  };
  switch (group) {
    case None: return QStringLiteral("Relay");
    case Temperature:
      if (is({"NTC-10K"})) return QStringLiteral("NTC");
      if (is({"PT1000"})) return QStringLiteral("PT1000");
      if (is({"0-20 mA", "4-20 mA"})) return QStringLiteral("TE 4-20 mA");
      break;
    case Pressure:
      if (is({"0-5 V"})) return QStringLiteral("PE 0-5 V");
      if (is({"0-20 mA", "4-20 mA"})) return QStringLiteral("PE 4-20 mA");
      // For these types the type text itself is the module ID.
      if (is({"PRESSIQ 1-5 V", "PRESSIQR 5 V", "PRESSIQ 0-10 V"})) return type;
      break;
    case General:
      if (is({"0-5 V", "0-10 V", "2-10 V"})) return QStringLiteral("GeneralV");
      if (is({"0-20 mA", "4-20 mA"})) return QStringLiteral("GeneralA");
      break;
    case Feedback:
      if (is({"0-5 V", "0-10 V", "2-10 V"})) return QStringLiteral("GeneralV");
      if (is({"0-20 mA", "4-20 mA"})) return QStringLiteral("GeneralQVA");
      break;
  }
  // Reached only through a `break`, when a group matched but no type did.
  return QString::fromLatin1(kNotDefinedModule);
}
}  // namespace

// This number becomes the "Page_<n>" section name of the request; a kind not listed gives 0.
int DiagramPagePosition(TIOKind kind) {
  switch (kind) {
    case ioDigitalOut: return 1;
    case ioDigitalIn: return 2;
    case ioAnalogIn: return 3;
    case ioAnalogOut: return 4;
  }
  return 0;
}

// Descriptions are matched case-insensitively. Digital inputs are always relays, and outputs with
// an unlisted description fall back to "Relay". Example: a digital output "DDsol" gives "EV1".
QString DiagramModuleID(TIOKind kind, const TModBusIO& io) {
  const QString& d = io.FDescription;
  switch (kind) {
    case ioDigitalIn: return QStringLiteral("Relay");
    case ioDigitalOut:
      if (In(d, {"WR/SL sol GLIVA"})) return QStringLiteral("EV2");
      if (In(d, {"LFsol TRIVA", "LFsol SERVA", "HGsoft PILVA", "HGmain SERVA", "HGsoft DUOVA1", "HGsoft DUOVA2",
                 "HGsol TRIVA", "HGsol SERVA", "DDsol", "DDquick", "WR/SL soft PILVA", "WR/SL main SERVA",
                 "WR/SL soft DUOVA1", "WR/SL soft DUOVA2", "WR/SL sol SERVA", "LFPULVA", "LF sol",
                 "Mod WR/SL PILVA", "Mod WR/SL MIVEX", "Reheat sol", "LFPULVA2"}))
        return QStringLiteral("EV1");
      return QStringLiteral("Relay");
    case ioAnalogOut:
      if (In(d, {"WR/SL ModMOVA", "WR/SL ModKORVA", "HGslow MOVA", "WR/SL slow MOVA", "SERVA/KORVA/MIVEX",
                 "Mod MOVA", "MOVA+QVA+solenoid"}))
        return QStringLiteral("QVA");
      if (In(d, {"EC Fan out", "VFD Fan out"})) return QStringLiteral("Fan");
      return QStringLiteral("Relay");
    case ioAnalogIn: return AnalogInputModule(d, io.SelectedTypeText());
  }
  return QStringLiteral("Relay");
}

bool WriteDiagramRequest(const QString& requestFile, const QString& databaseFile, const QString& pdfFile,
                         const TDeviceProperties& device, QString* error) {
  TIniFile ini(requestFile.toStdString());
  // Without this, keys left from an earlier request, such as connections beyond the current count,
  // would remain in the file.
  ini.Clear();  // every request starts from an empty file
  ini.WriteString("General", "DBFilename", databaseFile.toStdString());
  ini.WriteString("General", "PDFFilename", pdfFile.toStdString());
  // The parameters decide below which functions are visible.
  TModbusParameterList* params = device.Params();
  for (TIOKind kind : {ioDigitalIn, ioDigitalOut, ioAnalogIn, ioAnalogOut}) {
    const TIOHandler* handler = device.IOHandler(kind);
    // Every connection from 0 to count-1 gets an entry, NotDefined with an empty caption unless a
    // function claims it.
    const int count = handler->MaxIO();
    QStringList modules, captions;
    for (int j = 0; j < count; ++j) {
      modules << QString::fromLatin1(kNotDefinedModule);
      captions << QString();
    }
    const TModBusIOList* list = handler->IOList();
    for (int i = 0; i < list->Count(); ++i) {
      TModBusIO* io = list->IO(i);
      const int terminal = io->FPhysicalIO;
      // Terminals are one-based while keys are zero-based. Example: terminal 3 is written as
      // Connection_2, and terminal 0 or count+1 is skipped.
      if (terminal < 1 || terminal > count || !io->Visible(params)) continue;
      modules[terminal - 1] = DiagramModuleID(kind, *io);
      captions[terminal - 1] = io->FDescription;
    }
    const std::string section = "Page_" + std::to_string(DiagramPagePosition(kind));
    for (int j = 0; j < count; ++j) {
      ini.WriteString(section, "Connection_" + std::to_string(j), modules[j].toStdString());
      ini.WriteString(section, "Caption_" + std::to_string(j), captions[j].toStdString());
    }
  }
  std::string why;
  // Nothing reaches the disk until here; `error` is filled only when a pointer was given.
  if (!ini.UpdateFile(&why)) {
    if (error) *error = QString::fromStdString(why);
    return false;
  }
  return true;
}

bool RunLintrace(const QString& programDir, int timeoutMs, const QString& requestFile) {
  TOutsideRun run;
  // Our own renderer beside the program, never whatever a search of PATH would find.
  run.Program = QDir(programDir).absoluteFilePath(QStringLiteral("lintrace"));
  // The path is made absolute because the working directory becomes programDir, against which a
  // relative request path would resolve.
  if (!requestFile.isEmpty()) run.Arguments = {QFileInfo(requestFile).absoluteFilePath()};
  run.WorkingDir = programDir;
  run.DiscardOutput = true;
  run.TimeoutMs = timeoutMs;
  run.ExcludeUserInput = true;
  // The result depends only on Ok() from the outside run.
  return OutsidePrograms().Run(run).Ok();
}

bool CreateElectricalDiagram(const TDeviceProperties& device, const QString& pdfFile, const QString& programDir,
                             QString* error, int timeoutMs) {
  // A folder only this user may enter (QTemporaryDir makes it 0700 under a name nobody
  // knew beforehand), so no other run and no other user touches the request.
  QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/kelvanto-diagram-XXXXXX"));
  if (!folder.isValid()) {
    if (error) *error = QStringLiteral("Cannot create a temporary folder: ") + folder.errorString();
    return false;
  }
  // The request file name sits inside the new private folder.
  const QString request = folder.filePath(QString::fromLatin1(kDiagramRequestFileName));
  // The database path is made absolute from programDir rather than taken relative to the temporary
  // folder.
  if (!WriteDiagramRequest(request, QDir(programDir).absoluteFilePath(QString::fromLatin1(kDiagramDatabaseFileName)),
                           pdfFile, device, error))
    return false;
  RunLintrace(programDir, timeoutMs, request);
  // Only the renderer's own flag tells whether the PDF was written.
  TIniFile back(request.toStdString());
  // A missing key or unreadable file reads as false. This read happens before `folder` is
  // destroyed at scope exit and removes the directory.
  return back.ReadBool("General", "PDFCreated", false);
}

}  // namespace kv
