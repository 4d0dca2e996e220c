// SPDX-License-Identifier: GPL-3.0-or-later
#include "devices/rdc210/models/valve_refrigerant_info.h"

#include "model/translate_qt.h"

namespace kv {

// A blend gives seven rows and a pure substance nine; the identifying rows always come first and
// the three GWP rows last.
QVector<TRefrigerantInfoRow> RefrigerantInfoRows(const TBasicRefrigerantData& data) {
  QVector<TRefrigerantInfoRow> rows{{TrQ("Refrigerant number"), data.FRNumber},
                                    {TrQ("Safety class"), data.FSafetyClass},
                                    {TrQ("Refrigerant type"), data.FRefType}};
  if (data.IsBlend()) {
    rows << TRefrigerantInfoRow{TrQ("Composition"), data.FComposition};
  } else {
    rows << TRefrigerantInfoRow{TrQ("Chemical name"), data.FChemicalName}
         << TRefrigerantInfoRow{TrQ("Formula"), data.FFormula} << TRefrigerantInfoRow{TrQ("CAS number"), data.FCAS};
  }
  rows << TRefrigerantInfoRow{TrQ("GWP-AR4"), data.FGWP_AR4} << TRefrigerantInfoRow{TrQ("GWP-AR5"), data.FGWP_AR5}
       << TRefrigerantInfoRow{TrQ("GWP-AR6"), data.FGWP_AR6};
  return rows;
}

// An empty or all-blank name returns null without a search. The refrigerant number is tried first,
// and the total name only when no number matches.
const TBasicRefrigerantData* FindRefrigerantData(const TBasicRefrigerantDataList& list, const QString& name) {
  const QString n = name.trimmed();
  if (n.isEmpty()) return nullptr;
  int i = list.IndexOfRNum(n);
  if (i < 0) i = list.IndexOfTotalName(n);
  return i >= 0 ? &list[i] : nullptr;
}

}  // namespace kv
