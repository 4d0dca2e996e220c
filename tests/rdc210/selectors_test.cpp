// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "devices/rdc210/rdc210_catalogue.h"
#include "model/process_state.h"

using namespace kv;
namespace r = kv::rdc210;

namespace {

// A connected controller of a given version with the catalogue at its factory values.
class Rdc210Selectors : public ::testing::Test {
 protected:
  void SetUp() override {
    SetOffline(false);
    r::AddParameters(Params);
  }
  void TearDown() override {
    SetOffline(true);
    SetCurrentDeviceVersion(0, 0);
  }
  void Set(std::initializer_list<std::pair<int, int>> values) {
    for (auto [row, v] : values) Params.SetIntVal(row, v);
  }
  bool Visible(int row) { return Params.Items(row)->Visible(&Params); }
  void ActAsRDC260() {
    Params.FOnGetIntValueEvent = [](const TModbusItemList*, int label, int& v) {
      if (label == r::R1B) v = 1;
    };
  }
  TModbusParameterList Params;
};

}  // namespace

TEST_F(Rdc210Selectors, Version120ShowsTheOldRowsAndST1ReadsT01) {
  SetCurrentDeviceVersion(1, 20);
  for (int row : {r::T01, r::R02}) EXPECT_TRUE(Params.Items(row)->ValidItem()) << row;
  for (int row : {r::T1A, r::T1B, r::T1C, r::T1D, r::T1E, r::R2A, r::R2B, r::R2C, r::R2D})
    EXPECT_FALSE(Visible(row)) << Params.Items(row)->FWPXLabel.toStdString();
  Set({{r::R01, 0}, {r::T26, 0}, {r::T01, 0}, {r::T1A, 1}});
  EXPECT_EQ(r::SelectST1(&Params), r::T01);
  EXPECT_EQ(r::SelectSR2(&Params), r::R02);
  EXPECT_FALSE(Visible(r::S03));  // "ST1 != 0" reads T01, which is 0, though T1A is 1
  Set({{r::T01, 1}});
  EXPECT_TRUE(Visible(r::S03));
  SetCurrentDeviceVersion(1, 50);
  EXPECT_FALSE(Visible(r::T01));
  EXPECT_TRUE(Visible(r::T1A));
}

TEST_F(Rdc210Selectors, BranchesByVersion) {
  // An RDC260 in CCR mode with R01 left at DX: the last branches follow the mode in
  // effect (R1A), the middle ones still follow R01.
  ActAsRDC260();
  Set({{r::R01, 2}, {r::R1A, 3}, {r::T26, 0}, {r::R04, 0}, {r::T1A, 1}, {r::T1B, 3}});
  const struct {
    int major, minor;
    int sr2, st1, sd3;
  } cases[] = {
      {1, 20, r::R02, r::T01, r::D3A}, {1, 50, r::R2B, r::T1B, r::D3C}, {1, 60, r::R2B, r::T1B, r::D03},
      {1, 69, r::R2B, r::T1B, r::D03}, {1, 70, r::R2B, r::T1B, r::D3A}, {1, 71, r::R2B, r::T1B, r::D3A},
      {1, 72, r::R2D, r::T1E, r::D3A}, {2, 0, r::R2D, r::T1E, r::D3A},  {2, 1, r::R2D, r::T1E, r::D3A},
  };
  for (const auto& c : cases) {
    SetCurrentDeviceVersion(c.major, c.minor);
    SCOPED_TRACE(testing::Message() << c.major << "." << c.minor);
    EXPECT_EQ(r::SelectSR1(&Params), r::R1A);
    EXPECT_EQ(r::SelectSR2(&Params), c.sr2);
    EXPECT_EQ(r::SelectST1(&Params), c.st1);
    EXPECT_EQ(r::SelectSD3(&Params), c.sd3);
  }
  // Evaporating pressure control: rule M picks T1C/T1D by R04, SD3 picks D03.
  Set({{r::T26, 1}, {r::R04, 1}, {r::R1A, 0}, {r::R01, 0}});
  SetCurrentDeviceVersion(2, 0);
  EXPECT_EQ(r::SelectST1(&Params), r::T1C);
  EXPECT_EQ(r::SelectSD3(&Params), r::D03);
  EXPECT_EQ(r::SelectSR2(&Params), r::R2A);
  Set({{r::R04, 0}});
  EXPECT_EQ(r::SelectST1(&Params), r::T1D);
  // PWM liquid control takes R2C only without pressure control.
  Set({{r::T26, 0}, {r::T1A, 5}});
  EXPECT_EQ(r::SelectSR2(&Params), r::R2C);
}

TEST_F(Rdc210Selectors, RDC260ModelMakesSR1ReadR1A) {
  SetCurrentDeviceVersion(2, 0);
  Set({{r::R1B, 0}, {r::R01, 0}, {r::R1A, 4}});
  EXPECT_EQ(r::SelectSR1(&Params), r::R01);
  EXPECT_TRUE(Visible(r::R01));
  EXPECT_FALSE(Visible(r::R1A));
  EXPECT_FALSE(Visible(r::L20));
  ActAsRDC260();  // the stored R1B stays 0
  EXPECT_EQ(r::SelectSR1(&Params), r::R1A);
  EXPECT_FALSE(Visible(r::R01));
  EXPECT_TRUE(Visible(r::R1A));
  EXPECT_TRUE(Visible(r::L20));  // TrimFeed modes are possible
  EXPECT_EQ(r::SelectSR2(&Params), r::R2D);
  EXPECT_EQ(r::SelectST1(&Params), r::T1E);
  // The WDX enable input is needed only in WDX mode with L04 set.
  TModBusIOList di;
  r::AddDigitalInputs(di);
  Set({{r::L04, 1}});
  EXPECT_TRUE(di.IO(15)->Visible(&Params));
  Set({{r::R1A, 3}});
  EXPECT_FALSE(di.IO(15)->Visible(&Params));
}

TEST_F(Rdc210Selectors, RowsOfNoVersionAndNeverRowsStayHidden) {
  for (auto [major, minor] : {std::pair{1, 20}, {1, 50}, {1, 60}, {1, 70}, {2, 0}, {2, 1}, {499, 99}}) {
    SetCurrentDeviceVersion(major, minor);
    for (int i = 0; i < Params.Count(); ++i) {
      TModbusItem* it = Params.Items(i);
      if (it->FMajorVersion == 500) EXPECT_FALSE(it->Visible(&Params)) << it->FWPXLabel.toStdString();
      if (TConditionCompiler::IsNeverText(it->FVisibleFuncStr)) {
        EXPECT_FALSE(it->Visible(&Params)) << it->FWPXLabel.toStdString();
        ASSERT_TRUE(it->FVisibleFunc);
      }
    }
  }
  // "Never" rows still exist for the read/write machinery and files.
  SetCurrentDeviceVersion(2, 0);
  for (int row : {r::R1B, r::G15, r::SR1}) EXPECT_TRUE(Params.Items(row)->ValidItem());
  // An alarm bit outside its version range is not valid for the controller.
  SetCurrentDeviceVersion(1, 60);
  EXPECT_FALSE(Params.Items(r::AlarmA92)->ValidItem());
  EXPECT_TRUE(Params.Items(r::AlarmA90)->ValidItem());
}

TEST_F(Rdc210Selectors, ControlModeSwitchesTheLiquidValveAndItsOutputs) {
  SetCurrentDeviceVersion(2, 0);
  TModBusIOList dout, ao;
  r::AddDigitalOutputs(dout);
  r::AddAnalogOutputs(ao);
  Set({{r::R1B, 0}, {r::R01, 0}, {r::T26, 0}, {r::T1A, 1}, {r::R2A, 1}, {r::R2B, 5}});
  auto needed = [&](TModBusIOList& l) {
    QStringList out;
    for (int i = 0; i < l.Count(); ++i)
      if (l.IO(i)->Visible(&Params)) out << l.IO(i)->FWPXLabel;
    return out;
  };
  EXPECT_EQ(r::SelectSR2(&Params), r::R2A);
  QStringList before = needed(dout);
  EXPECT_TRUE(before.contains("DO_2"));
  EXPECT_FALSE(before.contains("DO_28"));
  Set({{r::R01, 2}});
  EXPECT_EQ(r::SelectSR2(&Params), r::R2B);
  QStringList after = needed(dout);
  EXPECT_FALSE(after.contains("DO_2"));
  EXPECT_TRUE(after.contains("DO_28"));
  EXPECT_TRUE(after.contains("DO_29"));
  // A modulating DX valve needs the analogue output instead.
  EXPECT_FALSE(needed(ao).contains("AO_6"));
  Set({{r::R2B, 7}});
  EXPECT_TRUE(needed(ao).contains("AO_6"));
  EXPECT_TRUE(needed(dout).contains("DO_29"));
  EXPECT_FALSE(needed(dout).contains("DO_28"));
}
