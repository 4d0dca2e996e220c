// SPDX-License-Identifier: GPL-3.0-or-later
#include "devices/qva/qva_export_rows.h"

#include <cmath>

#include "devices/qva/qva_catalogue.h"
#include "devices/qva/qva_labels.h"
#include "devices/qva/qva_values.h"
#include "model/translate_qt.h"

namespace kv::qva {

// The sheet's first row holds the 15 column titles. The three controller rows come next, and then
// one row per parameter in label order. Each parameter row fills the same 15 columns, so a table
// built from these rows stays rectangular.
std::vector<QStringList> QVAExportRows(const TQVAProperties& qva, const TControllerInfo& info) {
  std::vector<QStringList> rows;
  rows.push_back({TrQ("Label ID"), TrQ("Parameter name"), TrQ("Group"), TrQ("Description"), TrQ("Current value"),
                  TrQ("Factory setting"), TrQ("Min value"), TrQ("Max value"), TrQ("Unit"),
                  TrQ("Possible enum. values"), TrQ("Decimals"), TrQ("Password level to Read"),
                  TrQ("Password level to Write"), TrQ("Modbus Address"), TrQ("Read only")});
  // Only the code, name, group and value columns get text here. The other eleven columns of the 15
  // stay empty strings, so these rows line up with the parameter rows below.
  const auto infoRow = [](const QString& name, const QString& value) {
    QStringList r(15);
    r[0] = QStringLiteral("-");
    r[1] = name;
    r[2] = TrQ("Controller info");
    r[4] = value;
    return r;
  };
  rows.push_back(infoRow(TrQ("Software version"), info.SoftwareVersion));
  rows.push_back(infoRow(TrQ("Hardware version"), info.HardwareVersion));
  rows.push_back(infoRow(TrQ("SN"), info.SerialNumber));

  const TModbusParameterList& params = *qva.Params();
  const QStringList& noWrite = NoWriteSystemLabels();
  for (int label = 0; label < params.Count(); ++label) {
    TModbusParameter* p = params.Params(label);
    const QString code = p->WPXLabel();
    // These rows are skipped: rows not included, alarms, the RS-485 settings, commands, and the
    // secondary codes (twins, second registers, alarm timestamps). Each of these would show a raw
    // register instead of a setting.
    if (!p->FIncluded || p->FIsAlarm || noWrite.contains(code) || qva.IsActionRow(label) || IsSecondaryCode(code))
      continue;
    QString group = p->FGroup1;
    // A second group is joined to the first, so groups "A" and "B" show as "A / B".
    if (!p->FGroup2.isEmpty()) group += QStringLiteral(" / ") + p->FGroup2;
    QStringList r{code,
                  p->Name(),
                  group,
                  p->Description(),
                  p->DisplayValueStr(),
                  p->DisplayValueStr(p->FFactory),
                  p->DisplayValueStr(p->FMin),
                  p->DisplayValueStr(p->FMax),
                  p->DisplayUnitStr(),
                  p->FEnumVals.DelimitedText(),
                  QString::number(p->FDecimals),
                  QString::number(p->FReadLevel),
                  QString::number(p->FWriteLevel),
                  QString::number(p->FAddr),
                  p->FRO ? QStringLiteral("True") : QStringLiteral("False")};
    // ID53 is the first of the eight name words. Its row shows the whole decoded name instead of
    // one raw word.
    if (label == ID53) {
      r[4] = qva.QVAName();
    } else if (label == ID114 || label == ID113 || label == ID112) {
      // Each address takes this row and the next as one 32-bit value, shown in dotted form.
      r[4] = IPv4ToStr(MBDWord(params, label, label + 1));
    } else if (label == ID48) {
      r[4] = RunTimeStr(params);
      r[5] = r[6] = QStringLiteral("0");
      // The maximum is divided by 60 to fit the "h" unit set below, and rounded half away from
      // zero. For example, a maximum of 90 gives 1.5 and then 2.
      r[7] = QString::number(std::llround(double(p->FMax) / 60.0));
      r[8] = QStringLiteral("h");
      r[9].clear();
      r[10].clear();
    } else if (label == ID46) {
      // The value is combined text, so the enum and decimals columns would not apply and are
      // cleared.
      r[4] = FullStrokesStr(params);
      r[9].clear();
      r[10].clear();
    }
    rows.push_back(r);
  }
  return rows;
}

}  // namespace kv::qva
