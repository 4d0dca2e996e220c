// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <vector>

namespace kv {

// One enumeration entry: the text shown and the number stored in the register.
struct TEnumItem {
  QString Value;
  int Enum = 0;
};

// The entries of an enumeration in definition order; an entry's position is the
// zero-based enum index used by drop-down lists.
class TEnumItemList {
 public:
  int Count() const { return static_cast<int>(FItems.size()); }
  bool IsEmpty() const { return FItems.empty(); }
  // Position outside the list throws std::out_of_range.
  const TEnumItem& operator[](int i) const;
  const TEnumItem& Items(int i) const { return (*this)[i]; }
  void Clear() { FItems.clear(); }
  void Add(const QString& value, int e) { FItems.push_back({value, e}); }

  // One entry "n:Text" or "Text" (the number then is the entry count so far; so is a
  // number that does not parse).
  void ParseAndAddValue(const QString& text);
  // Clears, then adds every ';'-separated entry (blanks do not split).
  void FillFromString(const QString& enumStr);
  // Appends every entry's text; `objects` (when given) receives the entries alongside.
  void AddToStrings(QStringList& dest, QList<const TEnumItem*>* objects = nullptr) const;
  // Position of the first entry whose number equals round(v), or -1.
  int ZeroBasedIndexOfEnum(double v) const;
  // Position of the entry whose text equals the trimmed text (case-insensitive), or -1.
  int ZeroBasedIndexOfValue(const QString& text) const;
  // "n:Text;n:Text;..."
  QString DelimitedText() const;

  std::vector<TEnumItem>::const_iterator begin() const { return FItems.begin(); }
  std::vector<TEnumItem>::const_iterator end() const { return FItems.end(); }

 private:
  std::vector<TEnumItem> FItems;
};

// Rounds to the nearest integer with ties to even, as every encoding of the program does.
double RoundHalfEven(double v);

}  // namespace kv
