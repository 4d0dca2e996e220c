// SPDX-License-Identifier: GPL-3.0-or-later
#include "devices/qva/qva_frame_model.h"

#include <cmath>
#include <map>

#include "devices/qva/qva_labels.h"
#include "devices/qva/qva_values.h"
#include "model/translate_qt.h"
#include "modbus/parameter_handler.h"

namespace kv::qva {

namespace {
// A timestamp pair with all 32 bits set is skipped below and shown as no occurrence.
constexpr uint32_t kNeverOccurred = 0xFFFFFFFFu;
// The timestamps are register pairs from ID120 through ID152a. The loop in BuildStatusDisplay
// steps two rows at a time from the first.
constexpr int kFirstTimestampRow = ID120;
constexpr int kLastTimestampRow = ID152a;
// These counts match the 14 alarm texts and 8 warning texts. The bit loops index those lists, so a
// count larger than its list would read past its end.
constexpr int kAlarmBits = 14;
constexpr int kWarningBits = 8;

// The line has the form "    code. description = value". AlignOnEquals later pads each section so
// its "=" signs line up.
QString SectionLine(TModbusParameter* p, const QString& value) {
  return QStringLiteral("    ") + p->WPXLabel() + QStringLiteral(". ") + p->Description() + QStringLiteral(" = ") +
         value;
}

// A register that was never read still holds its factory value, which is no 16-bit word.
bool WordRead(const TModbusItemList& params, int label) {
  const float v = params.Items(label)->FValue;
  return v >= 0.0f && v <= 65535.0f;
}
}  // namespace

// The order matters: StatusReadLabels keeps the later of two rows that share a register.
TLabelList StatusVarLabels() {
  TLabelList l{ID226, ID33, ID211, ID34, ID35, ID36, ID37, ID38, ID39, ID40, ID42, ID227, ID228, ID1a, ID8a, ID253,
               ID254, ID239, ID48, ID48a, ID233, ID50};
  for (int label = ID43; label <= ID232; ++label) l.push_back(label);  // 148 to 154
  l.push_back(ID2a);
  l.push_back(ID8b);
  l.push_back(ID20a);
  l.push_back(ID21a);
  for (int label = ID28a; label <= ID237a; ++label) l.push_back(label);                        // 86 to 93
  for (int label = kFirstTimestampRow; label <= kLastTimestampRow; ++label) l.push_back(label);  // 94 to 147
  return l;
}

TLabelList DefaultStatusLabels() {
  return {ID33, ID211, ID34, ID35, ID36, ID1a, ID226, ID253, ID8a, ID228, ID37, ID38, ID39, ID40, ID42};
}

TLabelList ActionLabels() { return {ID229, ID51, ID231, ID26, ID236, ID9, ID17}; }

// The first pass keeps rows visible under the current values. The second pass walks backwards and
// drops any row whose register a later row already claimed. For example, with visible rows A, B, C
// and A and C on one address, C is kept and A dropped, giving B, C. Inserting at the front keeps
// the forward order.
TLabelList StatusReadLabels(TModbusParameterList& params) {
  TLabelList visible;
  for (int label : StatusVarLabels()) {
    auto* p = params.Params(label);
    if (p && p->Visible(&params, true)) visible.push_back(label);
  }
  // Walk from the last: a register already taken by a later row is not read again.
  TLabelList kept;
  // This map serves only as a set of claimed addresses.
  std::map<uint16_t, bool> taken;
  for (auto it = visible.rbegin(); it != visible.rend(); ++it) {
    const uint16_t addr = params.Items(*it)->AddrToUse();
    if (taken.count(addr)) continue;
    taken[addr] = true;
    kept.insert(kept.begin(), *it);
  }
  return kept;
}

const QStringList& AlarmBitTexts() {
  static const QStringList texts{
      "A2 (IO MCU comm fail)",   "A2 (open-load status)",  "A3 (AI error: > 22 mA)", "A3 (AI error: < 2 mA)",
      "A3 (AI error: > 12 V)",   "A3 (AI error: < 1 V)",   "A4 (V FSS error)",       "A5 (V PS error)",
      "A6 (Calibr fail)",        "A7 (Overheating)",       "A8 (Overheating)",       "A9 (POM mode)",
      "A10 (SPI conn loss)",     "A13 (Failed update)"};
  return texts;
}

const QStringList& WarningBitTexts() {
  static const QStringList texts{"A1 (no config)",        "A11 (Bluetooth conn lost)", "A14 (SoH is bad)",
                                 "A15 (Service overdue)", "A16 (Config. mode)",        "A17 (Bluetooth conn)",
                                 "A18 (Vin >24+10%)",     "A19 (Vin <24-15%)"};
  return texts;
}

// The output order is: the default status rows, then UPS (only when ID227 is visible), then
// operation, then service. Alarms and warnings come last, and only when a masked bit is set.
QStringList BuildStatusDisplay(TParameterHandler& handler, const TLabelList& defaultStatus) {
  TModbusParameterList& params = *handler.Params();
  const auto visible = [&params](int label) { return params.Params(label)->Visible(&params); };
  const auto line = [&params](int label) {
    TModbusParameter* p = params.Params(label);
    return SectionLine(p, p->DisplayValueStrUnit());
  };
  QStringList out;
  handler.AddStatusToList(defaultStatus, out, true, true);

  if (visible(ID227)) {
    QStringList ups{line(ID227), line(ID239)};
    AlignOnEquals(ups);
    out << QString() << TrQ("UPS") << ups;
  }

  QStringList operation{line(ID43), SectionLine(params.Params(ID46), FullStrokesStr(params)), line(ID230),
                        line(ID232), line(ID254)};
  AlignOnEquals(operation);
  out << QString() << TrQ("Operation") << operation;

  QStringList service{SectionLine(params.Params(ID48), RunTimeStr(params) + QStringLiteral(" h")), line(ID50)};
  // The ID233 line is shown only when its value is positive.
  if (params.Params(ID233)->FValue > 0) service << line(ID233);
  AlignOnEquals(service);
  out << QString() << TrQ("Service") << service;

  // A word never read counts as zero, so stale factory values raise no alarm section.
  const uint16_t alarms = WordRead(params, ID241) ? uint16_t(params.Params(ID241)->IntValue()) : 0;
  const uint16_t warnings = WordRead(params, ID248) ? uint16_t(params.Params(ID248)->IntValue()) : 0;
  // Bits above the known ones are masked off. (1 << 14) - 1 is 0x3FFF, so an alarm word of 0x4000
  // alone shows nothing.
  const bool anyAlarm = (alarms & ((1u << kAlarmBits) - 1)) != 0;
  const bool anyWarning = (warnings & ((1u << kWarningBits) - 1)) != 0;
  if (anyAlarm || anyWarning) {
    out << QString() << TrQ("Alarms and warnings");
    for (int bit = 0; bit < kAlarmBits; ++bit)
      if ((alarms >> bit) & 1) out << QStringLiteral("    ") + TrQ("Alarm") + ' ' + AlarmBitTexts()[bit];
    for (int bit = 0; bit < kWarningBits; ++bit)
      if ((warnings >> bit) & 1) out << QStringLiteral("    ") + TrQ("Warning") + ' ' + WarningBitTexts()[bit];
    out << QString() << TrQ("Alarms and warnings timestamps");
    const int64_t runTime = RunTime(params);
    for (int label = kFirstTimestampRow; label < kLastTimestampRow; label += 2) {
      if (!WordRead(params, label) || !WordRead(params, label + 1)) continue;
      // The pair is combined into one value; the minutes shown are the run time minus this value.
      // For example, a run time of 1000 and a value of 940 show "60 minutes ago".
      const uint32_t at = MBDWord(params, label, label + 1);
      if (at == kNeverOccurred) continue;
      TModbusParameter* p = params.Params(label);
      out << QStringLiteral("    ") + p->WPXLabel() + QStringLiteral(". ") + p->Description() +
                 QStringLiteral(" = ") + QString::number(runTime - int64_t(at)) + TrQ(" minutes ago");
    }
  }
  return out;
}

// Only codes 32 to 126 pass. An empty name passes as well.
bool ValidQVAName(const QString& name) {
  for (QChar c : name)
    if (c.unicode() < 32 || c.unicode() > 126) return false;
  return true;
}

// The lists are digits, lower case, upper case, then the printable punctuation from codes 33 to
// 126. Space is named in the text rather than listed.
QString InvalidQVANameMessage() {
  QString digits, lower, upper, others;
  for (char c = '0'; c <= '9'; ++c) digits += QLatin1Char(c);
  for (char c = 'a'; c <= 'z'; ++c) lower += QLatin1Char(c);
  for (char c = 'A'; c <= 'Z'; ++c) upper += QLatin1Char(c);
  for (int c = 33; c <= 126; ++c)
    if ((c <= 47) || (c >= 58 && c <= 64) || (c >= 91 && c <= 96) || c >= 123) others += QLatin1Char(char(c));
  return TrQ("Invalid characters used in QVA name.\r\nOnly the following characters (and space) are allowed:\r\n") +
         digits + QStringLiteral("\r\n") + lower + QStringLiteral("\r\n") + upper + QStringLiteral("\r\n") + others;
}

double RoundedModbusOD(double value) { return std::lround(value * 100.0) / 100.0; }

}  // namespace kv::qva
