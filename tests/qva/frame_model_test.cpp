// SPDX-License-Identifier: GPL-3.0-or-later
// What the QVA frame shows and decides without widgets: the status rows it reads, the
// status read-out, the name check and the parameter sheet.
#include <gtest/gtest.h>

#include <QRegularExpression>

#include <map>
#include <set>

#include "devices/qva/qva_export_rows.h"
#include "devices/qva/qva_frame_model.h"
#include "devices/qva/qva_labels.h"
#include "devices/qva/qva_properties.h"
#include "modbus/parameter_handler.h"

using namespace kv;
namespace q = kv::qva;

namespace {
// Checks the QVA frame's widget-free logic against a freshly built TQVAProperties: which status
// rows are polled, the text read-out built from them, the name check and the exported parameter
// sheet. TQva owns the device and exposes its parameter list. Read stores words into consecutive
// rows starting at a label, high word first, so ID48 {0, 1000} means 1000 minutes. Display renders
// the status lines with the default labels from whatever was last read, so each test sets words
// first and then calls it.
struct TQva {
  std::unique_ptr<TQVAProperties> D = TQVAProperties::New();
  TModbusParameterList& Params = *D->Params();
  void Read(int first, std::initializer_list<uint16_t> words) {
    int l = first;
    for (uint16_t w : words) Params.Items(l++)->SetReadValue(w);
  }
  QStringList Display() { return q::BuildStatusDisplay(*D->ParamHandler(), q::DefaultStatusLabels()); }
};

bool Contains(const TLabelList& l, int label) { return std::find(l.begin(), l.end(), label) != l.end(); }
}  // namespace

// When two rows share one register, the read list must keep only the later row. The set check then
// fails on any repeated register and reports the offending label.
TEST(QvaFrameModel, StatusReadsEveryRegisterOnceKeepingTheLaterRow) {
  TQva d;
  EXPECT_EQ(q::StatusVarLabels().size(), 95u);
  const TLabelList read = q::StatusReadLabels(d.Params);
  // ID8a and ID8b share register 3010: only the later row (ID8b) is read.
  ASSERT_EQ(d.Params.Items(q::ID8a)->AddrToUse(), d.Params.Items(q::ID8b)->AddrToUse());
  EXPECT_FALSE(Contains(read, q::ID8a));
  EXPECT_TRUE(Contains(read, q::ID8b));
  std::set<uint16_t> registers;
  for (int l : read) EXPECT_TRUE(registers.insert(d.Params.Items(l)->AddrToUse()).second) << l;
}

TEST(QvaFrameModel, StatusDisplaySectionsAlarmsAndTimestamps) {
  TQva d;
  d.Read(q::ID48, {0, 1000});  // 1000 minutes of run time
  d.Read(q::ID241, {0});
  d.Read(q::ID248, {0});
  QStringList lines = d.Display();
  EXPECT_TRUE(lines.contains("Operation"));
  EXPECT_TRUE(lines.contains("Service"));
  // Both alarm words are zero, so the whole alarm section is left out rather than shown empty.
  EXPECT_FALSE(lines.contains("Alarms and warnings"));
  const QStringList runTime = lines.filter("    ID48. ");
  ASSERT_EQ(runTime.size(), 1);
  // 1000 minutes is 16.67 hours, which rounds to the 17 h expected here.
  EXPECT_TRUE(runTime[0].endsWith(" = 17 h")) << runTime[0].toStdString();

  // Alarm bit 0 and warning bit 3; one timestamp never set, one 60 minutes ago.
  d.Read(q::ID241, {0x0001});
  d.Read(q::ID248, {0x0008});
  // 0xFFFF in every timestamp row marks it as never set, and unset stamps must produce no line
  // under the timestamp heading.
  for (int l = q::ID120; l <= q::ID152a; ++l) d.Params.Items(l)->SetReadValue(0xFFFF);
  // The stamp of 940 minutes against the 1000-minute run time read earlier gives the 60 minutes
  // expected below.
  d.Read(q::ID121, {0, 940});
  lines = d.Display();
  EXPECT_TRUE(lines.contains("    Alarm A2 (IO MCU comm fail)"));
  EXPECT_TRUE(lines.contains("    Warning A15 (Service overdue)"));
  // Only bit 0 of the alarm word is set, so exactly one alarm line may appear.
  EXPECT_EQ(lines.filter(QRegularExpression("^    Alarm ")).size(), 1);
  const int stamps = lines.indexOf("Alarms and warnings timestamps");
  ASSERT_GT(stamps, 0);
  const QStringList after = lines.mid(stamps + 1);
  ASSERT_EQ(after.size(), 1) << after.join('|').toStdString();
  EXPECT_TRUE(after[0].startsWith("    ID121. ")) << after[0].toStdString();
  EXPECT_TRUE(after[0].endsWith(" = 60 minutes ago")) << after[0].toStdString();
}

TEST(QvaFrameModel, NameCheck) {
  struct {
    const char* Name;
    bool Valid;
  } cases[] = {{"Valve 1", true}, {"~!{}[]@", true}, {"", true}, {"Ventil \xc3\xa4", false}, {"Tab\there", false}};
  // Printable ASCII passes, including punctuation and the empty name. A non-ASCII letter or a tab
  // fails.
  for (const auto& c : cases) EXPECT_EQ(q::ValidQVAName(QString::fromUtf8(c.Name)), c.Valid) << c.Name;
  const QStringList msg = q::InvalidQVANameMessage().split("\r\n");
  ASSERT_EQ(msg.size(), 6);
  EXPECT_EQ(msg[0], "Invalid characters used in QVA name.");
  EXPECT_EQ(msg[2], "0123456789");
  EXPECT_EQ(msg[3], "abcdefghijklmnopqrstuvwxyz");
  EXPECT_EQ(msg[4], "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
  EXPECT_EQ(msg[5], "!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~");
  // 37.249 rounds to two decimals, giving 37.25.
  EXPECT_DOUBLE_EQ(q::RoundedModbusOD(37.249), 37.25);
}

TEST(QvaFrameModel, ParameterSheetRows) {
  TQva d;
  d.D->SetQVAName("Tank 3");
  d.Read(q::ID48, {0, 150});
  // The first text is the software version, which reappears in the value column of the second row.
  const auto rows = q::QVAExportRows(*d.D, {"15.21", "1.20", "65538"});
  ASSERT_GT(rows.size(), 4u);
  EXPECT_EQ(rows[0].size(), 15);
  EXPECT_EQ(rows[0][0], "Label ID");
  EXPECT_EQ(rows[1][1], "Software version");
  EXPECT_EQ(rows[1][4], "15.21");
  std::map<QString, QStringList> byCode;
  // Rows from index 4 on are parameters, keyed by the label code in column 0. The rows before that
  // are headings.
  for (size_t i = 4; i < rows.size(); ++i) byCode[rows[i][0]] = rows[i];
  // Serial settings, commands, read-out twins and second registers stay out.
  for (const char* out : {"ID58", "ID229", "ID231", "ID1a", "ID8b", "ID53a", "ID48a", "ID120"})
    EXPECT_FALSE(byCode.count(out)) << out;
  EXPECT_EQ(byCode["ID53"][4], "Tank 3");
  EXPECT_EQ(byCode["ID48"][4], "2");  // 150 minutes, halves to the even hour
  EXPECT_EQ(byCode["ID48"][8], "h");
  EXPECT_TRUE(byCode["ID48"][9].isEmpty());
  EXPECT_EQ(byCode["ID1"][14], "False");
}
