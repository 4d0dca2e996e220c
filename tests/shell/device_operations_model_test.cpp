// SPDX-License-Identifier: GPL-3.0-or-later
// The decisions of a read or write over one device or a list: the synchronisation label,
// the per-device headers and which error box comes with what text.
#include <gtest/gtest.h>

#include <QLocale>

#include "shell/device_operations_model.h"

using namespace kv;

namespace {
const QDateTime kNow(QDate(2026, 3, 4), QTime(10, 5));
}

TEST(DeviceTransferRun, OutcomesOfOneDevice) {
  struct Case {
    const char* name;
    TTransferKind kind;
    bool panel;
    bool ok;
    QStringList errors;
    QString label;
    QString box;
  };
  const QString done = "Settings synchronized: " + QLocale().toString(kNow, QLocale::ShortFormat);
  const QString failed = "Settings not succesfully synchronized.";
  const Case cases[] = {
      {"read ok", tkRead, false, true, {}, done, ""},
      {"write ok", tkWrite, false, true, {}, done, ""},
      {"read fails", tkRead, false, false, {"timeout", "R01"}, failed, "Error reading settings:\ntimeout\nR01"},
      {"write fails", tkWrite, false, false, {"refused"}, failed, "Error writing settings:\nrefused"},
      // A transfer whose errors are only blanks shows no box (an empty one would tell
      // nothing), yet the label says it failed.
      {"write fails with blanks", tkWrite, false, false, {" ", ""}, failed, ""},
      {"write fails without a word", tkWrite, false, false, {}, failed, ""},
      {"read fails without a word", tkRead, false, false, {}, failed, ""},
      // In a list each device's errors come under its number.
      {"panel read fails", tkRead, true, false, {"timeout"}, failed, "Error reading settings:\nDevice 2:\ntimeout"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TDeviceTransferRun run(c.kind, c.panel);
    run.StartDevice(true);
    EXPECT_EQ(run.LastSync(), "Settings synchronized: working...");
    // The box waits for the last device.
    run.DeviceDone(2, c.ok, c.errors, false, kNow);
    EXPECT_EQ(run.ErrorBoxText(), "");
    EXPECT_EQ(run.LastSync(), "Settings synchronized: working...");
    TDeviceTransferRun last(c.kind, c.panel);
    last.StartDevice(true);
    last.DeviceDone(2, c.ok, c.errors, true, kNow);
    EXPECT_EQ(last.LastSync(), c.label);
    EXPECT_EQ(last.ErrorBoxText(), c.box);
    EXPECT_EQ(last.ConnectionErrorText(), "");
  }
}

TEST(DeviceTransferRun, ListWithAFailureInTheMiddleAndUnreachableDevices) {
  TDeviceTransferRun run(tkRead, true);
  run.StartDevice(true);
  run.DeviceDone(1, true, {}, false, kNow);
  run.ConnectionFailed(2);
  run.StartDevice(false);
  run.DeviceDone(3, false, {"bad"}, true, kNow);
  EXPECT_EQ(run.LastSync(), "Settings not succesfully synchronized.");
  EXPECT_EQ(run.ErrorBoxText(), "Error reading settings:\nDevice 3:\nbad");
  EXPECT_EQ(run.ConnectionErrorText(), "Connection errors:\nCould not read settings from Device 2");

  TDeviceTransferRun single(tkWrite, false);
  single.ConnectionFailed(0);
  EXPECT_EQ(single.ConnectionErrorText(), "Connection errors:\nCould not write settings to Device");
  EXPECT_EQ(single.LastSync(), "");  // the label keeps what it showed
}
