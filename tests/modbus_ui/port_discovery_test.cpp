// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include <stdexcept>

#include "base/ini_file.h"
#include "modbus/ui/com_info_list.h"
#include "modbus/ui/com_port_combo.h"
#include "modbus/ui/pkz_usb.h"
#include "tests/support/test_support.h"

namespace kv {
namespace {

// The longer name comes first, so a match without the closing parenthesis picks it.
TCOMInfoList SamplePorts() {
  // Four entries whose indexes 0 to 3 the lookup and combo tests below rely on: COM12, COM1,
  // /dev/ttyUSB10 and /dev/ttyUSB1.
  TCOMInfoList list;
  list << MakeCOMInfo("USB Serial Port", "COM12") << MakeCOMInfo("USB Serial Port", "COM1")
       << MakeCOMInfo("FT232R USB UART", "/dev/ttyUSB10") << MakeCOMInfo("CP2102 USB to UART", "/dev/ttyUSB1");
  return list;
}

TEST(COMInfoList, FriendlyNameIsTheDescriptionWithThePortInParentheses) {
  // The text is the description followed by the port in parentheses; an empty description falls
  // back to "Serial port".
  EXPECT_EQ(MakeCOMInfo("FT232R USB UART", "/dev/ttyUSB0").FriendlyName, "FT232R USB UART (/dev/ttyUSB0)");
  EXPECT_EQ(MakeCOMInfo("", "/dev/ttyS0").FriendlyName, "Serial port (/dev/ttyS0)");
}

TEST(COMInfoList, IndexOfPortMatchesTheWholeNameInParentheses) {
  const TCOMInfoList list = SamplePorts();
  const struct {
    const char* Port;
    int Index;
  } cases[] = {{"com12", 0},         {"COM1", 1},         {"com1", 1},          {"COM3", -1},
               {"/dev/ttyUSB10", 2}, {"/dev/ttyUSB1", 3}, {"/DEV/TTYUSB1", 3}, {"/dev/ttyUSB", -1},
               {"", -1}};
  // Lookup ignores case ("com12" gives 0, "/DEV/TTYUSB1" gives 3) and needs the whole port: "COM1"
  // gives 1 although COM12 comes first, while the prefix "/dev/ttyUSB", an unknown port and the
  // empty string all give -1.
  for (const auto& c : cases) EXPECT_EQ(list.IndexOfPort(c.Port), c.Index) << c.Port;
}

TEST(COMPortCombo, ListsFriendlyNamesAndTakesATypedPath) {
  TCOMPortCombo combo;
  combo.SetPorts(SamplePorts());
  ASSERT_EQ(combo.count(), 4);
  // Items show the friendly name, while selection below works with the bare port path.
  EXPECT_EQ(combo.itemText(3), "CP2102 USB to UART (/dev/ttyUSB1)");

  combo.SetSelectedCOMPort("/dev/ttyUSB1");
  EXPECT_EQ(combo.currentIndex(), 3);
  EXPECT_EQ(combo.SelectedCOMPort(), "/dev/ttyUSB1");

  // A pseudo-terminal is never listed: the user types its path.
  combo.show();
  // Selecting all first makes the typed keys replace the shown entry instead of appending to it.
  combo.lineEdit()->selectAll();
  QTest::keyClicks(combo.lineEdit(), "/tmp/kv/ptyA ");
  // The typed trailing space is not part of the returned path.
  EXPECT_EQ(combo.SelectedCOMPort(), "/tmp/kv/ptyA");
  EXPECT_EQ(combo.count(), 4) << "a typed path is no new list entry";

  // A refresh keeps the choice, listed or typed.
  combo.SetPorts(TCOMInfoList{});
  // Emptying the list does not drop the typed path.
  EXPECT_EQ(combo.SelectedCOMPort(), "/tmp/kv/ptyA");
  combo.SetSelectedCOMPort("/dev/ttyUSB10");
  TCOMInfoList reordered;
  reordered << MakeCOMInfo("FT232R USB UART", "/dev/ttyUSB10") << MakeCOMInfo("", "/dev/ttyS0");
  combo.SetPorts(reordered);
  // The selection follows the path, which now sits at index 0 rather than its old index 2.
  EXPECT_EQ(combo.currentIndex(), 0);
  EXPECT_EQ(combo.SelectedCOMPort(), "/dev/ttyUSB10");
}

TEST(COMPortCombo, SelectionPersistsAsGeneralCOM) {
  test::TTempDir dir;
  const std::string file = dir.File("settings.ini").toStdString();
  {
    TCOMPortCombo combo;
    combo.SetPorts(SamplePorts());
    combo.SetSelectedCOMPort("/dev/ttyUSB10");
    TIniFile ini(file);
    // The combo writes its bare path into the INI object; UpdateFile writes it out before the
    // block ends, so the INI opened below can read it back from the file.
    combo.SaveSelectedCOMPort(ini);
    ini.UpdateFile();
  }
  const TIniFile ini(file);
  EXPECT_EQ(ini.ReadString("General", "COM"), "/dev/ttyUSB10");
  TCOMPortCombo combo;
  combo.SetPorts(SamplePorts());
  combo.LoadSelectedCOMPort(ini);
  // Index 2 is /dev/ttyUSB10 in the sample list, so the saved path is found again among the listed
  // entries.
  EXPECT_EQ(combo.currentIndex(), 2);
}

TEST(USBPoll, ReportsArrivalAndRemovalOfPorts) {
  QStringList present{"/dev/ttyUSB0"};
  bool failRead = false;
  // The second argument supplies the current port list; it captures by reference, so the test can
  // change the present ports and make the read throw between polls.
  TpkzUSB usb(nullptr, [&] {
    if (failRead) throw std::runtime_error("no device list");
    return present;
  });
  // The poll timer runs from construction at 1000 ms, but the tests call Poll directly instead of
  // waiting for it.
  EXPECT_TRUE(usb.Timer().isActive());
  EXPECT_EQ(usb.Timer().interval(), 1000);
  QStringList arrived, removed;
  QObject::connect(&usb, &TpkzUSB::arrived, [&](const QString& p) { arrived << p; });
  QObject::connect(&usb, &TpkzUSB::removed, [&](const QString& p) { removed << p; });

  usb.Poll();  // the ports present at creation are no news
  EXPECT_TRUE(arrived.isEmpty() && removed.isEmpty());

  present << "/dev/ttyUSB1";
  usb.Poll();
  // A second poll over the same list reports nothing, so the new port appears in arrived only
  // once.
  usb.Poll();
  EXPECT_EQ(arrived, QStringList{"/dev/ttyUSB1"});
  EXPECT_TRUE(removed.isEmpty());

  present = QStringList{"/dev/ttyUSB1", "/dev/ttyACM0"};
  // One poll reports both directions: /dev/ttyUSB0 left, /dev/ttyACM0 came, and /dev/ttyUSB1,
  // still present, is reported neither way.
  usb.Poll();
  EXPECT_EQ(removed, QStringList{"/dev/ttyUSB0"});
  EXPECT_EQ(arrived, (QStringList{"/dev/ttyUSB1", "/dev/ttyACM0"}));

  // A list that cannot be read is no change, and the next poll still reports.
  failRead = true;
  usb.Poll();
  failRead = false;
  present.clear();
  usb.Poll();
  // The failed read changed nothing, so this poll compares the empty list with {/dev/ttyUSB1,
  // /dev/ttyACM0} and reports both as removed after the earlier /dev/ttyUSB0; no arrival is added.
  EXPECT_EQ(removed, (QStringList{"/dev/ttyUSB0", "/dev/ttyUSB1", "/dev/ttyACM0"}));
  EXPECT_EQ(arrived.size(), 2);
}

TEST(USBPoll, AFailingHandlerDoesNotStopFurtherNotices) {
  QStringList present;
  TpkzUSB usb(nullptr, [&] { return present; });
  QStringList arrived;
  QObject::connect(&usb, &TpkzUSB::arrived, [&](const QString& p) {
    arrived << p;
    // Only the first notice throws, so the test can check that the same poll still delivers
    // /dev/ttyUSB1 and the next poll /dev/ttyUSB2.
    if (arrived.size() == 1) throw std::runtime_error("handler failed");
  });
  present << "/dev/ttyUSB0" << "/dev/ttyUSB1";
  usb.Poll();
  present << "/dev/ttyUSB2";
  usb.Poll();
  EXPECT_EQ(arrived, (QStringList{"/dev/ttyUSB0", "/dev/ttyUSB1", "/dev/ttyUSB2"}));
}

}  // namespace
}  // namespace kv
