// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QLocale>

#include "model/modbus_item_list.h"
#include "model/process_state.h"

using namespace kv;

namespace {

// Unit setting whose answer the test switches through celsius.
class CelsiusSetting : public IUnitSetting {
 public:
  bool celsius = true;
  bool TemperatureIsCelsius() const override { return celsius; }
};

// A parameter list with one scaled row, built as the catalogues build theirs.
TModbusParameter* AddScaled(TModbusParameterList& l, const QString& code, double min, double max, int decimals,
                            const QString& uom = QString(), double factory = 0) {
  // All scaled rows share address 100; min, max and decimals decide how a word is decoded and
  // encoded.
  return l.AddParameter({.WPXLabel = code,
                        .Group1 = "G",
                        .Name = code,
                        .Uom = uom,
                        .Min = min,
                        .Max = max,
                        .Factory = factory,
                        .Decimals = decimals,
                        .ParamType = mptScaledFloat,
                        .ModbusAddress = 100});
}

// Max is 65535 for every typed row, the largest word value.
TModbusParameter* AddTyped(TModbusParameterList& l, const QString& code, TModbusParameterType t,
                           const QString& enumStr = QString()) {
  return l.AddParameter(
      {.WPXLabel = code, .Group1 = "G", .Name = code, .EnumStr = enumStr, .Max = 65535, .ParamType = t, .ModbusAddress = 200});
}

struct ItemModelTest : ::testing::Test {
  // The C locale fixes the decimal point for the texts below; the device counts as online at
  // version 2.10 with no unit setting, and TearDown goes back offline and unregisters the setting
  // so the next test starts from the same global state.
  void SetUp() override {
    QLocale::setDefault(QLocale::c());
    SetOffline(false);
    SetCurrentDeviceVersion(2, 10);
    RegisterUnitSetting(nullptr);
  }
  void TearDown() override {
    RegisterUnitSetting(nullptr);
    SetOffline(true);
  }
};

}  // namespace

TEST_F(ItemModelTest, ScaledDecodingFollowsTheStaticMaximum) {
  struct Case { double max; int dec; uint16_t word; float value; };
  // After the signed or unsigned choice the word is divided by 10^decimals: 65526 as signed is
  // -10, giving -1.0, and 32768 as signed is -32768, giving -3276.8.
  const Case cases[] = {
      {100.0, 1, 65526, -1.0f},    // 1000 <= 32767: signed
      {6553.5, 1, 65526, 6552.6f}, // 65535 > 32767: unsigned
      {3276.7, 1, 32768, -3276.8f}, // exactly 32767: still signed
      {-10.0, 0, 65535, -1.0f},    // a negative maximum is always signed
      {50.0, 0, 65535, -1.0f},
  };
  for (const auto& c : cases) {
    TModbusParameterList l;
    auto* p = AddScaled(l, "X", -100, c.max, c.dec);
    p->SetReadValue(c.word);
    EXPECT_FLOAT_EQ(p->FValue, c.value) << c.max << " " << c.word;
    // The raw word is kept as read, whatever it decodes to.
    EXPECT_EQ(p->FRawValue, c.word);
  }
}

TEST_F(ItemModelTest, EncodingRoundsTiesToEvenAndWrapsNegatives) {
  struct Case { float value; int dec; TModbusParameterType t; uint16_t word; };
  // The value is multiplied by 10^decimals, rounded half to even and wrapped into 16 bits: 2.25
  // gives 22.5 and so 22, 0.75 gives 7.5 and so 8, 2.5 gives 2, and -2.5 with one decimal gives
  // -25, stored as 65536 - 25 = 65511.
  const Case cases[] = {
      {-1.0f, 1, mptScaledFloat, 65526}, {2.25f, 1, mptScaledFloat, 22}, {0.75f, 1, mptScaledFloat, 8},
      {0.5f, 0, mptInt, 0},              {1.5f, 0, mptInt, 2},           {2.5f, 0, mptInt, 2},
      {-2.5f, 1, mptScaledFloat, 65511}, {65535.0f, 0, mptInt, 65535},
  };
  for (const auto& c : cases) {
    TModbusParameterList l;
    auto* p = c.t == mptScaledFloat ? AddScaled(l, "X", -100, 100, c.dec) : AddTyped(l, "X", c.t);
    p->FValue = c.value;
    EXPECT_EQ(p->WriteValue(), c.word) << c.value;
  }
  TModbusParameterList l;
  auto* i = AddTyped(l, "I", mptInt);
  // An integer row with Max 65535 reads 65535 as unsigned rather than -1.
  i->SetReadValue(65535);
  EXPECT_EQ(i->FValue, 65535.0f);
  EXPECT_EQ(i->IntValue(), 65535);
}

TEST_F(ItemModelTest, WordEncodingLeavesTheStoredValueAlone) {
  // back: what the word decodes to; whole-number types take the word as it is, so a
  // negative whole number comes back as its two's complement.
  struct Case { TModbusParameterType t; int dec; double max; float value; uint16_t word; float back; };
  // Each case checks both directions: -12.5 × 10 = -125 is 65411, -0.05 × 100 = -5 is 65531, and a
  // whole-number -1 encodes as 65535 but decodes back as 65535.
  const Case cases[] = {
      {mptScaledFloat, 1, 100, -12.5f, 65411, -12.5f},   {mptScaledFloat, 2, 100, -0.05f, 65531, -0.05f},
      {mptScaledFloat, 1, 6553.5, 6000.0f, 60000, 6000.0f}, {mptScaledFloat, 0, 100, 3.0f, 3, 3.0f},
      {mptInt, 0, 65535, -1.0f, 65535, 65535.0f},         {mptBoolOn, 0, 65535, 1.0f, 1, 1.0f},
      {mptBoolYes, 0, 65535, 0.0f, 0, 0.0f},               {mptMinutes, 0, 65535, 90.0f, 90, 90.0f},
      {mptEnum, 0, 65535, 3.0f, 3, 3.0f},
  };
  for (const auto& c : cases) {
    TModbusParameterList l;
    auto* p = c.t == mptScaledFloat ? AddScaled(l, "X", -100, c.max, c.dec) : AddTyped(l, "X", c.t, "0:A;3:D");
    p->FValue = 42;
    p->FRawValue = 7;
    // EncodeWord and DecodeWord use the item's settings only; the 42 and 7 set above show they
    // leave its value and raw word untouched.
    EXPECT_EQ(EncodeWord(*p, c.value), c.word) << c.t << " " << c.value;
    EXPECT_FLOAT_EQ(DecodeWord(*p, c.word), c.back) << c.t << " " << c.word;
    EXPECT_EQ(p->FValue, 42.0f);
    EXPECT_EQ(p->FRawValue, 7);
    // The item's own encoding is the same function over its stored value.
    p->FValue = c.value;
    EXPECT_EQ(p->WriteValue(), c.word);
    p->SetReadValue(c.word);
    EXPECT_FLOAT_EQ(p->FValue, c.back);
    // SetReadValue also keeps the word it was given as the raw value.
    EXPECT_EQ(p->FRawValue, c.word);
  }
  // Only 32767 counts as the invalid word here; 32766 is an ordinary value.
  EXPECT_TRUE(InvalidWord(32767));
  EXPECT_FALSE(InvalidWord(32766));
}

TEST_F(ItemModelTest, InvalidReadingShowsStarsForEveryType) {
  TModbusParameterList l;
  const TModbusParameterType types[] = {mptInt, mptScaledFloat, mptBoolOn, mptMinutes, mptEnum, mptManualAction};
  for (auto t : types) {
    // Every type, enumerations and manual actions included, is checked against the same invalid
    // word.
    auto* p = t == mptScaledFloat ? AddScaled(l, "S", -100, 100, 1, "°C") : AddTyped(l, "T", t, "0:A;1:B");
    p->SetReadValue(32767);
    EXPECT_TRUE(p->InvalidNumber());
    EXPECT_EQ(p->DisplayValueStr(), "****");
    // An invalid reading gives -300 as its numeric display value.
    EXPECT_EQ(p->DisplayValue(), -300.0f);
  }
  auto* s = AddScaled(l, "U", -100, 100, 1, "°C");
  s->SetReadValue(32767);
  // The unit follows the stars after a space.
  EXPECT_EQ(s->DisplayValueStrUnit(), "**** °C");
}

TEST_F(ItemModelTest, VersionWindowIsInclusiveAndOpenWhileOffline) {
  TModbusParameterList l;
  // p needs at least 13.80 and has no upper bound; w is shown from 1.20 through 1.71, both ends
  // included.
  auto* p = l.AddParameter(
      {.WPXLabel = "V", .Group1 = "G", .Name = "V", .Max = 10, .MajorVersion = 13, .MinorVersion = 80, .ModbusAddress = 1});
  auto* w = l.AddParameter({.WPXLabel = "W",
                            .Group1 = "G",
                            .Name = "W",
                            .Max = 10,
                            .MajorVersion = 1,
                            .MinorVersion = 20,
                            .MajorVersionUntil = 1,
                            .MinorVersionUntil = 71,
                            .ModbusAddress = 2});
  struct Case { int major, minor; bool offline; bool v, w; };
  // Online, only the version counts: 13.70 hides p and 14.0 shows it, while 1.19 and 1.72 fall
  // outside w's window; offline at 13.70 both are shown.
  const Case cases[] = {
      {13, 70, false, false, false}, {13, 80, false, true, false}, {14, 0, false, true, false},
      {13, 70, true, true, true},    {1, 20, false, false, true},  {1, 71, false, false, true},
      {1, 72, false, false, false},  {1, 19, false, false, false},
  };
  for (const auto& c : cases) {
    SetCurrentDeviceVersion(c.major, c.minor);
    SetOffline(c.offline);
    EXPECT_EQ(p->Visible(&l), c.v) << c.major << "." << c.minor;
    EXPECT_EQ(w->Visible(&l), c.w) << c.major << "." << c.minor;
  }
  // The predicate still applies while offline; UpdateOld keeps the last result.
  p->FVisibleFunc = [](const TModbusItemList*) { return false; };
  EXPECT_FALSE(p->Visible(&l, true));
  EXPECT_FALSE(p->FOldVisible);
}

TEST_F(ItemModelTest, EnumerationParsingAndIndexes) {
  TEnumItemList e;
  // Entries are split at ';' and trimmed around number and text; "Six" has no number and takes its
  // position, 1.
  e.FillFromString(" 5:Five ; Six;x:Seven;0 : Auto Mode");
  ASSERT_EQ(e.Count(), 4);
  EXPECT_EQ(e[0].Enum, 5);
  EXPECT_EQ(e[0].Value, "Five");
  EXPECT_EQ(e[1].Enum, 1);
  EXPECT_EQ(e[1].Value, "Six");
  EXPECT_EQ(e[2].Enum, 2);  // a number that does not parse takes the count so far
  EXPECT_EQ(e[3].Value, "Auto Mode");
  // The rebuilt text drops the extra spaces and writes the assigned numbers.
  EXPECT_EQ(e.DelimitedText(), "5:Five;1:Six;2:Seven;0:Auto Mode");
  // Value lookup trims and ignores case.
  EXPECT_EQ(e.ZeroBasedIndexOfValue("  six "), 1);
  // The enum value is rounded before the lookup: 4.6 finds 5 at index 0, while 3 is not in the
  // list.
  EXPECT_EQ(e.ZeroBasedIndexOfEnum(4.6), 0);
  EXPECT_EQ(e.ZeroBasedIndexOfEnum(3), -1);
  // Indexing checks the range and throws past the last entry.
  EXPECT_THROW(e[4], std::out_of_range);

  TModbusParameterList l;
  auto* p = AddTyped(l, "E", mptEnum, "0:Auto;1:Manual;2:Config");
  int notified = 0;
  p->FNotifyEnumChange = [&](TModbusItem*) { ++notified; };
  // The zero-based index picks the third entry, so the value becomes its enum, 2.
  p->SetZeroBasedEnum(2);
  p->SetZeroBasedEnum(2);  // unchanged: no notification
  EXPECT_EQ(notified, 1);
  EXPECT_EQ(p->EnumStr(), "Config");
  // The text lookup ignores case: "manual" sets the value to 1.
  p->SetEnumStr("manual");
  EXPECT_EQ(p->FValue, 1.0f);
  EXPECT_EQ(p->DisplayValue(), 1.0f);
  p->FValue = 7;
  // A value without an entry gives "-1" as enum text, while the display text falls back to the
  // number.
  EXPECT_EQ(p->EnumStr(), "-1");
  EXPECT_EQ(p->DisplayValueStr(7), "7");
  EXPECT_EQ(p->DisplayValueStr(2), "Config");
  // Index 3 is past the three entries and throws.
  EXPECT_THROW(p->SetZeroBasedEnum(3), std::out_of_range);
}

TEST_F(ItemModelTest, ValueTexts) {
  TModbusParameterList l;
  auto* m = AddTyped(l, "M", mptMinutes);
  m->FValue = 605;
  // Minutes are shown as hours and minutes without wrapping at a day: 605 is 10:05 and 6000 is
  // 100:00.
  EXPECT_EQ(m->DisplayValueStr(), "10:05");
  EXPECT_EQ(m->DisplayValueStr(6000), "100:00");
  struct Text { const char* text; int minutes; };
  // "07:30" is 7 × 60 + 30 = 450 and " 7:3 " is 423; an hour part that does not parse counts as 0,
  // so "ab:10" is 10, and empty text is 0.
  for (const Text& t : {Text{"07:30", 450}, Text{" 7:3 ", 423}, Text{"ab:10", 10}, Text{"", 0}})
    EXPECT_EQ(MinutesFromText(t.text), t.minutes) << t.text;

  struct Word { TModbusParameterType t; float v; const char* text; };
  // Each boolean type has its own pair of words, a nonzero value such as 3 taking the true word; a
  // string type shows no text.
  const Word words[] = {{mptBoolTrue, 1, "True"}, {mptBoolTrue, 0, "False"}, {mptBoolYes, 3, "Yes"},
                        {mptBoolOn, 0, "Off"},     {mptBoolOpen, 1, "Open"},  {mptBoolOpen, 0, "Closed"},
                        {mptManualAction, 1, "On"}, {mptInt, 42, "42"},      {mptString, 5, ""}};
  for (const auto& w : words) {
    auto* p = AddTyped(l, "B", w.t);
    p->FValue = w.v;
    EXPECT_EQ(p->DisplayValueStr(), w.text);
  }
  auto* s = AddScaled(l, "S", -50, 50, 1, "°C");
  s->FValue = -0.04f;
  // The text is rounded to the row's decimals, and -0.04 shows without a minus sign.
  EXPECT_EQ(s->DisplayValueStr(), "0.0");
  // Unlike the encoding above, where 2.25 became 22, the display text rounds this tie up.
  s->FValue = 2.25f;
  EXPECT_EQ(s->DisplayValueStrUnit(), "2.3 °C");  // shown half away from zero
  QLocale::setDefault(QLocale(QLocale::German));
  // The decimal separator follows the default locale, so German shows a comma; the next line
  // restores C for the rest of the test.
  EXPECT_EQ(s->DisplayValueStr(), "2,3");
  QLocale::setDefault(QLocale::c());
}

TEST_F(ItemModelTest, ImperialDisplayUnitsOnlyWithANonCelsiusSetting) {
  TModbusParameterList l;
  auto* t = AddScaled(l, "T", -50, 50, 1, "°C");
  auto* k = AddScaled(l, "K", 0, 20, 1, "K");
  auto* p = AddScaled(l, "P", 0, 50, 2, "bar");
  auto* g = AddScaled(l, "G", 0, 50, 2, "barg");
  auto* pct = AddScaled(l, "Q", 0, 100, 0, "%");
  t->FValue = 100;
  k->FValue = 10;
  p->FValue = 1;
  g->FValue = 1;
  pct->FValue = 50;
  EXPECT_FLOAT_EQ(t->DisplayValue(), 100);  // no unit setting registered: nothing converted

  CelsiusSetting setting;
  RegisterUnitSetting(&setting);
  // A Celsius setting leaves the unit as it is.
  EXPECT_EQ(t->DisplayUnitStr(), "°C");
  setting.celsius = false;
  struct Case { TModbusItem* item; float shown; const char* unit; };
  // °C becomes °F as × 9/5 + 32, so 100 shows 212; K is a difference and is only scaled, so 10
  // shows 18 °F; 1 bar is 14.503774 psi, barg becomes psig, and % is unchanged.
  for (const Case& c : {Case{t, 212, "°F"}, Case{k, 18, "°F"}, Case{p, 14.503774f, "psi"},
                        Case{g, 14.503774f, "psig"}, Case{pct, 50, "%"}}) {
    EXPECT_NEAR(c.item->DisplayValue(), c.shown, 1e-4) << c.unit;
    EXPECT_EQ(c.item->DisplayUnitStr(), c.unit);
  }
  // Writing a display value converts back into the stored unit: 32 °F is 0 °C, a difference of 9
  // °F is 5 K, and 14.503774 psi is 1 bar.
  t->SetDisplayValue(32);
  EXPECT_NEAR(t->FValue, 0, 1e-5);
  k->SetDisplayValue(9);
  EXPECT_NEAR(k->FValue, 5, 1e-5);
  p->SetDisplayValue(14.503774f);
  EXPECT_NEAR(p->FValue, 1, 1e-5);
}

TEST_F(ItemModelTest, DisplayValueWritesByType) {
  TModbusParameterList l;
  auto* i = AddTyped(l, "I", mptInt);
  i->SetDisplayValue(2.5f);
  // An integer row stores 2.5 as 2.
  EXPECT_EQ(i->FValue, 2.0f);
  auto* b = AddTyped(l, "B", mptBoolOn);
  b->SetDisplayValue(0.6f);
  // A boolean row stores 0.6 as 1.
  EXPECT_EQ(b->FValue, 1.0f);
  auto* e = AddTyped(l, "E", mptEnum, "3:Three;7:Seven");
  e->SetDisplayValue(1);
  // For an enumeration the display value is a zero-based index, so 1 selects the second entry,
  // enum 7.
  EXPECT_EQ(e->FValue, 7.0f);
}

TEST_F(ItemModelTest, AnalogTypesAndPpmRangeBinding) {
  TModbusParameterList params;
  // The range parameter is row 0 of params, which the input's ParamValFunc returns.
  auto* range = AddTyped(params, "P25", mptEnum, "0:0-100 ppm;1:0-1000 ppm;2:0-50.00 ppb;3:Other");
  TModBusIOList io;
  auto* ai = io.AddAI({.WPXLabel = "AI_15",
                       .Name = "Gas",
                       .Description = "Gas",
                       .Uom = "ppm",
                       .Max = 500,
                       .MajorVersion = 1,
                       .ModbusAddress = 5300,
                       .Priority = 1,
                       .Pin = "15",
                       .IOType = " NTC-10K;;PT1000 ; 4-20 mA",
                       .DefaultType = "PT1000",
                       .ParamValFunc = [](TModbusItemList* p) { return p->Items(0); }},
                      &params);
  // IOType entries are trimmed and empty ones dropped, leaving three; "PT1000" is entry 1.
  EXPECT_EQ(ai->FIOType, (QStringList{"NTC-10K", "PT1000", "4-20 mA"}));
  EXPECT_EQ(ai->FSelectedType, 1);
  // Selected types translate to and from numeric type codes: PT1000 is code 7, code 6 selects
  // "4-20 mA" and code 1 "NTC-10K".
  EXPECT_EQ(ai->GetPredefFromSelectedType(), 7);
  ai->SetSelectedTypeFromPredef(6);
  EXPECT_EQ(ai->SelectedTypeText(), "4-20 mA");
  ai->SetSelectedTypeFromPredef(1);
  EXPECT_EQ(ai->SelectedTypeText(), "NTC-10K");
  EXPECT_EQ(ai->GetPredefFromSelectedType_1_6(), 0);  // 1.6 has no text for code 1
  // Selecting code 1 through the same table also lands on entry 0.
  ai->SetSelectedTypeFromPredef_1_6(1);
  EXPECT_EQ(ai->FSelectedType, 0);
  ai->SetSelectedTypeFromPredef(8);  // a code without text selects entry 0
  EXPECT_EQ(ai->FSelectedType, 0);
  EXPECT_EQ(AnalogTypeText(26), "PRESSIQ 0-10 V");

  // Before the range changes, the input's limit is its own Max of 500.
  EXPECT_EQ(ai->FIOMax, 500.0f);
  range->SetZeroBasedEnum(1);
  // Choosing "0-1000 ppm" moves both FIOMax and FMax to 1000.
  EXPECT_EQ(ai->FIOMax, 1000.0f);
  EXPECT_EQ(ai->FMax, 1000.0f);
  range->SetZeroBasedEnum(2);
  // "0-50.00 ppb" gives 50.
  EXPECT_EQ(ai->FIOMax, 50.0f);
  range->SetZeroBasedEnum(3);  // no ppm text: range kept
  EXPECT_EQ(ai->FIOMax, 50.0f);
  // The minimum stays 0 through these changes.
  EXPECT_EQ(ai->FIOMin, 0.0f);
}
