// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QString>
#include <QVector>

#include "units/refrigerants/refrigerant_data.h"

namespace kv {

// One line of the refrigerant information: a translated label and the database's text.
struct TRefrigerantInfoRow {
  QString Label;
  QString Value;
  bool operator==(const TRefrigerantInfoRow&) const = default;
};

// The lines the information dialog shows for a refrigerant: number, safety class and
// type; the composition of a blend, or the chemical name, formula and CAS number of a
// pure substance; then the three global warming potentials.
QVector<TRefrigerantInfoRow> RefrigerantInfoRows(const TBasicRefrigerantData& data);

// The database entry for a refrigerant number or total name, or none.
const TBasicRefrigerantData* FindRefrigerantData(const TBasicRefrigerantDataList& list, const QString& name);

}  // namespace kv
