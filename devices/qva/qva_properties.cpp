// SPDX-License-Identifier: GPL-3.0-or-later
#include "devices/qva/qva_properties.h"

#include "devices/qva/qva_values.h"

#include <algorithm>

#include "devices/qva/qva_labels.h"
#include "devices/qva/qva_pages.h"

namespace kv {

// The QVA's no-write list goes to the base class, so a write of all values leaves the RS-485
// settings out.
TQVAProperties::TQVAProperties()
    : TDeviceProperties(dtQVA, 0, 0, 0, 0, qva::ID1, TIOConfigAddresses{}, QStringList(),
                        qva::NoWriteSystemLabels()) {}

void TQVAProperties::DoAddIOValues(TModBusIOList* list, TIOKind kind) {
  // The QVA has no configurable inputs and outputs.
  (void)list;
  (void)kind;
}

// The result is every page row minus those on the "Connection settings" page, in the page order.
// The binary search needs that page's rows in ascending order.
std::vector<int> TQVAProperties::WriteAllRows() const {
  // Without the connection settings: the QVA takes them only as a block of their own,
  // and they would cut the link.
  std::vector<int> rows = qva::PageRows();
  const std::vector<int> connection = qva::PageRows(QStringLiteral("Connection settings"));
  // The remove_if and erase pair removes the matches in one pass and keeps the other rows in
  // order.
  rows.erase(std::remove_if(rows.begin(), rows.end(),
                            [&](int l) { return std::binary_search(connection.begin(), connection.end(), l); }),
             rows.end());
  return rows;
}

bool TQVAProperties::IsActionRow(int label) const { return qva::IsActionRow(label); }
// Status rows come first, then command rows. Neither kind is a setting, so a comparison of
// settings passes over both.
std::vector<int> TQVAProperties::ComparisonSkippedRows() const {
  std::vector<int> out = qva::RowsOfKind(qva::prkStatus);
  const auto a = qva::RowsOfKind(qva::prkActions);
  out.insert(out.end(), a.begin(), a.end());
  return out;
}

int TQVAProperties::ConfiguredMarkRow() const { return qva::ID102; }

void TQVAProperties::DoAddParameters(TModbusParameterList* list) { qva::AddParameters(*list); }

QString TQVAProperties::QVAName() const { return qva::QVAName(*Params()); }
// The name spans eight registers with two characters each, so the name is read and written through
// the catalogue's helpers, not as one row.
void TQVAProperties::SetQVAName(const QString& name) { qva::SetQVAName(*Params(), name); }

uint32_t TQVAProperties::IPAddress() const { return qva::IPAddress(*Params()); }
void TQVAProperties::SetIPAddress(uint32_t v) { qva::SetIPAddress(*Params(), v); }
uint32_t TQVAProperties::Gateway() const { return qva::Gateway(*Params()); }
void TQVAProperties::SetGateway(uint32_t v) { qva::SetGateway(*Params(), v); }
uint32_t TQVAProperties::Subnet() const { return qva::Subnet(*Params()); }
void TQVAProperties::SetSubnet(uint32_t v) { qva::SetSubnet(*Params(), v); }
QString TQVAProperties::IPAddressStr() const { return qva::IPv4ToStr(IPAddress()); }
// The text is parsed to a 32-bit address and stored through SetIPAddress. The gateway and subnet
// setters below work the same way.
void TQVAProperties::SetIPAddressStr(const QString& t) { SetIPAddress(qva::StrToIPv4(t)); }
QString TQVAProperties::GatewayStr() const { return qva::IPv4ToStr(Gateway()); }
void TQVAProperties::SetGatewayStr(const QString& t) { SetGateway(qva::StrToIPv4(t)); }
QString TQVAProperties::SubnetStr() const { return qva::IPv4ToStr(Subnet()); }
void TQVAProperties::SetSubnetStr(const QString& t) { SetSubnet(qva::StrToIPv4(t)); }

int TQVAProperties::EnumIndex(int label) const { return Params()->ZeroBasedEnum(label); }

// An index outside the row's enum list is ignored without notice. For example, with three values,
// -1 and 3 leave the row unchanged.
void TQVAProperties::SetEnumIndex(int label, int index) {
  if (index >= 0 && index < Params()->Params(label)->FEnumVals.Count()) Params()->SetZeroBasedEnum(label, index);
}

int TQVAProperties::IPAddressType() const { return EnumIndex(qva::ID116); }
void TQVAProperties::SetIPAddressType(int i) { SetEnumIndex(qva::ID116, i); }
int TQVAProperties::ModbusBaudRate() const { return EnumIndex(qva::ID59); }
void TQVAProperties::SetModbusBaudRate(int i) { SetEnumIndex(qva::ID59, i); }
int TQVAProperties::ModbusParity() const { return EnumIndex(qva::ID61); }
void TQVAProperties::SetModbusParity(int i) { SetEnumIndex(qva::ID61, i); }
int TQVAProperties::ModbusStopsBits() const { return EnumIndex(qva::ID63); }
void TQVAProperties::SetModbusStopsBits(int i) { SetEnumIndex(qva::ID63, i); }
int TQVAProperties::ModbusEnable() const { return EnumIndex(qva::ID237); }
void TQVAProperties::SetModbusEnable(int i) { SetEnumIndex(qva::ID237, i); }

// The port and the RS-485 address are stored as plain integer row values. The getters cast them
// back to 16 bits.
uint16_t TQVAProperties::IPPort() const { return static_cast<uint16_t>(Params()->IntVal(qva::ID115)); }
void TQVAProperties::SetIPPort(uint16_t port) { Params()->SetIntVal(qva::ID115, port); }
uint16_t TQVAProperties::ModbusNetworkAddress() const { return static_cast<uint16_t>(Params()->IntVal(qva::ID58)); }
void TQVAProperties::SetModbusNetworkAddress(uint16_t a) { Params()->SetIntVal(qva::ID58, a); }

uint32_t TQVAProperties::RunTime() const { return qva::RunTime(*Params()); }
QString TQVAProperties::RunTimeStr() const { return qva::RunTimeStr(*Params()); }
uint32_t TQVAProperties::FullStrokes() const { return qva::FullStrokes(*Params()); }
QString TQVAProperties::FullStrokesStr() const { return qva::FullStrokesStr(*Params()); }

void TQVAProperties::SetOD(uint16_t od) { Params()->SetIntVal(qva::ID4, od); }
// ID17 is one of the command rows, so this sets the value a command write sends. It changes no
// setting.
void TQVAProperties::SetCalibration(uint16_t c) { Params()->SetIntVal(qva::ID17, c); }

// These delegate to the catalogue's block helpers. Labels and values come in the same order, so
// each word goes to its own register when the block is written at once.
void TQVAProperties::FillIPConnectionLabels(TLabelList& labels) const { qva::FillIPConnectionLabels(labels); }
void TQVAProperties::FillIPConnectionValues(TWordList& v) const { qva::FillIPConnectionValues(*Params(), v); }
void TQVAProperties::FillRS485ConnectionLabels(TLabelList& labels) const { qva::FillRS485ConnectionLabels(labels); }
void TQVAProperties::FillRS485ConnectionValues(TWordList& v) const { qva::FillRS485ConnectionValues(*Params(), v); }

// The QVA's own formatting is tried first. The base class formats the value only when that returns
// false.
QString TQVAProperties::ParamStr(int idx) const {
  QString text;
  return qva::QVAParamStr(*Params(), idx, text) ? text : TDeviceProperties::ParamStr(idx);
}

// When the QVA helper does not handle the label, the base class stores the value.
void TQVAProperties::SetParamFromJsonStr(const QString& label, const QString& value) {
  if (!qva::SetQVAParamFromJsonStr(*Params(), label, value)) TDeviceProperties::SetParamFromJsonStr(label, value);
}

// The QVA's own JSON text is tried first; it decides which rows the exchange file carries and how.
// The base class is the fallback.
QString TQVAProperties::GetParamAsJsonStr(const QString& label) const {
  QString text;
  return qva::QVAParamAsJsonStr(*Params(), label, text) ? text : TDeviceProperties::GetParamAsJsonStr(label);
}

}  // namespace kv
