// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <map>

#include "devices/rdc210/rdc210_catalogue.h"
#include "model/process_state.h"

using namespace kv;
namespace r = kv::rdc210;

namespace {

// Checks the RDC210 parameter and I/O catalogue built by r::AddParameters and the
// r::Add*Inputs/Outputs functions. It covers row positions against the label header, compiled
// visibility conditions, the group and register layout, the alarm-bit rows, tallies of each
// column, selected rows in full, the I/O tables and the row sets used by device properties.
// TCatalogue fills one TModbusParameterList when it is constructed, and P returns a row by
// position, so each test works on its own freshly built list and may change it.
struct TCatalogue {
  TModbusParameterList Params;
  TCatalogue() { r::AddParameters(Params); }
  TModbusParameter* P(int i) const { return Params.Params(i); }
};

// Folds major and minor version into one number as major*100 + minor. Major 1 with minor 70 gives
// 170, and major 500 with minor 0 gives the 50000 tallied below.
int Version(const TModbusItem* it) { return it->FMajorVersion * 100 + it->FMinorVersion; }

}  // namespace

TEST(Rdc210Catalogue, NamedPositionsMatchTheCodes) {
  // Pins a few named positions at compile time, before the header scan below checks all of them.
  static_assert(r::R01 == 54 && r::T26 == 148 && r::D1A == 188 && r::P25 == 337 && r::G09 == 365 &&
                r::G11 == 368 && r::G14 == 373 && r::R1B == 53 && r::M01 == 51);
  TCatalogue c;
  ASSERT_EQ(c.Params.Count(), 461);
  ASSERT_EQ(r::kParameterCount, 461);
  // Every constant of the label header names the row at its position.
  QFile h(qEnvironmentVariable("KV_SOURCE_DIR") + "/devices/rdc210/rdc210_labels.h");
  ASSERT_TRUE(h.open(QIODevice::ReadOnly));
  // Each match captures a constant's name and value. kParameterCount is skipped because it is the
  // list size, not a row.
  QRegularExpression re(R"(constexpr int (\w+) = (\d+);)");
  int named = 0;
  QSet<QString> codes;
  for (auto it = re.globalMatch(QString::fromUtf8(h.readAll())); it.hasNext();) {
    auto m = it.next();
    if (m.captured(1) == "kParameterCount") continue;
    EXPECT_EQ(c.Params.IndexOfLabel(m.captured(1)), m.captured(2).toInt()) << m.captured(1).toStdString();
    ++named;
  }
  // 461 named constants for 461 rows, each found at its own position, means every row has a name.
  EXPECT_EQ(named, 461);
  for (int i = 0; i < c.Params.Count(); ++i) {
    // Label codes must be unique, and each row's FWPXIndex must equal its position.
    EXPECT_FALSE(codes.contains(c.P(i)->FWPXLabel)) << "duplicate " << c.P(i)->FWPXLabel.toStdString();
    codes.insert(c.P(i)->FWPXLabel);
    EXPECT_EQ(c.P(i)->FWPXIndex, i);
  }
  EXPECT_TRUE(c.P(r::M01)->FUniqueValue);
  EXPECT_TRUE(c.P(r::M02)->FUniqueValue);
}

TEST(Rdc210Catalogue, EveryConditionCompilesAndNamesExistingCodes) {
  TCatalogue c;
  QStringList texts;
  for (const auto& row : r::ParameterRows()) texts << row.Condition;
  for (auto t : {r::iotDigitalIn, r::iotDigitalOut, r::iotAnalogIn, r::iotAnalogInLegacy, r::iotAnalogOut})
    for (const auto& row : r::IORows(t)) texts << row.Condition;
  QSet<QString> expressions;
  for (const QString& t : texts) {
    TConditionResult res = r::Conditions().Compile(t);
    ASSERT_TRUE(res.Ok()) << t.toStdString() << ": " << res.Error.toStdString();
    // Every operand of a compiled condition must be an existing label code.
    for (const QString& op : res.Operands) EXPECT_GE(c.Params.IndexOfLabel(op), 0) << op.toStdString();
    if (res.Kind == TConditionResult::ckExpression) expressions.insert(t);
  }
  // Every row with an expression carries a predicate that can be evaluated on the factory values.
  for (int i = 0; i < c.Params.Count(); ++i) {
    const auto& row = r::ParameterRows()[i];
    EXPECT_EQ(c.P(i)->FVisibleFuncStr, row.Condition);
    // A row gets a compiled predicate only when its text is not an always-text. Calling the
    // predicate on factory values proves it runs.
    EXPECT_EQ(static_cast<bool>(c.P(i)->FVisibleFunc), !TConditionCompiler::IsAlwaysText(row.Condition));
    if (c.P(i)->FVisibleFunc) c.P(i)->FVisibleFunc(&c.Params);
  }
  // Expression texts are counted once each, so this requires more than 90 distinct expressions.
  EXPECT_GT(expressions.size(), 90);
}

TEST(Rdc210Catalogue, GroupsSubGroupsAndRegisters) {
  TCatalogue c;
  const struct {
    const char* group;
    int first, last, regMin, regMax;
    std::vector<std::pair<const char*, int>> subs;
  } groups[] = {
      {"Control status / read-outs", 0, 50, 3153, 3584, {}},
      {"Start / stop", 51, 52, 3000, 3001, {}},
      {"Evaporator control", 53, 112, 3002, 3572,
       {{"Evaporator control mode", 15}, {"Pressure configuration", 7}, {"Evaporator DX control", 38}}},
      {"TrimFeed", 113, 147, 3530, 3586, {}},
      {"Air temperature control", 148, 187, 3021, 3524,
       {{"Thermostat function", 31}, {"Air temperature alarm", 5}, {"Product temperature alarm function", 4}}},
      {"Defrost function", 188, 294, 3053, 3577,
       {{"Defrost method", 28}, {"Defrost start methods", 49}, {"Defrost stop methods", 4}, {"Defrost sequence", 26}}},
      {"Fan control", 295, 304, 3102, 3515, {}},
      {"Reheat function", 305, 306, 3464, 3465, {}},
      {"Miscellaneous", 307, 357, 3114, 3511, {}},
      {"System", 358, 373, 3105, 3579,
       {{"Display", 5}, {"Password", 4}, {"Real time clock", 1}, {"Network", 5}, {"Reset to factory", 1}}},
      {"Alarm settings", 374, 460, 3131, 3588,
       {{"Alarm priorities", 40}, {"Critical Alarm", 5}, {"Valve Digital Alarms", 3}, {"Alarm messages", 39}}},
  };
  // next carries where the previous group ended. Groups must therefore start at 0 and follow one
  // another without gaps, and the final check against 461 shows they cover the list.
  int next = 0;
  for (const auto& g : groups) {
    SCOPED_TRACE(g.group);
    EXPECT_EQ(g.first, next);
    int lo = 65535, hi = 0, pos = g.first;
    for (int i = g.first; i <= g.last; ++i) {
      EXPECT_EQ(c.P(i)->FGroup1, g.group) << i;
      // Alarm rows hold a status word and a bit rather than a register of their own, and G10 has
      // address 0. Both are left out of the register range.
      if (c.P(i)->FIsAlarm || c.P(i)->FWPXLabel == "G10") continue;
      lo = std::min<int>(lo, c.P(i)->FAddr);
      hi = std::max<int>(hi, c.P(i)->FAddr);
    }
    EXPECT_EQ(lo, g.regMin);
    EXPECT_EQ(hi, g.regMax);
    // Subgroups run one after another from the group's first row. For example, 15 + 7 + 38 = 60
    // rows cover Evaporator control, rows 53 to 112.
    for (const auto& [sub, n] : g.subs)
      for (int k = 0; k < n; ++k, ++pos) EXPECT_EQ(c.P(pos)->FGroup2, sub) << pos;
    if (g.subs.empty()) {
      for (int i = g.first; i <= g.last; ++i) EXPECT_TRUE(c.P(i)->FGroup2.isEmpty()) << i;
    } else {
      // The subgroup counts must fill the group exactly, to its last row.
      EXPECT_EQ(pos, g.last + 1);
    }
    next = g.last + 1;
  }
  EXPECT_EQ(next, 461);
  EXPECT_EQ(c.P(r::G10)->FAddr, 0);
  // Only the rows that replace one another across versions share a register.
  std::map<int, QStringList> byReg;
  for (int i = 0; i < c.Params.Count(); ++i)
    if (!c.P(i)->FIsAlarm && c.P(i)->FAddr) byReg[c.P(i)->FAddr] << c.P(i)->FWPXLabel;
  QStringList shared;
  for (const auto& [reg, codes] : byReg)
    if (codes.size() > 1) shared << codes.join('/');
  // Each shared pair is an ended row and its successor. R02, T01 and D3C are among the ended rows
  // checked in the column tallies.
  EXPECT_EQ(shared, QStringList({"R02/R2A", "T01/T1A", "D3C/D71"}));
  // Mirror registers collide with no row's own register.
  int mirrors = 0;
  for (int i = 0; i < c.Params.Count(); ++i)
    if (!c.P(i)->FIsAlarm && c.P(i)->FAltAddr) {
      ++mirrors;
      // A row's FAltAddr must not equal any row's own register. 64 rows have such a mirror.
      EXPECT_EQ(byReg.count(c.P(i)->FAltAddr), 0u) << c.P(i)->FWPXLabel.toStdString();
    }
  EXPECT_EQ(mirrors, 64);
}

TEST(Rdc210Catalogue, AlarmMessageRowsAreBitsOfThreeStatusWords) {
  TCatalogue c;
  int n = 0;
  QSet<int> bits;
  for (int i = r::AlarmE01; i <= r::AlarmA96; ++i) {
    const TModbusParameter* p = c.P(i);
    SCOPED_TRACE(p->FWPXLabel.toStdString());
    ASSERT_TRUE(p->FIsAlarm);
    EXPECT_GE(p->FAddr, 1900);
    EXPECT_LE(p->FAddr, 1902);
    EXPECT_LE(p->FAltAddr, 15);
    // FAddr is the status word, 1900 to 1902, and FAltAddr the bit, 0 to 15. FAddr*16 + FAltAddr
    // is therefore one number per bit; for example word 1901, bit 9 gives 30425, and a second row
    // with that number fails.
    EXPECT_FALSE(bits.contains(p->FAddr * 16 + p->FAltAddr));
    bits.insert(p->FAddr * 16 + p->FAltAddr);
    EXPECT_TRUE(p->FRO);
    EXPECT_FALSE(p->FBackup);
    EXPECT_TRUE(p->FVisibleFuncStr.isEmpty());
    EXPECT_EQ(p->FWriteLevel, 0);
    // The twin priority row, where there is one, has the same name.
    int twin = c.Params.IndexOfLabel(p->FWPXLabel.mid(5));
    if (twin >= 0) {
      EXPECT_EQ(c.P(twin)->FName, p->FName);
    }
    ++n;
  }
  // There are 39 alarm rows, and the next line checks that no row before AlarmE01 is an alarm.
  EXPECT_EQ(n, 39);
  for (int i = 0; i < r::AlarmE01; ++i) EXPECT_FALSE(c.P(i)->FIsAlarm) << i;
  EXPECT_EQ(c.P(r::AlarmE01)->FAltAddr, 9);
  EXPECT_EQ(c.P(r::AlarmA55)->FAltAddr, 0);
  EXPECT_EQ(c.P(r::AlarmA96)->FAddr, 1902);
  EXPECT_EQ(Version(c.P(r::AlarmA91)), 170);
}

TEST(Rdc210Catalogue, CountsOfTheColumns) {
  TCatalogue c;
  std::map<int, int> decimals, writeLevels, readLevels, firstVersions;
  std::map<TModbusParameterType, int> types;
  std::map<QString, int> conditions;
  int lockable = 0, lockable3 = 0, lockable2 = 0, readOnly = 0, backup = 0;
  for (int i = 0; i < c.Params.Count(); ++i) {
    const TModbusParameter* p = c.P(i);
    ++decimals[p->FDecimals];
    ++types[p->FParamType];
    ++writeLevels[p->FWriteLevel];
    ++readLevels[p->FReadLevel];
    ++firstVersions[Version(p)];
    QString t = p->FVisibleFuncStr;
    // Any text other than empty, Always or one starting with Never is counted in a single expr
    // bucket.
    if (t != "" && t != "Always" && !t.startsWith("Never")) t = "expr";
    ++conditions[t];
    lockable += p->FLockable;
    lockable3 += p->FLockable && p->FWriteLevel == 3;
    lockable2 += p->FLockable && p->FWriteLevel == 2;
    readOnly += p->FRO;
    backup += p->FBackup;
  }
  // Every tally adds up to 461, for example decimals 369 + 64 + 27 + 1.
  EXPECT_EQ(decimals, (std::map<int, int>{{0, 369}, {1, 64}, {2, 27}, {3, 1}}));
  EXPECT_EQ(c.P(r::R23)->FDecimals, 3);
  EXPECT_EQ(types, (std::map<TModbusParameterType, int>{{mptInt, 148},
                                                         {mptScaledFloat, 114},
                                                         {mptEnum, 97},
                                                         {mptBoolYes, 45},
                                                         {mptMinutes, 42},
                                                         {mptBoolOn, 15}}));
  // Write levels -1, 0, 1, 2 and 3 have 49, 50, 2, 150 and 210 rows.
  EXPECT_EQ(writeLevels, (std::map<int, int>{{-1, 49}, {0, 50}, {1, 2}, {2, 150}, {3, 210}}));
  EXPECT_EQ(readLevels, (std::map<int, int>{{0, 451}, {1, 6}, {2, 1}, {3, 3}}));
  for (int i : {r::G11, r::G12, r::G13, r::G17, r::G18, r::G07}) EXPECT_EQ(c.P(i)->FReadLevel, 1);
  for (int i : {r::G09, r::G15, r::G14}) EXPECT_EQ(c.P(i)->FReadLevel, 3);
  EXPECT_EQ(firstVersions, (std::map<int, int>{{120, 214}, {150, 108}, {160, 57}, {170, 11}, {171, 1},
                                               {200, 53}, {201, 5}, {50000, 12}}));
  EXPECT_EQ(conditions, (std::map<QString, int>{{"", 55},
                                                {"Always", 45},
                                                {"Never", 21},
                                                {"Never (accessible only via serial comm.)", 17},
                                                {"expr", 323}}));
  EXPECT_EQ(lockable, 151);
  EXPECT_EQ(lockable3, 104);
  EXPECT_EQ(lockable2, 43);
  EXPECT_EQ(readOnly, 93);
  EXPECT_EQ(backup, 361);
  for (int i : {r::R1B, r::R06, r::R07, r::L28, r::D10, r::D41, r::S70, r::F10, r::SSt, r::SPp})
    EXPECT_FALSE(c.P(i)->FBackup) << i;
  for (int i : {r::M02, r::R1B, r::A67}) EXPECT_TRUE(c.P(i)->FRO) << i;
  // Rows that ended.
  const std::pair<int, int> ended[] = {{r::R02, 120}, {r::T01, 120}, {r::B1B, 150}, {r::D3C, 150}, {r::T23, 170}};
  // The end version folds the same way as Version, major*100 + minor.
  for (auto [i, until] : ended) EXPECT_EQ(c.P(i)->FMajorVersionUntil * 100 + c.P(i)->FMinorVersionUntil, until);
  // T23 runs from 160 until 170.
  EXPECT_EQ(Version(c.P(r::T23)), 160);
}

TEST(Rdc210Catalogue, TellingRowsInFull) {
  TCatalogue c;
  const struct {
    int row;
    const char* name;
    TModbusParameterType type;
    int decimals;
    float min, max, factory;
    const char* uom;
    int readLevel, writeLevel;
    bool readOnly, lockable;
    const char* condition;
    int alt, version;
  } rows[] = {
      {r::S03, "Ther. temp.", mptScaledFloat, 2, -200, 200, 0, "°C", 0, -1, true, false,
       "(ST1 != 0)  || ( (T26 == 1) && (R04 == 0))", 0, 120},
      {r::S1A, "Control State", mptEnum, 0, 0, 0, 1, "", 0, 0, true, false, "Always", 0, 120},
      {r::R1B, "RDC model", mptEnum, 0, 0, 1, 0, "", 0, -1, true, false, "Never", 0, 200},
      {r::R01, "Evap. ctrl mode", mptEnum, 0, -1, 2, -1, "", 0, 3, false, true, "R1B == 0", 3191, 120},
      {r::R1A, "Evap. ctrl mode", mptEnum, 0, -1, 4, -1, "", 0, 3, false, true, "R1B == 1", 3540, 200},
      {r::T1A, "Ther. mode", mptEnum, 0, 0, 5, 1, "", 0, 3, false, true, "(SR1 == 0) && (T26 == 0)", 3428, 150},
      {r::DA1, "Def. 1 sch.MONDAY", mptMinutes, 0, 0, 1439, 0, "min", 0, 2, false, false, "D15 == 1", 0, 120},
      {r::D43, "Def. stop temp. limit", mptScaledFloat, 1, 0, 25, 8, "°C", 0, 2, false, false, "D40 == 2", 3473, 120},
      {r::A50, "Ther. air sensor error", mptEnum, 0, 0, 3, 2, "", 0, 2, false, false,
       "((ST1 != 0) && (T02 > 0)) || (B01 == 2)", 0, 120},
      {r::AlarmA50, "Ther. air sensor error", mptInt, 0, 0, 0, 0, "", 0, 0, true, false, "", 11, 120},
      {r::G11, "Modbus address", mptInt, 0, 1, 125, 1, "", 1, 3, false, true, "Always", 0, 120},
      {r::L20, "S2 SH dry", mptScaledFloat, 0, 3, 20, 7, "K", 0, 3, false, true,
       "(R1B == 1) && ((SR1 == 3) || (SR1 == 4))", 0, 200},
      {r::PL1, "ppm or ppb low value", mptScaledFloat, 2, 0, 0, 0, "ppm", 0, 3, false, false,
       "Never (accessible only via serial comm.)", 0, 150},
      {r::G15, "ForOrrimetOnly", mptInt, 0, 0, 999, 0, "", 3, 3, false, false, "Never", 0, 160},
  };
  // Every column of each listed row is compared, and the trace names the row's code on failure.
  for (const auto& e : rows) {
    const TModbusParameter* p = c.P(e.row);
    SCOPED_TRACE(p->FWPXLabel.toStdString());
    EXPECT_EQ(p->FName, e.name);
    EXPECT_EQ(p->FParamType, e.type);
    EXPECT_EQ(p->FDecimals, e.decimals);
    EXPECT_FLOAT_EQ(p->FMin, e.min);
    EXPECT_FLOAT_EQ(p->FMax, e.max);
    EXPECT_FLOAT_EQ(p->FFactory, e.factory);
    EXPECT_EQ(p->FUom, QString::fromUtf8(e.uom));
    EXPECT_EQ(p->FReadLevel, e.readLevel);
    EXPECT_EQ(p->FWriteLevel, e.writeLevel);
    EXPECT_EQ(p->FRO, e.readOnly);
    EXPECT_EQ(p->FLockable, e.lockable);
    EXPECT_EQ(p->FVisibleFuncStr, e.condition);
    EXPECT_EQ(p->FAltAddr, e.alt);
    EXPECT_EQ(Version(p), e.version);
    // All rows listed here run until major version 500.
    EXPECT_EQ(p->FMajorVersionUntil, 500);
  }
  EXPECT_EQ(c.P(r::R01)->FEnumVals.Count(), 3);
  EXPECT_EQ(c.P(r::L20)->FDescription,
            "Minimum S2 superheat before ramp up. Advanced parameter setting. For Orrimet only");
  // The mirror register has its own starting version: 160 for D43 and 120 for R01.
  EXPECT_EQ(c.P(r::D43)->FAltMajorVersion * 100 + c.P(r::D43)->FAltMinorVersion, 160);
  EXPECT_EQ(c.P(r::R01)->FAltMajorVersion * 100 + c.P(r::R01)->FAltMinorVersion, 120);
  // The state machine: 28 twice, and the first text wins.
  c.P(r::S1A)->FValue = 28;
  EXPECT_EQ(c.P(r::S1A)->EnumStr(), "Cooling DX");
  c.P(r::S1A)->FValue = 1;
  EXPECT_EQ(c.P(r::S1A)->EnumStr(), "Main switch is OFF");
  const char* passwords[] = {"Password level 1. Read only access",
                             "Password level 2. For installer for adjusting parameters",
                             "Password level 3. For configuration of system"};
  for (int k = 0; k < 3; ++k) {
    // The three password levels are consecutive rows starting at G07.
    const TModbusParameter* p = c.P(r::G07 + k);
    EXPECT_EQ(p->FName, QString("Password level %1").arg(k + 1));
    EXPECT_EQ(p->FDescription, passwords[k]);
    EXPECT_FLOAT_EQ(p->FMin, 1);
    EXPECT_FLOAT_EQ(p->FMax, 999);
    EXPECT_GE(p->FFactory, 100);
  }
  EXPECT_TRUE(c.P(r::SR2)->FDescription.startsWith("Liquid Feed valve used : if Version < =1.20 then R02"));
}

TEST(Rdc210Catalogue, IOFunctionTables) {
  // Two lists are used so that the current and legacy analogue inputs each bind to their own
  // parameters. A change in one list must not reach the ranges of the other.
  TModbusParameterList params;
  r::AddParameters(params);
  TModbusParameterList legacyParams;  // a device uses one of the two analogue sets
  r::AddParameters(legacyParams);
  TModBusIOList di, dout, ai, ail, ao;
  r::AddDigitalInputs(di);
  r::AddDigitalOutputs(dout);
  r::AddAnalogInputs(ai, &params);
  r::AddAnalogInputsLegacy(ail, &legacyParams);
  r::AddAnalogOutputs(ao);
  const struct {
    TModBusIOList* list;
    int count, firstReg;
    TIOKind kind;
    const char* prefix;
  } tables[] = {{&di, 17, 17501, ioDigitalIn, "DI_"},   {&dout, 34, 17701, ioDigitalOut, "DO_"},
                {&ai, 27, 17901, ioAnalogIn, "AI_"},    {&ail, 24, 17901, ioAnalogIn, "AI_"},
                {&ao, 9, 18101, ioAnalogOut, "AO_"}};
  // In each table, codes are prefix plus a 1-based index and registers run on from firstReg.
  // Analogue points have pin "0" and digital ones an empty pin.
  for (const auto& t : tables) {
    ASSERT_EQ(t.list->Count(), t.count);
    for (int i = 0; i < t.count; ++i) {
      TModBusIO* io = t.list->IO(i);
      EXPECT_EQ(io->FWPXLabel, QString("%1%2").arg(t.prefix).arg(i + 1));
      EXPECT_EQ(io->FAddr, t.firstReg + i);
      EXPECT_EQ(io->IOKind(), t.kind);
      EXPECT_TRUE(io->FRO);
      EXPECT_EQ(io->FPriority, 0);
      EXPECT_EQ(io->FPin, t.kind == ioAnalogIn || t.kind == ioAnalogOut ? "0" : "");
    }
  }
  for (int i = 0; i < 17; ++i) EXPECT_EQ(di.IO(i)->FPolarity, "N.O.");
  for (int i = 0; i < 34; ++i) {
    EXPECT_EQ(dout.IO(i)->FPolarity, i == 0 ? "N.C." : "N.O.");
    // Outputs 28, 33 and 34 (indices 27, 32 and 33) are SSR only, and every other output allows
    // both types.
    bool ssrOnly = i + 1 == 28 || i + 1 == 33 || i + 1 == 34;
    EXPECT_EQ(dout.IO(i)->FOutputType, ssrOnly ? "SSR" : "DIG;SSR;");
  }
  EXPECT_EQ(dout.IO(33)->FName, "DO_HSP");
  // DO_32 (index 31) exists only from version 160.
  EXPECT_EQ(Version(dout.IO(31)), 160);
  // Signal types and ranges by kind of input.
  EXPECT_EQ(ai.IO(0)->SelectedTypeText(), "PT1000");
  EXPECT_EQ(ai.IO(0)->FIOType.size(), 4);
  EXPECT_EQ(ai.IO(6)->SelectedTypeText(), "PRESSIQ 1-5 V");
  EXPECT_FLOAT_EQ(ai.IO(6)->FMax, 6);
  EXPECT_EQ(ai.IO(18)->SelectedTypeText(), "4-20 mA");
  // AI_27 offers only PT1000, while AI_1 offers four signal types.
  EXPECT_EQ(ai.IO(26)->FIOType, QStringList{"PT1000"});
  EXPECT_EQ(ail.IO(0)->FIOType, QStringList{"PT1000"});
  EXPECT_FLOAT_EQ(ail.IO(18)->FMin, 4);
  EXPECT_FLOAT_EQ(ail.IO(18)->FMax, 20);
  EXPECT_FLOAT_EQ(ail.IO(14)->FMax, 1000);
  EXPECT_EQ(ail.IO(7)->FVisibleFuncStr, "(R01 == 2)");
  EXPECT_EQ(ai.IO(7)->FVisibleFuncStr, "(SR1 == 2) || (SR1 == 3) || (SR1 == 4)");
  for (int i = 0; i < 9; ++i) {
    EXPECT_EQ(ao.IO(i)->FUom, "%");
    EXPECT_EQ(ao.IO(i)->FDecimals, 2);
    EXPECT_EQ(ao.IO(i)->SelectedTypeText(), "0-10 V");
  }
  EXPECT_EQ(ao.IO(4)->FMajorVersion, 500);
  // AI_15's range follows the gas transmitter range chosen in P25; AI_16 has no binding.
  ASSERT_TRUE(ai.IO(14)->FParamValFunc);
  // FParamValFunc returns P25 of the list that was passed in, so FMax follows that row's enum when
  // it is read. It starts at 30000 and becomes 1000 after choosing 0-1000 ppm.
  EXPECT_EQ(ai.IO(14)->FParamValFunc(&params), params.Items(r::P25));
  EXPECT_FALSE(ai.IO(15)->FParamValFunc);
  EXPECT_FLOAT_EQ(ai.IO(14)->FMax, 30000);
  params.Params(r::P25)->SetEnumStr("0-1000 ppm");
  EXPECT_FLOAT_EQ(ai.IO(14)->FMax, 1000);
  legacyParams.Params(r::P25)->SetEnumStr("0-300 ppm");
  EXPECT_FLOAT_EQ(ail.IO(14)->FMax, 300);
  // Setting the legacy list to 300 leaves the current inputs at 1000.
  EXPECT_FLOAT_EQ(ai.IO(14)->FMax, 1000);
  EXPECT_EQ(params.Params(r::P25)->FEnumVals.Count(), 9);
  // The refrigerants, in the controller's own spelling.
  const TModbusParameter* r20 = params.Params(r::R20);
  EXPECT_EQ(r20->FEnumVals.Count(), 30);
  for (auto [code, text] : {std::pair{0, "not used"}, {13, "R448A"}, {27, "R1234zeE"}, {29, "User"}}) {
    params.Params(r::R20)->FValue = code;
    // FValue is set directly to the code, and EnumStr must return the controller's spelling for
    // it.
    EXPECT_EQ(r20->EnumStr(), text);
  }
}

TEST(Rdc210Catalogue, RowSetsForTheDeviceProperties) {
  TCatalogue c;
  QStringList prio;
  for (int i : r::kPriorityRows) prio << c.P(i)->FWPXLabel;
  EXPECT_EQ(prio.join(','), "R01,R1A,T1A,T1B,T1C,T1D,T1E,T26,D1A");
  QStringList never;
  for (int i : r::kNoGlobalWriteRows) never << c.P(i)->FWPXLabel;
  EXPECT_EQ(never.join(','), "G01,G07,G08,G09,G11,G12,G13,G14,G15");
  // TrimFeed covers rows 113 to 147, which is 35 rows. Adding 61, 409, 410, 412 and 413 gives the
  // 40 RDC260-only rows, the first being 113.
  std::vector<int> only = r::RDC260OnlyRows();
  EXPECT_EQ(only.size(), 40u);
  EXPECT_EQ(only.front(), 113);
  for (int i = 0; i < c.Params.Count(); ++i) {
    bool expected = c.P(i)->FGroup1 == "TrimFeed" || i == 61 || i == 409 || i == 410 || i == 412 || i == 413;
    EXPECT_EQ(r::IsRDC260OnlyRow(i), expected) << i;
  }
  // The connection settings: baud rates by position, then the serial modes.
  EXPECT_EQ(c.P(r::G12)->FEnumVals.Count(), 9);
  // Zero-based index 8 is the last of the nine baud entries, so it reads 38400.
  c.P(r::G12)->SetZeroBasedEnum(8);
  EXPECT_EQ(c.P(r::G12)->EnumStr(), "38400");
  c.P(r::G13)->SetZeroBasedEnum(0);
  EXPECT_EQ(c.P(r::G13)->EnumStr(), "8N1 (8 bit, No parity, 1 stop bit)");
  // Application 5 writes values the enumerations know.
  const auto& app5 = r::kPredefinedApplications[4];
  EXPECT_EQ(app5.D1AValue, 0);
  EXPECT_EQ(app5.D3AValue, 0);
  EXPECT_EQ(app5.R2BValue, 5);
  for (const auto& a : r::kPredefinedApplications) {
    // Each predefined application's values, including its own thermostat row, must land on an enum
    // entry with text. An empty text fails the check.
    for (auto [row, v] : {std::pair{r::R2B, a.R2BValue}, {r::D3A, a.D3AValue}, {r::D2A, a.D2AValue},
                          {r::D1A, a.D1AValue}, {a.ThermostatRow, a.ThermostatValue}}) {
      c.P(row)->FValue = v;
      EXPECT_FALSE(c.P(row)->EnumStr().isEmpty()) << c.P(row)->FWPXLabel.toStdString() << " " << v;
    }
  }
}
