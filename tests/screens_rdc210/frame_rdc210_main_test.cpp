// SPDX-License-Identifier: GPL-3.0-or-later
// The controller's device frame against a simulated RDC210 on a pseudo-terminal pair:
// reading fills the pages and the I/O grids, writing sends the edited values (priority
// rows first) and the application menu from 1.60, the versions' application panel and
// analogue-input lists, the relay-output selector, manual actions, the I/O read-back
// check and the commissioning password.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBoxLayout>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabBar>
#include <QTest>
#include <QTimer>

#include <memory>

#include "base/ini_file.h"
#include "devices/device_family_registry.h"
#include "devices/rdc210/models/frame_rules.h"
#include "devices/rdc210/rdc210_labels.h"
#include "model/process_state.h"
#include "modbus/modbus_connection_handler.h"
#include "operations/device_link.h"
#include "operations/identify.h"
#include "operations/read_settings.h"
#include "operations/write_settings.h"
#include "screens/frame_device_connection.h"
#include "screens/rdc210/frame_rdc210_main.h"
#include "screens/rdc210/io/frame_io_config.h"
#include "screens/rdc210/level3_password_dlg.h"
#include "tests/support/test_support.h"
#include "widgets/grid.h"
#include "widgets/grid_model.h"
#include "widgets/page_control.h"
#include "widgets/parameter_control_adapters.h"
#include "widgets/visual_style.h"

using namespace kv;

namespace {

constexpr char kPassword[] = "123";

// The frame as the main window builds it, over a connection page on one end of a
// pseudo-terminal pair with the simulator on the other.
class TRDC210FrameFixture {
 public:
  explicit TRDC210FrameFixture(const QString& version, TDeviceType type = dtRDC210, const QStringList& simArgs = {})
      : FType(type) {
    qputenv("KELVANTO_DEVSIM_COMMISSIONING_PASSWORD", kPassword);
    QString err;
    if (!Pty.Start(&err)) {
      Error = err;
      return;
    }
    if (!Sim.Start(QStringList{"--serial", Pty.B(), "--parity", "N", "--family",
                               type == dtRDC260 ? "rdc260" : "rdc210", "--version", version, "--freeze", "--log",
                               Sim.LogFile()} +
                       simArgs,
                   1, &err)) {
      Error = err;
      return;
    }
    TIniFile ini;
    ini.WriteInteger("MBConnection", "ParityScheme", 0);
    ini.WriteInteger("MBConnection", "SendTimeout", 300);
    ini.WriteInteger("MBConnection", "ReceiveTimeout", 300);
    Handler.LoadFromIni(ini);
    Window.resize(1200, 820);
    auto* row = new QHBoxLayout(&Window);
    Connection = new TFrameDeviceConnection(&Window);
    Connection->SetConnectionHandler(&Handler);
    Connection->SetSelectedCOMPort(Pty.A());
    Connection->SetAutomaticUpdates(false);
    Connection->OnMessageDlg = [this](QObject*, const QString& msg, int, QMessageBox::StandardButtons,
                                      QMessageBox::Icon) {
      Messages << msg;
      return Answer;
    };
    row->addWidget(Connection);
    Device = CreateFamilyProperties(type);
    Frame = static_cast<TFrameRDC210Main*>(CreateRDC210Frame(type, &Window, &Connection->DeviceLink()));
    Frame->DeviceName = type == dtRDC260 ? "RDC 260" : "RDC 210";
    Frame->OnMessageDlg = [this](QObject*, const QString& msg, int, QMessageBox::StandardButtons,
                                 QMessageBox::Icon) {
      Messages << msg;
      return Answer;
    };
    Frame->OnEnableWrite = [this](QObject*, bool e) { WriteEnabled = e; };
    row->addWidget(Frame, 1);
    Frame->DeviceProperties = Device.get();
    Frame->SetupDevice(
        Connection, [](TModbusItemHandler* h) { if (h) WaitForTransactionsToFinish(*h, 10000); }, nullptr,
        [this](QObject*, bool e) { WriteEnabled = e; }, nullptr, true, false);
    Window.show();
  }
  ~TRDC210FrameFixture() {
    delete Frame;
    Connection->SetDeviceProperties(nullptr);
    Handler.SetConnected(false);
    Sim.Stop();
    Pty.Stop();
    SetCurrentDeviceVersion(FBefore);
  }

  bool Connected() const { return Connection->Connected(); }

  // Answers the commissioning password dialog with `entries`, one per showing.
  void AnswerPasswords(const QStringList& entries) {
    FEntries = entries;
    delete FTimer;
    FTimer = new QTimer(&Window);
    QObject::connect(FTimer, &QTimer::timeout, [this] {
      auto* dlg = qobject_cast<TLevel3PasswordDlg*>(QApplication::activeModalWidget());
      if (!dlg) return;
      if (!dlg->property("kvSeen").toBool()) {
        dlg->setProperty("kvSeen", true);
        ++PasswordDialogs;
      }
      if (FEntries.isEmpty()) {
        dlg->reject();
        return;
      }
      dlg->PasswordEdit()->setText(FEntries.takeFirst());
      dlg->findChild<QPushButton*>("BtnOK")->click();
    });
    FTimer->start(10);
  }

  bool Read() {
    if (!Frame->InitTransaction(false, false)) return false;
    const bool ok = Frame->ReadParameters();
    Frame->DoneTransaction();
    return ok;
  }
  bool Write() {
    AnswerPasswords({kPassword});
    if (!Frame->InitTransaction(false, true)) return false;
    Frame->UpdatePropertiesFromUI();
    const bool ok = Frame->WriteParameters(true);
    Frame->DoneTransaction();
    return ok;
  }

  // Requests that changed registers, without time stamps.
  QStringList Writes() const {
    QStringList out;
    for (const QString& r : Sim.Requests())
      if (r.contains(QLatin1String(" fc=6 ")) || r.contains(QLatin1String(" fc=16 "))) out << r;
    return out;
  }

  // The device's values, read over the frame's own link.
  std::unique_ptr<TDeviceProperties> ReadBack() {
    auto props = CreateFamilyProperties(FType);
    props->SetVersion(Device->Version());
    ReadSettings(*props, Connection->DeviceLink());
    return props;
  }

  void SetRegister(uint16_t addr, uint16_t value) {
    TParameterHandler* h = Device->ParamHandler();
    Device->SetMBHandler(&Handler);
    h->ClearErrors();
    h->WriteRegisterToDevice(addr, value);
    WaitOrFail(*h, Connection->DeviceLink(), "test write");
  }

  QString Error;
  test::TPtyPair Pty;
  test::TDevSim Sim;
  TModbusConnectionHandler Handler;
  QWidget Window;
  TFrameDeviceConnection* Connection = nullptr;
  std::unique_ptr<TDeviceProperties> Device;
  TFrameRDC210Main* Frame = nullptr;
  QStringList Messages;
  QMessageBox::StandardButton Answer = QMessageBox::Ok;
  bool WriteEnabled = false;
  int PasswordDialogs = 0;

 private:
  TDeviceType FType;
  TDeviceVersion FBefore = CurrentDeviceVersion();
  QStringList FEntries;
  QPointer<QTimer> FTimer;
};

// The function names in a grid's function column, by position.
QStringList GridFunctions(TFrameIOConfig* f) {
  QStringList out;
  const TKvGridModel* m = f->Grid()->Model();
  const int col = f->Handler()->IOKind() == ioDigitalIn || f->Handler()->IOKind() == ioDigitalOut ? 2 : 1;
  for (int r = 1; r < m->RowCount(); ++r) out << m->Cell(r, col);
  return out;
}

int VisibleFunctions(TDeviceProperties& d, TIOKind kind) {
  int n = 0;
  TModBusIOList* l = d.IOHandler(kind)->IOList();
  for (int i = 0; i < l->Count(); ++i)
    if (l->IO(i)->Visible(d.Params())) ++n;
  return n;
}

TModBusIO* FunctionNamed(TDeviceProperties& d, TIOKind kind, const QString& name) {
  TModBusIOList* l = d.IOHandler(kind)->IOList();
  for (int i = 0; i < l->Count(); ++i)
    if (l->IO(i)->Name() == name) return l->IO(i);
  return nullptr;
}

}  // namespace

// Read, edit, write: the controller holds the edited rows, and the priority rows go first.
TEST(FrameRDC210Main, ReadFillsPagesAndGridsAndWriteRoundTrips) {
  TRDC210FrameFixture f("2.05");
  ASSERT_TRUE(f.Error.isEmpty()) << f.Error.toStdString();
  ASSERT_TRUE(f.Connected()) << f.Messages.join('\n').toStdString();
  // Every page is there: three with their own tabs, twelve details.
  EXPECT_EQ(f.Frame->Frames.size(), 15);
  ASSERT_EQ(f.Frame->DetailTabs()->count(), 12);
  EXPECT_EQ(f.Frame->DetailTabs()->tabText(0), "Evaporator control");
  EXPECT_EQ(f.Frame->DetailTabs()->tabText(11), "System");
  EXPECT_FALSE(f.Frame->MainTabs()->isTabVisible(f.Frame->MainTabIndex("TabDebug")));

  ASSERT_TRUE(f.Read()) << f.Frame->ParamErrors.join('\n').toStdString();
  EXPECT_TRUE(f.Frame->ErrorMemo()->toPlainText().isEmpty()) << f.Frame->ErrorMemo()->toPlainText().toStdString();
  // The grids show the assignment read: every visible function on its position.
  for (TIOKind kind : {ioDigitalIn, ioDigitalOut, ioAnalogIn, ioAnalogOut}) {
    TFrameIOConfig* io = f.Frame->IOFrame(kind);
    ASSERT_EQ(io->Handler(), f.Device->IOHandler(kind));
    const QStringList shown = GridFunctions(io);
    EXPECT_EQ(int(shown.size()), f.Device->IOHandler(kind)->MaxIO()) << kind;
    TModBusIOList* l = f.Device->IOHandler(kind)->IOList();
    for (int i = 0; i < l->Count(); ++i) {
      TModBusIO* fn = l->IO(i);
      if (!fn->Visible(f.Device->Params()) || fn->FPhysicalIO < 1) continue;
      EXPECT_EQ(shown.value(fn->FPhysicalIO - 1), fn->Description()) << fn->Name().toStdString();
    }
  }
  EXPECT_GT(VisibleFunctions(*f.Device, ioDigitalOut), 0);

  // An application chosen in the frame, and one more row; then write.
  f.Frame->ApplyPredefinedApplication(2);
  // One more row a write sends, set to a value the controller does not hold.
  TModbusParameter* edited = nullptr;
  for (int l : f.Device->WriteAllRows()) {
    TModbusParameter* p = f.Device->ParamHandler()->Param(l);
    if (!p || f.Device->IsActionRow(l) || p->FRO || p->FParamType != mptInt || p->FMax - p->FMin < 1 ||
        !p->Visible(f.Device->Params()) || l == rdc210::R01 || l == rdc210::T26 || l == rdc210::R04)
      continue;
    edited = p;
    break;
  }
  ASSERT_TRUE(edited);
  const int editedValue = edited->IntValue() == int(edited->FMin) ? int(edited->FMin) + 1 : int(edited->FMin);
  edited->SetIntValue(editedValue);
  f.Frame->SetUIParameters();
  f.Sim.ClearLog();
  ASSERT_TRUE(f.Write()) << f.Frame->ParamErrors.join('\n').toStdString() << f.Messages.join('\n').toStdString();
  EXPECT_EQ(f.PasswordDialogs, 1);

  const std::unique_ptr<TDeviceProperties> back = f.ReadBack();
  for (int row : {rdc210::R01, rdc210::T26, rdc210::T1B, rdc210::R2B, rdc210::D1A, rdc210::D3A, edited->FWPXIndex})
    EXPECT_EQ(back->MBItem(row)->IntValue(), f.Device->MBItem(row)->IntValue()) << row;
  EXPECT_EQ(back->MBItem(edited->FWPXIndex)->IntValue(), editedValue) << edited->FWPXLabel.toStdString();
  // The I/O assignment went too.
  for (TIOKind kind : {ioDigitalOut, ioAnalogIn}) {
    TModBusIOList* mine = f.Device->IOHandler(kind)->IOList();
    TModBusIOList* theirs = back->IOHandler(kind)->IOList();
    for (int i = 0; i < mine->Count(); ++i)
      if (mine->IO(i)->Visible(f.Device->Params()))
        EXPECT_EQ(theirs->IO(i)->FPhysicalIO, mine->IO(i)->FPhysicalIO) << mine->IO(i)->Name().toStdString();
  }

  // Priority rows (control mode first) go before every other parameter write.
  const QStringList writes = f.Writes();
  const QString modeStart = QStringLiteral("start=%1 ").arg(f.Device->MBItem(rdc210::R01)->FAddr);
  int firstMode = -1, firstOther = -1;
  for (int i = 0; i < writes.size(); ++i) {
    if (writes[i].contains(" start=3470 ")) continue;  // the application menu, before everything
    if (firstMode < 0 && writes[i].contains(modeStart)) firstMode = i;
    if (firstOther < 0 && !writes[i].contains(modeStart)) firstOther = i;
  }
  ASSERT_GE(firstMode, 0) << writes.join('\n').toStdString();
  EXPECT_LT(firstMode, firstOther) << writes.join('\n').toStdString();

  // The info dialog's search: the link settings are on the System page; unknown codes say so.
  EXPECT_TRUE(f.Frame->FindParameter("G12"));
  EXPECT_EQ(f.Frame->MainTabs()->currentIndex(), f.Frame->MainTabIndex("TabDetails"));
  EXPECT_EQ(f.Frame->DetailTabs()->currentWidget(), f.Frame->Page(TRDC210PageKind::System));
  f.Messages.clear();
  EXPECT_FALSE(f.Frame->FindParameter("XYZ"));
  EXPECT_EQ(f.Messages, QStringList{"Parameter with label XYZ was not found"});
}

// The application panel and the 3470 write start at 1.60; the analogue inputs are
// numbered the old way up to 1.69.
// A controller that already runs a control mode: after reading it every tab of a chosen
// mode is there, as after choosing the mode by hand.
TEST(FrameRDC210Main, ReadingAControllerWithAModeShowsItsTabs) {
  TRDC210FrameFixture f("2.05", dtRDC210, {"--demo"});
  ASSERT_TRUE(f.Error.isEmpty()) << f.Error.toStdString();
  ASSERT_TRUE(f.Connected()) << f.Messages.join('\n').toStdString();
  ASSERT_TRUE(f.Read()) << f.Frame->ParamErrors.join('\n').toStdString();
  for (const char* tab : {"TabQuickSetup", "TabIOConfiguration", "TabDetails", "TabStatus", "TabActions"})
    EXPECT_TRUE(f.Frame->MainTabs()->isTabVisible(f.Frame->MainTabIndex(tab))) << tab;
}

// A double-click on the active main tab takes its content into a window of its own: the
// tab stays, and a second double-click brings the content back. A detail page leaves with
// its tab and comes back as that tab when its window closes.
TEST(FrameRDC210Main, TabsUndockAndComeBack) {
  TRDC210FrameFixture f("2.05", dtRDC210, {"--demo"});
  ASSERT_TRUE(f.Error.isEmpty()) << f.Error.toStdString();
  ASSERT_TRUE(f.Read()) << f.Frame->ParamErrors.join('\n').toStdString();
  f.Window.show();
  TPageControl* tabs = f.Frame->MainTabs();
  const int status = f.Frame->MainTabIndex("TabStatus");
  tabs->setCurrentIndex(status);
  QWidget* content = tabs->widget(status)->layout()->itemAt(0)->widget();
  ASSERT_TRUE(content);
  const int count = tabs->count();
  QTabBar* bar = tabs->tabBar();
  QTest::mouseDClick(bar, Qt::LeftButton, {}, bar->tabRect(status).center());
  ASSERT_NE(content->window(), &f.Window);
  EXPECT_EQ(tabs->count(), count);
  QTest::mouseDClick(bar, Qt::LeftButton, {}, bar->tabRect(status).center());
  EXPECT_EQ(content->window(), &f.Window);
  EXPECT_EQ(content->parentWidget(), tabs->widget(status));

  tabs->setCurrentIndex(f.Frame->MainTabIndex("TabDetails"));
  TPageControl* details = f.Frame->DetailTabs();
  details->setCurrentIndex(1);
  QWidget* page = details->currentWidget();
  const QString caption = details->tabText(1);
  const int pages = details->count();
  QTest::mouseDClick(details->tabBar(), Qt::LeftButton, {}, details->tabBar()->tabRect(1).center());
  QWidget* window = page->window();
  ASSERT_NE(window, &f.Window);
  EXPECT_EQ(details->count(), pages - 1);
  window->close();
  ASSERT_EQ(details->count(), pages);
  EXPECT_EQ(details->widget(1), page);
  EXPECT_EQ(details->tabText(1), caption);
}

TEST(FrameRDC210Main, ControllerVersionsDecidePanelMenuAndAnalogueInputs) {
  struct TCase {
    const char* Version;
    bool Panel;
    bool Menu;  // the write sets register 3470
    bool Write;
  };
  QStringList aiNames[2];  // 1.69, 1.70
  for (const TCase& c : {TCase{"1.59", false, false, true}, TCase{"1.60", true, true, true},
                         TCase{"1.69", true, true, false}, TCase{"1.70", true, true, false}}) {
    SCOPED_TRACE(c.Version);
    TRDC210FrameFixture f(c.Version);
    ASSERT_TRUE(f.Error.isEmpty()) << f.Error.toStdString();
    ASSERT_TRUE(f.Connected()) << f.Messages.join('\n').toStdString();
    EXPECT_EQ(f.Frame->ApplicationPanel()->isVisible(), c.Panel);
    // The analogue-input list the frame shows is the description's for that version.
    auto expected = CreateFamilyProperties(dtRDC210);
    const QStringList parts = QString(c.Version).split('.');
    expected->SetVersion(TDeviceVersion{parts[0].toInt(), parts[1].toInt()});
    QStringList names, want;
    TModBusIOList* shown = f.Frame->IOFrame(ioAnalogIn)->Handler()->IOList();
    for (int i = 0; i < shown->Count(); ++i) names << shown->IO(i)->Name();
    for (int i = 0; i < expected->IOHandler(ioAnalogIn)->IOList()->Count(); ++i)
      want << expected->IOHandler(ioAnalogIn)->IOList()->IO(i)->Name();
    EXPECT_EQ(names, want);
    if (QString(c.Version) == "1.69") aiNames[0] = names;
    if (QString(c.Version) == "1.70") aiNames[1] = names;
    if (!c.Write) continue;
    ASSERT_TRUE(f.Read()) << f.Frame->ParamErrors.join('\n').toStdString();
    f.Sim.ClearLog();
    ASSERT_TRUE(f.Write()) << f.Frame->ParamErrors.join('\n').toStdString();
    const QStringList writes = f.Writes();
    const bool menu = !writes.filter(QRegularExpression(" start=3470 ")).isEmpty();
    EXPECT_EQ(menu, c.Menu) << writes.join('\n').toStdString();
  }
  EXPECT_NE(aiNames[0], aiNames[1]);
}

// "DO 6" puts the pulse valve on output 6; two relay functions leave only "DO 5 and 6".
// With the main switch off a manual action sends nothing. A read-back that leaves a
// visible function unassigned resets that kind and says so.
TEST(FrameRDC210Main, RelayOutputsManualActionsAndIOReadBack) {
  TRDC210FrameFixture f("2.05");
  ASSERT_TRUE(f.Error.isEmpty()) << f.Error.toStdString();
  ASSERT_TRUE(f.Connected());
  ASSERT_TRUE(f.Read());
  TModbusParameterList* params = f.Device->Params();
  // Flooded mode with a pulse valve.
  params->Items(rdc210::R01)->SetIntValue(0);
  params->Items(rdc210::T26)->SetIntValue(0);
  params->Items(rdc210::T1A)->SetIntValue(1);
  params->Items(rdc210::R2A)->SetIntValue(4);
  f.Frame->SetUIParameters();
  f.Frame->findChild<QPushButton*>("BtnCheckIOConfiguration")->click();
  TIOHandler* dout = f.Device->IOHandler(ioDigitalOut);
  ASSERT_EQ(dout->NumSSRDO(), 1);
  QComboBox* sel = f.Frame->SSRSelectorBox();
  EXPECT_FALSE(f.Frame->findChild<QWidget*>("PanelSSR")->isHidden());
  EXPECT_EQ(sel->count(), 2);
  EXPECT_TRUE(sel->isEnabled());
  sel->setCurrentIndex(1);
  emit sel->activated(1);
  TModBusIO* pulva = FunctionNamed(*f.Device, ioDigitalOut, "DO_LL4");
  ASSERT_TRUE(pulva);
  EXPECT_EQ(pulva->FPhysicalIO, 6);
  EXPECT_EQ(GridFunctions(f.Frame->IOFrame(ioDigitalOut)).value(5), pulva->Description());
  // Two pulse valves: both relay outputs are taken.
  params->Items(rdc210::R2A)->SetIntValue(8);
  f.Frame->findChild<QPushButton*>("BtnCheckIOConfiguration")->click();
  ASSERT_EQ(dout->NumSSRDO(), 2);
  EXPECT_EQ(sel->count(), 3);
  EXPECT_EQ(sel->currentText(), "DO 5 and 6");
  EXPECT_FALSE(sel->isEnabled());
  EXPECT_EQ(pulva->FPhysicalIO, 5);
  EXPECT_EQ(FunctionNamed(*f.Device, ioDigitalOut, "DO_LL6")->FPhysicalIO, 6);

  // A manual action with the main switch off: the message, and no write.
  SetMainSwitch(*f.Device, f.Connection->DeviceLink(), false);
  QPushButton button("Forced close", f.Frame);
  TButtonControl action(&button);
  f.Frame->AddParamControl(rdc210::R06, {&action}, {});
  f.Sim.ClearLog();
  f.Messages.clear();
  f.Frame->ManualActionClick(&action);
  EXPECT_EQ(f.Messages, QStringList{rdc210::MainSwitchOffForActionText("RDC 210")});
  EXPECT_TRUE(f.Messages.value(0).contains("Main switch on RDC 210 is Off.")) << f.Messages.value(0).toStdString();
  EXPECT_EQ(f.Writes(), QStringList{});
  EXPECT_EQ(f.PasswordDialogs, 0);
  // With the switch on it goes out after the password.
  SetMainSwitch(*f.Device, f.Connection->DeviceLink(), true);
  f.AnswerPasswords({kPassword});
  f.Sim.ClearLog();
  f.Frame->ManualActionClick(&action);
  EXPECT_EQ(f.PasswordDialogs, 1);
  EXPECT_EQ(f.Writes().filter(QStringLiteral(" start=%1 ").arg(f.Device->MBItem(rdc210::R06)->FAddr)).size(), 1)
      << f.Writes().join('\n').toStdString();

  // The controller's digital-output table loses every function: the read resets the kind
  // to the default assignment and reports it.
  ASSERT_TRUE(f.Read());
  const int visible = VisibleFunctions(*f.Device, ioDigitalOut);
  ASSERT_GT(visible, 0);
  for (int p = 0; p < dout->MaxIO(); ++p) f.SetRegister(uint16_t(5200 + p), 0);
  f.Messages.clear();
  ASSERT_TRUE(f.Read()) << f.Frame->ParamErrors.join('\n').toStdString();
  const QString report = f.Frame->IOErrorMemo()->toPlainText();
  EXPECT_TRUE(report.contains("Error in configuration of digital outputs read from controller\n"
                              "  Shown configuration is reset to default\n" +
                              QString(60, '*')))
      << report.toStdString();
  EXPECT_FALSE(dout->InvalidPhysIO());
  EXPECT_EQ(GridFunctions(f.Frame->IOFrame(ioDigitalOut)).filter(QRegularExpression(".+")).size(), visible);
}

// "000" is no attempt; the fourth wrong password closes the dialog and every later check
// of the frame fails at once, without asking.
TEST(FrameRDC210Main, CommissioningPasswordAttempts) {
  {
    TLevel3PasswordDlg dlg;
    QStringList said;
    dlg.OnMessage = [&](const QString& text, bool) { said << text; };
    dlg.ValidPassword = 123;
    dlg.SetDeviceID("RDC 210", "1");
    EXPECT_EQ(dlg.findChild<QLabel*>("LblCaption")->text(), "Enter commissioning password for RDC 210");
    EXPECT_EQ(dlg.GetPassword(), "000");
    dlg.show();
    dlg.findChild<QPushButton*>("BtnOK")->click();
    EXPECT_EQ(said, QStringList{"Commissioning password must be between 1 and 999"});
    EXPECT_EQ(dlg.InvalidAttempts, 0);
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_FALSE(dlg.OKPressed);
  }
  TRDC210FrameFixture f("2.05");
  ASSERT_TRUE(f.Error.isEmpty()) << f.Error.toStdString();
  ASSERT_TRUE(f.Connected());
  // A wrong entry and then Cancel: the wrong entry still counts.
  f.AnswerPasswords({"000", "1"});
  EXPECT_FALSE(f.Frame->CheckValidPassword());
  EXPECT_EQ(f.Frame->InvalidWriteAttempts(), 1);
  f.AnswerPasswords({"2", "3", "4"});
  EXPECT_FALSE(f.Frame->CheckValidPassword());
  EXPECT_EQ(f.Frame->InvalidWriteAttempts(), 4);
  EXPECT_EQ(f.PasswordDialogs, 2);  // the second showing closed by the fourth wrong entry
  EXPECT_EQ(f.Messages.last(),
            "Too many attempts writing configuration to RDC 210 with invalid commissioning password");
  EXPECT_EQ(f.Messages.count("Invalid commissioning password"), 3);
  // The right password no longer helps: no dialog, no read.
  f.AnswerPasswords({kPassword});
  f.Sim.ClearLog();
  f.Messages.clear();
  EXPECT_FALSE(f.Frame->CheckValidPassword());
  EXPECT_FALSE(f.Frame->InitTransaction(false, true));
  EXPECT_EQ(f.PasswordDialogs, 2);
  const QString g09 = QStringLiteral(" start=%1 ").arg(f.Device->MBItem(rdc210::G09)->FAddr);
  EXPECT_EQ(f.Sim.Requests().filter(g09), QStringList{});
  EXPECT_EQ(f.Messages.size(), 2);
}

// Pictures of every tab in both styles, for a person to look at: written only when
// KV_SCREENSHOT_DIR names a folder.
TEST(FrameRDC210Main, ScreenshotsOfEveryTab) {
  const QString dir = qEnvironmentVariable("KV_SCREENSHOT_DIR");
  if (dir.isEmpty()) GTEST_SKIP() << "KV_SCREENSHOT_DIR not set";
  TRDC210FrameFixture f("2.05");
  ASSERT_TRUE(f.Error.isEmpty()) << f.Error.toStdString();
  ASSERT_TRUE(f.Read());
  f.Frame->ApplyPredefinedApplication(1);
  f.Frame->UpdateStatus();
  f.Window.resize(1400, 860);
  TPageControl* tabs = f.Frame->MainTabs();
  for (const QString& style : {QStringLiteral("Orrimet"), QStringLiteral("Onyx Blue")}) {
    ASSERT_TRUE(ApplyVisualStyle(style));
    for (int i = 0; i < tabs->count(); ++i) {
      const QString name = tabs->widget(i)->objectName();
      if (name == "TabDebug") continue;
      tabs->setTabVisible(i, true);
      tabs->setCurrentIndex(i);
      QTest::qWait(100);
      const QString file = QStringLiteral("%1/rdc210-%2-%3.png").arg(dir, name, style == "Orrimet" ? "light" : "dark");
      EXPECT_TRUE(f.Window.grab().save(file, "PNG")) << file.toStdString();
    }
  }
  ApplyVisualStyle(QStringLiteral("Orrimet"));
}
