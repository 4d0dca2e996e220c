// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QSet>
#include <algorithm>

#include "devices/rdc210/rdc210_properties.h"
#include "model/process_state.h"
#include "modbus/modbus_connection_handler.h"
#include "modbus/transaction_wait.h"
#include "tests/support/test_support.h"

using namespace kv;
namespace r = kv::rdc210;

namespace {
// The position of the I/O function of that name, or -1.
int IndexOfName(const TModBusIOList* list, const QString& name) {
  // Scans the list from the start and returns the first function whose name matches, so a
  // duplicate name yields the lower index; an empty list or no match gives -1.
  for (int i = 0; i < list->Count(); ++i)
    if (list->IO(i)->Name() == name) return i;
  return -1;
}

// SetCurrentDeviceVersion and SetOffline are free functions whose state outlives one test, so
// every test starts online at version 2.5 and goes back offline when it ends.
struct Rdc210Properties : ::testing::Test {
  void SetUp() override {
    // Properties created inside a test body are built after this call, so they see version 2.5
    // unless the test sets another version first.
    SetCurrentDeviceVersion(2, 5);
    SetOffline(false);
  }
  void TearDown() override { SetOffline(true); }
};
}  // namespace

// Fixed sizes and lists for the two families: 461 parameter rows, 8 digital and 4 analogue
// outputs, the priority-label order, and the relay outputs, to which the RDC260 adds DO_HSP.
TEST_F(Rdc210Properties, ConstantsAndTheRdc260ModelHook) {
  auto rdc210 = TDeviceProperties::Create<TRDC210Properties>();
  auto rdc260 = TDeviceProperties::Create<TRDC260Properties>();
  EXPECT_EQ(rdc210->FDeviceType, dtRDC210);
  EXPECT_EQ(rdc260->FDeviceType, dtRDC260);
  EXPECT_EQ(rdc210->Params()->Count(), 461);
  EXPECT_EQ(rdc210->IOHandler(ioDigitalOut)->MaxIO(), 8);
  EXPECT_EQ(rdc210->IOHandler(ioAnalogOut)->MaxIO(), 4);
  EXPECT_EQ(rdc210->ParamHandler()->FPriorityLabels, (TLabelList{54, 55, 150, 151, 152, 153, 154, 148, 188}));
  EXPECT_TRUE(rdc210->ParamHandler()->FNoWriteSystemLabels.contains("G13"));
  EXPECT_EQ(rdc210->IOHandler(ioDigitalOut)->FSSRDONames, (QStringList{"DO_LL4", "DO_LL6"}));
  EXPECT_EQ(rdc260->IOHandler(ioDigitalOut)->FSSRDONames, (QStringList{"DO_LL4", "DO_LL6", "DO_HSP"}));

  // Both objects get the same stored R1B of 0, so any difference in the values read back comes
  // from the device type and not from the row.
  for (TDeviceProperties* p : {static_cast<TDeviceProperties*>(rdc210.get()), static_cast<TDeviceProperties*>(rdc260.get())}) p->Params()->Items(r::R1B)->FValue = 0;
  EXPECT_EQ(rdc210->Params()->IntVal(r::R1B), 0);
  EXPECT_EQ(rdc260->Params()->IntVal(r::R1B), 1);  // an RDC260 is always the model with CCR and WDX
  // SelectSR1 goes by the value read, not the value stored, so it picks R1A here even though the
  // stored R1B is 0.
  EXPECT_EQ(r::SelectSR1(rdc260->Params()), r::R1A);
}

TEST_F(Rdc210Properties, ConnectionSettingsAndConfiguredState) {
  auto p = TDeviceProperties::Create<TRDC210Properties>();
  p->SetModbusAddress(17);
  // Baud rate 8 is a position in G12's enumeration, and that position shows as "38400".
  p->SetModbusBaudRate(8);
  p->SetModbusSerialMode(1);
  EXPECT_EQ(p->ModbusAddress(), 17);
  EXPECT_EQ(p->ModbusBaudRate(), 8);
  EXPECT_EQ(p->Params()->Items(r::G12)->EnumStr(), "38400");
  TLabelList labels;
  TWordList words;
  // Labels and values come out in the same order (address, baud rate, serial mode), which pairs
  // 368/369/370 with 17/8/1.
  p->FillRS485ConnectionLabels(labels);
  p->FillRS485ConnectionValues(words);
  EXPECT_EQ(labels, (TLabelList{368, 369, 370}));
  EXPECT_EQ(words, (TWordList{17, 8, 1}));

  // In R01, zero-based position 0 holds -1 (no mode), so the device counts as unconfigured;
  // position 1 (flooded) makes it configured.
  p->Params()->Items(r::R01)->SetZeroBasedEnum(0);
  EXPECT_FALSE(p->DeviceConfigured());
  p->Params()->Items(r::R01)->SetZeroBasedEnum(1);
  EXPECT_TRUE(p->DeviceConfigured());
}

TEST_F(Rdc210Properties, PredefinedApplications) {
  auto p = TDeviceProperties::Create<TRDC210Properties>();
  TModbusParameterList& l = *p->Params();
  // Every reset row is moved off its factory value first, so the check at the end proves that the
  // application put each one back.
  for (int label : r::kApplicationResetRows) l.Items(label)->FValue = l.Items(label)->FFactory + 1;
  TRDC210Properties::ApplyPredefinedApplication(5, l);
  EXPECT_EQ(l.IntVal(r::D1A), 0);
  EXPECT_EQ(l.IntVal(r::D3A), 0);
  EXPECT_EQ(l.IntVal(r::R2B), 5);
  EXPECT_EQ(l.IntVal(r::D2A), 2);
  EXPECT_EQ(l.IntVal(r::T1B), 1);
  // SelectSR1 is used because which row holds the mode in effect depends on the model.
  EXPECT_EQ(l.IntVal(r::SelectSR1(&l)), 2);  // DX in the mode row in effect
  for (int label : r::kApplicationResetRows) EXPECT_EQ(l.Items(label)->FValue, l.Items(label)->FFactory);

  TRDC210Properties::ApplyPredefinedApplication(3, l);
  EXPECT_EQ(l.IntVal(r::T26), 1);
  EXPECT_EQ(l.IntVal(r::T1C), 1);
  EXPECT_EQ(l.IntVal(r::R04), 1);
  // Application 7 is unknown, so R2B should keep the value that application 3 left in it.
  float before = l.Items(r::R2B)->FValue;
  TRDC210Properties::ApplyPredefinedApplication(7, l);  // no such application: nothing changes
  EXPECT_EQ(l.Items(r::R2B)->FValue, before);
}

TEST_F(Rdc210Properties, GlobalWriteSendsPriorityRowsFirstAndNeverTheConnectionSettings) {
  test::TTempDir dir;
  test::TDevSim sim;
  QString log = dir.File("requests.log");
  QString error;
  // Port 0 lets the system pick a free port, which TcpPort then reports; the log records each
  // request for parsing below.
  ASSERT_TRUE(sim.Start({"--family", "rdc210", "--version", "2.05", "--tcp", "127.0.0.1:0", "--freeze", "--log", log},
                        1, &error))
      << error.toStdString();
  TModbusConnectionHandler link;
  link.SetModbusConnectionType(mctTCPIP);
  link.SetTCPIPPort(sim.TcpPort());
  link.SetServerAddress(0x7F000001);
  link.SetTimeout(1000);

  auto p = TDeviceProperties::Create<TRDC210Properties>();
  p->SetMBHandler(&link);
  // MainEnabledFunc decides which rows the write includes; here it takes every row that is neither
  // read-only nor hidden.
  TParameterHandler* h = p->ParamHandler();
  // Without pages every visible, writable row counts as edited on screen.
  h->MainEnabledFunc = [&](TModbusParameter* param) { return !param->FRO && param->Visible(p->Params()); };
  h->WriteValuesToDevice();
  // The write is queued, not sent at once, so the test polls NumOperations until it reaches zero
  // or the 20000 limit runs out.
  ASSERT_TRUE(WaitForTransactionsToFinish(link, [&] { return h->NumOperations(); }, 20000));

  QStringList writes;
  // Only write requests are kept: function code 6 (one register) and 16 (several). section(' ', 1)
  // drops the first field of each log line.
  for (const QString& line : test::ReadLines(log))
    if (line.contains("fc=6") || line.contains("fc=16")) writes << line.section(' ', 1);
  ASSERT_GE(writes.size(), 10);
  // The visible priority rows go first, each alone (R01 at 3019 leads).
  EXPECT_TRUE(writes[0].contains("fc=6 start=3019")) << writes[0].toStdString();
  QSet<int> sent;
  for (const QString& w : writes) {
    // A line without "count=" parses its count as 0, and max(1, count) still marks its start
    // register, so single writes are covered too.
    int start = w.section("start=", 1).section(' ', 0, 0).toInt();
    int count = w.section("count=", 1).toInt();
    for (int a = start; a < start + std::max(1, count); ++a) sent.insert(a);
  }
  // None of the connection and no-write rows may have its address inside any written range.
  for (int label : {r::G11, r::G12, r::G13, r::G09, r::G14})
    EXPECT_FALSE(sent.contains(p->Params()->Items(label)->FAddr)) << label;
}

// S23 has "never" visibility; S13 and AlarmA56 belong to version 500.0, which no released software
// reaches.
TEST_F(Rdc210Properties, NeverRowsAreDownloadedAndSavedButFutureRowsAreNot) {
  auto p = TDeviceProperties::Create<TRDC210Properties>();
  TModbusParameterList* l = p->Params();
  const int never = l->IndexOfLabel("S23");
  const int future = l->IndexOfLabel("S13");  // first version 500.0: not in any released software
  const int futureAlarm = l->IndexOfLabel("AlarmA56");
  ASSERT_GE(never, 0);
  ASSERT_GE(future, 0);
  EXPECT_FALSE(l->Items(never)->Visible(l));
  EXPECT_FALSE(l->Items(future)->Visible(l));
  // The has lambda does a linear search of the labels returned by DownloadSelection.
  TLabelList download = p->ParamHandler()->DownloadSelection();
  auto has = [&](int label) { return std::find(download.begin(), download.end(), label) != download.end(); };
  EXPECT_TRUE(has(never));
  EXPECT_FALSE(has(future));
  EXPECT_FALSE(has(futureAlarm));

  TIniFile ini;
  // Parameters are saved under the given section name with "_Parameters" appended.
  p->SaveToFile(ini, "Properties_0");
  EXPECT_TRUE(ini.ValueExists("Properties_0_Parameters", "S23"));
  EXPECT_FALSE(ini.ValueExists("Properties_0_Parameters", "G09"));  // never written anywhere
}

// A file with settings but no I/O sections: every visible function gets a channel the
// device tables can carry, the relay functions on outputs 5 and 6, for the layout of the
// device's software.
TEST_F(Rdc210Properties, FileWithoutIOSectionsGetsTheDefaultForItsSettings) {
  // Type and version pick the layout; Rows are written to the file's parameter section, and Relays
  // gives the output each relay function must land on.
  struct Case {
    TDeviceType Type;
    int Major, Minor;
    std::vector<std::pair<const char*, int>> Rows;
    std::vector<std::pair<const char*, int>> Relays;  // relay function -> output
  } cases[] = {
      // DX with a pulse valve, defrost ended by temperature (the defrost sensor appears).
      {dtRDC210, 1, 59, {{"R01", 2}, {"R2B", 4}, {"D1A", 1}, {"D40", 2}}, {{"DO_LL4", 5}}},
      {dtRDC210, 2, 5, {{"R01", 2}, {"R2B", 8}, {"D1A", 1}, {"D40", 2}}, {{"DO_LL4", 5}, {"DO_LL6", 6}}},
      {dtRDC260, 2, 5, {{"R1A", 3}}, {{"DO_LL4", 5}, {"DO_HSP", 6}}},  // CCR with its pulse valve
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Type << " " << c.Major << "." << c.Minor);
    // The version is set before CreateRDC210FamilyProperties, so the object is built for that
    // software's layout.
    SetCurrentDeviceVersion(c.Major, c.Minor);
    auto p = CreateRDC210FamilyProperties(c.Type);
    TIniFile ini;
    // Only parameters are written, so LoadFromFile finds no I/O section and has to fall back to
    // its defaults.
    for (const auto& [code, value] : c.Rows) ini.WriteInteger("Properties_0_Parameters", code, value);
    p->LoadFromFile(ini, "Properties_0");
    TModbusParameterList* params = p->Params();
    TIOHandler* dout = p->IOHandler(ioDigitalOut);
    for (const auto& [name, channel] : c.Relays) {
      const int i = IndexOfName(dout->IOList(), name);
      ASSERT_GE(i, 0) << name;
      EXPECT_TRUE(dout->IOList()->IO(i)->Visible(params)) << name;
      EXPECT_EQ(dout->IOList()->IO(i)->FPhysicalIO, channel) << name;
    }
    // Only the 1.59 case checks that the defrost temperature input is shown.
    if (c.Major == 1) {
      const int def = IndexOfName(p->IOHandler(ioAnalogIn)->IOList(), "AI_Def_Temp");
      ASSERT_GE(def, 0);
      EXPECT_TRUE(p->IOHandler(ioAnalogIn)->IOList()->IO(def)->Visible(params));
    }
    // For each I/O kind the file state must be the default, and the tables must build; each
    // placement issue is reported as a failure that names the function and its channel.
    for (TIOKind kind : {ioDigitalIn, ioDigitalOut, ioAnalogIn, ioAnalogOut}) {
      EXPECT_EQ(p->IOFileState(kind), iofsDefault);
      TIOConfigTables tables;
      std::vector<TIOPlacementIssue> issues;
      EXPECT_TRUE(p->IOHandler(kind)->BuildIOConfigTables(tables, &issues)) << kind;
      for (const TIOPlacementIssue& i : issues) ADD_FAILURE() << i.IO->Name().toStdString() << " on " << i.Channel;
    }
  }
  // Puts back the fixture's version, since the loop left it at that of the last case.
  SetCurrentDeviceVersion(2, 5);
}

// A section written for the other analog-input layout (before and from 1.70) is told
// apart from one of this layout.
TEST_F(Rdc210Properties, IOSectionOfAnotherSoftwareLayoutIsRecognised) {
  // The file is written with the 2.5 layout and read by a 1.59 object, so its analogue-input
  // section belongs to the other layout.
  SetCurrentDeviceVersion(2, 5);
  auto current = CreateRDC210FamilyProperties(dtRDC210);
  TIniFile ini;
  current->SaveToFile(ini, "Properties_0");
  SetCurrentDeviceVersion(1, 59);
  auto legacy = CreateRDC210FamilyProperties(dtRDC210);
  legacy->LoadFromFile(ini, "Properties_0");
  EXPECT_EQ(legacy->IOFileState(ioAnalogIn), iofsOtherLayout);
  // IOFileCount gives the number of entries found in the file, which is the 2.5 list's count; the
  // digital outputs are unaffected and read as iofsFile.
  EXPECT_EQ(legacy->IOFileCount(ioAnalogIn), current->IOHandler(ioAnalogIn)->IOList()->Count());
  EXPECT_EQ(legacy->IOFileState(ioDigitalOut), iofsFile);
  SetCurrentDeviceVersion(2, 5);
}
