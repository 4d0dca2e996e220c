// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QString>
#include <QStringList>
#include <functional>

#include "model/modbus_item.h"

// Reading the catalogue tables that are compiled into the program: tab-separated lines,
// "#" starting a comment line. A malformed line is a programming error that the
// catalogue tests catch, so it throws std::logic_error instead of being skipped.
namespace kv {

// How a table writes versions: "1.2" is 1.20 in hundredths notation (a single minor
// digit counts tens), while in plain notation "13.7" is 13.07.
enum class TVersionNotation { Hundredths, Plain };

[[noreturn]] void TableError(const char* table, int line, const QString& what);

struct TTableLine {
  const char* Table;
  int Line;
  QStringList F;
  TVersionNotation Notation;

  const QString& Text(int i) const { return F.at(i); }
  // The number in cell i; an empty cell is an error unless a default is given.
  double Number(int i) const;
  double NumberOr(int i, double dflt) const { return F.at(i).isEmpty() ? dflt : Number(i); }
  int Int(int i) const;
  int IntOr(int i, int dflt) const { return F.at(i).isEmpty() ? dflt : Int(i); }
  bool Flag(int i) const { return IntOr(i, 0) != 0; }
  // An empty cell gives 0.0 in hundredths notation and is an error in plain notation.
  void Version(int i, int& major, int& minor) const;
  // "Int", "ScaledFloat", "Enum", "BoolYes", "BoolOn", "BoolTrue", "Minutes", "BoolOpen".
  TModbusParameterType ParamType(int i) const;
};

void ForEachTableLine(const char* table, const char* text, int columns, TVersionNotation notation,
                      const std::function<void(const TTableLine&)>& fn);

}  // namespace kv
