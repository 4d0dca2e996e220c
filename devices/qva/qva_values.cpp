// SPDX-License-Identifier: GPL-3.0-or-later
#include "devices/qva/qva_values.h"

#include <QByteArray>
#include <QStringList>

namespace kv::qva {

namespace {

// A row's integer value as the 16-bit word it stands for.
uint16_t Word(const TModbusItemList& params, int label) {
  // Goes through uint32_t and keeps the low 16 bits, so a row holding -1 reads as 0xFFFF (65535)
  // and one holding 65536 reads as 0.
  return static_cast<uint16_t>(static_cast<uint32_t>(params.IntVal(label)) & 0xFFFFu);
}

bool IsName(const QString& code) { return code.compare(QLatin1String("ID53"), Qt::CaseInsensitive) == 0; }

// The first row of an IPv4 value by its code, or -1.
int IPv4Row(const QString& code) {
  // Gives only the high-word row; callers take the low word from the next row, ip + 1, so the
  // low-word codes themselves are not matched here.
  if (code.compare(QLatin1String("ID114"), Qt::CaseInsensitive) == 0) return ID114;
  if (code.compare(QLatin1String("ID113"), Qt::CaseInsensitive) == 0) return ID113;
  if (code.compare(QLatin1String("ID112"), Qt::CaseInsensitive) == 0) return ID112;
  return -1;
}

}  // namespace

// Reads two bytes per name row, high byte first, so a first row of 0x4142 starts the text with
// "AB".
QString QVAName(const TModbusItemList& params) {
  QByteArray bytes;
  for (int k = 0; k < kNameRowCount; ++k) {
    const uint16_t w = Word(params, kNameFirstRow + k);
    bytes.append(static_cast<char>(w >> 8));
    bytes.append(static_cast<char>(w & 0xFF));
  }
  // Only the ends are trimmed: any byte up to 32 (zero padding, controls, blanks) goes from the
  // front and back, while blanks inside the name stay.
  qsizetype first = 0, last = bytes.size();
  while (first < last && static_cast<uint8_t>(bytes[first]) <= 32) ++first;
  while (last > first && static_cast<uint8_t>(bytes[last - 1]) <= 32) --last;
  // Latin-1 maps each byte to the same code point, so bytes above 127 round-trip with SetQVAName.
  return QString::fromLatin1(bytes.mid(first, last - first));
}

void SetQVAName(TModbusItemList& params, const QString& name) {
  // Padding with zero bytes up to kNameLength keeps the reads of bytes 2k and 2k+1 below inside
  // the array for a short name, and the zeros are what QVAName trims again.
  QByteArray bytes = name.left(kNameLength).toLatin1();
  while (bytes.size() < kNameLength) bytes.append('\0');
  for (int k = 0; k < kNameRowCount; ++k) {
    // Casting through uint8_t keeps bytes above 127 positive: 'é' is 233, not -23, so "AB" gives
    // 65 * 256 + 66 = 16706.
    const int hi = static_cast<uint8_t>(bytes[2 * k]), lo = static_cast<uint8_t>(bytes[2 * k + 1]);
    params.SetIntVal(kNameFirstRow + k, hi * 256 + lo);
  }
}

// High word 0xC0A8 and low word 0x0001 give 0xC0A80001.
uint32_t MBDWord(const TModbusItemList& params, int highLabel, int lowLabel) {
  return (uint32_t(Word(params, highLabel)) << 16) | Word(params, lowLabel);
}

// Each half is stored as an int from 0 to 65535, the range Word reads back unchanged.
void SetMBDWord(TModbusItemList& params, uint32_t value, int highLabel, int lowLabel) {
  params.SetIntVal(highLabel, static_cast<int>(value >> 16));
  params.SetIntVal(lowLabel, static_cast<int>(value & 0xFFFFu));
}

QString IPv4ToStr(uint32_t v) {
  return QStringLiteral("%1.%2.%3.%4").arg(v >> 24).arg((v >> 16) & 0xFF).arg((v >> 8) & 0xFF).arg(v & 0xFF);
}

// Always yields four bytes: missing or non-numeric parts count as 0, parts past the fourth are
// ignored, so "10.0.0" gives 0x0A000000.
uint32_t StrToIPv4(const QString& text) {
  const QStringList parts = text.split(u'.');
  uint32_t n = 0;
  for (int i = 0; i < 4; ++i) {
    bool ok = false;
    // A number above 255 keeps only its low byte: "300" becomes 44.
    const uint v = i < parts.size() ? parts[i].trimmed().toUInt(&ok) : 0;
    n = (n << 8) | (ok ? (v & 0xFF) : 0);
  }
  return n;
}

// Zero-padded to eight digits: 0x0A000001 gives "0A000001".
QString IPv4ToHex(uint32_t value) { return QStringLiteral("%1").arg(value, 8, 16, QLatin1Char('0')).toUpper(); }

// No prefix is accepted: "0x" fails on the 'x', and any non-hexadecimal character makes the whole
// result 0.
uint32_t HexToIPv4(const QString& text) {
  const QString t = text.trimmed();
  if (t.isEmpty() || t.size() > 8) return 0;
  uint32_t v = 0;
  for (QChar c : t) {
    int d;
    if (c >= u'0' && c <= u'9') d = c.unicode() - u'0';
    else if (c >= u'a' && c <= u'f') d = c.unicode() - u'a' + 10;
    else if (c >= u'A' && c <= u'F') d = c.unicode() - u'A' + 10;
    else return 0;
    // At most eight digits of four bits each, so no bit is shifted out.
    v = (v << 4) | uint32_t(d);
  }
  return v;
}

uint32_t IPAddress(const TModbusItemList& p) { return MBDWord(p, ID114, ID114a); }
uint32_t Gateway(const TModbusItemList& p) { return MBDWord(p, ID113, ID113a); }
uint32_t Subnet(const TModbusItemList& p) { return MBDWord(p, ID112, ID112a); }
void SetIPAddress(TModbusItemList& p, uint32_t v) { SetMBDWord(p, v, ID114, ID114a); }
void SetGateway(TModbusItemList& p, uint32_t v) { SetMBDWord(p, v, ID113, ID113a); }
void SetSubnet(TModbusItemList& p, uint32_t v) { SetMBDWord(p, v, ID112, ID112a); }

// The two counter rows, high word first, hold minutes.
uint32_t RunTime(const TModbusItemList& p) { return MBDWord(p, ID48, ID48a); }

// Divides in floating point before rounding: 150 minutes is 2.5 hours and shows "2", 210 minutes
// is 3.5 and shows "4".
QString RunTimeStr(const TModbusItemList& p) {
  return QString::number(static_cast<uint64_t>(RoundHalfEven(RunTime(p) / 60.0)));
}

uint32_t FullStrokes(const TModbusItemList& p) { return MBDWord(p, ID46, ID46a); }
QString FullStrokesStr(const TModbusItemList& p) { return QString::number(FullStrokes(p)); }

// Appends without clearing, from the first to the last row inclusive, which is register order.
void FillIPConnectionLabels(TLabelList& labels) {
  for (int l = kIPConnectionFirstRow; l <= kIPConnectionLastRow; ++l) labels.push_back(l);
}

// Walks the same rows in the same order as the label fill, so labels[i] and values[i] belong
// together; each value is the row's write word.
void FillIPConnectionValues(const TModbusItemList& params, TWordList& values) {
  for (int l = kIPConnectionFirstRow; l <= kIPConnectionLastRow; ++l) values.push_back(params.Items(l)->WriteValue());
}

void FillRS485ConnectionLabels(TLabelList& labels) {
  for (int l = kRS485ConnectionFirstRow; l <= kRS485ConnectionLastRow; ++l) labels.push_back(l);
}

void FillRS485ConnectionValues(const TModbusItemList& params, TWordList& values) {
  for (int l = kRS485ConnectionFirstRow; l <= kRS485ConnectionLastRow; ++l)
    values.push_back(params.Items(l)->WriteValue());
}

// Only the high rows of the two-row values answer here; their low rows fall through to false like
// any other row.
bool QVAParamStr(const TModbusItemList& params, int label, QString& text) {
  switch (label) {
    case ID53: text = QVAName(params); return true;
    case ID114: text = IPv4ToStr(IPAddress(params)); return true;
    case ID113: text = IPv4ToStr(Gateway(params)); return true;
    case ID112: text = IPv4ToStr(Subnet(params)); return true;
    case ID48: text = RunTimeStr(params); return true;
    case ID46: text = FullStrokesStr(params); return true;
    default: return false;
  }
}

// The name is checked first, then the three IPv4 codes; every other code gives false and leaves
// text unchanged.
bool QVAParamAsJsonStr(const TModbusItemList& params, const QString& code, QString& text) {
  if (IsName(code)) {
    text = QVAName(params);
    return true;
  }
  const int ip = IPv4Row(code);
  if (ip < 0) return false;
  text = IPv4ToHex(MBDWord(params, ip, ip + 1));
  return true;
}

// A value that is not valid hexadecimal is written as address 0, and the call still answers true.
bool SetQVAParamFromJsonStr(TModbusItemList& params, const QString& code, const QString& value) {
  if (IsName(code)) {
    SetQVAName(params, value);
    return true;
  }
  const int ip = IPv4Row(code);
  if (ip < 0) return false;
  SetMBDWord(params, HexToIPv4(value), ip, ip + 1);
  return true;
}

}  // namespace kv::qva
