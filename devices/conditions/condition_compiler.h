// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <mutex>

#include "model/modbus_item.h"

namespace kv {

class TModbusItemList;

// Picks the row whose value an operand reads, at evaluation time (a family's derived
// selectors: the row in effect depends on the device version and on other rows).
using TRowSelector = std::function<int(const TModbusItemList* params)>;

// What a condition text turned into.
struct TConditionResult {
  enum TKind { ckNone, ckNever, ckExpression, ckError };
  TKind Kind = ckNone;
  TVisibleFunc Func;      // empty for ckNone and ckError
  QString Error;          // for ckError: what is wrong and where
  QStringList Operands;   // the row codes an expression names, in order of appearance
  bool Ok() const { return Kind != ckError; }
};

// Compiles the condition texts of a catalogue into visibility predicates.
//
// A text is empty or "Always" (no predicate), one of the "Never" forms (a constant false
// predicate), or an expression over row codes and non-negative integer literals with
// ==, !=, >, <, >=, <=, &&, ||, prefix ! and parentheses, with C precedence and free
// spacing. An operand reads the integer value of its row through the list's IntVal, so
// the list's owner can answer another value. A family binds the codes to fixed row
// positions and may bind some codes to selectors instead.
class TConditionCompiler {
 public:
  // indexOfCode answers the fixed position of a row code, or -1 when no row has it.
  explicit TConditionCompiler(std::function<int(const QString& code)> indexOfCode);

  // Makes an operand resolve through a selector instead of its own row.
  void AddSelector(const QString& code, TRowSelector selector);

  // Compiles without caching; never throws on bad text.
  TConditionResult Compile(const QString& text) const;

  // The shared predicate of a text: each distinct text is compiled once per compiler and
  // every caller gets the same predicate. A text that does not compile yields a constant
  // false predicate (and is reported by Compile, which the catalogue tests run over every
  // text).
  TVisibleFunc Predicate(const QString& text);

  // True for the texts that mean "never meaningful".
  static bool IsNeverText(const QString& text);
  // True for the texts that carry no condition at all.
  static bool IsAlwaysText(const QString& text);

 private:
  std::function<int(const QString&)> FIndexOfCode;
  QHash<QString, TRowSelector> FSelectors;
  std::mutex FCacheLock;
  QHash<QString, TVisibleFunc> FCache;
};

}  // namespace kv
