// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QDate>
#include <QDateTime>
#include <QString>
#include <array>

#include "model/modbus_item_list.h"

#include "model/day_count.h"  // the day count once lived here; older callers still include this header

namespace kv {

// Device-type identifiers that name a family.
constexpr int kDeviceTypeRDC210 = 58;
constexpr int kDeviceTypeQVA = 70;
constexpr int kDeviceTypeRDC260 = 71;
constexpr uint16_t kDeviceTypeRegister = 5001;

// The device-type register that names the application running on the controller.
class TModBusDeviceType : public TModbusItemList {
 public:
  TModBusDeviceType();
  int DeviceTypeID() const { return FDeviceType->IntValue(); }
  void ClearDeviceTypeID() { FDeviceType->FValue = 0; FDeviceType->FRawValue = 0; }
  // The application's name for the "Device type" line: "RDC 210", "QVA", "RDC 260",
  // otherwise the decimal id.
  static QString DeviceTypeName(int id);

  TModbusItem* FDeviceType;
};

// Software version text: "13.08", "2.10".
QString VersionText(int major, int minor);

// An information block: what every platform's block answers.
class TModBusDeviceInfoList : public TModbusItemList {
 public:
  virtual QString HWVersion() const = 0;
  virtual QString SWVersion() const = 0;
  virtual int MajorVer() const = 0;
  virtual int MinorVer() const = 0;
  virtual QString SerialNumber() const = 0;
  virtual QString CodeNumber() const = 0;
};

// The information block of the controller platform (RDC210, RDC260 and other applications).
class TModBusWPXControllerInfoList : public TModBusDeviceInfoList {
 public:
  TModBusWPXControllerInfoList();
  QString HWVersion() const override;
  QString SWVersion() const override;
  int MajorVer() const override;
  int MinorVer() const override;
  QString SerialNumber() const override;
  QString CodeNumber() const override;

  TModbusItem *FSWMajor, *FSWMinor, *FHW, *FSN1, *FSN2, *FCodeNum1, *FCodeNum2, *FCodeNum3;
};

// The information block of the QVA.
class TModBusQVAInfoList : public TModBusDeviceInfoList {
 public:
  TModBusQVAInfoList();
  QString HWVersion() const override;
  QString SWVersion() const override;
  int MajorVer() const override;
  int MinorVer() const override;
  // Also decodes the production date (ProductionDate).
  QString SerialNumber() const override;
  QString CodeNumber() const override;
  QString SWVersionType() const;
  QString SWCommitID() const;
  QString BTMacAddress() const;
  QString NetMacAddress() const;
  // Days since 1899-12-30 of the ISO week date in the serial number block; -1 when
  // that is not a valid week date.
  double ProductionDate() const;
  QDate ProductionQDate() const;

  TModbusItem *FSWMajor, *FSWMinor, *FVersionType, *FCommitID1, *FCommitID2, *FHWVer1, *FHWVer2;
  std::array<TModbusItem*, 10> FSN{};  // FSN[0] is serial item 1 (register 3077)
  std::array<TModbusItem*, 3> FBTMacAddress{};
  std::array<TModbusItem*, 3> FNetMacAddress{};

 private:
  int ProductionYear() const;
  mutable double FProductionDate = -1;
};

// The real-time clock: read through two registers, written through two others.
class TModBusRealTimeClockList : public TModbusItemList {
 public:
  TModBusRealTimeClockList(uint16_t read1, uint16_t read2, uint16_t write1, uint16_t write2);
  // Seconds since 1970-01-01 00:00 in the PC's local time, high word first; no time-zone
  // conversion either way.
  QDateTime RealTimeClock() const;
  void SetRealTimeClock(const QDateTime& t);

  TModbusItem *ClockRead1, *ClockRead2, *ClockWrite1, *ClockWrite2;
};

// The ISO 8601 week date (year, week 1..53, day 1 = Monday .. 7), or an invalid date.
QDate IsoWeekDate(int year, int week, int dayOfWeek);


}  // namespace kv
