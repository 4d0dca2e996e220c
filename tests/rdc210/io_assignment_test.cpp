// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "base/ini_file.h"
#include "devices/rdc210/models/io_assignment.h"
#include "devices/rdc210/rdc210_properties.h"
#include "model/process_state.h"

using namespace kv;

namespace {
// A DX controller with two pulse valves: both relay functions fixed on outputs 5 and 6.
std::unique_ptr<TDeviceProperties> TwoRelayDevice() {
  SetCurrentDeviceVersion(2, 5);
  auto p = CreateRDC210FamilyProperties(dtRDC210);
  TIniFile ini;
  for (auto [code, value] : {std::pair{"R01", 2}, {"R2B", 8}, {"D1A", 1}, {"D40", 2}})
    ini.WriteInteger("Properties_0_Parameters", code, value);
  p->LoadFromFile(ini, "Properties_0");
  return p;
}

TModBusIO* FindIO(TIOHandler* h, const QString& description) {
  const int i = h->IndexOfDescription(description);
  return i >= 0 ? h->IOList()->IO(i) : nullptr;
}

struct IoAssignment : ::testing::Test {
  void SetUp() override { SetOffline(false); }
  void TearDown() override {
    SetOffline(true);
    SetCurrentDeviceVersion(2, 5);
  }
};
}  // namespace

TEST_F(IoAssignment, MovesJumpOverBothRelayOutputsAndKeepTheirFunctionsFixed) {
  auto p = TwoRelayDevice();
  TIOHandler* dout = p->IOHandler(ioDigitalOut);
  TIOAssignment a(dout);
  bool tooMany = true, wrongType = true;
  a.Load(tooMany, wrongType);
  EXPECT_FALSE(tooMany);
  EXPECT_FALSE(wrongType);
  ASSERT_EQ(a.RowCount(), 8);
  ASSERT_TRUE(a.IsFixed(5));
  ASSERT_TRUE(a.IsFixed(6));
  EXPECT_FALSE(a.CanMoveDown(5));
  EXPECT_FALSE(a.CanMoveUp(6));

  TModBusIO* on4 = a.IOAt(4);
  TModBusIO* on7 = a.IOAt(7);
  EXPECT_EQ(a.Move(4, +1), 7);
  EXPECT_EQ(a.IOAt(7), on4);
  EXPECT_EQ(a.IOAt(4), on7);
  EXPECT_EQ(a.Move(7, -1), 4);  // and back up over the same two
  EXPECT_EQ(a.IOAt(4), on4);
  EXPECT_EQ(a.Move(8, +1), 0);  // nothing below the last row
  EXPECT_EQ(a.Move(1, -1), 0);

  // The polarity travels with its function; Store writes positions and polarities.
  a.SetActiveAt(4, ooOff);
  a.Move(4, +1);
  a.Store();
  if (on4) EXPECT_EQ(on4->FPhysicalIO, 7);
  EXPECT_EQ(dout->ActiveOn(7), ooOff);
  EXPECT_EQ(dout->ActiveOn(4), ooOn);
}

// A dragged row goes where it is dropped; the rows between close ranks, and the relay
// functions on outputs 5 and 6 stay where they are.
TEST_F(IoAssignment, DraggedRowsCloseRanksAroundTheFixedRelayOutputs) {
  auto p = TwoRelayDevice();
  TIOAssignment a(p->IOHandler(ioDigitalOut));
  bool tooMany = false, wrongType = false;
  a.Load(tooMany, wrongType);
  ASSERT_EQ(a.RowCount(), 8);
  struct Case {
    int From, To, Ends;
    std::vector<int> Order;  // the original rows, in their new order
  } cases[] = {
      {1, 3, 3, {2, 3, 1, 4, 5, 6, 7, 8}},
      {3, 1, 1, {3, 1, 2, 4, 5, 6, 7, 8}},
      {2, 8, 8, {1, 3, 4, 7, 5, 6, 8, 2}},  // across the relay outputs
      {8, 2, 2, {1, 8, 2, 3, 5, 6, 4, 7}},
      {4, 5, 7, {1, 2, 3, 7, 5, 6, 4, 8}},  // dropped onto a relay output: lands beyond
      {5, 1, 0, {1, 2, 3, 4, 5, 6, 7, 8}},  // a relay output does not move
      {3, 3, 0, {1, 2, 3, 4, 5, 6, 7, 8}},
  };
  for (const Case& c : cases) {
    a.Load(tooMany, wrongType);
    std::vector<TModBusIO*> was;
    for (int r = 1; r <= 8; ++r) was.push_back(a.IOAt(r));
    EXPECT_EQ(a.Drag(c.From, c.To), c.Ends) << c.From << "->" << c.To;
    for (int r = 1; r <= 8; ++r)
      EXPECT_EQ(a.IOAt(r), was[size_t(c.Order[size_t(r - 1)] - 1)]) << c.From << "->" << c.To << " row " << r;
  }
}

TEST_F(IoAssignment, SurplusAndDoubleAssignmentsShowAsErrorRowsAndGoBackUnassigned) {
  auto p = TwoRelayDevice();
  TIOHandler* din = p->IOHandler(ioDigitalOut);
  // Two visible functions on one input and one beyond the last: nothing is dropped.
  std::vector<TModBusIO*> visible;
  for (int i = 0; i < din->IOList()->Count(); ++i)
    if (din->IOList()->IO(i)->Visible(p->Params()) && !din->FSSRDONames.contains(din->IOList()->IO(i)->Name()))
      visible.push_back(din->IOList()->IO(i));
  ASSERT_GE(visible.size(), 3u);
  visible[0]->FPhysicalIO = 2;
  visible[1]->FPhysicalIO = 2;
  visible[2]->FPhysicalIO = 12;
  TIOAssignment a(din);
  bool tooMany = false, wrongType = false;
  a.Load(tooMany, wrongType);
  EXPECT_TRUE(tooMany);
  EXPECT_EQ(a.RowCount(), 10);
  EXPECT_EQ(a.PositionText(8), "Digital output 8");
  EXPECT_EQ(a.PositionText(9), "Digital output ERROR");
  a.Store();
  EXPECT_EQ(visible[0]->FPhysicalIO, 2);
  EXPECT_EQ(visible[1]->FPhysicalIO, -1);
  EXPECT_EQ(visible[2]->FPhysicalIO, -1);
}

TEST_F(IoAssignment, CurrentInputsStayOnAnalogueInputsOneToFour) {
  auto p = TwoRelayDevice();
  TIOHandler* ain = p->IOHandler(ioAnalogIn);
  TIOAssignment a(ain);
  bool tooMany = false, wrongType = false;
  a.Load(tooMany, wrongType);
  // A function on input 5 with a choice of types.
  TModBusIO* air = FindIO(ain, "Ther. air");
  ASSERT_TRUE(air);
  air->FPhysicalIO = 5;
  for (int r = 1; r <= a.RowCount(); ++r)
    if (a.IOAt(r) && a.IOAt(r) != air && a.IOAt(r)->FPhysicalIO == 5) a.IOAt(r)->FPhysicalIO = 7;
  a.Load(tooMany, wrongType);
  ASSERT_EQ(a.IOAt(5), air);
  const int before = air->FSelectedType;
  const int mA = int(air->FIOType.indexOf("4-20 mA"));
  ASSERT_GE(mA, 0);
  QString refusal;
  EXPECT_FALSE(a.SetType(5, mA, &refusal));
  EXPECT_EQ(refusal, "4-20 mA input only allowed in Analog Input 1 to Analog Input 4");
  EXPECT_EQ(air->FSelectedType, before);

  // On input 4 it is taken; moving it down to 5 then is refused, and it stays on 4.
  EXPECT_EQ(a.Move(5, -1), 4);
  EXPECT_TRUE(a.SetType(4, mA));
  refusal.clear();
  EXPECT_EQ(a.Move(4, +1), 0);
  EXPECT_EQ(refusal, "");  // no refusal text asked for: still nothing moved
  EXPECT_EQ(a.Move(4, +1, &refusal), 0);
  EXPECT_EQ(refusal, "4-20 mA input only allowed in Analog Input 1 to Analog Input 4");
  EXPECT_EQ(a.IOAt(4), air);
  // Nor may a neighbour push it down by moving up past it.
  EXPECT_EQ(a.Move(5, -1, &refusal), 0);

  // Dragged down past input 4 it is refused as a whole: nothing moves.
  TModBusIO* on3 = a.IOAt(3);
  refusal.clear();
  EXPECT_EQ(a.Drag(4, 7, &refusal), 0);
  EXPECT_EQ(refusal, "4-20 mA input only allowed in Analog Input 1 to Analog Input 4");
  EXPECT_EQ(a.IOAt(4), air);
  EXPECT_EQ(a.IOAt(3), on3);
  EXPECT_EQ(a.Drag(4, 1), 1);  // upwards it may go

  // A configuration with a current input on 6 is reported.
  air->FPhysicalIO = 6;
  a.Load(tooMany, wrongType);
  EXPECT_TRUE(wrongType);
}

TEST_F(IoAssignment, RangeIsEditableOnlyForTemperatureSignalsThatAreNoSensors) {
  auto p = TwoRelayDevice();
  TModBusIO* air = FindIO(p->IOHandler(ioAnalogIn), "Ther. air");
  ASSERT_TRUE(air);
  struct Case {
    const char* Type;
    bool Editable;
  } cases[] = {{"PT1000", false}, {"NTC-10K", false}, {"4-20 mA", true}, {"0-20 mA", true}};
  for (const Case& c : cases) {
    air->FSelectedType = int(air->FIOType.indexOf(c.Type));
    ASSERT_GE(air->FSelectedType, 0) << c.Type;
    EXPECT_EQ(IOMinMaxEditable(*air), c.Editable) << c.Type;
  }
  // A voltage signal read as a temperature keeps its range open.
  TModBusIO volt(ioAnalogIn);
  volt.FUom = "°C";
  volt.SetIOTypes("PT1000; 0-10 V", "0-10 V");
  EXPECT_TRUE(IOMinMaxEditable(volt));
  volt.FUom = "bar";
  EXPECT_FALSE(IOMinMaxEditable(volt));
  EXPECT_TRUE(IOTypeEditable(*air));
  EXPECT_EQ(IOColumnCount(ioAnalogIn), 6);
  EXPECT_EQ(IOColumnCount(ioDigitalOut), 3);
  EXPECT_EQ(IOHeaderTexts(ioDigitalIn), (QStringList{"Digital input", "Active at", "Function"}));
}
