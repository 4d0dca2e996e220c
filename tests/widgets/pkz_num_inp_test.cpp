// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/pkz_num_inp.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include "tests/widgets/numerical_input_test.h"

namespace kv {
namespace {

using test::TypeAndLeave;

// A plot-scale field: −50 … 50.
struct PlotScaleField : testing::Test {
  // The fixture builds a field limited to −50 … 50 inside a window that has a second widget,
  // w.Other, so leaving the field has somewhere for the focus to go.
  test::TFocusWindow w;
  TpkzNumInp* field = new TpkzNumInp(&w.Window);
  std::vector<QString> messages;
  // Counts each emission of exited over the whole test; every test checks this count against the
  // exits it expects.
  QSignalSpy exits{field, &TpkzNumInp::exited};
  void SetUp() override {
    field->setObjectName(QStringLiteral("EdtYMax"));
    field->SetMin(-50);
    field->SetMax(50);
    // Collects each message as text instead of showing it, so the tests can compare the exact
    // wording and count the messages.
    field->OnMessage = [this](const QString& m) { messages.push_back(m); };
    // The window is shown because Qt gives keyboard focus only to visible widgets, and the focus
    // checks below depend on it.
    w.Show();
  }
};

// Uses a separate box without a parent, so the fixture's limits and name do not affect these
// defaults.
TEST_F(PlotScaleField, DefaultsOfANewBox) {
  TpkzNumInp f;
  EXPECT_EQ(f.width(), 85);
  EXPECT_EQ(f.text(), "0.0");
  EXPECT_EQ(f.maxLength(), 12);
  EXPECT_EQ(f.Validate(), vaMessage);
  EXPECT_EQ(f.DataType(), TpkzDataType::dtExtended);
  EXPECT_EQ(f.Digits(), 12);
  EXPECT_EQ(f.Decimals(), 2);
}

TEST_F(PlotScaleField, ValidNumberAlwaysFiresTheExitEvent) {
  TypeAndLeave(field, "12.5");
  EXPECT_EQ(field->text(), "12.5");
  EXPECT_EQ(exits.count(), 1);
  // Typing the same value again still fires exited, which takes the count from 1 to 2.
  TypeAndLeave(field, "12.5");
  EXPECT_EQ(exits.count(), 2);
}

// With vaSilent an out-of-range entry is clamped to the nearer bound (80 → 50, −80 → −50), and
// focus still moves on, but neither exited nor a message fires.
TEST_F(PlotScaleField, SilentValidationTakesTheBoundAndLeavesQuietly) {
  field->SetValidate(vaSilent);
  TypeAndLeave(field, "80");
  EXPECT_EQ(field->text(), "50");
  EXPECT_EQ(field->Value(), 50);
  TypeAndLeave(field, "-80");
  EXPECT_EQ(field->Value(), -50);
  EXPECT_EQ(exits.count(), 0);
  EXPECT_TRUE(messages.empty());
  EXPECT_TRUE(w.Other->hasFocus());
}

// Under the default vaMessage, a bad entry keeps focus in the field and selects its text, so the
// user can retype it at once.
TEST_F(PlotScaleField, MessagesKeepTheFocus) {
  TypeAndLeave(field, "80");
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], "Value= \n\r80\n\rValue must be between -50 and 50");
  EXPECT_TRUE(field->hasFocus());
  EXPECT_EQ(field->selectedText(), "80");
  TypeAndLeave(field, "5-");
  EXPECT_EQ(messages.back(), "'5-' is not a valid numeric input.");
  EXPECT_TRUE(field->hasFocus());
  EXPECT_EQ(exits.count(), 0);
}

TEST(PkzNumInp, IntegerTypesRoundAndAccessorsCheckTheirRange) {
  TpkzNumInp f;
  f.SetDataType(TpkzDataType::dtInteger);
  // An integer type rounds to the nearest whole number: 2.6 is shown as "3".
  f.SetValue(2.6);
  EXPECT_EQ(f.text(), "3");
  EXPECT_EQ(f.Value(), 3);
  f.SetDataType(TpkzDataType::dtExtended);
  struct Case {
    double V;
    int Byte, ShortInt, Integer, Word;
    long Longint;
    // Each row gives the value and what every accessor should return; a 0 means the value lies
    // outside that accessor's range. For example, 70000 is too large for AsInteger but fits
    // AsLongint, and 1e39 is too large even for AsSingle.
    float Single;
  } cases[] = {
      {300, 0, 0, 300, 300, 300, 300},
      {-1.6, 0, -2, -2, 0, -2, -1.6f},
      {70000, 0, 0, 0, 0, 70000, 70000},
      {1e39, 0, 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    f.SetValue(c.V);
    EXPECT_EQ(f.AsByte(), c.Byte) << c.V;
    EXPECT_EQ(f.AsShortInt(), c.ShortInt) << c.V;
    EXPECT_EQ(f.AsInteger(), c.Integer) << c.V;
    EXPECT_EQ(f.AsWord(), c.Word) << c.V;
    EXPECT_EQ(f.AsLongint(), c.Longint) << c.V;
    EXPECT_FLOAT_EQ(f.AsSingle(), c.Single) << c.V;
    EXPECT_EQ(f.AsDouble(), c.V);
  }
  // Reading parses what was typed.
  f.setText("7.25");
  EXPECT_EQ(f.AsDouble(), 7.25);
  // Unparsable text leaves Value at the last number that was read, 7.25.
  f.setText("junk");
  EXPECT_EQ(f.Value(), 7.25);
}

}  // namespace
}  // namespace kv
