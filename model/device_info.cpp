// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/device_info.h"

#include <cmath>

namespace kv {

namespace {
// Each call appends a read-only, always-visible item whose label and name are both the code and
// returns its pointer. By default it is an integer with no decimals and a maximum of 65535.
TModbusItem* Plain(TModbusItemList& l, const QString& code, uint16_t addr, TModbusParameterType t = mptInt,
                   int decimals = 0, double max = 65535) {
  return l.AddItem({.WPXLabel = code,
                    .Name = code,
                    .Max = max,
                    .Decimals = decimals,
                    .ParamType = t,
                    .VisibleFuncStr = QStringLiteral("Always"),
                    .ReadOnly = true,
                    .ModbusAddress = addr});
}
// Only the low byte is shown, as two uppercase hex digits: 0x1A3 gives "A3".
QString Hex2(int b) { return QStringLiteral("%1").arg(b & 0xFF, 2, 16, QLatin1Char('0')).toUpper(); }
// The low byte becomes one Latin-1 character: 65 gives 'A'.
QChar ByteChar(int b) { return QChar(static_cast<char16_t>(b & 0xFF)); }
const QDate kDayZero = DayCountOrigin();
}  // namespace

QString VersionText(int major, int minor) {
  // Minor numbers below 10 get a leading zero: (13, 8) gives "13.08", and (2, 10) gives "2.10".
  return QString::number(major) + (minor > 9 ? QStringLiteral(".") : QStringLiteral(".0")) + QString::number(minor);
}

TModBusDeviceType::TModBusDeviceType() { FDeviceType = Plain(*this, QStringLiteral("DeviceType"), kDeviceTypeRegister); }

QString TModBusDeviceType::DeviceTypeName(int id) {
  switch (id) {
    case kDeviceTypeRDC210: return QStringLiteral("RDC 210");
    case kDeviceTypeQVA: return QStringLiteral("QVA");
    case kDeviceTypeRDC260: return QStringLiteral("RDC 260");
    default: return QString::number(id);
  }
}

TModBusWPXControllerInfoList::TModBusWPXControllerInfoList() {
  FSWMajor = Plain(*this, QStringLiteral("SWMajor"), 5002);
  FSWMinor = Plain(*this, QStringLiteral("SWMinor"), 5003);
  // The maximum 655.35 with 2 decimals scales to 65535, which is above 32767, so the register
  // decodes as unsigned: a raw 1234 becomes 12.34.
  FHW = Plain(*this, QStringLiteral("HW"), 5016, mptScaledFloat, 2, 655.35);
  FSN1 = Plain(*this, QStringLiteral("SN1"), 5017);
  FSN2 = Plain(*this, QStringLiteral("SN2"), 5018);
  FCodeNum1 = Plain(*this, QStringLiteral("CodeNum1"), 5012);
  FCodeNum2 = Plain(*this, QStringLiteral("CodeNum2"), 5013);
  FCodeNum3 = Plain(*this, QStringLiteral("CodeNum3"), 5014);
}

QString TModBusWPXControllerInfoList::HWVersion() const { return QString::number(double(FHW->FValue), 'f', 2); }
QString TModBusWPXControllerInfoList::SWVersion() const { return VersionText(MajorVer(), MinorVer()); }
int TModBusWPXControllerInfoList::MajorVer() const { return FSWMajor->IntValue(); }
int TModBusWPXControllerInfoList::MinorVer() const { return FSWMinor->IntValue(); }

QString TModBusWPXControllerInfoList::SerialNumber() const {
  // SN1 is the high word and SN2 the low word: 0x0001 and 0x0002 give 65538.
  quint32 sn = (quint32(FSN1->FRawValue & 0xFFFF) << 16) | quint32(FSN2->FRawValue & 0xFFFF);
  return QString::number(sn);
}

QString TModBusWPXControllerInfoList::CodeNumber() const {
  // CodeNum1 is padded to three digits, CodeNum2's low byte becomes a character, and CodeNum3 is
  // decimal: 7, 65 and 12 give "007A12".
  return QStringLiteral("%1").arg(FCodeNum1->IntValue(), 3, 10, QLatin1Char('0')) + ByteChar(FCodeNum2->FRawValue) +
         QString::number(FCodeNum3->IntValue());
}

TModBusQVAInfoList::TModBusQVAInfoList() {
  FSWMajor = Plain(*this, QStringLiteral("SWMajor"), 3048);
  FSWMinor = Plain(*this, QStringLiteral("SWMinor"), 3049);
  FVersionType = Plain(*this, QStringLiteral("VersionType"), 3153);
  FCommitID1 = Plain(*this, QStringLiteral("CommitID1"), 3154);
  FCommitID2 = Plain(*this, QStringLiteral("CommitID2"), 3155);
  FHWVer1 = Plain(*this, QStringLiteral("HWVer1"), 3156);
  FHWVer2 = Plain(*this, QStringLiteral("HWVer2"), 3157);
  // FSN[i] reads register 3077 + i, so FSN[9] reads 3086.
  for (int i = 0; i < 10; ++i) FSN[size_t(i)] = Plain(*this, QStringLiteral("SN%1").arg(i + 1), uint16_t(3077 + i));
  for (int i = 0; i < 3; ++i) FBTMacAddress[size_t(i)] = Plain(*this, QStringLiteral("BTMac%1").arg(i + 1), uint16_t(3150 + i));
  for (int i = 0; i < 3; ++i) FNetMacAddress[size_t(i)] = Plain(*this, QStringLiteral("NetMac%1").arg(i + 1), uint16_t(3188 + i));
}

QString TModBusQVAInfoList::HWVersion() const {
  // Only HWVer2 is used, low byte first: 0x0102 gives "02.01".
  int w = FHWVer2->FRawValue;
  return Hex2(w) + QLatin1Char('.') + Hex2(w >> 8);
}
QString TModBusQVAInfoList::SWVersion() const { return VersionText(MajorVer(), MinorVer()); }
int TModBusQVAInfoList::MajorVer() const { return FSWMajor->IntValue(); }
int TModBusQVAInfoList::MinorVer() const { return FSWMinor->IntValue(); }

QString TModBusQVAInfoList::SWVersionType() const {
  switch (FVersionType->IntValue()) {
    case 0: return QStringLiteral("Pre-alpha");
    case 1: return QStringLiteral("Alpha");
    case 2: return QStringLiteral("Beta");
    case 3: return QStringLiteral("Release candidate");
    case 4: return QStringLiteral("Stable release");
    default: return QStringLiteral("Unknown");
  }
}

QString TModBusQVAInfoList::SWCommitID() const {
  // The result is padded to at least seven uppercase hex digits: 0x00ABCDEF gives "0ABCDEF".
  quint32 id = (quint32(FCommitID1->FRawValue & 0xFFFF) << 16) | quint32(FCommitID2->FRawValue & 0xFFFF);
  return QStringLiteral("%1").arg(id, 7, 16, QLatin1Char('0')).toUpper();
}

static QString Mac(const std::array<TModbusItem*, 3>& regs) {
  QStringList parts;
  for (const TModbusItem* r : regs) {
    // Each register gives two bytes, low byte first, so three registers make six groups: 0x2211
    // gives "11:22".
    parts << Hex2(r->FRawValue) << Hex2(r->FRawValue >> 8);
  }
  return parts.join(QLatin1Char(':'));
}

QString TModBusQVAInfoList::BTMacAddress() const { return Mac(FBTMacAddress); }
QString TModBusQVAInfoList::NetMacAddress() const { return Mac(FNetMacAddress); }

QString TModBusQVAInfoList::CodeNumber() const {
  QString s;
  // FSN[2] to FSN[5] give eight characters, taking the high byte first in each word.
  for (int i = 2; i <= 5; ++i) {
    int w = FSN[size_t(i)]->FRawValue;
    s += ByteChar(w >> 8);
    s += ByteChar(w);
  }
  return s;
}

int TModBusQVAInfoList::ProductionYear() const {
  int stored = FSN[8]->IntValue();
  // Stored values below 2023 are treated as an offset from 2000: 23 gives 2023, while 2024 stays
  // 2024.
  return stored < 2023 ? stored + 2000 : stored;
}

QString TModBusQVAInfoList::SerialNumber() const {
  quint32 n = (quint32(FSN[0]->FRawValue & 0xFFFF) << 16) | quint32(FSN[1]->FRawValue & 0xFFFF);
  int w7 = FSN[6]->FRawValue;
  int week = FSN[7]->IntValue();
  int year = ProductionYear();
  // The day of the week comes from the high byte of FSN[9]; its low byte is not used.
  int day = (FSN[9]->FRawValue >> 8) & 0xFF;
  QDate d = IsoWeekDate(year, week, day);
  // The production date is cached in the mutable field as a side effect, which is why
  // ProductionDate calls this method first. An invalid week date stores -1.
  FProductionDate = d.isValid() ? double(kDayZero.daysTo(d)) : -1;
  QStringList parts;
  // The parts are: the 32-bit number padded to seven digits, the code number, two characters from
  // FSN[6] with the high byte first, the week, the two-digit year, and the day.
  parts << QStringLiteral("%1").arg(n, 7, 10, QLatin1Char('0')) << CodeNumber()
        << (QString(ByteChar(w7 >> 8)) + ByteChar(w7)) << QString::number(week) << QString::number(year - 2000)
        << QString::number(day);
  return parts.join(QLatin1Char('-'));
}

double TModBusQVAInfoList::ProductionDate() const {
  (void)SerialNumber();
  return FProductionDate;
}

QDate TModBusQVAInfoList::ProductionQDate() const {
  double d = ProductionDate();
  // A negative value marks an invalid date and gives a null QDate.
  return d < 0 ? QDate() : kDayZero.addDays(qint64(d));
}

QDate IsoWeekDate(int year, int week, int dayOfWeek) {
  // The ranges are checked first, so no QDate is built from out-of-range fields.
  if (year < 1 || year > 9999 || week < 1 || week > 53 || dayOfWeek < 1 || dayOfWeek > 7) return QDate();
  QDate jan4(year, 1, 4);
  // ISO week 1 is the week that contains 4 January. In 2024, 4 January is a Thursday (day 4), so
  // week 1 starts on Monday 1 January.
  QDate week1Monday = jan4.addDays(1 - jan4.dayOfWeek());
  QDate d = week1Monday.addDays(qint64(week - 1) * 7 + (dayOfWeek - 1));
  int y = 0;
  // The date is mapped back to check it: week 53 of 2023 lands on 2024-01-01, which is ISO 2024
  // week 1, so it is rejected.
  if (d.weekNumber(&y) != week || y != year) return QDate();  // week 53 of a 52-week year
  return d;
}

TModBusRealTimeClockList::TModBusRealTimeClockList(uint16_t read1, uint16_t read2, uint16_t write1, uint16_t write2) {
  ClockRead1 = Plain(*this, QStringLiteral("ClockRead1"), read1);
  ClockRead2 = Plain(*this, QStringLiteral("ClockRead2"), read2);
  ClockWrite1 = Plain(*this, QStringLiteral("ClockWrite1"), write1);
  ClockWrite2 = Plain(*this, QStringLiteral("ClockWrite2"), write2);
  // FRO is cleared only on the two write items; the read items keep the settings Plain gave them.
  ClockWrite1->FRO = ClockWrite2->FRO = false;
}

QDateTime TModBusRealTimeClockList::RealTimeClock() const {
  // ClockRead1 is the high word and ClockRead2 the low word.
  quint32 s = (quint32(ClockRead1->FRawValue & 0xFFFF) << 16) | quint32(ClockRead2->FRawValue & 0xFFFF);
  QDateTime utc(QDate(1970, 1, 1), QTime(0, 0), Qt::UTC);
  QDateTime fields = utc.addSecs(qint64(s));
  // The seconds are counted as if they were UTC, and the resulting fields are then labelled local
  // without conversion: a count of 0 reads as 1970-01-01 00:00 local.
  return QDateTime(fields.date(), fields.time(), Qt::LocalTime);
}

void TModBusRealTimeClockList::SetRealTimeClock(const QDateTime& t) {
  // This reverses the relabelling: t's date and time are taken as UTC fields.
  QDateTime naive(t.date(), t.time(), Qt::UTC);
  qint64 secs = QDateTime(QDate(1970, 1, 1), QTime(0, 0), Qt::UTC).secsTo(naive);
  // The count is clamped to the 32-bit range, so any date before 1970 writes 0.
  if (secs < 0) secs = 0;
  if (secs > 0xFFFFFFFFLL) secs = 0xFFFFFFFFLL;
  quint32 s = quint32(secs);
  // SetReadValue stores the raw word and also decodes it into FValue.
  ClockWrite1->SetReadValue(uint16_t(s >> 16));
  ClockWrite2->SetReadValue(uint16_t(s & 0xFFFF));
}

}  // namespace kv
