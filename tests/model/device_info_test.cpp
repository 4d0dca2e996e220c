// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "model/device_info.h"

using namespace kv;

TEST(DeviceInfo, WpxBlockTexts) {
  TModBusWPXControllerInfoList w;
  struct Version { int major, minor; const char* text; };
  // The minor number is padded to two digits and the major is not: 2 and 5 give "2.05", 13 and 8
  // give "13.08".
  for (const Version& v : {Version{2, 5, "2.05"}, Version{2, 10, "2.10"}, Version{13, 8, "13.08"}}) {
    w.FSWMajor->SetReadValue(uint16_t(v.major));
    w.FSWMinor->SetReadValue(uint16_t(v.minor));
    EXPECT_EQ(w.SWVersion(), v.text);
    EXPECT_EQ(w.MajorVer(), v.major);
  }
  w.FHW->SetReadValue(120);
  // The hardware word is shown with two digits after the point: 120 gives "1.20".
  EXPECT_EQ(w.HWVersion(), "1.20");
  w.FSN1->SetReadValue(1);
  w.FSN2->SetReadValue(2);
  // FSN1 is the high word and FSN2 the low word: 1 × 65536 + 2 = 65538, and with both at 0xFFFF
  // the result stays unsigned at 4294967295.
  EXPECT_EQ(w.SerialNumber(), "65538");
  w.FSN1->SetReadValue(0xFFFF);
  w.FSN2->SetReadValue(0xFFFF);
  EXPECT_EQ(w.SerialNumber(), "4294967295");
  w.FCodeNum1->SetReadValue(80);
  w.FCodeNum2->SetReadValue(0x3047);  // only the low byte counts: 'G'
  w.FCodeNum3->SetReadValue(1234);
  // The first code word is padded to three digits, so 80 gives "080".
  EXPECT_EQ(w.CodeNumber(), "080G1234");
  EXPECT_EQ(w.Items(0)->FAddr, 5002);
  EXPECT_EQ(w.Count(), 8);
}

TEST(DeviceInfo, DeviceTypeNames) {
  TModBusDeviceType t;
  EXPECT_EQ(t.FDeviceType->FAddr, 5001);
  t.FDeviceType->SetReadValue(70);
  EXPECT_EQ(t.DeviceTypeID(), 70);
  // Clearing returns the ID to 0.
  t.ClearDeviceTypeID();
  EXPECT_EQ(t.DeviceTypeID(), 0);
  EXPECT_EQ(TModBusDeviceType::DeviceTypeName(58), "RDC 210");
  EXPECT_EQ(TModBusDeviceType::DeviceTypeName(70), "QVA");
  EXPECT_EQ(TModBusDeviceType::DeviceTypeName(71), "RDC 260");
  // An ID without a name comes back as its number in text.
  EXPECT_EQ(TModBusDeviceType::DeviceTypeName(12), "12");
}

namespace {
// Writes the ten serial words: the first seven are fixed and give the prefix checked below, then
// week, year, and the day in the high byte of the last word, whose low byte 0x55 does not show in
// the tail.
void SetQvaSerial(TModBusQVAInfoList& q, int week, int year, int dayHigh) {
  const uint16_t words[10] = {0x0001, 0x0002, 0x3038, 0x3047, 0x3132, 0x3334, 0x4142,
                              uint16_t(week), uint16_t(year), uint16_t(dayHigh << 8 | 0x55)};
  for (int i = 0; i < 10; ++i) q.FSN[size_t(i)]->SetReadValue(words[i]);
}
}  // namespace

TEST(DeviceInfo, QvaBlockTextsAndProductionDate) {
  TModBusQVAInfoList q;
  EXPECT_EQ(q.FSN[0]->FAddr, 3077);
  EXPECT_EQ(q.FNetMacAddress[2]->FAddr, 3190);
  q.FSWMajor->SetReadValue(15);
  q.FSWMinor->SetReadValue(21);
  EXPECT_EQ(q.SWVersion(), "15.21");
  q.FHWVer2->SetReadValue(0x0A01);
  // The low byte is shown first and the high byte second, each as two hex digits: 0x0A01 gives
  // "01.0A".
  EXPECT_EQ(q.HWVersion(), "01.0A");
  q.FCommitID1->SetReadValue(0);
  q.FCommitID2->SetReadValue(0xBEEF);
  // The two commit words form one hex number padded to at least seven digits: 0x0000BEEF gives
  // "000BEEF", 0x1234BEEF gives "1234BEEF".
  EXPECT_EQ(q.SWCommitID(), "000BEEF");
  q.FCommitID1->SetReadValue(0x1234);
  EXPECT_EQ(q.SWCommitID(), "1234BEEF");
  for (int i = 0; i < 3; ++i) q.FBTMacAddress[size_t(i)]->SetReadValue(uint16_t(0x0102 + i * 0x0202));
  // Each word is shown low byte first: 0x0102, 0x0304 and 0x0506 give 02:01, 04:03 and 06:05.
  EXPECT_EQ(q.BTMacAddress(), "02:01:04:03:06:05");
  struct Type { int v; const char* text; };
  for (const Type& t : {Type{0, "Pre-alpha"}, Type{3, "Release candidate"}, Type{4, "Stable release"}, Type{9, "Unknown"}}) {
    q.FVersionType->SetReadValue(uint16_t(t.v));
    EXPECT_EQ(q.SWVersionType(), t.text);
  }

  struct Case { int week, year, day; const char* tail; QDate date; };
  // The date is the given weekday of the given ISO week, with day 1 as Monday; a two-digit year
  // counts from 2000, and an impossible week or weekday gives an invalid date.
  const Case cases[] = {
      {12, 24, 3, "-12-24-3", QDate(2024, 3, 20)},     // a Wednesday
      {1, 2025, 1, "-1-25-1", QDate(2024, 12, 30)},    // a stored 2025 stays 2025; week 1 starts in 2024
      {53, 20, 4, "-53-20-4", QDate(2020, 12, 31)},    // 2020 has 53 weeks
      {53, 21, 1, "-53-21-1", QDate()},                // 2021 has not
      {0, 24, 1, "-0-24-1", QDate()},
      {10, 24, 8, "-10-24-8", QDate()},
  };
  for (const auto& c : cases) {
    SetQvaSerial(q, c.week, c.year, c.day);
    QString sn = q.SerialNumber();
    EXPECT_TRUE(sn.startsWith("0065538-080G1234-AB")) << sn.toStdString();
    EXPECT_TRUE(sn.endsWith(c.tail)) << sn.toStdString();
    EXPECT_EQ(q.ProductionQDate(), c.date) << c.week << "/" << c.year;
    if (!c.date.isValid()) EXPECT_EQ(q.ProductionDate(), -1);
  }
  EXPECT_EQ(q.CodeNumber(), "080G1234");
  q.FSN[2]->SetReadValue(0x3030);
  // The code number is taken from the serial words, so changing the third word changes its first
  // digits.
  EXPECT_EQ(q.CodeNumber(), "000G1234");
}

TEST(DeviceInfo, RealTimeClockHasNoTimeZoneConversion) {
  TModBusRealTimeClockList c(1807, 1808, 1809, 1810);
  c.ClockRead1->SetReadValue(0x6500);
  c.ClockRead2->SetReadValue(0x0000);
  // The two read words form seconds since 1970, high word first: 0x65000000 = 1694498816 s is
  // 2023-09-12 06:06:56, and one second later is written as 0x6500 and 0x0001.
  QDateTime t = c.RealTimeClock();
  EXPECT_EQ(t.date(), QDate(2023, 9, 12));
  EXPECT_EQ(t.time(), QTime(6, 6, 56));
  c.SetRealTimeClock(QDateTime(QDate(2023, 9, 12), QTime(6, 6, 57)));
  EXPECT_EQ(c.ClockWrite1->WriteValue(), 0x6500);
  EXPECT_EQ(c.ClockWrite2->WriteValue(), 0x0001);
  // The third constructor argument is the first write register.
  EXPECT_EQ(c.ClockWrite1->FAddr, 1809);
}

TEST(DeviceInfo, DaysSince1899) {
  QDateTime t(QDate(2024, 1, 1), QTime(12, 0));
  // The value counts whole days plus the fraction of a day: 2024-01-01 is day 45292 and noon adds
  // 0.5.
  EXPECT_DOUBLE_EQ(DateTimeToDays(t), 45292.5);
  EXPECT_EQ(DaysToDateTime(45292.5), t);
}
