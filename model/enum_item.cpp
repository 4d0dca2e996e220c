// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/enum_item.h"

#include <cfenv>
#include <cmath>
#include <stdexcept>

namespace kv {

double RoundHalfEven(double v) {
  // nearbyint follows the current rounding mode, which is round-to-nearest-even unless
  // somebody changed it; do not rely on that.
  double r = std::round(v);
  // std::round sends halves away from zero, so exact halves go through 2·round(v/2) instead: 2.5
  // gives 2·round(1.25) = 2, 3.5 gives 4, and -2.5 gives -2.
  if (std::fabs(v - std::trunc(v)) == 0.5) r = 2.0 * std::round(v / 2.0);
  return r;
}

const TEnumItem& TEnumItemList::operator[](int i) const {
  if (i < 0 || i >= Count()) throw std::out_of_range("Enumeration index out of range: " + std::to_string(i));
  return FItems[static_cast<size_t>(i)];
}

void TEnumItemList::ParseAndAddValue(const QString& text) {
  QString t = text.trimmed();
  int colon = t.indexOf(QLatin1Char(':'));
  if (colon >= 0) {
    bool ok = false;
    int n = t.left(colon).trimmed().toInt(&ok);
    // A number that does not parse falls back to the entry count: "x:On" added to a two-entry list
    // becomes ("On", 2). Only the first colon splits, so later colons stay in the text.
    if (!ok) n = Count();
    FItems.push_back({t.mid(colon + 1).trimmed(), n});
  } else {
    FItems.push_back({t, Count()});
  }
}

void TEnumItemList::FillFromString(const QString& enumStr) {
  FItems.clear();
  if (enumStr.isEmpty()) return;
  const QStringList parts = enumStr.split(QLatin1Char(';'));
  // Empty parts are not skipped: "a;;b" gives three entries, the middle one with empty text.
  for (const QString& p : parts) ParseAndAddValue(p);
}

void TEnumItemList::AddToStrings(QStringList& dest, QList<const TEnumItem*>* objects) const {
  for (const auto& e : FItems) {
    dest.append(e.Value);
    // The pointers point into the vector and stay valid only until the list is changed.
    if (objects) objects->append(&e);
  }
}

int TEnumItemList::ZeroBasedIndexOfEnum(double v) const {
  // The value is rounded before the comparison: 1.5 matches an entry numbered 2.
  double r = RoundHalfEven(v);
  for (int i = 0; i < Count(); ++i)
    if (FItems[size_t(i)].Enum == r) return i;
  return -1;
}

int TEnumItemList::ZeroBasedIndexOfValue(const QString& text) const {
  QString t = text.trimmed();
  for (int i = 0; i < Count(); ++i)
    if (FItems[size_t(i)].Value.compare(t, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

QString TEnumItemList::DelimitedText() const {
  QStringList parts;
  for (const auto& e : FItems) parts.append(QString::number(e.Enum) + QLatin1Char(':') + e.Value);
  return parts.join(QLatin1Char(';'));
}

}  // namespace kv
