// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "devices/device_properties.h"

namespace kv::test {

// A small family: a handful of parameters and I/O rows with fixed labels.
enum TTestLabel { tlMainSwitch, tlSetpoint, tlDelay, tlMode, tlAlarm, tlFlag, tlHidden, tlNoWrite, tlCount };

// I/O configuration tables of the test family.
inline TIOConfigAddresses TestIOAddresses() {
  TIOConfigAddresses a;
  a.FirstDIConfigAddr = 3000;
  a.DIPolarityAddr = 3010;
  a.FirstDOConfigAddr = 3020;
  a.DOPolarityAddr = 3030;
  a.FirstAIConfigAddr = 3040;
  a.FirstAITypeAddr = 3050;
  a.FirstAIMinAddr = 3060;
  a.FirstAIMaxAddr = 3070;
  a.FirstAOConfigAddr = 3080;
  return a;
}

class TTestProperties : public TDeviceProperties {
 public:
  explicit TTestProperties(TDeviceType type = dtQVA)
      : TDeviceProperties(type, 4, 6, 3, 2, tlMainSwitch, TestIOAddresses(), {QStringLiteral("SSR")},
                          {QStringLiteral("NW1")}) {}

  int FAddIO16Calls = 0;

 protected:
  void DoAddParameters(TModbusParameterList* l) override {
    auto add = [l](const char* code, const char* name, const char* enums, const char* uom, double min, double max,
                   double factory, int decimals, TModbusParameterType t, uint16_t addr, TVisibleFunc vis = {}) {
      return l->AddParameter(QString::fromLatin1(code), "Main", "Sub", QString::fromLatin1(name),
                             QStringLiteral("Description of ") + name, QString::fromLatin1(enums),
                             QString::fromUtf8(uom), true, min, max, factory, {}, {}, decimals, t, false, 0, 0, vis,
                             QString(), false, true, 1, 0, 500, 0, addr, 0, 0, 0, 0, 0);
    };
    add("r12", "Main switch", "", "", 0, 1, 1, 0, mptBoolOn, 100);
    add("r01", "Setpoint", "", "°C", -50, 50, 2, 1, mptScaledFloat, 101);
    add("d01", "Delay", "", "min", 0, 600, 30, 0, mptInt, 102);
    add("o02", "Mode", "0:Off;1:Cool;2:Heat", "", 0, 2, 0, 0, mptEnum, 103);
    add("Alarm1", "High temperature", "", "", 0, 1, 0, 0, mptBoolTrue, 104);
    add("f01", "Flag", "", "", 0, 1, 0, 0, mptBoolYes, 105);
    // Shown only while the mode is "Heat".
    add("h01", "Heat offset", "", "K", -10, 10, 0, 1, mptScaledFloat, 106,
        [](const TModbusItemList* p) { return p->IntVal(tlMode) == 2; });
    add("NW1", "System value", "", "", 0, 100, 7, 0, mptInt, 107);
  }

  void DoAddIOValues(TModBusIOList* l, TIOKind kind) override {
    switch (kind) {
      case ioDigitalIn:
        l->AddDI("DI1", "Door switch", "Door", {}, {}, "N.O.", 0, "1", true, 200, true, 1, 0, 500, 0);
        l->AddDI("DI2", "Pressure switch", "Pressure", {}, {}, "N.C.", 0, "2", true, 201, true, 1, 0, 500, 0);
        l->AddDI("DI3", "Spare input", "Spare", {}, {}, "N.O.", 0, "3", true, 202, true, 1, 0, 500, 0);
        break;
      case ioDigitalOut:
        for (int i = 1; i <= 4; ++i)
          l->AddDO(QStringLiteral("DO%1").arg(i), QStringLiteral("Relay %1").arg(i), QStringLiteral("Relay%1").arg(i),
                   {}, {}, "Relay", "N.O.", 0, QString::number(i), true, uint16_t(210 + i), true, 1, 0, 500, 0);
        l->AddDO("DO5", "Heater SSR", "SSR", {}, {}, "SSR", "N.C.", 0, "5", true, 215, true, 1, 0, 500, 0);
        break;
      case ioAnalogIn:
        l->AddAI("AI1", "Air temperature", "S1", {}, {}, 1, "°C", "PT1000;NTC-10K;0-10 V", "NTC-10K",
                 -60, 120, 0, "10", true, 220, true, 1, 0, 500, 0, {}, nullptr);
        l->AddAI("AI2", "Suction pressure", "P1", {}, {}, 2, "bar", "4-20 mA;0-10 V", "4-20 mA", -1, 50,
                 0, "11", true, 221, true, 1, 0, 500, 0, {}, nullptr);
        break;
      case ioAnalogOut:
        l->AddAO("AO1", "Fan speed", "Fan", {}, {}, 0, "%", "0-10 V", "0-10 V", 0, "20", true, 230, true, 1,
                 0, 500, 0);
        break;
    }
  }

  void DoAddIOValues_1_6(TModBusIOList* l) override {
    ++FAddIO16Calls;
    l->AddAI("AI1", "Air temperature (1.6)", "S1", {}, {}, 1, "°C", "PT1000", "PT1000", -60, 120, 0, "10",
             true, 220, true, 1, 0, 500, 0, {}, nullptr);
  }
};

}  // namespace kv::test
