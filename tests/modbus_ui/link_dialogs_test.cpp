// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <memory>
#include <optional>

#include "modbus/modbus_connection_handler.h"
#include "modbus/transaction_wait.h"
#include "modbus/ui/connection_settings.h"
#include "modbus/ui/modbus_connection_edit_dlg.h"
#include "modbus/ui/modbus_tcpip_connection_editor_dlg.h"
#include "tests/support/test_support.h"

namespace kv {
namespace {

// Looks up a child by object name and records a test failure naming the widget when none has that
// name.
template <class T>
T* Find(QWidget& w, const char* name) {
  auto* c = w.findChild<T*>(QLatin1String(name));
  EXPECT_NE(c, nullptr) << name;
  return c;
}

// Near the left edge: radio buttons and check boxes answer only on their mark and text.
void Click(QWidget& w, const char* name) {
  auto* b = Find<QAbstractButton>(w, name);
  // Clicks 6 pixels from the left, halfway down the button.
  QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2));
}

void Type(QWidget& w, const char* name, const QString& text) {
  auto* box = Find<QAbstractSpinBox>(w, name);
  // Types into the spin box's inner line edit; selecting all first makes the keys replace the old
  // text instead of adding to it.
  auto* edit = box->findChild<QLineEdit*>();
  edit->selectAll();
  QTest::keyClicks(edit, text);
}

// The first register of the device at the other end, or nothing when the read failed.
std::optional<quint16> ReadFirstRegister(TModbusConnectionHandler& link) {
  std::optional<quint16> value;
  // A value is stored only on mrSuccess; v.value(0) gives 0 if the reply held no word.
  link.ReadHoldingRegisters(0, 1, [&](const TTransactionInfo& info, const QVector<quint16>& v, int, quint16) {
    if (info.Reply == mrSuccess) value = v.value(0);
  });
  // Waits up to 5000 for the read; if nothing arrived, the result stays empty.
  WaitForTransactionsToFinish(link, {}, 5000);
  return value;
}

// The line speed a terminal holds (a pseudo-terminal keeps it without using it), or
// B0 when it cannot be read. Opening the port sets it, so a mark put there afterwards
// shows whether the port was opened again.
speed_t LineSpeed(const QString& path, std::optional<speed_t> set = {}) {
  // O_NONBLOCK keeps open from waiting for the line, and O_NOCTTY keeps the terminal from becoming
  // the controlling terminal.
  const int fd = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return B0;
  termios t{};
  speed_t speed = B0;
  if (::tcgetattr(fd, &t) == 0) {
    // Setting the speed and reading it back returns the speed the terminal actually kept.
    if (set) {
      ::cfsetispeed(&t, *set);
      ::cfsetospeed(&t, *set);
      ::tcsetattr(fd, TCSANOW, &t);
      ::tcgetattr(fd, &t);
    }
    speed = ::cfgetospeed(&t);
  }
  ::close(fd);
  return speed;
}

std::unique_ptr<TModbusConnectionHandler> SerialLink(const QString& port) {
  auto link = std::make_unique<TModbusConnectionHandler>();
  link->SetModbusConnectionType(mctRS485);
  link->SetSerialPort(port);
  // Ordinal 9 is 38400, the speed the fixture expects on the line once the port is open.
  link->SetBaudRate(9);
  link->SetParity(0);  // pseudo-terminals cannot keep parity
  link->SetReceiveTimeout(300);
  link->SetSendTimeout(300);
  link->SetMaxRetries(1);
  link->SetServerAddress(1);
  return link;
}

TEST(SerialDialogRules, BaudRatesMapOntoTheHandlersList) {
  const struct {
    int Baud, Index;
  } shown[] = {{1200, 0}, {14400, 4}, {38400, 6}, {57600, 7}, {115200, 8}, {56000, 6}, {110, 6}, {256000, 6}};
  for (const auto& c : shown) EXPECT_EQ(DialogBaudIndexOfRate(c.Baud), c.Index) << c.Baud;
  // Each dialog index converts to a handler ordinal that names the same rate.
  for (int i = 0; i < DialogBaudRateCount; ++i)
    EXPECT_EQ(TModbusConnectionHandler::BaudRates[HandlerBaudOrdinalOfDialogIndex(i)], DialogBaudRates[i]);
  // Index -1, no selection, also gives 38400.
  EXPECT_EQ(TModbusConnectionHandler::BaudRates[HandlerBaudOrdinalOfDialogIndex(-1)], 38400);

  // A custom rate that the dialog offers shows as that entry.
  TModbusConnectionHandler link;
  link.SetBaudRate(TModbusConnectionHandler::BaudRateCustom);
  link.SetCustomBaudRate(19200);
  // 19200 is offered at index 5, so the custom rate shows there.
  EXPECT_EQ(ReadSerialDialogValues(link).BaudIndex, 5);
}

TEST(SerialDialogRules, OnlyAnOpenPortWithAnotherNameIsReopened) {
  // A reopen happens only on an open port whose name has changed.
  EXPECT_FALSE(SerialReopenNeeded(true, "/dev/ttyUSB0", "/dev/ttyUSB0"));
  EXPECT_TRUE(SerialReopenNeeded(true, "/dev/ttyUSB0", "/dev/ttyUSB1"));
  EXPECT_FALSE(SerialReopenNeeded(false, "/dev/ttyUSB0", "/dev/ttyUSB1"));
}

TEST(SerialDialog, ShowsTheCurrentSettingsAndOkKeepsThemWith56000BecomingTheNearestOffered) {
  TModbusConnectionHandler link;
  link.SetSerialPort("/dev/ttyUSB7");
  link.SetBaudRate(10);  // 56000: not offered
  link.SetParity(2);
  link.SetStopBits(1);
  link.SetRefetchDelay(7);
  link.SetSendTimeout(1234);
  // The largest 32-bit value must survive the round trip through the double spin box without
  // rounding.
  link.SetReceiveTimeout(4294967295u);
  link.SetMaxRetries(3);
  link.SetUseFastSettingsForDetection(false);

  TModbusConnectionEditDlg dlg(link, "Connection settings");
  dlg.show();
  EXPECT_EQ(dlg.windowTitle(), "Connection settings");
  EXPECT_EQ(Find<QTabWidget>(dlg, "PageControl")->currentIndex(), 0);
  EXPECT_EQ(Find<QComboBox>(dlg, "CmbPort")->currentText(), "/dev/ttyUSB7");
  // 56000 is not offered, so the 38400 button, index 6, is checked.
  EXPECT_TRUE(Find<QAbstractButton>(dlg, "RgBaudRate_6")->isChecked());
  EXPECT_EQ(Find<QAbstractButton>(dlg, "RgBaudRate_6")->text(), "38400");
  EXPECT_TRUE(Find<QAbstractButton>(dlg, "RgParity_2")->isChecked());
  EXPECT_EQ(Find<QAbstractButton>(dlg, "RgParity_2")->text(), "Even");
  EXPECT_TRUE(Find<QAbstractButton>(dlg, "RgStopBits_1")->isChecked());
  EXPECT_EQ(Find<QDoubleSpinBox>(dlg, "EdReceiveTimeout")->text(), "4294967295");
  EXPECT_FALSE(Find<QCheckBox>(dlg, "ChkUseFastValues")->isChecked());

  // OK writes back ordinal 9 (38400) instead of the original 10.
  Click(dlg, "BtnOK");
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  EXPECT_EQ(link.BaudRate(), 9);  // 38400
  EXPECT_EQ(link.SerialPort(), "/dev/ttyUSB7");
  EXPECT_EQ(link.Parity(), 2);
  EXPECT_EQ(link.StopBits(), 1);
  EXPECT_EQ(link.RefetchDelay(), 7u);
  EXPECT_EQ(link.SendTimeout(), 1234u);
  EXPECT_EQ(link.ReceiveTimeout(), 4294967295u);
  EXPECT_EQ(link.MaxRetries(), 3u);
  EXPECT_FALSE(link.UseFastSettingsForDetection());
}

TEST(SerialDialog, CancelChangesNothing) {
  TModbusConnectionHandler link;
  link.SetSerialPort("/dev/ttyUSB0");
  link.SetUseFastSettingsForDetection(false);
  TModbusConnectionEditDlg dlg(link, "Connection settings");
  dlg.show();
  // A new port, another parity and the fast timing; Cancel must discard all of them.
  Find<QComboBox>(dlg, "CmbPort")->setEditText("/dev/ttyUSB3");
  Click(dlg, "RgParity_1");
  Click(dlg, "BtnSetFastValues");
  Click(dlg, "BtnCancel");
  EXPECT_EQ(dlg.result(), QDialog::Rejected);
  EXPECT_EQ(link.SerialPort(), "/dev/ttyUSB0");
  // Parity 2 and a receive time-out of 1000 are what a new handler holds, since this test never
  // set them.
  EXPECT_EQ(link.Parity(), 2);
  EXPECT_EQ(link.ReceiveTimeout(), 1000u);
  EXPECT_FALSE(link.UseFastSettingsForDetection());
}

TEST(SerialDialog, TheTwoButtonsFillTheirTimingAndCheckTheBox) {
  const struct {
    const char* Button;
    quint32 Refetch, Send, Receive, Retries;
  } cases[] = {{"BtnSetFastValues", 0, 100, 100, 1}, {"BtnSetDefaultValues", 0, 1000, 1000, 5}};
  for (const auto& c : cases) {
    TModbusConnectionHandler link;
    link.SetRefetchDelay(50);
    link.SetSendTimeout(700);
    link.SetReceiveTimeout(800);
    link.SetMaxRetries(9);
    link.SetUseFastSettingsForDetection(false);
    TModbusConnectionEditDlg dlg(link, "Connection settings");
    dlg.show();
    // The timing buttons are on the second page.
    Find<QTabWidget>(dlg, "PageControl")->setCurrentIndex(1);
    Click(dlg, c.Button);
    Click(dlg, "BtnOK");
    EXPECT_EQ(link.RefetchDelay(), c.Refetch) << c.Button;
    EXPECT_EQ(link.SendTimeout(), c.Send) << c.Button;
    EXPECT_EQ(link.ReceiveTimeout(), c.Receive) << c.Button;
    EXPECT_EQ(link.MaxRetries(), c.Retries) << c.Button;
    EXPECT_TRUE(link.UseFastSettingsForDetection()) << c.Button;
  }
}

TEST(SerialDialog, EveryFieldIsFoundByItsCaptionAndReachedByKeyboard) {
  TModbusConnectionHandler link;
  TModbusConnectionEditDlg dlg(link, "Connection settings");
  const struct {
    const char* Field;
    const char* Name;
  } fields[] = {{"CmbPort", "Serial Port:"},
                {"EdRefetchDelay", "Refetch Delay [ms]:"},
                {"EdSendTimeout", "Send Timeout [ms]:"},
                {"EdReceiveTimeout", "Receive Timeout [ms]:"},
                {"EdMaxRetries", "Maximum Retries:"}};
  for (const auto& f : fields) {
    QWidget* w = Find<QWidget>(dlg, f.Field);
    EXPECT_EQ(w->accessibleName(), f.Name);
    // The field must take focus from the Tab key.
    EXPECT_NE(w->focusPolicy() & Qt::TabFocus, 0) << f.Field;
    bool hasBuddy = false;
    // A label whose buddy is the field lets the label's mnemonic move focus to it.
    for (QLabel* l : dlg.findChildren<QLabel*>()) hasBuddy |= l->buddy() == w;
    EXPECT_TRUE(hasBuddy) << f.Field;
  }
  EXPECT_EQ(Find<QWidget>(dlg, "EdMaxRetries")->toolTip(),
            "Number of trimes to retry a failed read or write operation");
  EXPECT_EQ(Find<QDoubleSpinBox>(dlg, "EdMaxRetries")->minimum(), 1);
  EXPECT_TRUE(Find<QPushButton>(dlg, "BtnOK")->isDefault());
}

TEST(SerialDialog, TabWalksTheLineSettingsInOrderAndMnemonicsReachTheFields) {
  TModbusConnectionHandler link;
  TModbusConnectionEditDlg dlg(link, "Connection settings");
  dlg.show();
  // Key events reach the focus widget only in an active window.
  QApplication::setActiveWindow(&dlg);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
  Find<QWidget>(dlg, "CmbPort")->setFocus();
  // Tab enters each radio group at its checked entry.
  for (const char* next : {"RgBaudRate_6", "RgParity_2", "RgStopBits_0"}) {
    // Each Tab lands on the checked button of the next radio group: baud index 6, parity 2, stop
    // bits 0.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget()->objectName().toStdString(), next);
  }
  Find<QTabWidget>(dlg, "PageControl")->setCurrentIndex(1);
  // Alt+M reaches Maximum Retries and Alt+E reaches Receive Timeout through the mnemonics of their
  // labels.
  QTest::keyClick(&dlg, Qt::Key_M, Qt::AltModifier);
  EXPECT_EQ(QApplication::focusWidget()->objectName().toStdString(), "EdMaxRetries");
  QTest::keyClick(&dlg, Qt::Key_E, Qt::AltModifier);
  EXPECT_EQ(QApplication::focusWidget()->objectName().toStdString(), "EdReceiveTimeout");
}

// A port opened on one pseudo-terminal pair, a second pair with another device.
class SerialDialogOnALine : public ::testing::Test {
 protected:
  void SetUp() override {
    QString err;
    ASSERT_TRUE(Pty1.Start(&err)) << err.toStdString();
    ASSERT_TRUE(Pty2.Start(&err)) << err.toStdString();
    // The first register reads 11 on one line and 22 on the other, so a read shows which device
    // the link reached.
    ASSERT_TRUE(Sim1.StartRtu(Pty1.B(), "0-9 11\n", {}, &err)) << err.toStdString();
    ASSERT_TRUE(Sim2.StartRtu(Pty2.B(), "0-9 22\n", {}, &err)) << err.toStdString();
    Link = SerialLink(Pty1.A());
    // Each test starts with the port open.
    Link->SetConnected(true);
    ASSERT_TRUE(Link->Connected());
    ASSERT_EQ(ReadFirstRegister(*Link), 11);
  }
  test::TPtyPair Pty1, Pty2;
  test::TDevSim Sim1, Sim2;
  std::unique_ptr<TModbusConnectionHandler> Link;
};

TEST_F(SerialDialogOnALine, OkWithoutChangesKeepsThePortOpen) {
  // Opening left 38400 on the line; marking it 1200 reveals any reopen, because a reopen would set
  // 38400 again.
  ASSERT_EQ(LineSpeed(Pty1.A()), B38400);
  ASSERT_EQ(LineSpeed(Pty1.A(), B1200), B1200);
  TModbusConnectionEditDlg dlg(*Link, "Connection settings");
  dlg.show();
  Click(dlg, "BtnOK");
  EXPECT_FALSE(dlg.Reopened());
  EXPECT_EQ(LineSpeed(Pty1.A()), B1200) << "the port was opened again";
  EXPECT_TRUE(Link->Connected());
  EXPECT_EQ(Link->SerialPort(), Pty1.A());
  EXPECT_EQ(ReadFirstRegister(*Link), 11);
}

TEST_F(SerialDialogOnALine, AnotherPortNameClosesAppliesAndReopensOnTheNewPort) {
  TModbusConnectionEditDlg dlg(*Link, "Connection settings");
  dlg.show();
  auto* port = Find<QComboBox>(dlg, "CmbPort");
  port->lineEdit()->selectAll();
  QTest::keyClicks(port->lineEdit(), Pty2.A());
  // Button 8 is 115200, which the handler stores as ordinal 12.
  Click(dlg, "RgBaudRate_8");
  Click(dlg, "BtnOK");
  EXPECT_TRUE(dlg.Reopened());
  EXPECT_TRUE(Link->Connected());
  EXPECT_EQ(Link->SerialPort(), Pty2.A());
  EXPECT_EQ(Link->BaudRate(), 12);  // 115200
  EXPECT_EQ(LineSpeed(Pty2.A()), B115200) << "the new port was opened with the new rate";
  // With the first simulator's log cleared, an empty log after the read shows the request went
  // only to the second line.
  Sim1.ClearLog();
  EXPECT_EQ(ReadFirstRegister(*Link), 22);
  EXPECT_TRUE(Sim1.Requests().isEmpty());
}

TEST_F(SerialDialogOnALine, APortThatCannotBeReopenedStaysClosedWithoutAMessage) {
  TModbusConnectionEditDlg dlg(*Link, "Connection settings");
  dlg.show();
  auto* port = Find<QComboBox>(dlg, "CmbPort");
  port->lineEdit()->selectAll();
  // A name with no terminal behind it: OK still accepts, keeps the name and leaves the link
  // disconnected.
  QTest::keyClicks(port->lineEdit(), Pty1.A() + "-gone");
  Click(dlg, "BtnOK");
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  EXPECT_FALSE(Link->Connected());
  EXPECT_EQ(Link->SerialPort(), Pty1.A() + "-gone");
}

TEST(TCPDialog, OkAppliesTheFourFieldsAndConnects) {
  test::TDevSim sim;
  QString err;
  ASSERT_TRUE(sim.StartTcp("0-9 33\n", {}, &err)) << err.toStdString();
  TModbusConnectionHandler link;
  link.SetModbusConnectionType(mctTCPIP);
  link.SetServerAddress(0x7F000001);
  // 502 is a new handler's port, and the dialog shows it before anything is typed.
  ASSERT_EQ(link.TCPIPPort(), 502);

  TModbusTCPIPConnectionEditorDlg dlg(link);
  dlg.show();
  EXPECT_EQ(dlg.windowTitle(), "Connection settings");
  EXPECT_EQ(Find<QDoubleSpinBox>(dlg, "EdTCPIPPort")->text(), "502");
  EXPECT_EQ(Find<QDoubleSpinBox>(dlg, "EdTCPIPPort")->accessibleName(), "TCP/IP port:");
  EXPECT_EQ(Find<QDoubleSpinBox>(dlg, "EdTCPIPPort")->maximum(), 65535);
  EXPECT_EQ(Find<QDoubleSpinBox>(dlg, "EdTimeout")->maximum(), 2147483647);
  // Typing the text, rather than calling setValue, makes the dialog see the entry as a user would.
  Type(dlg, "EdTCPIPPort", QString::number(sim.TcpPort()));
  Type(dlg, "EdConnectionTimeout", "300");
  Type(dlg, "EdReadTimeout", "400");
  Type(dlg, "EdTimeout", "500");
  EXPECT_FALSE(link.Connected());
  // OK stores all four fields and connects to the typed port.
  Click(dlg, "BtnOK");

  EXPECT_EQ(link.TCPIPPort(), sim.TcpPort());
  EXPECT_EQ(link.ConnectionTimeout(), 300);
  EXPECT_EQ(link.ReadTimeout(), 400);
  EXPECT_EQ(link.Timeout(), 500);
  EXPECT_TRUE(link.Connected());
  EXPECT_EQ(ReadFirstRegister(link), 33);
}

TEST(TCPDialog, OkWithNobodyListeningLeavesTheLinkDisconnected) {
  TModbusConnectionHandler link;
  link.SetModbusConnectionType(mctTCPIP);
  link.SetServerAddress(0x7F000001);
  TModbusTCPIPConnectionEditorDlg dlg(link);
  dlg.show();
  // Nothing listens on this port: OK still accepts and stores the time-out, but the connect fails.
  Type(dlg, "EdTCPIPPort", QString::number(test::FreeLoopbackPort()));
  Type(dlg, "EdConnectionTimeout", "300");
  Click(dlg, "BtnOK");
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  EXPECT_EQ(link.ConnectionTimeout(), 300);
  EXPECT_FALSE(link.Connected());
  // With no connection the read gives no value.
  EXPECT_EQ(ReadFirstRegister(link), std::nullopt);
}

TEST(TCPDialog, CancelLeavesTheClientAsItWas) {
  TModbusConnectionHandler link;
  link.SetModbusConnectionType(mctTCPIP);
  TModbusTCPIPConnectionEditorDlg dlg(link);
  dlg.show();
  Type(dlg, "EdTCPIPPort", "1502");
  Click(dlg, "BtnCancel");
  EXPECT_EQ(link.TCPIPPort(), 502);
  EXPECT_FALSE(link.Connected());
}

TEST(LinkDialogs, EachOpensOnlyForItsOwnLinkKind) {
  // Should a dialog open anyway, it is cancelled rather than left waiting.
  int opened = 0;
  // Every 20 the timer finds any modal dialog, counts it and rejects it, so the counter shows how
  // many dialogs opened and none of them blocks the test.
  QTimer closer;
  QObject::connect(&closer, &QTimer::timeout, [&] {
    if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
      ++opened;
      d->reject();
    }
  });
  closer.start(20);
  TModbusConnectionHandler link;
  link.SetModbusConnectionType(mctTCPIP);
  // The RS-485 details call on a TCP link opens no dialog and returns false.
  EXPECT_FALSE(RS485ConnectionDetails(link));
  EXPECT_EQ(opened, 0);
  // The matching dialog opens; because the timer rejects it, the call returns false.
  EXPECT_FALSE(TCPIPConnectionDetails(link));
  EXPECT_EQ(opened, 1);
  link.SetModbusConnectionType(mctRS485);
  EXPECT_FALSE(TCPIPConnectionDetails(link));
  EXPECT_EQ(opened, 1);
  // With the kind switched to RS-485, the roles swap: only the serial dialog opens.
  EXPECT_FALSE(RS485ConnectionDetails(link));
  EXPECT_EQ(opened, 2);
}

}  // namespace
}  // namespace kv
