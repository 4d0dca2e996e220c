// SPDX-License-Identifier: GPL-3.0-or-later
// The valve configuration page on settings read from a simulated controller, and a valve
// choice written to it and read back.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QFile>
#include <QTest>

#include <memory>

#include "base/ini_file.h"
#include "devices/device_family_registry.h"
#include "devices/rdc210/rdc210_labels.h"
#include "model/process_state.h"
#include "modbus/modbus_connection_handler.h"
#include "operations/device_link.h"
#include "operations/identify.h"
#include "operations/read_settings.h"
#include "operations/write_settings.h"
#include "screens/rdc210/valve/frame_valve_configuration.h"
#include "tests/support/test_support.h"
#include "tests/support/loopback_link.h"
#include "widgets/image_picker_combo.h"

using namespace kv;
namespace r = kv::rdc210;

namespace {

// A simulated controller on loopback TCP with a commissioning password, plus a link to it. Start
// must run before Read. The destructor restores the device version that was current when the
// object was built.
class TValveController {
 public:
  test::TTempDir Dir;
  test::TDevSim Sim;
  TModbusConnectionHandler Handler;
  std::unique_ptr<TDeviceLink> Link;
  TDeviceVersion Before = CurrentDeviceVersion();

  ~TValveController() { SetCurrentDeviceVersion(Before); }

  void Start(const char* family, const char* version) {
    // The password file goes in the temporary folder and is passed to the simulator; "123" is the
    // password the write later supplies.
    const QString passwords = Dir.File("passwords");
    QFile f(passwords);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("commissioning=123\n");
    f.close();
    QString err;
    // Port 0 asks for any free port, which TcpPort() then reports to the handler and the link.
    ASSERT_TRUE(Sim.Start({"--tcp", "127.0.0.1:0", "--family", family, "--version", version, "--freeze",
                           "--password-file", passwords, "--log", Sim.LogFile()},
                          1, &err))
        << err.toStdString();
    test::UseLoopbackTcp(Handler, Sim.TcpPort());
    Link = std::make_unique<TDeviceLink>(Handler);
    Link->FTcp = true;
    Link->FAddress = 0x7F000001u;
    Link->FTcpPort = Sim.TcpPort();
    Link->Connect();
  }

  // Identifies the controller and reads all its settings into a new description.
  std::unique_ptr<TDeviceProperties> Read() {
    // With dtUnknown, identification reports whatever family the simulator plays, so one Read
    // serves every case.
    const TDeviceIdentity id = IdentifyForTransfer(*Link, dtUnknown);
    std::unique_ptr<TDeviceProperties> device = CreateFamilyProperties(id.Family, id.Version);
    device->SetMBHandler(&Handler);
    const QStringList errors = ReadSettings(*device, *Link);
    // EXPECT is used here because gtest's ASSERT macros can only be used in functions that return
    // void.
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    return device;
  }
};

// Binds each of the page's controls to the description's handler and then shows the values that
// were read. SetupControls must come first so that the controls exist when values are shown.
std::unique_ptr<TFrameValveConfiguration> OpenPage(TDeviceProperties* device) {
  SetUIChangeEventsEnabled(true);
  auto page = std::make_unique<TFrameValveConfiguration>();
  TParameterHandler* h = device->ParamHandler();
  page->OnAddParamControl = [h](int index, const TParameterControls& main, const TParameterControls& others) {
    h->SetUIControls(index, main, others);
  };
  page->SetDeviceProperties(device);
  page->SetupControls();
  page->ConnectionChanged(true);
  page->SetUIValuesFromParams();
  page->resize(1160, 760);
  page->show();
  return page;
}

// Steps through the entries with Up and Down key presses instead of setCurrentIndex, so the combo
// changes as it does for a user. The guard stops after 40 presses, so an entry that cannot be
// reached fails at the ASSERT instead of looping forever.
void Choose(QComboBox* c, const QString& text) {
  const int index = c->findText(text);
  ASSERT_GE(index, 0) << text.toStdString();
  c->setFocus();
  for (int guard = 0; c->currentIndex() != index && guard < 40; ++guard)
    QTest::keyClick(c, c->currentIndex() < index ? Qt::Key_Down : Qt::Key_Up);
  ASSERT_EQ(c->currentIndex(), index);
}

}  // namespace

// The mode selector's entry count depends on what the controller reports: 3 for rdc210 2.05, 5 for
// rdc260 2.05 and 2 for rdc210 1.20.
TEST(ValveController, ModesOfferedByTheConnectedController) {
  struct Case {
    const char* Family;
    const char* Version;
    int Modes;
  } cases[] = {{"rdc210", "2.05", 3}, {"rdc260", "2.05", 5}, {"rdc210", "1.20", 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Family) + " " + c.Version);
    TValveController ctl;
    ctl.Start(c.Family, c.Version);
    // A fatal ASSERT inside Start returns only from Start, so this check ends the test as well.
    if (::testing::Test::HasFatalFailure()) return;
    std::unique_ptr<TDeviceProperties> device = ctl.Read();
    auto page = OpenPage(device.get());
    auto* mode = page->findChild<QComboBox*>("CmbEvapMode");
    EXPECT_EQ(mode->count(), c.Modes);
    // What the controller holds is shown once the values are.
    EXPECT_EQ(mode->currentIndex(), page->Model()->Mode());
  }
}

TEST(ValveController, DxMovaWithSolenoidReachesTheControllerAndComesBack) {
  TValveController ctl;
  ctl.Start("rdc210", "2.05");
  if (::testing::Test::HasFatalFailure()) return;
  std::unique_ptr<TDeviceProperties> device = ctl.Read();
  {
    auto page = OpenPage(device.get());
    Choose(page->findChild<QComboBox*>("CmbEvapMode"), "DX control");
    // Chooses the entry at index 1, the first after index 0.
    Choose(page->findChild<QComboBox*>("CmbRefrigerant"), page->findChild<QComboBox*>("CmbRefrigerant")->itemText(1));
    Choose(page->Picker(vpLiquidSolenoid), "Solenoid");
    Choose(page->Picker(vpExpansionValve), "MOVA");
    ASSERT_TRUE(page->ValidInputs());
    page.reset();
  }
  // The new valves need outputs: the frame gives them the default assignment.
  for (TIOKind kind : {ioDigitalIn, ioDigitalOut, ioAnalogIn, ioAnalogOut}) device->IOHandler(kind)->DefaultIOConfig();
  TCommissioningPasswordCheck check;
  // Plans the write from the edited description against the state read from the controller, using
  // "123" to match the password file written in Start.
  const TWritePlan plan = PlanWrite(*device, ReadWriteState(*device, *ctl.Link), "123", true, check);
  ASSERT_TRUE(plan.Ok()) << plan.Problems.join('\n').toStdString();
  // An empty list means every planned write went through.
  EXPECT_EQ(ExecuteWritePlan(plan, *ctl.Link), QStringList());

  // Reads into a new description, so the checked values come from the controller and not from the
  // edited copy.
  std::unique_ptr<TDeviceProperties> again = ctl.Read();
  EXPECT_EQ(again->Params()->IntVal(r::R01), 2);
  // Solenoid with MOVA in DX control is stored as 7 in R2B.
  EXPECT_EQ(again->Params()->IntVal(r::R2B), 7);
  auto page = OpenPage(again.get());
  EXPECT_EQ(page->findChild<QComboBox*>("CmbEvapMode")->currentText(), "DX control");
  EXPECT_EQ(page->Picker(vpLiquidSolenoid)->currentText(), "Solenoid");
  EXPECT_EQ(page->Picker(vpExpansionValve)->currentText(), "MOVA");
}
