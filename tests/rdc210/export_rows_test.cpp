// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QSet>

#include "devices/rdc210/models/export_rows.h"
#include "devices/rdc210/rdc210_catalogue.h"
#include "devices/rdc210/rdc210_properties.h"
#include "model/process_state.h"

using namespace kv;

TEST(ExportRows, ParameterSheetLeavesOutWhatAWriteNeverSends) {
  SetOffline(false);
  SetCurrentDeviceVersion(2, 5);
  auto rdc210 = CreateRDC210FamilyProperties(dtRDC210);
  auto rdc260 = CreateRDC210FamilyProperties(dtRDC260);
  const TModbusParameterList* params = rdc210->Params();
  // One action row left out on purpose; one alarm row must be left out by itself.
  int action = -1, alarm = -1, noWrite = -1;
  // Picks the first alarm row and the first included non-alarm row past index 10. noWrite ends on
  // the last row whose label is among FNoWriteSystemLabels. Only alarm and noWrite are asserted to
  // exist.
  for (int i = 0; i < params->Count(); ++i) {
    const TModbusItem* p = params->Items(i);
    if (p->FIsAlarm && alarm < 0) alarm = i;
    if (!p->FIsAlarm && p->FIncluded && action < 0 && i > 10) action = i;
    if (rdc210->ParamHandler()->FNoWriteSystemLabels.contains(p->WPXLabel())) noWrite = i;
  }
  ASSERT_GE(alarm, 0);
  ASSERT_GE(noWrite, 0);
  // The fourth argument lists the rows to leave out. The three strings are the values that the
  // info rows 1 to 3 carry in cell 5.
  const TTextRows rows = ExportParameterRows(*rdc210->ParamHandler(), dtRDC210, {action}, "2.05", "3", "12345");
  ASSERT_GT(rows.size(), 4u);
  EXPECT_EQ(rows[0].size(), 19);
  EXPECT_EQ(rows[0].front(), "Label ID");
  EXPECT_EQ(rows[0].back(), "Persistent");
  // Each info row has "-" for a code, a name, the group "Controller info", two empty cells and
  // then the value.
  EXPECT_EQ(rows[1], (QStringList{"-", "Software version", "Controller info", "", "", "2.05"}));
  EXPECT_EQ(rows[2].at(5), "3");
  EXPECT_EQ(rows[3], (QStringList{"-", "SN", "Controller info", "", "", "12345"}));
  QSet<QString> codes;
  // Data rows start after the header and the three info rows. Each must have the header's 19
  // cells, and its first cell is the row's code.
  for (size_t r = 4; r < rows.size(); ++r) {
    EXPECT_EQ(rows[r].size(), 19) << r;
    codes.insert(rows[r].front());
  }
  EXPECT_FALSE(codes.contains(params->Items(action)->WPXLabel()));
  EXPECT_FALSE(codes.contains(params->Items(alarm)->WPXLabel()));
  EXPECT_FALSE(codes.contains(params->Items(noWrite)->WPXLabel()));
  // The RDC260's own rows appear only in its export.
  const std::vector<int> only260 = rdc210::RDC260OnlyRows();
  ASSERT_FALSE(only260.empty());
  int shown260 = 0;
  const TTextRows rows260 = ExportParameterRows(*rdc260->ParamHandler(), dtRDC260, {}, "", "", "");
  QSet<QString> codes260;
  for (const QStringList& r : rows260) codes260.insert(r.front());
  for (int i : only260) {
    const TModbusItem* p = params->Items(i);
    EXPECT_FALSE(codes.contains(p->WPXLabel())) << p->WPXLabel().toStdString();
    // Only included non-alarm rows are counted, because alarm rows are left out of every export.
    if (p->FIncluded && !p->FIsAlarm && codes260.contains(p->WPXLabel())) ++shown260;
  }
  EXPECT_GT(shown260, 0);
  SetOffline(true);
}

TEST(ExportRows, SheetNamesAndIOPart) {
  EXPECT_EQ(ExportSheetNames(0), (QStringList{"Valve Configuration", "Parameters", "IO Configuration"}));
  EXPECT_EQ(ExportSheetNames(3), (QStringList{"Valve Configuration 3", "Parameters 3", "IO Configuration 3"}));
  const TTextRows ai = ExportIORows(ioAnalogIn, {{"Analog input 1", "Ther. air", "PT1000", "-50.0", "50.0", "°C"}});
  EXPECT_EQ(ai[0], (QStringList{"Analog inputs", "Function", "Type", "Min", "Max"}));
  EXPECT_EQ(ai[1], (QStringList{"Analog input 1", "Ther. air", "PT1000", "-50.0", "50.0"}));
  EXPECT_EQ(ExportIORows(ioDigitalIn, {})[0], (QStringList{"Digital inputs", "Active at", "Function"}));
}
