// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QLocale>

#include "modbus/additional_params.h"
#include "modbus/polarity_handler.h"

using namespace kv;

TEST(PolarityHandler, WordFromChannelsBothWays) {
  // Inputs starting at bit 8 with three channels all start active-on, so turning channel 2 off
  // clears only bit 9, which leaves 0x0500.
  TPolarityHandler inputs(false, 8, 3);
  inputs.SetActiveOn(2, ooOff);
  EXPECT_EQ(inputs.WriteValue(), 0x0500);  // bits 8 and 10: channels 1 and 3 active-on
  TPolarityHandler outputs(true, 8, 3);
  outputs.SetActiveOn(2, ooOff);
  // For outputs the sense is inverted: only channel 2's bit 9 is set.
  EXPECT_EQ(outputs.WriteValue(), 0x0200);  // outputs: a set bit means active-off

  TPolarityHandler back(false, 8, 3);
  // Bits 0 and 15 lie outside bits 8 to 10 and touch neither the channels nor the written word.
  back.SetReadValue(0x0500 | 0x0001 | 0x8000);  // bits outside the channels are ignored
  EXPECT_EQ(back.ActiveOn(1), ooOn);
  EXPECT_EQ(back.ActiveOn(2), ooOff);
  EXPECT_EQ(back.ActiveOn(3), ooOn);
  EXPECT_EQ(back.WriteValue(), 0x0500);
  back.Initialize();
  // Initialize makes every channel active-on again: bits 8, 9 and 10 give 0x0700.
  EXPECT_EQ(back.WriteValue(), 0x0700);
  // Eight channels from bit 8 fill the high byte; more have no bit.
  TPolarityHandler wide(false, 8, 12);
  EXPECT_EQ(wide.WriteValue(), 0xFF00);
  // A channel past the count has no bit and reads as active-on.
  EXPECT_EQ(wide.ActiveOn(17), ooOn);
}

TEST(AdditionalParams, TextsAndTypeGuessing) {
  QLocale::setDefault(QLocale::c());
  struct Num { const char* text; double value; };
  // On and yes read as 1, empty, off and no as 0, an "n=" prefix gives n, a time gives the number
  // in parentheses, and text that is no number gives -1e10.
  for (const Num& n : {Num{"", 0}, Num{" off ", 0}, Num{"no", 0}, Num{"0=Closed", 0}, Num{"00:00 (0)", 0},
                       Num{"On", 1}, Num{"YES", 1}, Num{"1=open", 1}, Num{"23:59 (1439)", 1439},
                       Num{"12.5", 12.5}, Num{"-3", -3}, Num{"abc", -1e10}})
    EXPECT_EQ(AdditionalParamNumber(n.text), n.value) << n.text;
  QLocale::setDefault(QLocale(QLocale::German));
  // Under the German default locale a decimal comma is accepted.
  EXPECT_EQ(AdditionalParamNumber("12,5"), 12.5);  // the user's locale
  QLocale::setDefault(QLocale::c());

  struct Guess { const char *min, *max, *factory, *enums, *unit; int dec; TModbusParameterType type; };
  // Each row lists min, max, factory, enum text, unit, decimals and the expected type; an enum
  // text gives mptEnum, "hh:mm (n)" texts give minutes, and decimals or °C give a scaled float.
  const Guess cases[] = {
      {"OFF", "ON", "OFF", "", "", 0, mptBoolOn},
      {"No", "Yes", "No", "", "", 0, mptBoolYes},
      {"0", "1", "Open", "", "", 0, mptBoolOpen},
      {"0=Closed", "1", "0", "", "", 0, mptBoolOpen},
      {"00:00 (0)", "23:59 (1439)", "06:00", "", "", 0, mptMinutes},
      {"0", "3", "1", "0:A;1:B", "", 0, mptEnum},
      {"0", "100", "50", "", "%", 0, mptInt},
      {"0", "100", "50", "", "%", 1, mptScaledFloat},
      {"0", "60", "5", "", "min", 0, mptInt},
      {"-10", "10", "0", "", "°C", 0, mptScaledFloat},
  };
  for (const auto& c : cases)
    EXPECT_EQ(GuessAdditionalParamType(c.min, c.max, c.factory, c.enums, c.unit, c.dec), c.type)
        << c.min << " " << c.max << " " << c.factory;
}
