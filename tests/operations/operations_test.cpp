// SPDX-License-Identifier: GPL-3.0-or-later
// The shared device operations against the simulated devices, over loopback TCP and a
// pseudo-terminal pair, without the CLI: identify, read, write plans, the QVA's service
// access, scan.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QThread>

#include <atomic>
#include <functional>
#include <optional>

#include "base/ini_file.h"
#include "devices/device_family_registry.h"
#include "devices/qva/qva_labels.h"
#include "devices/rdc210/rdc210_labels.h"
#include "devices/rdc210/rdc210_properties.h"
#include "model/process_state.h"
#include "operations/device_clock.h"
#include "operations/device_scan.h"
#include "operations/identify.h"
#include "operations/read_settings.h"
#include "operations/service_access.h"
#include "operations/write_settings.h"
#include "tests/support/test_support.h"
#include "tests/support/loopback_link.h"

namespace kv {
namespace {

constexpr uint32_t kServicePassword = 20240917;

// The write requests of the log, as "fc=16 start=3036 count=1".
QStringList Writes(const test::TDevSim& sim) {
  QStringList out;
  for (const QString& r : sim.Requests())
    if (r.contains(QLatin1String("fc=6")) || r.contains(QLatin1String("fc=16"))) out << r.section(QLatin1Char(' '), 1);
  return out;
}

bool Starts(const QStringList& writes, int reg) {
  const QString key = QStringLiteral("start=%1 ").arg(reg);
  for (const QString& w : writes)
    if (w.contains(key)) return true;
  return false;
}

class OperationsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qputenv("KELVANTO_DEVSIM_COMMISSIONING_PASSWORD", "123");
    qputenv("KELVANTO_DEVSIM_SERVICE_PASSWORD", QByteArray::number(kServicePassword));
  }

  // A simulated device of a family and version on a free loopback port.
  void StartTcp(const char* family, const char* version) {
    QString err;
    ASSERT_TRUE(FSim.Start({"--tcp", "127.0.0.1:0", "--family", family, "--version", version, "--freeze", "--log",
                            FSim.LogFile()},
                           1, &err))
        << err.toStdString();
    test::UseLoopbackTcp(FHandler, FSim.TcpPort());
    FLink.FTcp = true;
    FLink.FAddress = 0x7F000001u;
    FLink.FTcpPort = FSim.TcpPort();
    FLink.Connect();
  }

  // Simulated devices of a family on a pseudo-terminal pair, the link on device `id`.
  void StartRtu(const char* family, const char* version, const char* ids, quint32 id) {
    QString err;
    ASSERT_TRUE(FPty.Start(&err)) << err.toStdString();
    ASSERT_TRUE(FSim.Start({"--family", family, "--version", version, "--freeze", "--id", ids, "--serial", FPty.A(),
                            "--parity", "N", "--log", FSim.LogFile()},
                           1, &err))
        << err.toStdString();
    FHandler.LoadFromIni(TIniFile());
    FHandler.SetModbusConnectionType(mctRS485);
    FHandler.SetSerialPort(FPty.B());
    for (int i = 0; i < TModbusConnectionHandler::BaudRateCustom; ++i)
      if (TModbusConnectionHandler::BaudRates[i] == 38400) FHandler.SetBaudRate(i);
    FHandler.SetParity(0);
    FHandler.SetStopBits(0);
    FHandler.SetSendTimeout(300);
    FHandler.SetReceiveTimeout(300);
    FLink.FSerialPort = FPty.B();
    FLink.FTimeoutMs = 300;
    FLink.FAddress = id;
    FLink.Connect();
  }

  // Reads the connected device's settings into a new description.
  std::unique_ptr<TDeviceProperties> Read(QStringList* messages = nullptr) {
    const TDeviceIdentity id = IdentifyForTransfer(FLink, dtUnknown);
    std::unique_ptr<TDeviceProperties> props = CreateFamilyProperties(id.Family);
    const QStringList m = ReadSettings(*props, FLink);
    if (messages) *messages = m;
    return props;
  }

  // Writes registers behind the operations' back.
  void Poke(uint16_t reg, const TWordList& words) {
    std::unique_ptr<TDeviceProperties> raw = CreateFamilyProperties(dtRDC210);
    raw->SetMBHandler(&FHandler);
    raw->ParamHandler()->WriteValuesToDevice(reg, words);
    WaitOrFail(*raw->ParamHandler(), FLink, QStringLiteral("poke"));
  }

  // Identification for a transfer makes the device's version the current one.
  void ExpectIdentified(TDeviceType expected, const char* version) {
    const TDeviceIdentity id = IdentifyForTransfer(FLink, expected);
    EXPECT_EQ(id.Family, expected);
    EXPECT_EQ(id.SWVersion, QString::fromLatin1(version));
    EXPECT_EQ(QStringLiteral("%1.%2").arg(CurrentMajorVersion()).arg(CurrentMinorVersion(), 2, 10, QLatin1Char('0')),
              QString::fromLatin1(version));
    EXPECT_FALSE(id.InfoHeaders.isEmpty());
    EXPECT_EQ(id.InfoHeaders.size(), id.InfoValues.size());
    QStringList headers, values;
    EXPECT_TRUE(ReadUnknownDeviceInfo(FLink, headers, values));
    EXPECT_FALSE(headers.isEmpty());
  }

  test::TPtyPair FPty;
  test::TDevSim FSim;
  TModbusConnectionHandler FHandler;
  TDeviceLink FLink{FHandler};
};

TEST_F(OperationsTest, IdentifyRdc210OverTcp) {
  StartTcp("rdc210", "2.05");
  ExpectIdentified(dtRDC210, "2.05");
}

TEST_F(OperationsTest, IdentifyQvaOverRtu) {
  StartRtu("qva", "15.21", "3", 3);
  if (HasFailure()) return;
  ExpectIdentified(dtQVA, "15.21");
  // The wrong family, and an address where nothing answers.
  try {
    IdentifyForTransfer(FLink, dtRDC210);
    ADD_FAILURE() << "a QVA taken for an RDC210";
  } catch (const EOperationError& e) {
    EXPECT_TRUE(e.Message().contains("is a QVA, not a RDC 210")) << e.Message().toStdString();
  }
  FLink.ConnectTo(5);
  EXPECT_THROW(IdentifyDevice(FLink), EOperationError);
  QStringList headers{"kept"}, values{"kept"};
  EXPECT_FALSE(ReadUnknownDeviceInfo(FLink, headers, values));
  EXPECT_EQ(headers, QStringList{"kept"});
}

TEST_F(OperationsTest, DeviceNewerThanSupportedIsRefused) {
  StartTcp("qva", "15.22");
  EXPECT_EQ(IdentifyDevice(FLink).Family, dtQVA);  // identification alone still works
  try {
    IdentifyForTransfer(FLink, dtUnknown);
    ADD_FAILURE() << "no refusal";
  } catch (const EOperationError& e) {
    EXPECT_TRUE(e.Message().contains("Device software newer than expected")) << e.Message().toStdString();
  }
}

// A digital-input table that names a function the controller does not have: that table
// is replaced by the default assignment with the program's message; the others are taken.
TEST_F(OperationsTest, ReadWithAnIOTableThatDoesNotFit) {
  StartRtu("rdc210", "2.05", "1", 1);
  if (HasFailure()) return;
  QStringList messages;
  const std::unique_ptr<TDeviceProperties> good = Read(&messages);
  EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();

  // The output table moved by one channel, the input table broken.
  TModBusIOList* outs = good->IOHandler(ioDigitalOut)->IOList();
  int moved = -1;
  for (int i = 0; i < outs->Count() && moved < 0; ++i)
    if (outs->IO(i)->FPhysicalIO > 0) moved = i;
  ASSERT_GE(moved, 0);
  Poke(5120, {99});
  QStringList bad;
  const std::unique_ptr<TDeviceProperties> props = Read(&bad);
  ASSERT_EQ(bad.size(), 3) << bad.join('\n').toStdString();
  EXPECT_EQ(bad[0], "Error in configuration of digital inputs read from controller");
  EXPECT_EQ(bad[1].trimmed(), "Shown configuration is reset to default");
  // The inputs hold the default assignment, the outputs what the controller said.
  std::unique_ptr<TDeviceProperties> defaults = CreateFamilyProperties(dtRDC210);
  TModBusIOList* in = props->IOHandler(ioDigitalIn)->IOList();
  TModBusIOList* def = defaults->IOHandler(ioDigitalIn)->IOList();
  props->IOHandler(ioDigitalIn)->IOList();
  for (int i = 0; i < in->Count(); ++i) EXPECT_EQ(in->IO(i)->FPhysicalIO, def->IO(i)->FPhysicalIO) << i;
  EXPECT_EQ(props->IOHandler(ioDigitalOut)->IOList()->IO(moved)->FPhysicalIO, outs->IO(moved)->FPhysicalIO);
}

// Every refusal is found before a single request goes out; a plan that is refused sends
// nothing even when it is carried out.
TEST_F(OperationsTest, WritePlansAreRefusedBeforeAnythingIsSent) {
  StartTcp("rdc210", "1.59");
  const std::unique_ptr<TDeviceProperties> read = Read();
  TIniFile ini;
  read->SaveToFile(ini, QStringLiteral("Properties_0"));
  TIniFile otherLayout = ini;
  // An analog-input table of other software (more functions than 1.59 has).
  otherLayout.WriteInteger("Properties_0_IO_AI", "PhysAddr_26", -1);

  struct {
    const char* Name;
    bool MainSwitchOn;
    const char* Password;
    const TIniFile* File;
    TOperationStatus Status;
    const char* Says;
  } cases[] = {
      {"main switch on", true, "123", &ini, osDevice, "Main switch on the RDC 210 device is On"},
      {"wrong password", false, "124", &ini, osDevice, "Invalid commissioning password"},
      {"no password", false, "x", &ini, osUsage, "Commissioning password must be between 1 and 999"},
      {"I/O table of other software", false, "123", &otherLayout, osFile, "made for other controller software"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    std::unique_ptr<TDeviceProperties> device = CreateFamilyProperties(dtRDC210);
    device->LoadFromFile(*c.File, QStringLiteral("Properties_0"));
    device->SetMBHandler(&FHandler);
    Poke(uint16_t(device->MBItem(rdc210::M01)->FAddr), {uint16_t(c.MainSwitchOn ? 1 : 0)});
    FSim.ClearLog();
    TCommissioningPasswordCheck check;
    const TWritePlan plan = PlanWrite(*device, ReadWriteState(*device, FLink), c.Password, false, check);
    ASSERT_FALSE(plan.Ok());
    EXPECT_EQ(plan.ProblemStatus, c.Status);
    EXPECT_TRUE(plan.Problems.front().contains(c.Says)) << plan.Problems.front().toStdString();
    EXPECT_EQ(ExecuteWritePlan(plan, FLink), plan.Problems);
    EXPECT_TRUE(Writes(FSim).isEmpty()) << Writes(FSim).join('\n').toStdString();
  }

  // Four wrong passwords end it for the owner of the check, the right one included.
  std::unique_ptr<TDeviceProperties> device = CreateFamilyProperties(dtRDC210);
  device->LoadFromFile(ini, QStringLiteral("Properties_0"));
  Poke(uint16_t(device->MBItem(rdc210::M01)->FAddr), {1});
  const TWriteState state = ReadWriteState(*device, FLink);
  EXPECT_TRUE(state.MainSwitchOn);
  EXPECT_EQ(state.CommissioningPassword, 123);
  TCommissioningPasswordCheck check;
  const QString tooMany = "Too many attempts writing configuration to RDC 210 with invalid commissioning password";
  for (const char* entered : {"1", "2", "3", "4", "123"}) {
    const TWritePlan plan = PlanWrite(*device, state, entered, true, check);
    EXPECT_EQ(plan.Problems.value(0), check.InvalidAttempts() < 4 ? QString("Invalid commissioning password") : tooMany)
        << entered;
  }

  // Allowed to, the write turns the main switch off first; 1.59 has no application menu.
  TCommissioningPasswordCheck fresh;
  const TWritePlan plan = PlanWrite(*device, state, "123", true, fresh);
  ASSERT_TRUE(plan.Ok()) << plan.Problems.join('\n').toStdString();
  FSim.ClearLog();
  EXPECT_EQ(ExecuteWritePlan(plan, FLink), QStringList());
  const QStringList writes = Writes(FSim);
  ASSERT_FALSE(writes.isEmpty());
  EXPECT_EQ(writes.front(), QStringLiteral("fc=6 start=%1 count=1").arg(device->MBItem(rdc210::M01)->FAddr));
  EXPECT_FALSE(Starts(writes, kQuickApplMenuRegister));
}

// From 1.60 the application menu goes first. The thermostat mode's mirror register
// never gets mode 2: the exception comes with the RDC210's description, so every write
// of the row through it keeps it.
TEST_F(OperationsTest, WriteSetsTheApplicationMenuAndKeepsTheWriteException) {
  StartTcp("rdc210", "2.05");
  const std::unique_ptr<TDeviceProperties> device = Read();
  // Flooded evaporator control, where the thermostat mode is shown (and so written).
  device->MBItem(rdc210::R01)->SetIntValue(0);
  device->MBItem(rdc210::SR1)->SetIntValue(0);
  TCommissioningPasswordCheck check;
  const TWritePlan plan = PlanWrite(*device, ReadWriteState(*device, FLink), "123", false, check);
  ASSERT_TRUE(plan.Ok()) << plan.Problems.join('\n').toStdString();
  FSim.ClearLog();
  EXPECT_EQ(ExecuteWritePlan(plan, FLink), QStringList());
  const QStringList writes = Writes(FSim);
  ASSERT_FALSE(writes.isEmpty());
  EXPECT_EQ(writes.front(), QStringLiteral("fc=6 start=%1 count=1").arg(kQuickApplMenuRegister));
  EXPECT_TRUE(Starts(writes, device->MBItem(rdc210::T1A)->FAddr));

  TParameterHandler* ph = device->ParamHandler();
  for (int mode : {2, 1}) {
    SCOPED_TRACE(mode);
    device->MBItem(rdc210::T1A)->SetIntValue(mode);
    FSim.ClearLog();
    ph->ClearErrors();
    ph->WriteValuesToDevice(TLabelList{rdc210::T1A});
    WaitOrFail(*ph, FLink, QStringLiteral("thermostat mode"));
    const QStringList w = Writes(FSim);
    EXPECT_TRUE(Starts(w, device->MBItem(rdc210::T1A)->FAddr)) << w.join('\n').toStdString();
    EXPECT_EQ(Starts(w, kThermostatModeMirrorRegister), mode != 2) << w.join('\n').toStdString();
  }
}

// The main switch and the clock of an RDC210; a QVA has neither.
TEST_F(OperationsTest, MainSwitchAndClock) {
  StartTcp("rdc210", "2.05");
  const std::unique_ptr<TDeviceProperties> device = Read();
  for (bool on : {true, false}) {
    SetMainSwitch(*device, FLink, on);
    EXPECT_EQ(ReadWriteState(*device, FLink).MainSwitchOn, on);
  }
  const QDateTime now = QDateTime::currentDateTime();
  EXPECT_LE(std::abs(ReadDeviceClock(*device, FLink).secsTo(now)), 5);
  const QDateTime set(QDate(2031, 2, 3), QTime(4, 5, 6));
  EXPECT_LE(std::abs(SetDeviceClock(*device, FLink, set).secsTo(set)), 5);
  EXPECT_LE(std::abs(ReadDeviceClock(*device, FLink).secsTo(set)), 5);

  const std::unique_ptr<TDeviceProperties> qva = CreateFamilyProperties(dtQVA);
  EXPECT_THROW(ReadDeviceClock(*qva, FLink), EOperationError);
  EXPECT_THROW(SetMainSwitch(*qva, FLink, false), EOperationError);
}

// The QVA's service access: a remembered password is sent before anyone is asked; four
// rejections end it, and later attempts are refused without a word to the device.
TEST_F(OperationsTest, QvaServiceAccessStateMachine) {
  StartTcp("qva", "15.21");
  IdentifyForTransfer(FLink, dtQVA);
  const QString passwordWrite = QStringLiteral("fc=16 start=3160 count=2");

  TQVAServiceAccess access;
  std::vector<std::optional<uint32_t>> answers{kServicePassword - 1, kServicePassword};
  int asked = 0;
  access.OnAskPassword = [&](int invalid) -> std::optional<uint32_t> {
    EXPECT_EQ(invalid, asked);
    return size_t(asked) < answers.size() ? answers[size_t(asked++)] : std::nullopt;
  };
  EXPECT_EQ(access.Obtain(FLink), TQVAServiceAccess::sarGranted);
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(access.InvalidAttempts(), 1);
  // Already at service level: nothing is sent and no one asked.
  FSim.ClearLog();
  EXPECT_EQ(access.Obtain(FLink), TQVAServiceAccess::sarGranted);
  EXPECT_FALSE(Writes(FSim).contains(passwordWrite));

  // Logged out after a second of silence: the remembered password brings it back.
  std::unique_ptr<TDeviceProperties> qva = CreateFamilyProperties(dtQVA);
  qva->SetMBHandler(&FHandler);
  qva->ParamHandler()->WriteValueToDevice(qva::ID52, 1);
  WaitOrFail(*qva->ParamHandler(), FLink, QStringLiteral("logout time"));
  QThread::msleep(2100);
  FSim.ClearLog();
  EXPECT_EQ(access.Obtain(FLink), TQVAServiceAccess::sarGranted);
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(Writes(FSim), QStringList{passwordWrite});

  // Cancelled: refused, no attempt counted.
  TQVAServiceAccess cancelled;
  QThread::msleep(2100);
  cancelled.OnAskPassword = [](int) { return std::nullopt; };
  EXPECT_EQ(cancelled.Obtain(FLink), TQVAServiceAccess::sarRefused);
  EXPECT_EQ(cancelled.InvalidAttempts(), 0);

  // Four wrong passwords, then every later attempt is refused at once.
  TQVAServiceAccess wrong;
  int wrongAsked = 0;
  wrong.OnAskPassword = [&](int) -> std::optional<uint32_t> {
    ++wrongAsked;
    return kServicePassword + 1;
  };
  FSim.ClearLog();
  EXPECT_EQ(wrong.Obtain(FLink), TQVAServiceAccess::sarTooManyAttempts);
  EXPECT_EQ(wrongAsked, 4);
  EXPECT_EQ(Writes(FSim).count(passwordWrite), 4);
  FSim.ClearLog();
  EXPECT_EQ(wrong.Obtain(FLink), TQVAServiceAccess::sarTooManyAttempts);
  EXPECT_EQ(wrongAsked, 4);
  EXPECT_TRUE(FSim.Requests().isEmpty()) << FSim.Requests().join('\n').toStdString();
  EXPECT_EQ(TQVAServiceAccess::TooManyAttemptsText(),
            "Too many attempts reading/writing from/to QVA with invalid Service password");
}

TEST_F(OperationsTest, ScanFindsTheDevicesAndStops) {
  StartRtu("rdc210", "1.50", "2,4,5", 1);
  if (HasFailure()) return;
  std::vector<quint32> found;
  for (const TScanHit& h : ScanAddresses(FLink, 1, 6)) {
    found.push_back(h.Address);
    EXPECT_EQ(h.Family, dtRDC210);
  }
  EXPECT_EQ(found, (std::vector<quint32>{2, 4, 5}));
  EXPECT_EQ(FLink.Address(), 1u);
  EXPECT_TRUE(ScanAddresses(FLink, 5, 3).empty());

  // Stopped at the first device found: no address after it is probed.
  std::atomic_bool stop{false};
  FSim.ClearLog();
  const std::vector<TScanHit> first = ScanAddresses(FLink, 1, 6, &stop, [&](const TScanHit&) { stop = true; });
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first[0].Address, 2u);
  EXPECT_EQ(FLink.Address(), 1u);
  for (const QString& r : FSim.Requests()) EXPECT_FALSE(r.contains("id=4") || r.contains("id=5")) << r.toStdString();
  // Stopped before it began: nothing at all.
  FSim.ClearLog();
  EXPECT_TRUE(ScanAddresses(FLink, 1, 6, &stop).empty());
  EXPECT_TRUE(FSim.Requests().isEmpty());
}

}  // namespace
}  // namespace kv
