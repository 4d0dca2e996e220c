// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/plain_parameter_rows.h"

#include "devices/device_properties.h"

namespace kv {

// Label is the item's index in the description's list, not a row count. Null items are skipped, so
// labels can jump (0, 1, 3). A description that is not set up gives no rows.
std::vector<TPlainParameterRow> PlainParameterRows(const TDeviceProperties& props) {
  std::vector<TPlainParameterRow> rows;
  if (!props.IsSetUp()) return rows;
  TModbusParameterList* list = props.Params();
  rows.reserve(size_t(list->Count()));
  for (int i = 0; i < list->Count(); ++i) {
    TModbusItem* item = list->Items(i);
    if (!item) continue;
    TPlainParameterRow r;
    r.Label = i;
    r.Code = item->WPXLabel();
    r.Name = item->Name();
    r.Value = item->DisplayValueStrUnit();
    r.Visible = item->Visible(list);
    rows.push_back(std::move(r));
  }
  return rows;
}

}  // namespace kv
