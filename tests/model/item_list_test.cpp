// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "model/modbus_item_list.h"
#include "model/process_state.h"

using namespace kv;

namespace {
// Every row shares the same groups, limits and levels; the type is scaled float when decimals are
// given and integer otherwise, and the description has runs of spaces that the list collapses.
TModbusParameter* Add(TModbusParameterList& l, const QString& code, uint16_t addr, double factory = 0,
                      int decimals = 0, double max = 1000) {
  return l.AddParameter({.WPXLabel = code,
                        .Group1 = "Page",
                        .Group2 = "Sub",
                        .Name = code + " name",
                        .Description = "A  long   description",
                        .Min = -100.00004,
                        .Max = max,
                        .Factory = factory,
                        .Decimals = decimals,
                        .ParamType = decimals ? mptScaledFloat : mptInt,
                        .Lockable = true,
                        .ReadLevel = 1,
                        .WriteLevel = 2,
                        .VisibleFuncStr = "Always",
                        .Backup = true,
                        .MajorVersion = 1,
                        .ModbusAddress = addr});
}
}  // namespace

TEST(ItemList, CommonInitialisation) {
  TModbusParameterList l;
  Add(l, "R01", 3019);
  auto* p = Add(l, "AlarmX", 3020, 1.23456789, 2);
  // The index is the row's position in the list, so the second row added gets 1.
  EXPECT_EQ(p->FWPXIndex, 1);
  EXPECT_EQ(p->FDescription, "A long description");
  EXPECT_FLOAT_EQ(p->FMin, -100.0f);
  // Limits and factory value are rounded to four decimal places whatever Decimals is: -100.00004
  // becomes -100, and 1.23456789 becomes 1.2346 although Decimals is 2.
  EXPECT_FLOAT_EQ(p->FFactory, 1.2346f);
  EXPECT_FLOAT_EQ(p->FValue, 1.23456789f);  // the unrounded factory value
  EXPECT_TRUE(p->FIsAlarm);
  EXPECT_FALSE(l.Items(0)->FIsAlarm);
  // The text joins name, description and label as "<name>. (<description>. <label>)".
  EXPECT_EQ(p->NameAndDescription(), "AlarmX name. (A long description. AlarmX)");
  p->FValue = 7;
  p->ResetToFactory();
  // Resetting uses the rounded factory value, not the unrounded starting value.
  EXPECT_FLOAT_EQ(p->FValue, 1.2346f);
}

TEST(ItemList, Lookups) {
  TModbusParameterList l;
  Add(l, "R01", 3019, 5);
  Add(l, "r02", 3020, 2.6);
  // Label lookup ignores case.
  EXPECT_EQ(l.IndexOfLabel("R02"), 1);
  EXPECT_EQ(l.IndexOfLabel("X99"), -1);
  // An unknown label gives -100000 rather than failing.
  EXPECT_EQ(l.WPXValue("x99"), -100000.0f);
  // The integer value rounds: 2.6 gives 3.
  EXPECT_EQ(l.IntWPXValue("R02"), 3);
  EXPECT_EQ(l.ItemFromAddr(3020), l.Items(1));
  EXPECT_EQ(l.ItemFromAddr(1), nullptr);
  // Items checks the index and throws on either side of the range.
  EXPECT_THROW(l.Items(2), std::out_of_range);
  EXPECT_THROW(l.Items(-1), std::out_of_range);

  // The callback gets the number passed to IntVal and the integer value, and may change it: 0
  // reports 1 instead of 5, while 1 keeps its own 3.
  l.FOnGetIntValueEvent = [](const TModbusItemList*, int label, int& v) {
    if (label == 0) v = 1;
  };
  EXPECT_EQ(l.IntVal(0), 1);
  EXPECT_EQ(l.IntVal(1), 3);
}

TEST(ItemList, AssignValuesSkipsUniqueAndReadOnlyRows) {
  TModbusParameterList a, b;
  for (auto* l : {&a, &b}) {
    Add(*l, "A", 1);
    Add(*l, "B", 2);
    Add(*l, "C", 3, 0, 1, 100);
  }
  b.Items(0)->FValue = 11;
  b.Items(1)->FValue = 22;
  b.Items(2)->FValue = -2.5f;
  a.Items(1)->FUniqueValue = true;
  a.Items(0)->FRO = false;
  // Row 0 is made writable and copies 11, row 1 is marked unique and keeps 0, and row 2 copies
  // -2.5.
  a.AssignValues(b);
  EXPECT_EQ(a.Items(0)->FValue, 11.0f);
  EXPECT_EQ(a.Items(1)->FValue, 0.0f);
  EXPECT_FLOAT_EQ(a.Items(2)->FValue, -2.5f);
  // The raw word follows the copied value: -2.5 with one decimal is -25, stored as 65536 - 25 =
  // 65511.
  EXPECT_EQ(a.Items(2)->FRawValue, 65511);
}

TEST(ItemList, IOItemsGroupsAndLabelLists) {
  TModBusIOList io;
  auto* di = io.AddDI({.WPXLabel = "DI_1",
                       .Name = "Door contact",
                       .Description = "Door",
                       .MajorVersion = 1,
                       .ModbusAddress = 5120,
                       .Polarity = "NO",
                       .Priority = 2,
                       .Pin = "12"});
  auto* dO = io.AddDO({.WPXLabel = "DO_1",
                       .Name = "Fan",
                       .Description = "Fan",
                       .MajorVersion = 1,
                       .ModbusAddress = 5200,
                       .OutputType = "Relay",
                       .Polarity = "NC",
                       .Priority = 1,
                       .Pin = "1"});
  auto* ao = io.AddAO({.WPXLabel = "AO_1",
                       .Name = "Valve",
                       .Description = "Valve",
                       .Uom = "%",
                       .Decimals = 1,
                       .MajorVersion = 1,
                       .ModbusAddress = 5400,
                       .Priority = 1,
                       .Pin = "20",
                       .IOType = "0-10 V;2-10 V",
                       .DefaultType = "2-10 V"});
  EXPECT_EQ(di->FParamType, mptBoolOn);
  EXPECT_EQ(di->IOKind(), ioDigitalIn);
  // The physical IO number starts at -1 for a newly added input.
  EXPECT_EQ(di->FPhysicalIO, -1);
  EXPECT_EQ(dO->FOutputType, "Relay");
  EXPECT_EQ(dO->FPolarity, "NC");
  EXPECT_EQ(ao->FParamType, mptScaledFloat);
  // No Max was given, so it stays 0.
  EXPECT_EQ(ao->FMax, 0.0f);
  // The selected type is the index of DefaultType in the IOType list: "2-10 V" is entry 1 of "0-10
  // V;2-10 V".
  EXPECT_EQ(ao->FSelectedType, 1);

  TModbusItemGroup g;
  ao->FUseAltAddr = true;
  ao->FAltAddr = 10;
  g.push_back(dO);
  g.push_back(di);
  g.push_back(ao);
  // After sorting, the analog output with its alternate address 10 comes first, followed by the
  // input and then the output.
  g.SortAddresses();
  EXPECT_EQ(g[0], ao);
  EXPECT_EQ(g.AddressStr(false), "5400, 5120, 5200");
  // With false the Modbus addresses are listed in group order; with true the alternate addresses,
  // 0 for items that have none set.
  EXPECT_EQ(g.AddressStr(true), "10, 0, 0");

  TLabelList labels;
  // InitList fills the list with three copies of -1, and the list compares as a vector of ints.
  labels.InitList(3, -1);
  EXPECT_EQ(labels, (std::vector<int>{-1, -1, -1}));
}
