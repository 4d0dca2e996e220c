// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "devices/qva/qva_values.h"

using namespace kv;
namespace q = kv::qva;

namespace {

struct TQva {
  TModbusParameterList Params;
  TQva() { q::AddParameters(Params); }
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
  d.Read(q::ID53, {0x5456, 0x3120, 0x2000, 0, 0, 0, 0, 0});
  EXPECT_EQ(q::QVAName(d.Params), "TV1");
  EXPECT_EQ(q::ParamStr(d.Params, q::ID53), "TV1");

  q::SetQVAName(d.Params, "TV1");
  EXPECT_EQ(d.Words(q::ID53, 8), std::vector<int>({0x5456, 0x3100, 0, 0, 0, 0, 0, 0}));

  // Leading blanks and control codes go too; inner blanks stay; 16 characters fill all rows.
  q::SetQVAName(d.Params, "  A B\x01");
  EXPECT_EQ(q::QVAName(d.Params), "A B");
  q::SetQVAName(d.Params, "0123456789ABCDEF");
  EXPECT_EQ(q::QVAName(d.Params), "0123456789ABCDEF");
  EXPECT_EQ(d.Params.IntVal(q::ID53g), 0x4546);
  // A longer name is cut to 16 characters instead of running into other rows.
  q::SetQVAName(d.Params, "0123456789ABCDEFXYZ");
  EXPECT_EQ(q::QVAName(d.Params), "0123456789ABCDEF");
  EXPECT_EQ(d.Params.IntVal(q::ID54), 1);
  // Single-byte characters survive; others become '?'.
  q::SetQVAName(d.Params, QString::fromUtf8("Kühl€"));
  EXPECT_EQ(q::QVAName(d.Params), QString::fromUtf8("Kühl?"));
  EXPECT_EQ(d.Params.IntVal(q::ID53), 0x4BFC);
  EXPECT_EQ(d.Params.IntVal(q::ID53a), 0x686C);
  q::SetQVAName(d.Params, "");
  EXPECT_EQ(d.Words(q::ID53, 8), std::vector<int>(8, 0));
}

TEST(QvaValues, IPv4ValuesAndTheirTexts) {
  TQva d;
  // Factory values.
  EXPECT_EQ(q::IPv4ToStr(q::IPAddress(d.Params)), "192.168.2.2");
  EXPECT_EQ(q::IPv4ToStr(q::Gateway(d.Params)), "192.168.0.1");
  EXPECT_EQ(q::ParamStr(d.Params, q::ID112), "255.255.255.0");

  d.Read(q::ID114, {2561, 515});
  EXPECT_EQ(q::ParamStr(d.Params, q::ID114), "10.1.2.3");
  EXPECT_EQ(q::GetParamAsJsonStr(d.Params, "ID114"), "0A010203");
  EXPECT_EQ(q::GetParamAsJsonStr(d.Params, "id112"), "FFFFFF00");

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
    q::SetParamFromJsonStr(f.Params, k.Code, k.Hex);
    EXPECT_EQ(f.Words(row, 2), std::vector<int>({k.High, k.Low})) << k.Code << " " << k.Hex;
  }

  q::SetIPAddress(d.Params, q::StrToIPv4("172.16.254.7"));
  EXPECT_EQ(d.Words(q::ID114, 2), std::vector<int>({172 * 256 + 16, 254 * 256 + 7}));
  EXPECT_EQ(q::StrToIPv4("10.x.2"), 0x0A000200u);
}

TEST(QvaValues, CountersAndTheirTexts) {
  TQva d;
  const struct {
    uint16_t High, Low;
    const char* Hours;
  } runTimes[] = {{0, 90, "2"}, {0, 150, "2"}, {0, 0, "0"}, {0, 30, "0"}, {0, 210, "4"}, {1, 0, "1092"},
                  {0xFFFF, 0xFFFF, "71582788"}};
  for (const auto& r : runTimes) {
    d.Read(q::ID48, {r.High, r.Low});
    EXPECT_EQ(q::RunTimeStr(d.Params), r.Hours) << r.High << ":" << r.Low;
    EXPECT_EQ(q::ParamStr(d.Params, q::ID48), r.Hours);
  }
  d.Read(q::ID46, {1, 0});
  EXPECT_EQ(q::FullStrokes(d.Params), 65536u);
  EXPECT_EQ(q::ParamStr(d.Params, q::ID46), "65536");
  d.Read(q::ID46, {0xFFFF, 0xFFFF});
  EXPECT_EQ(q::FullStrokesStr(d.Params), "4294967295");
}

TEST(QvaValues, ConnectionBlocks) {
  TQva d;
  TLabelList labels;
  q::FillIPConnectionLabels(labels);
  EXPECT_EQ(labels, TLabelList({59, 60, 61, 62, 63, 64, 65, 66}));
  TWordList words;
  d.Params.SetZeroBasedEnum(q::ID116, 1);
  q::SetIPAddress(d.Params, 0x0A010203);
  q::FillIPConnectionValues(d.Params, words);
  EXPECT_EQ(words, TWordList({1, 502, 2561, 515, 49320, 1, 65535, 65280}));
  std::vector<int> regs;
  for (int l : labels) regs.push_back(d.Params.Items(l)->FAddr);
  EXPECT_EQ(regs, std::vector<int>({3180, 3181, 3182, 3183, 3184, 3185, 3186, 3187}));

  labels.clear();
  words.clear();
  q::FillRS485ConnectionLabels(labels);
  EXPECT_EQ(labels, TLabelList({52, 53, 54, 55, 56}));
  d.Params.SetIntVal(q::ID58, 17);
  q::FillRS485ConnectionValues(d.Params, words);
  EXPECT_EQ(words, TWordList({17, 6, 2, 0, 1}));
}

TEST(QvaValues, ExchangeTextsOfOrdinaryRows) {
  TQva d;
  EXPECT_EQ(q::GetParamAsJsonStr(d.Params, "ID42"), "");  // read-only
  EXPECT_EQ(q::GetParamAsJsonStr(d.Params, "ID999"), "");
  EXPECT_EQ(q::GetParamAsJsonStr(d.Params, "ID59"), "6");
  q::SetQVAName(d.Params, "TANK 3");
  EXPECT_EQ(q::GetParamAsJsonStr(d.Params, "id53"), "TANK 3");
  q::SetParamFromJsonStr(d.Params, "ID53", "TV2");
  EXPECT_EQ(q::QVAName(d.Params), "TV2");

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
  for (const auto& k : cases) {
    TQva f;
    q::SetParamFromJsonStr(f.Params, k.Code, k.Text);
    EXPECT_EQ(f.Params.IntVal(k.Label), k.Expected) << k.Code << " '" << k.Text << "'";
  }
  // Rows without a value of their own show through the common text.
  EXPECT_EQ(q::ParamStr(d.Params, q::ID59), d.Params.Items(q::ID59)->DisplayValueStr());
}
