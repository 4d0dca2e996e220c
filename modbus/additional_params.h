// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QString>

#include "model/modbus_item.h"

namespace kv {

// The value of a minimum, maximum or factory text of an additional-parameter file:
// empty, "OFF", "No", "0=Closed", "Closed", "00:00 (0)" → 0; "ON", "Yes", "1=Open",
// "Open" → 1; "23:59 (1439)" → 1439; otherwise the number in the user's locale, or
// -1e10 when it is none (words compared on the trimmed text, without regard to case).
double AdditionalParamNumber(const QString& text);

// The parameter type guessed from the texts of an additional-parameter entry.
TModbusParameterType GuessAdditionalParamType(const QString& minText, const QString& maxText,
                                              const QString& factoryText, const QString& enumText,
                                              const QString& unit, int decimals);

}  // namespace kv
