// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "devices/rdc210/models/info_parameter.h"
#include "devices/rdc210/rdc210_catalogue.h"
#include "devices/rdc210/rdc210_properties.h"
#include "model/process_state.h"

using namespace kv;

// For each parameter type, InfoLines must give 8 lines: the label, six indented lines that all put
// " = " in the same column, and a closing blank line.
TEST(InfoParameter, LinesAlignAtTheEqualsSignAndTellTheValueByType) {
  SetOffline(false);
  SetCurrentDeviceVersion(2, 5);
  auto d = CreateRDC210FamilyProperties(dtRDC210);
  const TModbusParameterList& params = *d->Params();
  // One row of each kind that the catalogue has.
  for (TModbusParameterType t : {mptInt, mptScaledFloat, mptEnum, mptBoolYes, mptMinutes}) {
    int row = -1;
    // The row < 0 condition stops the search at the first matching row. RDC260-only rows are
    // skipped because this device is an RDC210.
    for (int i = 0; i < params.Count() && row < 0; ++i)
      if (params.Items(i)->FParamType == t && !rdc210::IsRDC260OnlyRow(i)) row = i;
    // A type that the catalogue lacks is skipped rather than failed.
    if (row < 0) continue;
    SCOPED_TRACE(params.Items(row)->WPXLabel().toStdString());
    const QStringList lines = InfoLines(params, row);
    ASSERT_EQ(lines.size(), 8);
    EXPECT_EQ(lines[0], params.Items(row)->WPXLabel());
    EXPECT_EQ(lines.last(), "");
    const int eq = int(lines[1].indexOf(" = "));
    for (int l = 1; l <= 6; ++l) {
      EXPECT_TRUE(lines[l].startsWith("  ")) << lines[l].toStdString();
      EXPECT_EQ(lines[l].indexOf(" = "), eq) << lines[l].toStdString();
    }
    const TModbusItem* p = params.Items(row);
    EXPECT_TRUE(lines[3].endsWith(" = " + QString::number(p->FAddr))) << lines[3].toStdString();
    EXPECT_TRUE(lines[4].endsWith(" = " + QString::number(p->FAddr + 1)));
    EXPECT_TRUE(lines[5].contains(". [ ")) << lines[5].toStdString();
    // Any type not named here, which in this loop means mptBoolYes, must show "Value.Bool".
    const char* label = t == mptInt ? "Value.Integer" : t == mptScaledFloat ? "Value.Float" : t == mptEnum ? "Value.Enum"
                        : t == mptMinutes ? "Value.Time" : "Value.Bool";
    EXPECT_TRUE(lines[6].trimmed().startsWith(label)) << lines[6].toStdString();
    if (t == mptEnum) EXPECT_TRUE(lines[6].endsWith(")"));
  }
  // Unknown codes and the RDC260's own rows on an RDC210 do not exist.
  EXPECT_EQ(InfoRowOfCode(params, dtRDC210, "ZZ9"), -1);
  const int only260 = rdc210::RDC260OnlyRows().front();
  EXPECT_EQ(InfoRowOfCode(params, dtRDC210, params.Items(only260)->WPXLabel()), -1);
  EXPECT_EQ(InfoRowOfCode(params, dtRDC260, params.Items(only260)->WPXLabel()), only260);
  // The surrounding spaces in " R01 " still find R01's row.
  EXPECT_EQ(InfoRowOfCode(params, dtRDC210, " R01 "), params.IndexOfLabel("R01"));
  EXPECT_EQ(InfoNotExistingText("X1"), "Parameter with label X1 does not exist");
  EXPECT_EQ(InfoNotInUIText("X1"), "Parameter with label X1 cannot be found in user interface");
  SetOffline(true);
}

TEST(InfoParameter, ListShowsSettableRowsWithTheirControlState) {
  SetOffline(false);
  SetCurrentDeviceVersion(2, 5);
  auto d = CreateRDC210FamilyProperties(dtRDC210);
  const TModbusParameterList& params = *d->Params();
  const int r01 = params.IndexOfLabel("R01");
  // The callback gives each row a control state: 0 for R01 and -1 for every other row. State 0
  // must show "No" in cell 3 and grey the row, and -1 must show "-".
  auto rows = InfoListRows(params, dtRDC210, {}, [&](int row) { return row == r01 ? 0 : -1; });
  ASSERT_FALSE(rows.empty());
  bool sawR01 = false;
  for (const TInfoListRow& r : rows) {
    const TModbusItem* p = params.Items(r.Row);
    // Every listed row is writable, and none has a visibility text starting with "Never".
    EXPECT_FALSE(p->FRO) << p->WPXLabel().toStdString();
    EXPECT_FALSE(p->FVisibleFuncStr.startsWith("Never")) << p->WPXLabel().toStdString();
    EXPECT_EQ(r.Cells.size(), 6);
    if (r.Row == r01) {
      sawR01 = true;
      EXPECT_EQ(r.Cells[3], "No");
      EXPECT_TRUE(r.Grey);
    } else {
      EXPECT_EQ(r.Cells[3], "-");
    }
  }
  EXPECT_TRUE(sawR01);
  SetOffline(true);
}
