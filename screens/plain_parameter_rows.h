// SPDX-License-Identifier: GPL-3.0-or-later
// The rows of the plain parameter list: every parameter of a device description with its
// code, name, value and whether the device's software shows it.
#pragma once
#include <QString>

#include <vector>

namespace kv {

class TDeviceProperties;

struct TPlainParameterRow {
  int Label = 0;
  QString Code;   // "R01"
  QString Name;
  QString Value;  // with its unit
  bool Visible = true;
};

std::vector<TPlainParameterRow> PlainParameterRows(const TDeviceProperties& props);

}  // namespace kv
