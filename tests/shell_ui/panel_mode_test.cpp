// SPDX-License-Identifier: GPL-3.0-or-later
// The main window with several simulated controllers on one pseudo-terminal line: the
// multi-device set-up, reading and writing every device, the main switch of all of
// them, and the network scan through the connection page.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include "devices/device_family_registry.h"
#include "devices/device_properties_list.h"
#include "model/process_state.h"
#include "screens/frame_device_connection.h"
#include "screens/frame_plain_parameters.h"
#include "screens/rdc210/level3_password_dlg.h"

#include <QLineEdit>
#include "shell/main_settings.h"
#include "shell/ui/connection_scan.h"
#include "shell/ui/form_kelvanto.h"
#include "tests/support/test_support.h"
#include "tools/ui/compare_settings_dlg.h"
#include "tools/ui/copy_tool_dlg.h"
#include "tools/ui/multi_config_setup_dlg.h"
#include "tools/ui/select_files_to_compare_dlg.h"
#include "tools/ui/scan_network_dlg.h"
#include "widgets/grid.h"

using namespace kv;

namespace {

// Each test gets its own temporary exe directory, a pseudo-terminal pair, a simulator on end A and
// the main window on end B. SetUp and TearDown bracket them so the main settings file and the
// current device version are the same before and after every test.
class PanelModeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Sets the simulator's commissioning password before Start launches it; it is the same "123"
    // that Start types into the password dialog and presets on the plain frame.
    qputenv("KELVANTO_DEVSIM_COMMISSIONING_PASSWORD", "123");
    // Opening the file for writing creates it empty in the exe directory that Start hands to the
    // window as ExePath.
    QFile marker(FExeDir.filePath("NoAutomaticUpdates.txt"));
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    // Removes any leftover settings file, so the file Start writes is the only one the window
    // reads.
    QFile::remove(MainSettingsFileName());
    // Saved here because TearDown restores it with SetCurrentDeviceVersion.
    FVersion = CurrentDeviceVersion();
  }
  void TearDown() override {
    // The window is destroyed first, before the simulator and then the pseudo-terminal are
    // stopped, so it lets go of end B while the other end still exists.
    FForm.reset();
    FSim.Stop();
    FPty.Stop();
    QFile::remove(MainSettingsFileName());
    SetCurrentDeviceVersion(FVersion);
  }

  // Three controllers (IDs 1 to 3) on one line; the window connected to ID 1.
  void Start(const QStringList& extra = {}) {
    QString err;
    ASSERT_TRUE(FPty.Start(&err)) << err.toStdString();
    // The simulator answers IDs 1, 2 and 3 on end A with parity N and logs every request to its
    // log file. The `extra` arguments are appended last, for example "--fault 2:noreply" to make
    // ID 2 silent.
    ASSERT_TRUE(FSim.Start(QStringList{"--family", "rdc210", "--version", "2.05", "--freeze", "--id", "1,2,3",
                                       "--serial", FPty.A(), "--parity", "N", "--log", FSim.LogFile()} +
                               extra,
                           1, &err))
        << err.toStdString();
    // Writes a fresh settings file that points COM at end B, with short send and receive timeouts
    // and a single retry, so that a device which never answers fails quickly.
    QFileInfo fi(MainSettingsFileName());
    QDir().mkpath(fi.absolutePath());
    QFile f(fi.absoluteFilePath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[General]\nCOM=" + FPty.B().toUtf8() +
            "\n[MBConnection]\nParityScheme=0\nSendTimeout=300\nReceiveTimeout=300\nMaxRetries=1\n");
    f.close();
    // ExePath is the temporary directory that holds the NoAutomaticUpdates marker.
    // VersionCheckDelayMs is kept at 10.
    TFormKelvantoOptions o;
    o.ExePath = FExeDir.path();
    o.VersionCheckDelayMs = 10;
    FForm = std::make_unique<TFormKelvanto>(o);
    // Skips the initial device question by always choosing the RDC 210 family.
    FForm->SelectInitialDeviceHook = [] { return dtRDC210; };
    // Records the text of every message box. It answers Yes when Yes is offered and Ok otherwise,
    // so questions are accepted and tests can compare the collected texts.
    FForm->MessageBoxHook = [this](QMessageBox::Icon, const QString& text, QMessageBox::StandardButtons buttons) {
      FBoxes << text;
      return buttons & QMessageBox::Yes ? QMessageBox::Yes : QMessageBox::Ok;
    };
    FForm->show();
    // Waits up to 10 s for the first show to finish. The next assert prints the collected boxes if
    // the connection failed.
    QTRY_VERIFY_WITH_TIMEOUT(FForm->InitialShowDone(), 10000);
    ASSERT_TRUE(FForm->DeviceConnection()->Connected()) << FBoxes.join('\n').toStdString();
    ASSERT_EQ(FForm->DeviceType(), dtRDC210);
    // Presets the password on the current frame only when it is a plain parameters frame.
    if (auto* plain = qobject_cast<TFramePlainParameters*>(FForm->CurrentFrame())) plain->CommissioningPassword = "123";
    // The evaporator controller's frame asks for the commissioning password before writes.
    auto* answer = new QTimer(FForm.get());
    // The timer is parented to the form, so it keeps polling every 20 ms until the form is
    // destroyed in TearDown. It answers every password dialog that appears, not only the first.
    QObject::connect(answer, &QTimer::timeout, [] {
      if (auto* input = qobject_cast<TLevel3PasswordDlg*>(QApplication::activeModalWidget())) {
        input->PasswordEdit()->setText("123");
        input->accept();
      }
    });
    answer->start(20);
  }

  // "Configure Multiple Devices..." answered with `count` devices.
  void ConfigureDevices(int count, int* rowsAtOpening = nullptr, std::vector<quint32>* opened = nullptr) {
    bool seen = false;
    QTimer t;
    QObject::connect(&t, &QTimer::timeout, [&] {
      auto* dlg = qobject_cast<TMultiConfigSetupDlg*>(QApplication::activeModalWidget());
      if (!dlg || seen) return;
      seen = true;
      if (rowsAtOpening) *rowsAtOpening = dlg->CountEditor()->value();
      if (opened) *opened = dlg->Addresses();
      dlg->CountEditor()->setValue(count);
      Shoot(dlg, "multi-config-in-window");
      dlg->accept();
    });
    t.start(20);
    FForm->Action("ActionDeviceConfigureMultiple")->trigger();
    EXPECT_TRUE(seen);
  }

  // Does nothing unless KV_SCREENSHOT_DIR is set. Otherwise it writes the widget in both themes,
  // for example dir/panel-mode-light.png and dir/panel-mode-dark.png. It waits 150 ms after each
  // theme switch and ends on the light theme.
  void Shoot(QWidget* w, const QString& name) {
    const QString dir = qEnvironmentVariable("KV_SCREENSHOT_DIR");
    if (dir.isEmpty()) return;
    for (bool dark : {false, true}) {
      FForm->SetTheme(dark);
      QTest::qWait(150);
      w->grab().save(QStringLiteral("%1/%2-%3.png").arg(dir, name, dark ? "dark" : "light"), "PNG");
    }
    FForm->SetTheme(false);
  }

  // Runs `trigger` and hands the first modal dialog of type T to `answer`, which closes it.
  template <class T>
  bool WithDialog(const std::function<void()>& trigger, const std::function<void(T*)>& answer) {
    bool seen = false;
    QTimer t;
    QObject::connect(&t, &QTimer::timeout, [&] {
      auto* dlg = qobject_cast<T*>(QApplication::activeModalWidget());
      if (!dlg || seen) return;
      seen = true;
      answer(dlg);
    });
    t.start(20);
    trigger();
    return seen;
  }

  QListWidget* Devices() const { return FForm->findChild<QListWidget*>("LBDevices"); }
  // Requests of one function code per device ID in the simulator's log since the last clear.
  QSet<QString> IdsWith(const QStringList& fcs) const {
    // Each log line is split on spaces into an ID field and a function-code field. For example,
    // "id=2 fc=6 ..." adds "id=2" when fcs holds "fc=6". The set keeps each ID once, however many
    // requests it sent.
    QSet<QString> ids;
    for (const QString& r : FSim.Requests()) {
      const QStringList parts = r.split(' ');
      if (parts.size() >= 2 && fcs.contains(parts[1])) ids << parts[0];
    }
    return ids;
  }

  // Temporary directory used as the window's ExePath; it holds the update marker.
  QTemporaryDir FExeDir;
  test::TDevSim FSim;
  test::TPtyPair FPty;
  std::unique_ptr<TFormKelvanto> FForm;
  // Texts of all message boxes the hook saw; tests clear it before the step they check.
  QStringList FBoxes;
  TDeviceVersion FVersion;
};

TEST_F(PanelModeTest, SetUpReadAllWithASilentDeviceAndLeave) {
  // ID 2 gets the "noreply" fault, so reading all devices fails for Device 2 only.
  Start({"--fault", "2:noreply"});
  if (HasFailure()) return;
  // One device: the set-up opens with two rows, the second after the first.
  int rows = 0;
  std::vector<quint32> opened;
  // The set-up opens while the window holds one device; it is answered with three devices.
  ConfigureDevices(3, &rows, &opened);
  EXPECT_EQ(rows, 2);
  EXPECT_EQ(opened, (std::vector<quint32>{1, 2}));
  ASSERT_TRUE(FForm->PanelMode());
  ASSERT_EQ(Devices()->count(), 3);
  EXPECT_EQ(Devices()->item(2)->text(), "Device 3");
  EXPECT_EQ(FForm->CurrentDeviceList()->Count(), 3);
  EXPECT_EQ(FForm->CurrentDeviceList()->Items(2)->FDeviceAddress, 3u);
  EXPECT_EQ(FForm->Action("ActionDeviceRead")->text(), "Read settings from all RDC 210");
  EXPECT_TRUE(FForm->Action("ActionDeviceConfigureMultiple")->isChecked());
  EXPECT_TRUE(FForm->findChild<QPushButton*>("BtnCompareSettings")->isEnabled());
  // Every button of the device panel is reached from the keyboard too.
  for (const char* name : {"BtnReadSelected", "BtnWriteSelected", "BtnCopySettings", "BtnCompareSettings"})
    EXPECT_TRUE(FForm->findChild<QPushButton*>(name)->text().contains(QRegularExpression("&[^&]"))) << name;

  // Device 3 selected; device 2 does not answer: 1 and 3 are read, one box names 2, and
  // the selection comes back.
  Devices()->setCurrentRow(2);
  // ActiveDevice counts from zero, so row 2 ("Device 3") is device 2.
  EXPECT_EQ(FForm->ActiveDevice(), 2);
  FSim.ClearLog();
  FBoxes.clear();
  // Returns false because one device failed, yet the other devices are still read.
  EXPECT_FALSE(FForm->ReadAllDevices());
  EXPECT_EQ(FBoxes, (QStringList{"Connection errors:\nCould not read settings from Device 2"}));
  EXPECT_EQ(Devices()->currentRow(), 2);
  EXPECT_EQ(FForm->ActiveDevice(), 2);
  EXPECT_FALSE(FForm->findChild<QProgressBar*>("PBAll")->isVisible());
  EXPECT_TRUE(FForm->findChild<QWidget*>("PanelPanelMode")->isEnabled());
  // Function code 3 is the Modbus register read. The check only requires IDs 1 and 3; it does not
  // rule out requests sent to the silent ID 2.
  const QSet<QString> read = IdsWith({"fc=3"});
  EXPECT_TRUE(read.contains("id=1") && read.contains("id=3")) << QStringList(read.values()).join(' ').toStdString();
  EXPECT_EQ(FForm->findChild<QLabel*>("LblLastSync")->text(), "Settings not succesfully synchronized.");
  EXPECT_TRUE(FForm->Action("ActionDeviceRead")->isEnabled());

  // Leaving keeps only the selected device.
  FForm->Action("ActionDeviceConfigureSingle")->trigger();
  EXPECT_FALSE(FForm->PanelMode());
  ASSERT_EQ(FForm->CurrentDeviceList()->Count(), 1);
  EXPECT_EQ(FForm->CurrentDeviceList()->Items(0)->FDeviceAddress, 3u);
  EXPECT_EQ(FForm->Action("ActionDeviceRead")->text(), "Read settings from RDC 210");
}

TEST_F(PanelModeTest, WriteAllAsksOnceAndMainSwitchReachesAll) {
  Start();
  if (HasFailure()) return;
  ConfigureDevices(3);
  ASSERT_EQ(FForm->CurrentDeviceList()->Count(), 3);
  TDevicePropertiesList& list = *FForm->CurrentDeviceList();
  // Row of the main switch in device 0's parameters; the same row is used for all three devices
  // below.
  const int row = list.Items(0)->MainSwitchRow();
  ASSERT_GE(row, 0);

  // The global switch On, then every device read back.
  FSim.ClearLog();
  ASSERT_TRUE(FForm->findChild<QPushButton*>("BtnGlobalMainSwitchOn")->isEnabled())
      << FForm->DeviceConnection()->Connected() << FBoxes.join('\n').toStdString();
  QTest::mouseClick(FForm->findChild<QPushButton*>("BtnGlobalMainSwitchOn"), Qt::LeftButton);
  // Function codes 6 and 16 are the Modbus single and multiple register writes. One click must
  // send writes to every ID.
  EXPECT_EQ(IdsWith({"fc=6", "fc=16"}), (QSet<QString>{"id=1", "id=2", "id=3"}));
  ASSERT_TRUE(FForm->ReadAllDevices()) << FBoxes.join('\n').toStdString();
  for (int i = 0; i < 3; ++i) EXPECT_EQ(list.Items(i)->Params()->Items(row)->IntValue(), 1) << i;

  // Write all: one question for all three, each device's switch turned off by the write.
  FBoxes.clear();
  FSim.ClearLog();
  // Writing all devices asks one question covering all three, and every device ends with its main
  // switch at 0.
  EXPECT_TRUE(FForm->WriteAllDevices()) << FBoxes.join('\n').toStdString();
  EXPECT_EQ(FBoxes.size(), 1) << FBoxes.join("\n--\n").toStdString();
  EXPECT_TRUE(FBoxes.value(0).startsWith("All controllers will automatically have their Main switch turned off"));
  EXPECT_EQ(IdsWith({"fc=6", "fc=16"}), (QSet<QString>{"id=1", "id=2", "id=3"}));
  ASSERT_TRUE(FForm->ReadAllDevices());
  for (int i = 0; i < 3; ++i) EXPECT_EQ(list.Items(i)->Params()->Items(row)->IntValue(), 0) << i;

  // The global switch Off reaches all three.
  QTest::mouseClick(FForm->findChild<QPushButton*>("BtnGlobalMainSwitchOn"), Qt::LeftButton);
  QTest::mouseClick(FForm->findChild<QPushButton*>("BtnGlobalMainSwitchOff"), Qt::LeftButton);
  ASSERT_TRUE(FForm->ReadAllDevices());
  for (int i = 0; i < 3; ++i) EXPECT_EQ(list.Items(i)->Params()->Items(row)->IntValue(), 0) << i;
  Devices()->setCurrentRow(1);
  Shoot(FForm.get(), "panel-mode");
}

TEST_F(PanelModeTest, CompareAndCopyFromTheWindow) {
  Start();
  if (HasFailure()) return;
  ConfigureDevices(3);
  TDevicePropertiesList& list = *FForm->CurrentDeviceList();
  ASSERT_EQ(list.Count(), 3);

  // Copy from the selected device to all: the others take its settings.
  Devices()->setCurrentRow(1);
  // Row of R01, looked up on device 0 and used for every device.
  const int r01 = list.Items(0)->Params()->IndexOfLabel("R01");
  ASSERT_GE(r01, 0);
  // Picks a value that differs from device 1's current one: 1 becomes 2, anything else becomes 1.
  const int value = list.Items(1)->Params()->Items(r01)->IntValue() == 1 ? 2 : 1;
  // Changed only in memory, on the device selected at row 1 ("Device 2").
  list.Items(1)->Params()->Items(r01)->SetIntValue(value);
  QStringList entries;
  EXPECT_TRUE(WithDialog<TCopyToolDlg>(
      [&] { QTest::mouseClick(FForm->findChild<QPushButton*>("BtnCopySettings"), Qt::LeftButton); },
      [&](TCopyToolDlg* dlg) {
        EXPECT_EQ(dlg->SourceList()->currentRow(), 1);
        // After the copy, each target entry shows which device it took its settings from. The
        // values have already changed even though the dialog is then rejected.
        QTest::mouseClick(dlg->findChild<QPushButton*>("BtnCopy"), Qt::LeftButton);
        for (int i = 0; i < dlg->TargetList()->count(); ++i) entries << dlg->TargetList()->item(i)->text();
        dlg->reject();
      }));
  EXPECT_EQ(entries, (QStringList{"Device 1 = Device 2", "Device 2", "Device 3 = Device 2"}));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(list.Items(i)->Params()->Items(r01)->IntValue(), value) << i;

  // The configured devices side by side, headed Device 1 to 3; equal after the copy.
  QStringList heads;
  int marked = -1;
  EXPECT_TRUE(WithDialog<TCompareSettingsDlg>(
      [&] { QTest::mouseClick(FForm->findChild<QPushButton*>("BtnCompareSettings"), Qt::LeftButton); },
      [&](TCompareSettingsDlg* dlg) {
        TKvGridModel* m = dlg->GridParameters()->Model();
        // Row 0 holds the headings, and the device columns start at column 2.
        for (int c = 2; c < m->ColCount(); ++c) heads << m->Cell(0, c);
        marked = 0;
        // Counts the rows that carry a colour, meaning marked differences; there are none after
        // the copy.
        for (int r = 1; r < m->RowCount(); ++r) marked += m->RowColor(r).isValid();
        dlg->reject();
      }));
  EXPECT_EQ(heads, (QStringList{"Device 1", "Device 2", "Device 3"}));
  EXPECT_EQ(marked, 0);

  // Saved files: the chosen device of each, headed by file name and device.
  test::TTempDir dir;
  const QString store4 = dir.File("Store4.kvset");
  const QString single = dir.File("Single.kvset");
  ASSERT_TRUE(list.SaveToFile(store4));
  // Device index 2 gets the other value and the file is saved again, so Store4 holds a differing
  // R01 for that device.
  list.Items(2)->Params()->Items(r01)->SetIntValue(value == 1 ? 2 : 1);
  ASSERT_TRUE(list.SaveToFile(store4));
  {
    // A single-device file holding one device with default values.
    TDevicePropertiesList one(dtRDC210, FamilyFactory());
    one.AddDevice();
    ASSERT_TRUE(one.SaveToFile(single));
  }
  // Presets the two files and the device chosen in each, index 2 in Store4 and index 0 in Single.
  // The headings use these zero-based indices, giving "Store4. Device 2".
  FForm->FileComparer() = {{store4, single}, {2, 0}};
  QStringList fileHeads;
  QString third;
  EXPECT_TRUE(WithDialog<TSelectFilesToCompareDlg>(
      [&] { FForm->Action("ActionFileCompareFiles")->trigger(); },
      [&](TSelectFilesToCompareDlg* dlg) {
        // The compare dialog follows as soon as this one is accepted.
        auto* grab = new QTimer(FForm.get());
        QObject::connect(grab, &QTimer::timeout, [&, grab] {
          auto* cmp = qobject_cast<TCompareSettingsDlg*>(QApplication::activeModalWidget());
          if (!cmp) return;
          grab->stop();
          TKvGridModel* m = cmp->GridParameters()->Model();
          for (int c = 2; c < m->ColCount(); ++c) fileHeads << m->Cell(0, c);
          for (int r = 1; r < m->RowCount(); ++r)
            if (m->Cell(r, 0) == "R01") third = m->Cell(r, 2);
          cmp->reject();
          grab->deleteLater();
        });
        grab->start(20);
        dlg->accept();
      }));
  // The compare dialog opens after WithDialog returns, so the test waits up to 5 s for the grab.
  QTRY_VERIFY_WITH_TIMEOUT(!fileHeads.isEmpty(), 5000);
  EXPECT_EQ(fileHeads, (QStringList{"Store4. Device 2", "Single. Device 0"}));
  EXPECT_EQ(third, list.Items(2)->ParamStr(r01));
}

TEST_F(PanelModeTest, ScanThroughTheConnectionPage) {
  Start();
  if (HasFailure()) return;
  TFrameDeviceConnection* page = FForm->DeviceConnection();
  // The page is set to address 2 before the scan, and the scan must leave it at 2.
  page->SetDeviceAddress(2);
  ASSERT_TRUE(page->Connected());
  // The scan works through the connection page and its handler, not a separate link.
  TConnectionScan target(*page, FForm->ConnectionHandler());
  TScanNetworkDlg dlg(FForm.get());
  dlg.SetDeviceConnection(&target);
  dlg.show();
  EXPECT_EQ(dlg.FirstSpin()->value(), 1);
  EXPECT_EQ(dlg.LastSpin()->value(), 100);
  EXPECT_EQ(dlg.LastSpin()->maximum(), 125);
  EXPECT_EQ(dlg.FirstSpin()->maximum(), 100);

  // From 5 to 3: nothing probed, nothing found.
  dlg.FirstSpin()->setValue(5);
  dlg.LastSpin()->setValue(3);
  FSim.ClearLog();
  QTest::mouseClick(dlg.findChild<QPushButton*>("BtnScan"), Qt::LeftButton);
  EXPECT_EQ(dlg.Probes(), 0);
  EXPECT_EQ(dlg.FoundCount(), 0);

  // Stopped after three addresses: what was found stays, the address of before returns.
  dlg.FirstSpin()->setValue(1);
  dlg.LastSpin()->setValue(20);
  bool disabledWhileScanning = false;
  // Called after each probe with the number of probes so far. It records whether OK is disabled
  // and Stop enabled during the scan, and clicks Stop at the third probe.
  dlg.OnProbed = [&](int probes) {
    disabledWhileScanning = !dlg.findChild<QPushButton*>("BtnOK")->isEnabled() &&
                            dlg.findChild<QPushButton*>("BtnStop")->isEnabled();
    if (probes == 3) QTest::mouseClick(dlg.findChild<QPushButton*>("BtnStop"), Qt::LeftButton);
  };
  QTest::mouseClick(dlg.findChild<QPushButton*>("BtnScan"), Qt::LeftButton);
  EXPECT_TRUE(disabledWhileScanning);
  EXPECT_EQ(dlg.Probes(), 3);
  // The simulator answers IDs 1 to 3, so the three addresses probed are all found.
  ASSERT_EQ(dlg.FoundCount(), 3);
  EXPECT_EQ(dlg.GetAddress(0), 1u);
  EXPECT_EQ(dlg.GetAddress(2), 3u);
  // After stopping, the page is back on address 2, still connected, with no forced address check.
  EXPECT_EQ(page->DeviceAddress(), 2u);
  EXPECT_TRUE(page->Connected());
  EXPECT_FALSE(page->ForceAddressCheck());
  EXPECT_TRUE(dlg.findChild<QPushButton*>("BtnOK")->isEnabled());
  EXPECT_FALSE(dlg.findChild<QPushButton*>("BtnStop")->isEnabled());
  Shoot(&dlg, "scan-network");
}

}  // namespace
