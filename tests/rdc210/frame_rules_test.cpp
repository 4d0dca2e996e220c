// SPDX-License-Identifier: GPL-3.0-or-later
// What the controller's device frame decides without widgets: the status memo's alarm
// block, the commissioning password, the relay-output selector and the tab rule.
#include <gtest/gtest.h>

#include <QRegularExpression>

#include "devices/rdc210/rdc210_properties.h"
#include "devices/rdc210/models/frame_rules.h"
#include "devices/rdc210/models/frame_status_text.h"
#include "devices/rdc210/rdc210_labels.h"

using namespace kv;
using namespace kv::rdc210;

// One alarm and two status lines give 8 lines: a framed three-line title, the alarm line, a
// closing row of stars, a blank line and the status lines in their order.
TEST(FrameStatusText, AlarmBlockFramesTheAlarmsAboveTheStatusLines) {
  const QStringList lines = StatusMemoLines({AlarmLine("E01", "Sensor fault")}, {"S02 = 3.0", "S03 = 4.0"});
  const QString stars(78, '*');
  ASSERT_EQ(lines.size(), 8);
  EXPECT_EQ(lines[0], stars);
  // 70 stars left over: 35 on each side.
  EXPECT_EQ(lines[1], QString(35, '*') + " Alarms " + QString(35, '*'));
  EXPECT_EQ(lines[2], stars);
  // An alarm line is indented by two spaces, with a full stop after its code.
  EXPECT_EQ(lines[3], "  E01. Sensor fault");
  EXPECT_EQ(lines[4], stars);
  EXPECT_EQ(lines[5], "");
  EXPECT_EQ(lines.mid(6), (QStringList{"S02 = 3.0", "S03 = 4.0"}));
  // No alarm: no block.
  EXPECT_EQ(StatusMemoLines({}, {"S02 = 3.0"}), QStringList{"S02 = 3.0"});
  // An odd remainder leaves the shorter run on the left.
  EXPECT_EQ(CentredInStars(" Alarm ", 78), QString(35, '*') + " Alarm " + QString(36, '*'));
}

TEST(FrameStatusText, DebugListsNameInvalidAndValidRowsAndTheGroups) {
  auto props = TDeviceProperties::Create<TRDC210Properties>();
  TParameterHandler* h = props->ParamHandler();
  // DebugListLines reads the handler as DownloadSelection leaves it, so the call must come first.
  h->DownloadSelection();  // fills the valid and invalid rows for the description's version
  const QStringList lines = DebugListLines(*h);
  // indexOf gives -1 for a missing heading. The ASSERT_GE at 1 also requires at least one line
  // above "Invalid items".
  const int invalid = int(lines.indexOf("Invalid items")), valid = int(lines.indexOf("Valid items"));
  ASSERT_GE(invalid, 1);
  ASSERT_GT(valid, invalid);
  EXPECT_GT(lines.indexOf("ReadGroupList"), valid);
  EXPECT_GT(lines.indexOf("WriteGroupList"), lines.indexOf("ReadGroupList"));
  EXPECT_TRUE(lines.filter(QRegularExpression("^R01\t")).size() == 1) << "R01 is valid on every controller";
  // Each row line starts with a three-character code (an upper-case letter, then letters or
  // digits) and a tab, and must have exactly six tab-separated fields.
  for (const QString& l : lines.filter(QRegularExpression("^[A-Z][A-Z0-9]{2}\t")))
    EXPECT_EQ(l.split('\t').size(), 6) << l.toStdString();
}

// JudgePassword takes the entry, the right number and the attempt counter by reference. The
// counter carries over from case to case.
TEST(FrameRules, CommissioningPasswordCountsOnlyWrongNumbers) {
  struct TCase {
    QString Entry;
    TPasswordOutcome Outcome;
    int Attempts;
  };
  int attempts = 0;
  // "000" and text are outside the range: refused, not counted; the fourth wrong one ends it.
  for (const TCase& c : {TCase{"000", poOutOfRange, 0}, TCase{"abc", poOutOfRange, 0}, TCase{"122", poInvalid, 1},
                         TCase{"123", poAccepted, 1}, TCase{"001", poInvalid, 2}, TCase{"000", poOutOfRange, 2},
                         TCase{"999", poInvalid, 3}, TCase{"998", poTooMany, 4}}) {
    // Traced: "122" is wrong, so 1; "123" is accepted but leaves the count at 1; "001" gives 2;
    // "000" is out of range and stays 2; "999" gives 3; "998" makes 4 and returns poTooMany.
    EXPECT_EQ(JudgePassword(c.Entry, 123, attempts), c.Outcome) << c.Entry.toStdString();
    EXPECT_EQ(attempts, c.Attempts) << c.Entry.toStdString();
  }
  // With true as its first argument the check passes at 3 attempts and fails at 4. With false it
  // fails even at 0.
  EXPECT_FALSE(PasswordCheckPassed(true, 4));
  EXPECT_TRUE(PasswordCheckPassed(true, 3));
  EXPECT_FALSE(PasswordCheckPassed(false, 0));
  EXPECT_EQ(PasswordMessage(poTooMany, "RDC 210"),
            "Too many attempts writing configuration to RDC 210 with invalid commissioning password");
  EXPECT_EQ(PasswordMessage(poOutOfRange, "RDC 210"), "Commissioning password must be between 1 and 999");
}

TEST(FrameRules, RelaySelectorAndOutputs) {
  struct TCase {
    int Functions, Previous;
    QStringList Items;
    int Index;
    bool Enabled;
  };
  // With one function, a previous value of 1 keeps index 1 and 2 gives index 0. Two functions add
  // the combined item, which is chosen and locked.
  for (const TCase& c : {TCase{1, 1, {"DO 5", "DO 6"}, 1, true}, TCase{1, 2, {"DO 5", "DO 6"}, 0, true},
                         TCase{0, 0, {"DO 5", "DO 6"}, 0, true}, TCase{2, 1, {"DO 5", "DO 6", "DO 5 and 6"}, 2, false}}) {
    const TSSRSelector s = SSRSelector(c.Functions, c.Previous);
    EXPECT_EQ(s.Items, c.Items) << c.Functions << "/" << c.Previous;
    EXPECT_EQ(s.Index, c.Index) << c.Functions << "/" << c.Previous;
    EXPECT_EQ(s.Enabled, c.Enabled) << c.Functions << "/" << c.Previous;
  }
  // Choice 0 starts on channel 5 and choice 1 on channel 6 with 5 second. Choice 2 uses 5 then 6.
  EXPECT_EQ(SSRChannelsOfChoice(0).First, 5);
  EXPECT_EQ(SSRChannelsOfChoice(1).First, 6);
  EXPECT_EQ(SSRChannelsOfChoice(1).Second, 5);
  EXPECT_EQ(SSRChannelsOfChoice(2).First, 5);
  EXPECT_EQ(SSRChannelsOfChoice(2).Second, 6);
}

TEST(FrameRules, TabsFollowTheModeAndTheConnection) {
  // A false first argument shows nothing but SystemReadWrite. True with a false second argument
  // shows the four setup tabs and hides Status, Actions and SystemReadWrite. Both true adds Status
  // and Actions.
  const TTabVisibility none = TabVisibility(false, true);
  EXPECT_FALSE(none.QuickSetup || none.IOConfiguration || none.Details || none.Status || none.Actions ||
               none.ParameterInfo);
  EXPECT_TRUE(none.SystemReadWrite);
  const TTabVisibility offline = TabVisibility(true, false);
  EXPECT_TRUE(offline.QuickSetup && offline.IOConfiguration && offline.Details && offline.ParameterInfo);
  EXPECT_FALSE(offline.Status || offline.Actions || offline.SystemReadWrite);
  const TTabVisibility all = TabVisibility(true, true);
  EXPECT_TRUE(all.Status && all.Actions);
  // Versions: the legacy analogue inputs end at 1.70, the application panel starts at 1.60.
  EXPECT_TRUE(UsesLegacyAnalogInputs(1, 69));
  // The legacy inputs end at minor version 70, and no 2.x version uses them.
  EXPECT_FALSE(UsesLegacyAnalogInputs(1, 70));
  EXPECT_FALSE(UsesLegacyAnalogInputs(2, 5));
  EXPECT_FALSE(ShowsApplicationPanel(1, 59));
  EXPECT_TRUE(ShowsApplicationPanel(1, 60));
  EXPECT_TRUE(ShowsApplicationPanel(2, 0));
}

// With a first argument of 0, the second argument -1, 0, 1 and 2 maps to 0, 1, 3 and 4. With a
// second argument of -1, the first argument 1, 2 and 3 maps to 2, 5 and 6.
TEST(FrameRules, PredefinedApplicationNumbers) {
  EXPECT_EQ(PredefinedApplicationNumber(0, 0), 1);
  EXPECT_EQ(PredefinedApplicationNumber(0, 1), 3);
  EXPECT_EQ(PredefinedApplicationNumber(0, 2), 4);
  EXPECT_EQ(PredefinedApplicationNumber(0, -1), 0);
  EXPECT_EQ(PredefinedApplicationNumber(1, -1), 2);
  EXPECT_EQ(PredefinedApplicationNumber(2, -1), 5);
  EXPECT_EQ(PredefinedApplicationNumber(3, -1), 6);
}

TEST(FrameRules, IOCheckTexts) {
  EXPECT_EQ(TooManyFunctionsLine(ioDigitalOut), "  - there are too many digital outputs defined");
  // A read-back reset is reported as two text lines followed by a row of 60 stars.
  EXPECT_EQ(IOReadBackResetLines(ioAnalogIn),
            (QStringList{"Error in configuration of analog inputs read from controller",
                         "  Shown configuration is reset to default", QString(60, '*')}));
  // With no problem lines there is no report at all, not even the heading.
  EXPECT_EQ(IOCheckReport({}), QStringList{});
  EXPECT_EQ(IOCheckReport({CurrentInputsLine()}).first(), "Error in I/O configuration:");
}
