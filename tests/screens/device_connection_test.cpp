// SPDX-License-Identifier: GPL-3.0-or-later
// The connection page connects to simulated devices over loopback TCP and a
// pseudo-terminal pair, identifies them and shows what it found; its rules without widgets.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>

#include "base/ini_file.h"
#include "devices/device_family_registry.h"
#include "model/process_state.h"
#include "modbus/modbus_connection_handler.h"
#include "screens/device_connection_model.h"
#include "screens/frame_device_connection.h"
#include "tests/support/test_support.h"
#include "update/version_handler.h"
#include "widgets/grid.h"
#include "widgets/grid_model.h"
#include "widgets/ipv4_edit.h"
#include "widgets/toggle_switch.h"
#include "widgets/visual_style.h"

using namespace kv;

namespace {

constexpr quint32 kLoopback = 0x7F000001u;

// The page over a real link, with every event it raises written down.
struct TPage {
  TModbusConnectionHandler Handler;
  TFrameDeviceConnection Frame;
  QStringList Messages;
  QList<TDeviceType> TypeChanges;
  int WrongSW = 0;
  QStringList WaitTexts;
  TDeviceVersion Before = CurrentDeviceVersion();

  explicit TPage(const TIniFile& ini = TIniFile()) {
    Handler.LoadFromIni(ini);
    Handler.SetConnectionTimeout(1000);
    Handler.SetReadTimeout(1000);
    Handler.SetTimeout(1000);
    Frame.OnMessageDlg = [this](QObject*, const QString& msg, int, QMessageBox::StandardButtons, QMessageBox::Icon) {
      Messages << msg;
      return QMessageBox::Ok;
    };
    Frame.OnDeviceTypeChanged = [this](QObject*, TDeviceType t) { TypeChanges << t; };
    Frame.OnWrongDeviceSW = [this] { ++WrongSW; };
    Frame.OnWaitMessage = [this](const QString& t) { WaitTexts << t; };
    Frame.resize(760, 620);
  }
  ~TPage() { SetCurrentDeviceVersion(Before); }

  void ConnectTcp(quint16 port) {
    Handler.SetModbusConnectionType(mctTCPIP);
    Handler.SetTCPIPPort(port);
    Frame.SetConnectionHandler(&Handler);
    Frame.findChild<TIPv4Edit*>("EdIPAddress")->SetAddress(kLoopback);
    Frame.findChild<QPushButton*>("BtnConnectTCP")->click();
  }
  void ConnectRtu(const QString& port) {
    Handler.SetModbusConnectionType(mctRS485);
    Frame.SetConnectionHandler(&Handler);
    Frame.SetSelectedCOMPort(port);
    Frame.findChild<QPushButton*>("BtnConnect")->click();
  }

  QString Status() const { return Frame.findChild<QLabel*>("LblStatus")->text(); }
  QString Info(const QString& header) const {
    const TKvGridModel* m = Frame.findChild<TKvGrid*>("GridDeviceInfo")->Model();
    for (int r = 0; r < m->RowCount(); ++r)
      if (m->Cell(r, 0) == header) return m->Cell(r, 1);
    return QStringLiteral("<missing>");
  }
  // Every value cell of the grid, to see that something other than "-" is shown.
  QStringList InfoValues() const {
    const TKvGridModel* m = Frame.findChild<TKvGrid*>("GridDeviceInfo")->Model();
    QStringList v;
    for (int r = 0; r < m->RowCount(); ++r) v << m->Cell(r, 1);
    return v;
  }
};

// Renders the page as the user sees it, in both styles, when a folder for pictures is given.
void Shoot(TFrameDeviceConnection& frame, const QString& name) {
  const QString dir = qEnvironmentVariable("KV_SCREENSHOT_DIR");
  if (dir.isEmpty()) return;
  QDir().mkpath(dir);
  for (const QString& style : {QStringLiteral("Orrimet"), QStringLiteral("Onyx Blue")}) {
    ApplyVisualStyle(style);
    frame.show();
    QTest::qWait(50);
    frame.grab().save(QDir(dir).filePath(name + QLatin1Char('_') + QString(style).remove(' ') + ".png"));
  }
  frame.hide();
}

}  // namespace

TEST(DeviceConnectionModel, AddressesVersionsAndValidity) {
  // Device IDs beyond the bus's range fall back to the first.
  for (auto [address, id] : std::vector<std::pair<quint32, int>>{{0, 1}, {1, 1}, {125, 125}, {126, 1}, {200, 1}})
    EXPECT_EQ(conn::DeviceIDOfAddress(address), id) << address;

  struct {
    int typeID;
    bool lock;
    TDeviceType locked;
    bool valid;
  } const cases[] = {{58, false, dtUnknown, true},  {71, false, dtUnknown, true}, {70, false, dtUnknown, true},
                     {59, false, dtUnknown, false}, {0, false, dtUnknown, false}, {70, true, dtRDC210, false},
                     {58, true, dtRDC210, true},    {71, true, dtRDC210, false}};
  for (const auto& c : cases)
    EXPECT_EQ(conn::IsValidDeviceType(c.typeID, c.lock, c.locked), c.valid) << c.typeID << " lock " << c.lock;

  EXPECT_TRUE(conn::IsNewerVersion(2, 20, 2, 10));
  EXPECT_TRUE(conn::IsNewerVersion(3, 0, 2, 10));
  EXPECT_FALSE(conn::IsNewerVersion(2, 10, 2, 10));
  EXPECT_FALSE(conn::IsNewerVersion(1, 99, 2, 10));

  EXPECT_EQ(conn::DeviceAddressToStr(0xC0A80164u, true), "192.168.1.100");
  EXPECT_EQ(conn::StrToDeviceAddress("192.168.1.100", true), 0xC0A80164u);
  EXPECT_EQ(conn::StrToDeviceAddress("192.168.1.300", true), 0u);
  EXPECT_EQ(conn::DeviceAddressToStr(17, false), "17");
  EXPECT_EQ(conn::StrToDeviceAddress(" 17 ", false), 17u);

  EXPECT_EQ(conn::USBSearchOrder(3), (QVector<int>{2, 1, 0}));
  EXPECT_EQ(conn::DeviceSoftwareFileName("/home/u/dl", dtRDC260), "/home/u/dl/RDC 260.pk");
  EXPECT_EQ(conn::TxtWrongDeviceSW(), "Device software newer than expected. Please update Kelvanto");
}

TEST(FrameDeviceConnection, ConnectsOverTcpIdentifiesAndShowsTheInformation) {
  test::TDevSim sim;
  QString err;
  ASSERT_TRUE(sim.Start({"--tcp", "127.0.0.1:0", "--family", "rdc210", "--version", "2.05", "--freeze"}, 1, &err))
      << err.toStdString();
  TPage page;
  page.ConnectTcp(sim.TcpPort());
  EXPECT_TRUE(page.Frame.Connected());
  EXPECT_EQ(page.Status(), conn::TxtConnected());
  EXPECT_TRUE(page.Frame.findChild<QLabel*>("ImgOK")->isVisibleTo(&page.Frame));
  EXPECT_FALSE(page.Frame.findChild<QLabel*>("ImgFail")->isVisibleTo(&page.Frame));
  EXPECT_EQ(page.TypeChanges, QList<TDeviceType>{dtRDC210});
  EXPECT_EQ(page.Frame.Identity().Family, dtRDC210);
  EXPECT_EQ(page.Frame.CurrentMajorVer(), 2);
  EXPECT_EQ(page.Frame.CurrentMinorVer(), 5);
  EXPECT_FALSE(page.Frame.WrongDeviceSW());
  EXPECT_TRUE(page.Messages.isEmpty()) << page.Messages.join('\n').toStdString();
  // The grid holds the device's block, not the four placeholder lines.
  EXPECT_GT(page.InfoValues().size(), 4);
  EXPECT_TRUE(page.Info("Software version").contains("2.05")) << page.Info("Software version").toStdString();
  // The check told the user what it was doing and took the message away again.
  EXPECT_TRUE(page.WaitTexts.contains(conn::TxtCheckingConnection()));
  EXPECT_EQ(page.WaitTexts.last(), QString());
  // A controller has a main switch the user can now toggle.
  EXPECT_TRUE(page.Frame.findChild<TToggleSwitch*>("TSMainSwitch")->isEnabled());
  EXPECT_EQ(page.Frame.DataAqDeviceAddress(), kLoopback);

  // The toggle switches the device and shows what the device says afterwards.
  auto* toggle = page.Frame.findChild<TToggleSwitch*>("TSMainSwitch");
  const bool was = page.Frame.MainSwitchOn();
  EXPECT_EQ(toggle->isChecked(), was);
  toggle->click();
  EXPECT_EQ(page.Frame.MainSwitchOn(), !was);
  EXPECT_EQ(toggle->isChecked(), !was);
  // The clock buttons read and set the controller's clock.
  auto* time = page.Frame.findChild<QLabel*>("LblControllerTime");
  page.Frame.findChild<QPushButton*>("BtnSyncClock")->click();
  EXPECT_NE(time->text(), "-");
  EXPECT_TRUE(page.Messages.isEmpty()) << page.Messages.join('\n').toStdString();

  // An adapter coming while a device is connected starts no search.
  page.Frame.SetFindConnectionOnUSBChange(true);
  const int checks = page.Frame.CheckCount();
  page.Frame.USBAttached();
  EXPECT_EQ(page.Frame.CheckCount(), checks);

  // Layout: the groups below the information stand 4 px apart, as wide as it, at least 306 px.
  page.Frame.SetAutomaticUpdates(true);
  page.Frame.show();
  page.Frame.RePositionInfo();
  auto* info = page.Frame.findChild<QGroupBox*>("GBDeviceInfo");
  EXPECT_GE(info->width(), conn::kMinInfoWidth);
  int bottom = info->geometry().bottom();
  for (const char* name : {"GBDeviceSoftware", "GBClock", "GBMainSwitch"}) {
    auto* g = page.Frame.findChild<QGroupBox*>(name);
    ASSERT_TRUE(g->isVisible()) << name;
    EXPECT_EQ(g->y(), bottom + 1 + conn::kGroupGap) << name;
    EXPECT_EQ(g->width(), info->width()) << name;
    bottom = g->geometry().bottom();
  }
  page.Frame.hide();
  page.Frame.SetAutomaticUpdates(false);
  Shoot(page.Frame, "connection_tcp");
}

TEST(FrameDeviceConnection, ConnectsOverRtuAndFollowsTheDeviceID) {
  test::TPtyPair pty;
  QString err;
  ASSERT_TRUE(pty.Start(&err)) << err.toStdString();
  test::TDevSim sim;
  ASSERT_TRUE(sim.Start({"--serial", pty.B(), "--baud", "38400", "--parity", "N", "--family", "rdc210", "--id", "1,2",
                         "--version", "2.05", "--freeze"},
                        1, &err))
      << err.toStdString();
  // Pseudo-terminals cannot keep parity: the settings file says none.
  test::TTempDir dir;
  const QString iniFile = dir.Write("settings.ini", "[MBConnection]\nParityScheme=0\n");
  TPage page{TIniFile(iniFile.toStdString())};
  ASSERT_EQ(page.Handler.Parity(), 0);
  page.ConnectRtu(pty.A());
  EXPECT_TRUE(page.Frame.Connected()) << page.Status().toStdString();
  EXPECT_EQ(page.Status(), conn::TxtConnected());
  EXPECT_EQ(page.Frame.Identity().Family, dtRDC210);
  EXPECT_GT(page.InfoValues().size(), 4);

  // With automatic connection, a change of the ID connects once, a moment later, to the
  // ID the user ended with.
  auto* spin = page.Frame.findChild<QSpinBox*>("SEDeviceID");
  QList<quint32> addressChanges;
  page.Frame.OnDeviceAddressChange = [&](QObject*, quint32 a) { addressChanges << a; };
  page.Frame.SetAutoConnectOnDeviceIDChange(true);
  int checks = page.Frame.CheckCount();
  spin->setValue(3);
  spin->setValue(2);
  EXPECT_EQ(page.Frame.CheckCount(), checks);  // not at once
  EXPECT_EQ(addressChanges, (QList<quint32>{3, 2}));
  QTRY_COMPARE_WITH_TIMEOUT(page.Frame.CheckCount(), checks + 1, 3000);
  QTest::qWait(300);
  EXPECT_EQ(page.Frame.CheckCount(), checks + 1);
  EXPECT_TRUE(page.Frame.Connected());
  EXPECT_EQ(page.Handler.ServerAddress(), 2u);

  // A written address beyond the bus's range becomes ID 1, and the page checks it.
  checks = page.Frame.CheckCount();
  page.Frame.SetDeviceAddress(200);
  EXPECT_EQ(spin->value(), 1);
  EXPECT_EQ(page.Frame.DeviceAddress(), 1u);
  EXPECT_EQ(page.Frame.CheckCount(), checks + 1);
  EXPECT_TRUE(page.Frame.Connected());
  EXPECT_TRUE(addressChanges.size() == 2) << "writing the address raises no event";

  // Another adapter going away leaves the connection to a port that is still there alone.
  checks = page.Frame.CheckCount();
  page.Frame.USBRemoved();
  EXPECT_EQ(page.Frame.CheckCount(), checks);
  Shoot(page.Frame, "connection_rtu");
}

TEST(FrameDeviceConnection, AQVAWhileLockedToRDC210IsInvalidButShown) {
  test::TDevSim sim;
  QString err;
  ASSERT_TRUE(sim.Start({"--tcp", "127.0.0.1:0", "--family", "qva", "--freeze"}, 1, &err)) << err.toStdString();
  TPage page;
  page.Frame.SetLockDevice(true);
  page.Frame.SetLockedDeviceType(dtRDC210);
  page.ConnectTcp(sim.TcpPort());
  EXPECT_FALSE(page.Frame.Connected());
  EXPECT_EQ(page.Frame.DeviceTypeID(), 70);
  EXPECT_EQ(page.Status(), conn::TxtNotConnected());
  EXPECT_TRUE(page.TypeChanges.isEmpty());
  EXPECT_FALSE(page.Frame.findChild<TToggleSwitch*>("TSMainSwitch")->isEnabled());
  // The QVA's own block is shown, not the placeholders.
  QStringList shown = page.InfoValues();
  shown.removeAll(QStringLiteral("-"));
  EXPECT_FALSE(shown.isEmpty());
  EXPECT_TRUE(page.InfoValues().join(' ').contains("QVA")) << page.InfoValues().join('|').toStdString();
}

TEST(FrameDeviceConnection, TheSoftwareGroupShowsTheVersionCheck) {
  test::TDevSim sim;
  QString err;
  ASSERT_TRUE(sim.Start({"--tcp", "127.0.0.1:0", "--family", "rdc210", "--version", "2.05", "--freeze"}, 1, &err))
      << err.toStdString();
  // A server nobody answers on: the check fails fast and says so.
  TVersionHandler versions;
  versions.StartDelayMs = 0;
  versions.ReadTimeoutMs = 500;
  TPage page;
  page.Frame.SetupVersionHandler(&versions, "http://127.0.0.1:1/rdc210.txt", "http://127.0.0.1:1/rdc210.pk", "");
  page.Frame.SetAutomaticUpdates(true);
  ASSERT_TRUE(page.Frame.findChild<QGroupBox*>("GBDeviceSoftware")->isVisibleTo(&page.Frame));
  page.ConnectTcp(sim.TcpPort());
  ASSERT_TRUE(page.Frame.Connected());
  auto* label = page.Frame.findChild<QLabel*>("LblDeviceSoftwareStatus");
  EXPECT_EQ(label->text(), "Checking for new version...");
  EXPECT_FALSE(page.Frame.findChild<QPushButton*>("BtnUpdateDeviceSW")->isEnabled());
  EXPECT_EQ(versions.BuildVersion(), "2.5");
  QTRY_COMPARE_WITH_TIMEOUT(label->text(), QString("Version check failed. Please check internet connection"), 10000);
  // A family that rules updates out hides the group.
  page.Frame.SetNoAutoUpdate(true);
  EXPECT_FALSE(page.Frame.findChild<QGroupBox*>("GBDeviceSoftware")->isVisibleTo(&page.Frame));
}

TEST(FrameDeviceConnection, NewerDeviceSoftwareThanSupportedIsReported) {
  test::TDevSim sim;
  QString err;
  ASSERT_TRUE(sim.Start({"--tcp", "127.0.0.1:0", "--family", "rdc210", "--version", "2.20", "--freeze"}, 1, &err))
      << err.toStdString();
  TPage page;
  page.Frame.SetNewestMajorVer(2);
  page.Frame.SetNewestMinorVer(10);
  page.ConnectTcp(sim.TcpPort());
  EXPECT_TRUE(page.Frame.Connected());
  EXPECT_TRUE(page.Frame.WrongDeviceSW());
  EXPECT_EQ(page.WrongSW, 1);
  EXPECT_EQ(page.Messages, QStringList{"Device software newer than expected. Please update Kelvanto"});
}

TEST(FrameDeviceConnection, ASilentDeviceEndsNotConnectedWhileTheWindowKeepsRunning) {
  test::TDevSim sim;
  QString err;
  ASSERT_TRUE(sim.Start({"--tcp", "127.0.0.1:0", "--family", "rdc210", "--fault", "0:noreply"}, 1, &err))
      << err.toStdString();
  TPage page;
  int ticks = 0;
  QTimer ticker;
  QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
  ticker.start(20);
  QElapsedTimer clock;
  clock.start();
  page.ConnectTcp(sim.TcpPort());
  EXPECT_LT(clock.elapsed(), 15000);
  EXPECT_GT(ticks, 0) << "the event loop stood still during the check";
  EXPECT_FALSE(page.Frame.Connected());
  EXPECT_EQ(page.Status(), conn::TxtNotConnected());
  EXPECT_TRUE(page.Frame.findChild<QLabel*>("ImgFail")->isVisibleTo(&page.Frame));
  EXPECT_EQ(page.InfoValues(), QStringList(4, "-"));

  // Nothing at all on a serial line ends the same way.
  test::TPtyPair pty;
  ASSERT_TRUE(pty.Start(&err)) << err.toStdString();
  ticks = 0;
  clock.restart();
  page.ConnectRtu(pty.A());
  EXPECT_LT(clock.elapsed(), 15000);
  EXPECT_GT(ticks, 0);
  EXPECT_FALSE(page.Frame.Connected());
  EXPECT_EQ(page.Status(), conn::TxtNotConnected());

  // The toggle of a page without a device says why nothing happens and stays as it was.
  auto* toggle = page.Frame.findChild<TToggleSwitch*>("TSMainSwitch");
  toggle->setEnabled(true);
  const bool was = toggle->isChecked();
  toggle->click();
  EXPECT_EQ(toggle->isChecked(), was);
  EXPECT_EQ(page.Messages.value(0), "Cannot read parameters!\nDevice is not connected.");
}

TEST(FrameDeviceConnection, ControlsAreNamedAndTheChoicesPersist) {
  TPage page;
  for (const char* name : {"RBModbusRTU", "RBModbusTCP", "CBCOMPort", "BtnConnect", "BtnRefreshCOMPorts",
                           "BtnConnectionSettings", "BtnClearCOMPort", "SEDeviceID", "CBAutoConnect",
                           "CBDetectOnUSBChange", "LblStatus", "EdIPAddress", "BtnConnectTCP", "GridDeviceInfo",
                           "BtnReadTime", "BtnSyncClock", "TSMainSwitch", "BtnUpdateDeviceSW"})
    EXPECT_NE(page.Frame.findChild<QWidget*>(name), nullptr) << name;
  EXPECT_EQ(page.Frame.findChild<QPushButton*>("BtnSyncClock")->accessibleName(), "Syncronize with PC clock");
  EXPECT_EQ(page.Frame.findChild<QWidget*>("BtnClearCOMPort")->accessibleName(), "Clear COM port selection");

  // Without TCP the link choice disappears and the serial link is used.
  page.Frame.SetConnectionHandler(&page.Handler);
  page.Frame.SetSupportTCPIP(false);
  EXPECT_FALSE(page.Frame.findChild<QRadioButton*>("RBModbusTCP")->isVisibleTo(&page.Frame));
  EXPECT_EQ(page.Handler.ModbusConnectionType(), mctRS485);

  test::TTempDir dir;
  const std::string file = dir.File("kelvanto.ini").toStdString();
  {
    TIniFile ini(file);
    page.Frame.SetSelectedCOMPort("/dev/pts/77");
    page.Frame.SetAutoConnectOnDeviceIDChange(true);
    page.Frame.SetFindConnectionOnUSBChange(true);
    page.Frame.SaveToIni(ini);
    ini.UpdateFile();
  }
  TPage again;
  again.Frame.LoadFromIni(TIniFile(file));
  EXPECT_EQ(again.Frame.SelectedCOMPort(), "/dev/pts/77");
  EXPECT_TRUE(again.Frame.AutoConnectOnDeviceIDChange());
  EXPECT_TRUE(again.Frame.FindConnectionOnUSBChange());
}
