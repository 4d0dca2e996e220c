// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QString>
#include <cstdint>
#include <memory>

#include "devices/device_properties.h"
#include "devices/qva/qva_catalogue.h"

namespace kv {

// The device description of a QVA valve actuator: the 165 catalogue rows, no I/O lists,
// and typed access to the values that span several rows or that the QVA pages write as
// blocks. Construction does no I/O; TDeviceProperties::Create<TQVAProperties>() (or
// New()) builds the catalogue.
class TQVAProperties : public TDeviceProperties {
 public:
  TQVAProperties();
  static std::unique_ptr<TQVAProperties> New() { return Create<TQVAProperties>(); }

  // At most 16 single-byte characters; a longer text is cut to 16.
  QString QVAName() const;
  void SetQVAName(const QString& name);

  // IPv4 values, most significant byte first, and as dotted decimal text.
  uint32_t IPAddress() const;
  void SetIPAddress(uint32_t value);
  uint32_t Gateway() const;
  void SetGateway(uint32_t value);
  uint32_t Subnet() const;
  void SetSubnet(uint32_t value);
  QString IPAddressStr() const;
  void SetIPAddressStr(const QString& text);
  QString GatewayStr() const;
  void SetGatewayStr(const QString& text);
  QString SubnetStr() const;
  void SetSubnetStr(const QString& text);

  // Zero-based enumeration indexes; a setter ignores an index the enumeration lacks.
  int IPAddressType() const;
  void SetIPAddressType(int index);
  int ModbusBaudRate() const;
  void SetModbusBaudRate(int index);
  int ModbusParity() const;
  void SetModbusParity(int index);
  int ModbusStopsBits() const;
  void SetModbusStopsBits(int index);
  int ModbusEnable() const;
  void SetModbusEnable(int index);

  uint16_t IPPort() const;
  void SetIPPort(uint16_t port);
  uint16_t ModbusNetworkAddress() const;
  void SetModbusNetworkAddress(uint16_t address);

  // Run time in minutes, and in whole hours (halves to the even neighbour).
  uint32_t RunTime() const;
  QString RunTimeStr() const;
  uint32_t FullStrokes() const;
  QString FullStrokesStr() const;

  // Commands: the manual opening degree and the calibration type.
  void SetOD(uint16_t od);
  void SetCalibration(uint16_t calibration);

  // The Ethernet block (8 words from register 3180) and the RS-485 block (5 words from
  // register 3100), which the QVA takes at once.
  void FillIPConnectionLabels(TLabelList& labels) const;
  void FillIPConnectionValues(TWordList& valsToWrite) const;
  void FillRS485ConnectionLabels(TLabelList& labels) const;
  void FillRS485ConnectionValues(TWordList& valsToWrite) const;

  QString ParamStr(int idx) const override;
  void SetParamFromJsonStr(const QString& label, const QString& value) override;
  QString GetParamAsJsonStr(const QString& label) const override;
  bool DeviceConfigured() const override { return TDeviceProperties::DeviceConfigured(); }
  std::vector<int> WriteAllRows() const override;
  bool IsActionRow(int label) const override;
  std::vector<int> ComparisonSkippedRows() const override;
  bool NeedsServiceAccess() const override { return true; }
  int ConfiguredMarkRow() const override;

 protected:
  void DoAddIOValues(TModBusIOList* list, TIOKind kind) override;
  void DoAddParameters(TModbusParameterList* list) override;

 private:
  int EnumIndex(int label) const;
  void SetEnumIndex(int label, int index);
};

}  // namespace kv
