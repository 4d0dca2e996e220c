// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QString>
#include <cstdint>

#include "devices/qva/qva_catalogue.h"
#include "model/modbus_item_list.h"

// The QVA's values that span several rows or need a conversion, read from and written to
// a parameter list filled by qva::AddParameters. The QVA device description answers its
// properties through these, and the exchange file uses the same texts.
namespace kv::qva {

// The device name: 16 single-byte characters over the eight name rows, first character
// in the high byte; blanks and the zero bytes of a short name are trimmed on reading. A
// longer text is cut to 16 characters; a character outside the single-byte code page
// (ISO 8859-1 here) becomes '?'.
QString QVAName(const TModbusItemList& params);
void SetQVAName(TModbusItemList& params, const QString& name);

// Two rows as one 32-bit value: first row high word, second row low word.
uint32_t MBDWord(const TModbusItemList& params, int highLabel, int lowLabel);
void SetMBDWord(TModbusItemList& params, uint32_t value, int highLabel, int lowLabel);

// IPv4 values as dotted decimal text, most significant byte first. Reading a text takes
// each dotted part as a number (anything else as 0), like the connection settings do.
QString IPv4ToStr(uint32_t value);
uint32_t StrToIPv4(const QString& text);
// Eight upper-case hexadecimal digits, and back: text that is no hexadecimal number of
// at most 32 bits gives 0.
QString IPv4ToHex(uint32_t value);
uint32_t HexToIPv4(const QString& text);

uint32_t IPAddress(const TModbusItemList& params);
uint32_t Gateway(const TModbusItemList& params);
uint32_t Subnet(const TModbusItemList& params);
void SetIPAddress(TModbusItemList& params, uint32_t value);
void SetGateway(TModbusItemList& params, uint32_t value);
void SetSubnet(TModbusItemList& params, uint32_t value);

// Run time in minutes, and as whole hours (halves to the even neighbour).
uint32_t RunTime(const TModbusItemList& params);
QString RunTimeStr(const TModbusItemList& params);
uint32_t FullStrokes(const TModbusItemList& params);
QString FullStrokesStr(const TModbusItemList& params);

// The rows that the QVA writes as one block, in register order, and their register words.
void FillIPConnectionLabels(TLabelList& labels);
void FillIPConnectionValues(const TModbusItemList& params, TWordList& values);
void FillRS485ConnectionLabels(TLabelList& labels);
void FillRS485ConnectionValues(const TModbusItemList& params, TWordList& values);

// The rows whose text differs from that of other families. Each answers true when the
// row or code is one of them (and gives or takes its text), false for every other row,
// which the device description handles as any family does.
//
// Shown text: the name, the dotted IPv4 values and the two 32-bit counters.
bool QVAParamStr(const TModbusItemList& params, int label, QString& text);
// Exchange text by code (any letter case): the name for ID53, the IPv4 values as eight
// hexadecimal digits for ID114, ID113 and ID112.
bool QVAParamAsJsonStr(const TModbusItemList& params, const QString& code, QString& text);
bool SetQVAParamFromJsonStr(TModbusItemList& params, const QString& code, const QString& value);

}  // namespace kv::qva
