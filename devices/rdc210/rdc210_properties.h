// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <memory>

#include "devices/device_properties.h"
#include "devices/rdc210/rdc210_catalogue.h"

namespace kv {

namespace rdc210 {
// The newest controller software this program describes.
inline constexpr int kNewestSupportedMajor = 2;
inline constexpr int kNewestSupportedMinor = 10;
}  // namespace rdc210

// Register of the quick-application menu: set to "user" before a write.
inline constexpr uint16_t kQuickApplMenuRegister = 3470;
// The mirror register of the thermostat mode (T1A).
inline constexpr uint16_t kThermostatModeMirrorRegister = 3428;

namespace rdc210 {
}  // namespace rdc210

// The device description of the RDC210 evaporator controller: its constants, the
// catalogue built on request, typed access to its own Modbus settings, and the
// predefined applications. Create it with TDeviceProperties::Create<TRDC210Properties>().
class TRDC210Properties : public TDeviceProperties {
 public:
  TRDC210Properties();

  bool DeviceConfigured() const override;
  std::vector<int> WriteAllRows() const override;
  bool IsActionRow(int label) const override;
  std::vector<int> ComparisonSkippedRows() const override;
  int MainSwitchRow() const override;
  int CommissioningPasswordRow() const override;
  uint16_t ApplicationMenuRegister() const override;
  bool HasIOConfiguration() const override { return true; }
  std::optional<TClockRegisters> ClockRegisters() const override { return TClockRegisters{1807, 1808, 1809, 1810}; }

  int ModbusAddress() const;
  void SetModbusAddress(int address);
  int ModbusBaudRate() const;  // zero-based position: 0 = "0", 1 = "1200", ..., 8 = "38400"
  void SetModbusBaudRate(int position);
  int ModbusSerialMode() const;  // zero-based position: 8N1, 8E1, 8N2
  void SetModbusSerialMode(int position);

  // G11, G12, G13 and their register words, written together at G11's register.
  void FillRS485ConnectionLabels(TLabelList& labels) const;
  void FillRS485ConnectionValues(TWordList& words) const;

  // Sets the rows of predefined application 1..6 in the list (nothing is sent to the
  // controller), then resets the application's fixed rows to their factory values.
  // Other numbers do nothing.
  static void ApplyPredefinedApplication(int application, TModbusParameterList& params);

 protected:
  TRDC210Properties(TDeviceType type, const QStringList& ssrFunctions);
  void DoAddIOValues(TModBusIOList* list, TIOKind kind) override;
  void DoAddIOValues_1_6(TModBusIOList* list) override;
  void DoAddParameters(TModbusParameterList* list) override;
};

// The RDC260: the RDC210 with TrimFeed, CCR and WDX. Every reader of R1B ("RDC model")
// gets 1, so conditions, selectors and pages treat it as the model with those modes.
class TRDC260Properties : public TRDC210Properties {
 public:
  TRDC260Properties();

 protected:
  void DoAddParameters(TModbusParameterList* list) override;
};

// The family's factory for device lists: an RDC210 or RDC260 description for the type.
std::unique_ptr<TDeviceProperties> CreateRDC210FamilyProperties(TDeviceType type);

}  // namespace kv
