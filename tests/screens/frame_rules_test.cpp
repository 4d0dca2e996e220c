// SPDX-License-Identifier: GPL-3.0-or-later
// What a device frame decides while binding controls and keeping undock sizes, without
// widgets.
#include <gtest/gtest.h>

#include "base/ini_file.h"
#include "screens/frame_rules.h"
#include "tests/modbus/test_parameter_control.h"

using namespace kv;
using kv::test::TTestControl;

// Each kind is checked twice. A bare control must give exactly the expected line, and a nullptr
// entry means an empty string is expected. The same control with only OnChange set must give no
// line. So an OnChange hook satisfies every kind, including those whose message names OnClick or
// OnExit.
TEST(FrameRules, EachKindNeedsItsOwnHandler) {
  struct Case {
    TParameterControlKind kind;
    const char* expected;  // without a hook; nullptr: not checked
  };
  const Case cases[] = {
      {pckCheckBox, "C is missing OnClick event handler"},    {pckButton, "C is missing OnClick event handler"},
      {pckComboBox, "C is missing OnChange event handler"},   {pckImagePicker, "C is missing OnChange event handler"},
      {pckSpinEdit, "C is missing OnExit event handler"},     {pckNumericInput, "C is missing OnExit event handler"},
      {pckMaskedEdit, nullptr},                               {pckCompanion, nullptr},
  };
  for (const Case& c : cases) {
    TTestControl bare(c.kind, "C");
    // The streamed int(c.kind) names the failing case by its enum value.
    EXPECT_EQ(MissingHandlerLine(bare), c.expected ? QString(c.expected) : QString()) << int(c.kind);
    TTestControl wired(c.kind, "C");
    wired.OnChange = [](TTestControl*) {};
    EXPECT_EQ(MissingHandlerLine(wired), QString()) << int(c.kind);
  }
}

TEST(FrameRules, LinesOfMainThenOtherControlsAndOneMessage) {
  TTestControl chk(pckCheckBox, "ChkA"), lbl(pckCompanion, "LblA"), cmb(pckComboBox, "CmbB");
  // The nullptr in the main list is skipped without a line, and the companion label adds none. So
  // only ChkA and CmbB appear, main controls first, then the others in their given order.
  const QStringList lines = ParamControlCheckLines({&chk, nullptr}, {&lbl, &cmb});
  EXPECT_EQ(lines, QStringList({"ChkA is missing OnClick event handler", "CmbB is missing OnChange event handler"}));
  // The header comes first, then the lines joined by newlines, with no trailing newline.
  EXPECT_EQ(UIErrorMessage(lines),
            "Error setting up following parameters in UI:\nChkA is missing OnClick event handler\n"
            "CmbB is missing OnChange event handler");
  // An empty list gives an empty message, not a bare header.
  EXPECT_EQ(UIErrorMessage({}), QString());
}

TEST(FrameRules, UndockSizesUnderTheDeviceSectionWithTheUnsetDefault) {
  TIniFile ini;
  // Keys are matched whatever their case: the lowercase "frame_1_undockw" and mixed
  // "Frame_1_UndockH" both resolve for frame 1.
  ini.SetText("[RDC 210]\nframe_1_undockw=640\nFrame_1_UndockH=480\nAddCtrl_0_UndockW=300\n");
  EXPECT_EQ(ReadUndockSize(ini, "RDC 210", ukFrame, 1), QSize(640, 480));
  // One of the pair missing: that dimension stays unset.
  EXPECT_EQ(ReadUndockSize(ini, "RDC 210", ukAdditionalControl, 0), QSize(300, 2147483647));
  // Frame 0 has no keys at all, so both dimensions keep the unset default.
  EXPECT_EQ(ReadUndockSize(ini, "RDC 210", ukFrame, 0), QSize(2147483647, 2147483647));
  // A section that does not exist behaves like one with no keys.
  EXPECT_EQ(ReadUndockSize(ini, "QVA", ukFrame, 1), QSize(2147483647, 2147483647));

  // Writing into the missing QVA section creates it. The 0 defaults in the reads below make a lost
  // key fail visibly.
  WriteUndockSize(ini, "QVA", ukAdditionalControl, 2, QSize(10, 20));
  EXPECT_EQ(ini.ReadInteger("QVA", "AddCtrl_2_UndockW", 0), 10);
  EXPECT_EQ(ini.ReadInteger("QVA", "AddCtrl_2_UndockH", 0), 20);
}
