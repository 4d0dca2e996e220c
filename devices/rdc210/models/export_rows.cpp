// SPDX-License-Identifier: GPL-3.0-or-later
#include "devices/rdc210/models/export_rows.h"

#include <algorithm>

#include "devices/rdc210/models/io_assignment.h"
#include "devices/rdc210/rdc210_catalogue.h"
#include "model/translate_qt.h"

namespace kv {

namespace {
// Fixed English words, not translated, unlike the captions.
QString TrueFalse(bool b) { return b ? QStringLiteral("True") : QStringLiteral("False"); }
}  // namespace

// With deviceNo 0 or below the names stay bare; with deviceNo 2 they become "Valve Configuration
// 2" and so on.
QStringList ExportSheetNames(int deviceNo) {
  QStringList names = {QStringLiteral("Valve Configuration"), QStringLiteral("Parameters"),
                       QStringLiteral("IO Configuration")};
  if (deviceNo > 0)
    for (QString& n : names) n += QLatin1Char(' ') + QString::number(deviceNo);
  return names;
}

// The order of these captions is the order of the 19 fields each parameter row below pushes, so
// both must change together.
QStringList ExportParameterHeader() {
  return {TrQ("Label ID"),       TrQ("Parameter name"),         TrQ("Main group"),
          TrQ("Sub group"),      TrQ("Description"),            TrQ("Current value"),
          TrQ("Visible"),        TrQ("Factory setting"),        TrQ("Min value"),
          TrQ("Max value"),      TrQ("Unit"),                   TrQ("Possible enum. values"),
          TrQ("Decimals"),       TrQ("Locked by Main Switch"),  TrQ("Password level to Read"),
          TrQ("Password level to Write"), TrQ("Modbus Address"), TrQ("Read only"),
          TrQ("Persistent")};
}

TTextRows ExportParameterRows(const TParameterHandler& handler, TDeviceType deviceType,
                              const std::vector<int>& actionRows, const QString& softwareVersion,
                              const QString& hardwareVersion, const QString& serialNumber) {
  TTextRows rows;
  rows.push_back(ExportParameterHeader());
  const QString info = TrQ("Controller info");
  // Information rows fill only six columns: "-" as label, the name, the group, two empty groups,
  // and the text under "Current value".
  rows.push_back({QStringLiteral("-"), TrQ("Software version"), info, QString(), QString(), softwareVersion});
  rows.push_back({QStringLiteral("-"), TrQ("Hardware version"), info, QString(), QString(), hardwareVersion});
  rows.push_back({QStringLiteral("-"), TrQ("SN"), info, QString(), QString(), serialNumber});
  TModbusParameterList* params = handler.Params();
  // i is the catalogue row index, which is what both the RDC260-only check and actionRows compare
  // against.
  for (int i = 0; i < params->Count(); ++i) {
    TModbusParameter* p = params->Params(i);
    if (deviceType == dtRDC210 && rdc210::IsRDC260OnlyRow(i)) continue;
    if (!p->FIncluded || p->FIsAlarm) continue;
    // Rows are matched by their WPX label here, not by index.
    if (handler.FNoWriteSystemLabels.contains(p->WPXLabel())) continue;
    if (std::find(actionRows.begin(), actionRows.end(), i) != actionRows.end()) continue;
    // Factory, minimum and maximum go through the same display conversion as the current value, so
    // they appear with the row's decimals and unit scaling.
    rows.push_back({p->WPXLabel(), p->Name(), p->FGroup1, p->FGroup2, p->Description(), p->DisplayValueStr(),
                    TrueFalse(p->Visible(params)), p->DisplayValueStr(p->FFactory),
                    p->DisplayValueStr(p->Minimum(params)), p->DisplayValueStr(p->Maximum(params)),
                    p->DisplayUnitStr(), p->FEnumVals.DelimitedText(), QString::number(p->FDecimals),
                    TrueFalse(p->FLockable), QString::number(p->FReadLevel), QString::number(p->FWriteLevel),
                    QString::number(p->FAddr), TrueFalse(p->FRO), TrueFalse(p->FBackup)});
  }
  return rows;
}

TTextRows ExportIORows(TIOKind kind, const TTextRows& gridRows) {
  TTextRows rows;
  const QString kindText = IOKindText(kind) + QLatin1Char('s');
  switch (kind) {
    case ioDigitalIn:
    case ioDigitalOut: rows.push_back({kindText, TrQ("Active at"), TrQ("Function")}); break;
    case ioAnalogIn: rows.push_back({kindText, TrQ("Function"), TrQ("Type"), TrQ("Min"), TrQ("Max")}); break;
    case ioAnalogOut: rows.push_back({kindText, TrQ("Function"), TrQ("Type")}); break;
  }
  // Each table row is cut to the header's width: three columns for digital kinds and analogue
  // outputs, five for analogue inputs, so a sixth analogue-input column such as the unit is
  // dropped.
  const int cols = int(rows.front().size());
  for (const QStringList& r : gridRows) rows.push_back(r.mid(0, cols));
  return rows;
}

}  // namespace kv
