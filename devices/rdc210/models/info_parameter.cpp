// SPDX-License-Identifier: GPL-3.0-or-later
#include "devices/rdc210/models/info_parameter.h"

#include <algorithm>

#include "devices/rdc210/rdc210_catalogue.h"
#include "model/translate_qt.h"

namespace kv {

namespace {
// Gives the untranslated words "True" and "False"; they fill the visibility line and the list's
// last two cells, unlike the translated word pairs below.
QString TrueFalse(bool b) { return b ? QStringLiteral("True") : QStringLiteral("False"); }

// Picks the word pair from the boolean row's own type; mptBoolTrue and any other type fall back to
// the untranslated True/False.
QString BoolWord(TModbusParameterType t, bool v) {
  switch (t) {
    case mptBoolYes: return v ? TrQ("Yes") : TrQ("No");
    case mptBoolOn: return v ? TrQ("On") : TrQ("Off");
    case mptBoolOpen: return v ? TrQ("Open") : TrQ("Close");
    default: return TrueFalse(v);
  }
}
}  // namespace

QString InfoNotExistingText(const QString& code) {
  // Every literal "%s" in the translated text is replaced by the code exactly as given, untrimmed.
  return TrQ("Parameter with label %s does not exist").replace(QLatin1String("%s"), code);
}

QString InfoNotInUIText(const QString& code) {
  return TrQ("Parameter with label %s cannot be found in user interface").replace(QLatin1String("%s"), code);
}

int InfoRowOfCode(const TModbusParameterList& params, TDeviceType deviceType, const QString& code) {
  const QString c = code.trimmed();
  // An empty or all-blank code counts as unknown without any lookup; IndexOfLabel is given the
  // trimmed code.
  if (c.isEmpty()) return -1;
  const int row = params.IndexOfLabel(c);
  // On an RDC210 the RDC260-only rows give the same -1 as an unknown code, so the two cases cannot
  // be told apart from the result.
  if (row < 0 || (deviceType == dtRDC210 && rdc210::IsRDC260OnlyRow(row))) return -1;
  return row;
}

QStringList InfoLines(const TModbusParameterList& params, int row) {
  // Expects a valid row, such as InfoRowOfCode returns; the pointer from Params is used without a
  // check.
  const TModbusParameter* p = params.Params(row);
  QString valueLabel, value;
  switch (p->FParamType) {
    case mptInt:
    case mptManualAction:
      valueLabel = QStringLiteral("Value.Integer");
      value = QString::number(p->IntValue());
      break;
    case mptScaledFloat:
      valueLabel = QStringLiteral("Value.Float");
      value = p->DisplayValueStr();
      break;
    case mptBoolTrue:
    case mptBoolYes:
    case mptBoolOn:
    case mptBoolOpen:
      valueLabel = QStringLiteral("Value.Bool");
      value = BoolWord(p->FParamType, p->BoolVal());
      break;
    case mptMinutes:
      valueLabel = QStringLiteral("Value.Time");
      value = MinutesToText(p->IntValue());
      break;
    case mptEnum:
      valueLabel = QStringLiteral("Value.Enum");
      // An enum shows its raw integer followed by the whole item list in parentheses, not only the
      // text of the chosen item.
      value = QString::number(p->IntValue()) + QStringLiteral(" (") + p->FEnumVals.DelimitedText() +
              QLatin1Char(')');
      break;
    case mptString:
      valueLabel = QStringLiteral("Value.String");
      value = p->DisplayValueStr();
      break;
  }
  // Visible is a non-const member, hence the cast; the visibility line then shows its result and,
  // in brackets, the raw condition text.
  const bool visible = const_cast<TModbusParameter*>(p)->Visible(&params);
  // The PLC address is the PDU address plus one: a row at 99 shows 99 and 100.
  const std::vector<std::pair<QString, QString>> pairs = {
      {QStringLiteral("Name"), p->Name()},
      {QStringLiteral("Description"), p->Description()},
      {QStringLiteral("Modbus Addr (0-based PDU address)"), QString::number(p->AddrToUse())},
      {QStringLiteral("Modbus Addr (1-based PLC address)"), QString::number(p->AddrToUse() + 1)},
      {QStringLiteral("Visibility"),
       TrueFalse(visible) + QStringLiteral(". [ ") + p->FVisibleFuncStr + QStringLiteral(" ]")},
      {valueLabel, value},
  };
  // Labels are padded to the longest one, the two 33-character address labels, so every "=" lines
  // up; "Name", for example, gets 29 trailing spaces.
  int width = 0;
  for (const auto& [label, v] : pairs) width = std::max(width, int(label.size()));
  QStringList lines = {p->WPXLabel()};
  for (const auto& [label, v] : pairs) lines << QStringLiteral("  ") + label.leftJustified(width) + QStringLiteral(" = ") + v;
  lines << QString();
  return lines;
}

QStringList InfoListHeader() {
  return {TrQ("Label"),   TrQ("Name"),    TrQ("Description"),
          TrQ("Visible in UI"), TrQ("Enabled"), TrQ("Change requires MainSwitch Off")};
}

std::vector<TInfoListRow> InfoListRows(const TModbusParameterList& params, TDeviceType deviceType,
                                       const std::vector<int>& statusRows, const TInfoControlState& controlState) {
  std::vector<TInfoListRow> rows;
  // These rows are skipped because a write of all values never sends them.
  const auto& noWrite = rdc210::kNoGlobalWriteRows;
  for (int i = 0; i < params.Count(); ++i) {
    TModbusParameter* p = params.Params(i);
    if (deviceType == dtRDC210 && rdc210::IsRDC260OnlyRow(i)) continue;
    // Read-only rows, rows flagged as status variables and the caller's status rows are all left
    // out.
    if (p->FRO || p->FStatusVar || std::find(statusRows.begin(), statusRows.end(), i) != statusRows.end()) continue;
    const QString cond = p->FVisibleFuncStr.trimmed();
    // Compared after trimming, so spaces around either "Never" text do not matter; any other
    // condition keeps the row.
    if (cond == QLatin1String("Never") || cond == QLatin1String("Never (accessible only via serial comm.)")) continue;
    if (std::find(noWrite.begin(), noWrite.end(), i) != noWrite.end()) continue;
    // Without a callback every row gets -1, so the column shows "-" and no row is grey; only a
    // state of exactly 0 greys a row.
    const int state = controlState ? controlState(i) : -1;
    TInfoListRow r;
    r.Row = i;
    r.Grey = state == 0;
    r.Cells = {p->WPXLabel(), p->Name(), p->Description(),
               state < 0 ? QStringLiteral("-") : state > 0 ? TrQ("Yes") : TrQ("No"), TrueFalse(p->Visible(&params)),
               TrueFalse(p->FLockable)};
    rows.push_back(std::move(r));
  }
  return rows;
}

}  // namespace kv
