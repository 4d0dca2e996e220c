// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "devices/qva/qva_properties.h"
#include "devices/qva/qva_values.h"

using namespace kv;
namespace q = kv::qva;

namespace {

// Tests how TQVAProperties turns raw register words into typed values and texts, and back again.
// It covers the name packed over eight rows, IPv4 values split into two words, minute counters
// shown as hours, the blocks written for IP and RS-485 connections, and the text exchange by label
// code. TQva owns a device holding factory values. Read stores words into consecutive rows from a
// label, high word first, and Words reads them back as ints so whole registers can be compared.
// Cases that need untouched factory values build a new TQva each time.
struct TQva {
  std::unique_ptr<TQVAProperties> D = TQVAProperties::New();
  TModbusParameterList& Params = *D->Params();
  std::vector<int> Words(int first, int count) const {
    std::vector<int> w;
    for (int i = 0; i < count; ++i) w.push_back(Params.IntVal(first + i));
    return w;
  }
  void Read(int first, std::initializer_list<uint16_t> words) {
    int l = first;
    for (uint16_t w : words) Params.Items(l++)->SetReadValue(w);
  }
};

}  // namespace

TEST(QvaValues, NameOverTheEightRows) {
  TQva d;
  // Each row holds two characters, the first in the high byte. The zero low byte of the second row
  // ends the name, so the rows after it are ignored.
  d.Read(q::ID53, {0x5456, 0x3120, 0x2000, 0, 0, 0, 0, 0});
  EXPECT_EQ(d.D->QVAName(), "TV1");
  EXPECT_EQ(d.D->ParamStr(q::ID53), "TV1");

  d.D->SetQVAName("TV1");
  // Writing pads with zeros: the low byte after the last character and every later row are
  // cleared.
  EXPECT_EQ(d.Words(q::ID53, 8), std::vector<int>({0x5456, 0x3100, 0, 0, 0, 0, 0, 0}));

  // Leading blanks and control codes go too; inner blanks stay; 16 characters fill all rows.
  d.D->SetQVAName("  A B\x01");
  EXPECT_EQ(d.D->QVAName(), "A B");
  d.D->SetQVAName("0123456789ABCDEF");
  EXPECT_EQ(d.D->QVAName(), "0123456789ABCDEF");
  // Sixteen characters fill all eight rows, and the last row holds the final two characters.
  EXPECT_EQ(d.Params.IntVal(q::ID53g), 0x4546);
  // A longer name is cut to 16 characters instead of running into other rows.
  d.D->SetQVAName("0123456789ABCDEFXYZ");
  EXPECT_EQ(d.D->QVAName(), "0123456789ABCDEF");
  // The cut keeps name bytes out of ID54, which must still read 1.
  EXPECT_EQ(d.Params.IntVal(q::ID54), 1);
  // Single-byte characters survive; others become '?'.
  d.D->SetQVAName(QString::fromUtf8("Kühl€"));
  EXPECT_EQ(d.D->QVAName(), QString::fromUtf8("Kühl?"));
  // ü has a single-byte code and sits in the low byte beside K, while € has none and is stored as
  // '?'.
  EXPECT_EQ(d.Params.IntVal(q::ID53), 0x4BFC);
  EXPECT_EQ(d.Params.IntVal(q::ID53a), 0x686C);
  d.D->SetQVAName("");
  // An empty name clears all eight rows.
  EXPECT_EQ(d.Words(q::ID53, 8), std::vector<int>(8, 0));
}

TEST(QvaValues, IPv4ValuesAndTheirTexts) {
  TQva d;
  // Factory values.
  EXPECT_EQ(q::IPv4ToStr(d.D->IPAddress()), "192.168.2.2");
  EXPECT_EQ(q::IPv4ToStr(d.D->Gateway()), "192.168.0.1");
  EXPECT_EQ(d.D->ParamStr(q::ID112), "255.255.255.0");

  // 2561 = 10*256+1 and 515 = 2*256+3, so the two words read as 10.1.2.3. The exchange text is the
  // same four bytes written as eight hex digits.
  d.Read(q::ID114, {2561, 515});
  EXPECT_EQ(d.D->ParamStr(q::ID114), "10.1.2.3");
  EXPECT_EQ(d.D->GetParamAsJsonStr("ID114"), "0A010203");
  EXPECT_EQ(d.D->GetParamAsJsonStr("id112"), "FFFFFF00");

  const struct {
    const char* Code;
    const char* Hex;
    int High, Low;
  } cases[] = {{"ID114", "0a010203", 2561, 515}, {"ID113", "C0A80001", 49320, 1},  {"id112", "  ffff0000 ", 65535, 0},
               {"ID114", "xyz", 0, 0},           {"ID113", "", 0, 0},             {"ID112", "123456789", 0, 0},
               {"ID114", "0x12", 0, 0},          {"ID114", "-1", 0, 0},           {"ID113", "1", 0, 1}};
  for (const auto& k : cases) {
    TQva f;
    const int row = f.Params.IndexOfLabel(k.Code);
    // Surrounding blanks and lower-case digits are accepted, and a short text such as "1" fills
    // from the low end. An invalid text (letters, empty, nine digits, a 0x prefix or a sign)
    // stores 0 in both words, not the factory address.
    f.D->SetParamFromJsonStr(k.Code, k.Hex);
    EXPECT_EQ(f.Words(row, 2), std::vector<int>({k.High, k.Low})) << k.Code << " " << k.Hex;
  }

  d.D->SetIPAddress(q::StrToIPv4("172.16.254.7"));
  EXPECT_EQ(d.Words(q::ID114, 2), std::vector<int>({172 * 256 + 16, 254 * 256 + 7}));
  // A part that is not a number counts as 0, and so does the missing fourth part, giving 10.0.2.0.
  EXPECT_EQ(q::StrToIPv4("10.x.2"), 0x0A000200u);
}

TEST(QvaValues, CountersAndTheirTexts) {
  TQva d;
  const struct {
    uint16_t High, Low;
    const char* Hours;
  } runTimes[] = {{0, 90, "2"}, {0, 150, "2"}, {0, 0, "0"}, {0, 30, "0"}, {0, 210, "4"}, {1, 0, "1092"},
                  {0xFFFF, 0xFFFF, "71582788"}};
  // Minutes become hours with halves rounded to even: 90 gives 1.5 and then 2, 150 gives 2.5 and
  // then 2, 210 gives 3.5 and then 4, and 30 gives 0.5 and then 0. High word 1 is 65536 minutes,
  // about 1092.27 and so 1092; all ones is 4294967295 minutes, about 71582788.25.
  for (const auto& r : runTimes) {
    d.Read(q::ID48, {r.High, r.Low});
    EXPECT_EQ(d.D->RunTimeStr(), r.Hours) << r.High << ":" << r.Low;
    EXPECT_EQ(d.D->ParamStr(q::ID48), r.Hours);
  }
  d.Read(q::ID46, {1, 0});
  // A high word of 1 and a low word of 0 combine to 65536 strokes.
  EXPECT_EQ(d.D->FullStrokes(), 65536u);
  EXPECT_EQ(d.D->ParamStr(q::ID46), "65536");
  d.Read(q::ID46, {0xFFFF, 0xFFFF});
  // All ones reads as the full unsigned 32-bit count, not as a negative number.
  EXPECT_EQ(d.D->FullStrokesStr(), "4294967295");
}

TEST(QvaValues, ConnectionBlocks) {
  TQva d;
  TLabelList labels;
  q::FillIPConnectionLabels(labels);
  // The IP block is labels 59 to 66, which map one to one onto registers 3180 to 3187.
  EXPECT_EQ(labels, TLabelList({59, 60, 61, 62, 63, 64, 65, 66}));
  TWordList words;
  d.Params.SetZeroBasedEnum(q::ID116, 1);
  d.D->SetIPAddress(0x0A010203);
  d.D->FillIPConnectionValues(words);
  EXPECT_EQ(words, TWordList({1, 502, 2561, 515, 49320, 1, 65535, 65280}));
  std::vector<int> regs;
  for (int l : labels) regs.push_back(d.Params.Items(l)->FAddr);
  EXPECT_EQ(regs, std::vector<int>({3180, 3181, 3182, 3183, 3184, 3185, 3186, 3187}));

  labels.clear();
  words.clear();
  q::FillRS485ConnectionLabels(labels);
  EXPECT_EQ(labels, TLabelList({52, 53, 54, 55, 56}));
  d.Params.SetIntVal(q::ID58, 17);
  d.D->FillRS485ConnectionValues(words);
  // The 17 set in ID58 leads. It is followed by the factory baud, parity, stop-bit and enable
  // values 6, 2, 0 and 1.
  EXPECT_EQ(words, TWordList({17, 6, 2, 0, 1}));
}

TEST(QvaValues, ExchangeTextsOfOrdinaryRows) {
  TQva d;
  // Read-only rows and unknown codes both give an empty text.
  EXPECT_EQ(d.D->GetParamAsJsonStr("ID42"), "");  // read-only
  EXPECT_EQ(d.D->GetParamAsJsonStr("ID999"), "");
  EXPECT_EQ(d.D->GetParamAsJsonStr("ID59"), "6");
  d.D->SetQVAName("TANK 3");
  EXPECT_EQ(d.D->GetParamAsJsonStr("id53"), "TANK 3");
  d.D->SetParamFromJsonStr("ID53", "TV2");
  EXPECT_EQ(d.D->QVAName(), "TV2");

  const struct {
    const char* Code;
    const char* Text;
    int Label, Expected;
  } cases[] = {
      {"ID2", "abc", q::ID2, 0},   {"ID2", "", q::ID2, 0},       {"ID2", "2", q::ID2, 2},
      {"id2", " 1 ", q::ID2, 1},   {"ID2", "1.5", q::ID2, 0},    {"ID2", "0x1", q::ID2, 0},
      {"ID58", "17", q::ID58, 17}, {"ID42", "99", q::ID42, 0},   {"ID27", "-3", q::ID27, -3},
      {"ID27", "99999999999", q::ID27, 50},
  };
  // Texts that are not integers (decimals, hex, letters, empty) store 0, and a write to read-only
  // ID42 has no effect. A negative number is kept, while the overlong number for ID27 ends as 50.
  for (const auto& k : cases) {
    TQva f;
    f.D->SetParamFromJsonStr(k.Code, k.Text);
    EXPECT_EQ(f.Params.IntVal(k.Label), k.Expected) << k.Code << " '" << k.Text << "'";
  }
  // Rows without a value of their own show through the common text.
  EXPECT_EQ(d.D->ParamStr(q::ID59), d.Params.Items(q::ID59)->DisplayValueStr());
}

TEST(QvaProperties, ConstructionAndTypedAccess) {
  auto d = TQVAProperties::New();
  EXPECT_EQ(d->FDeviceType, dtQVA);
  EXPECT_EQ(d->FDeviceAddress, 1u);
  // The catalogue holds 165 rows, and the QVA has no I/O points of any kind.
  ASSERT_EQ(d->Params()->Count(), 165);
  for (TIOKind k : {ioDigitalIn, ioDigitalOut, ioAnalogIn, ioAnalogOut})
    EXPECT_EQ(d->IOHandler(k)->IOList()->Count(), 0);
  EXPECT_EQ(d->ParamHandler()->FNoWriteSystemLabels, q::NoWriteSystemLabels());
  EXPECT_EQ(d->ParamHandler()->FMainSwitchWPXLabel, q::ID1);
  EXPECT_TRUE(d->DeviceConfigured());

  // Factory values through the typed properties.
  EXPECT_EQ(d->SubnetStr(), "255.255.255.0");
  EXPECT_EQ(d->IPPort(), 502);
  EXPECT_EQ(d->ModbusNetworkAddress(), 1);
  EXPECT_EQ(d->ModbusBaudRate(), 6);
  EXPECT_EQ(d->ModbusParity(), 2);
  EXPECT_EQ(d->ModbusStopsBits(), 0);
  EXPECT_EQ(d->ModbusEnable(), 1);
  EXPECT_EQ(d->IPAddressType(), 0);

  d->SetIPAddressStr("10.1.2.3");
  EXPECT_EQ(d->Params()->IntVal(q::ID114), 2561);
  EXPECT_EQ(d->Params()->IntVal(q::ID114a), 515);
  EXPECT_EQ(d->ParamStr(q::ID114), "10.1.2.3");
  d->SetGatewayStr("10.1.2.254");
  EXPECT_EQ(d->Gateway(), 0x0A0102FEu);
  d->SetSubnetStr("255.255.0.0");
  EXPECT_EQ(d->ParamStr(q::ID112), "255.255.0.0");
  d->SetIPAddressType(2);
  EXPECT_EQ(d->Params()->IntVal(q::ID116), 2);
  d->SetIPAddressType(3);  // no such entry
  EXPECT_EQ(d->IPAddressType(), 2);
  d->SetModbusBaudRate(8);
  EXPECT_EQ(d->Params()->IntVal(q::ID59), 8);
  d->SetIPPort(5020);
  d->SetModbusNetworkAddress(200);
  d->SetOD(40);
  d->SetCalibration(2);
  EXPECT_EQ(d->Params()->IntVal(q::ID115), 5020);
  EXPECT_EQ(d->Params()->IntVal(q::ID58), 200);
  EXPECT_EQ(d->Params()->IntVal(q::ID4), 40);
  EXPECT_EQ(d->Params()->IntVal(q::ID17), 2);
  TWordList words;
  d->FillRS485ConnectionValues(words);
  // The address and baud rate set above replace the factory 1 and 6. Parity, stop bits and enable
  // stay at 2, 0 and 1.
  EXPECT_EQ(words, TWordList({200, 8, 2, 0, 1}));
}
