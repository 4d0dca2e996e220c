// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "devices/device_properties.h"

namespace kv::test {

// A small family: a handful of parameters and I/O rows with fixed labels.
enum TTestLabel { tlMainSwitch, tlSetpoint, tlDelay, tlMode, tlAlarm, tlFlag, tlHidden, tlNoWrite, tlCount };

// I/O configuration tables of the test family.
inline TIOConfigAddresses TestIOAddresses() {
  // The tables are spaced ten addresses apart. That is more than any channel count passed to the
  // constructor, so no table runs into the next.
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

// A device description with a fixed catalogue for tests. It fills the parameter and I/O lists
// through the base class's hooks.
class TTestProperties : public TDeviceProperties {
 public:
  // The type defaults to dtQVA. 4, 6, 3 and 2 are the channel counts; the I/O tables test reads 4,
  // 6 and 3 words from the first DI, DO and AI tables. tlMainSwitch becomes FMainSwitchWPXLabel.
  // "NW1" becomes a no-write system label, which keeps it out of saved files.
  explicit TTestProperties(TDeviceType type = dtQVA)
      : TDeviceProperties(type, 4, 6, 3, 2, tlMainSwitch, TestIOAddresses(), {QStringLiteral("SSR")},
                          {QStringLiteral("NW1")}) {}

  // Counts calls of DoAddIOValues_1_6 so that tests can tell which analog-input layout was built.
  int FAddIO16Calls = 0;

 protected:
  // The order of the add calls must follow TTestLabel, because tests reach items by label index.
  // Reordering or inserting a call shifts every later label.
  void DoAddParameters(TModbusParameterList* l) override {
    auto add = [l](const char* code, const char* name, const char* enums, const char* uom, double min, double max,
                   double factory, int decimals, TModbusParameterType t, uint16_t addr, TVisibleFunc vis = {}) {
      return l->AddParameter({.WPXLabel = QString::fromLatin1(code),
                              .Group1 = "Main",
                              .Group2 = "Sub",
                              .Name = QString::fromLatin1(name),
                              .Description = QStringLiteral("Description of ") + name,
                              .EnumStr = QString::fromLatin1(enums),
                              .Uom = QString::fromUtf8(uom),
                              .Min = min,
                              .Max = max,
                              .Factory = factory,
                              .Decimals = decimals,
                              .ParamType = t,
                              .VisibleFunc = vis,
                              .Backup = true,
                              .MajorVersion = 1,
                              .ModbusAddress = addr});
    };
    add("r12", "Main switch", "", "", 0, 1, 1, 0, mptBoolOn, 100);
    // One decimal: -2.5 is stored as -25, written as 65511. The factory value 2 is what stays when
    // a file gives nan.
    add("r01", "Setpoint", "", "°C", -50, 50, 2, 1, mptScaledFloat, 101);
    // The range 0..600 makes a file value of 70000 fall back to the factory 30.
    add("d01", "Delay", "", "min", 0, 600, 30, 0, mptInt, 102);
    // Enum index 2, "Heat", is the value the h01 visibility function tests.
    add("o02", "Mode", "0:Off;1:Cool;2:Heat", "", 0, 2, 0, 0, mptEnum, 103);
    add("Alarm1", "High temperature", "", "", 0, 1, 0, 0, mptBoolTrue, 104);
    add("f01", "Flag", "", "", 0, 1, 0, 0, mptBoolYes, 105);
    // Shown only while the mode is "Heat".
    add("h01", "Heat offset", "", "K", -10, 10, 0, 1, mptScaledFloat, 106,
        [](const TModbusItemList* p) { return p->IntVal(tlMode) == 2; });
    // The factory value 7 is kept by loads, since this label is never saved.
    add("NW1", "System value", "", "", 0, 100, 7, 0, mptInt, 107);
  }

  // Builds the default rows of each kind. The physical channel of each row starts at its pin.
  void DoAddIOValues(TModBusIOList* l, TIOKind kind) override {
    switch (kind) {
      case ioDigitalIn: {
        auto addDI = [l](const char* code, const char* name, const char* description, const char* polarity,
                         const char* pin, uint16_t addr) {
          l->AddDI({.WPXLabel = code,
                    .Name = name,
                    .Description = description,
                    .ReadOnly = true,
                    .MajorVersion = 1,
                    .ModbusAddress = addr,
                    .Polarity = polarity,
                    .Pin = pin});
        };
        // Pins 1..3 give default channels 1..3. The fourth DI channel has no row.
        addDI("DI1", "Door", "Door switch", "N.O.", "1", 200);
        addDI("DI2", "Pressure", "Pressure switch", "N.C.", "2", 201);
        addDI("DI3", "Spare", "Spare input", "N.O.", "3", 202);
        break;
      }
      // Relays on pins 1..4 at 211..214. The sixth DO channel stays unassigned, and so reads 0 in
      // the config table.
      case ioDigitalOut:
        for (int i = 1; i <= 4; ++i)
          l->AddDO({.WPXLabel = QStringLiteral("DO%1").arg(i),
                    .Name = QStringLiteral("Relay%1").arg(i),
                    .Description = QStringLiteral("Relay %1").arg(i),
                    .ReadOnly = true,
                    .MajorVersion = 1,
                    .ModbusAddress = uint16_t(210 + i),
                    .OutputType = "Relay",
                    .Polarity = "N.O.",
                    .Pin = QString::number(i)});
        // The N.C. SSR output on channel 5 is the one the DO polarity table marks.
        l->AddDO({.WPXLabel = "DO5",
                  .Name = "SSR",
                  .Description = "Heater SSR",
                  .ReadOnly = true,
                  .MajorVersion = 1,
                  .ModbusAddress = 215,
                  .OutputType = "SSR",
                  .Polarity = "N.C.",
                  .Pin = "5"});
        break;
      case ioAnalogIn:
        // The default "NTC-10K" is index 1 of the type list. A file's out-of-range SelectedType
        // leaves that 1 in place, and a Min of 1e300 leaves -60.
        l->AddAI({.WPXLabel = "AI1",
                  .Name = "S1",
                  .Description = "Air temperature",
                  .Uom = "°C",
                  .Min = -60,
                  .Max = 120,
                  .Decimals = 1,
                  .ReadOnly = true,
                  .MajorVersion = 1,
                  .ModbusAddress = 220,
                  .Pin = "10",
                  .IOType = "PT1000;NTC-10K;0-10 V",
                  .DefaultType = "NTC-10K"},
                 nullptr);
        // Two decimals: 12.34 is written as 1234, and -1 as -100, that is 65436.
        l->AddAI({.WPXLabel = "AI2",
                  .Name = "P1",
                  .Description = "Suction pressure",
                  .Uom = "bar",
                  .Min = -1,
                  .Max = 50,
                  .Decimals = 2,
                  .ReadOnly = true,
                  .MajorVersion = 1,
                  .ModbusAddress = 221,
                  .Pin = "11",
                  .IOType = "4-20 mA;0-10 V",
                  .DefaultType = "4-20 mA"},
                 nullptr);
        break;
      case ioAnalogOut:
        l->AddAO({.WPXLabel = "AO1",
                  .Name = "Fan",
                  .Description = "Fan speed",
                  .Uom = "%",
                  .ReadOnly = true,
                  .MajorVersion = 1,
                  .ModbusAddress = 230,
                  .Pin = "20",
                  .IOType = "0-10 V",
                  .DefaultType = "0-10 V"});
        break;
    }
  }

  // The legacy hook gives one analog input that offers only PT1000.
  void DoAddIOValues_1_6(TModBusIOList* l) override {
    ++FAddIO16Calls;
    l->AddAI({.WPXLabel = "AI1",
              .Name = "S1",
              .Description = "Air temperature (1.6)",
              .Uom = "°C",
              .Min = -60,
              .Max = 120,
              .Decimals = 1,
              .ReadOnly = true,
              .MajorVersion = 1,
              .ModbusAddress = 220,
              .Pin = "10",
              .IOType = "PT1000",
              .DefaultType = "PT1000"},
             nullptr);
  }
};

}  // namespace kv::test
