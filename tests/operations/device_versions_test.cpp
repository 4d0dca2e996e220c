// SPDX-License-Identifier: GPL-3.0-or-later
// Two controllers of different software on one bus: each description is judged by its
// own version, whatever the other one runs, in one device list and in one recording.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include "acquisition/data_acquisition_runner.h"
#include "base/ini_file.h"
#include "devices/device_family_registry.h"
#include "devices/device_properties_list.h"
#include "devices/rdc210/rdc210_labels.h"
#include "model/process_state.h"
#include "operations/identify.h"
#include "operations/read_settings.h"
#include "tests/support/test_support.h"

namespace kv {
namespace {

// Controller 1 runs 2.05 and controller 2 runs 1.59 on one RS-485 bus (a Modbus TCP
// device is reached by an address of its own, so several devices on one link are a bus
// matter).
class DeviceVersions : public ::testing::Test {
 protected:
  void SetUp() override {
    QString err;
    ASSERT_TRUE(FPty.Start(&err)) << err.toStdString();
    ASSERT_TRUE(FSim.Start({"--family", "rdc210", "--version", "2.05", "--id-version", "2=1.59", "--id", "1,2",
                            "--freeze", "--serial", FPty.A(), "--parity", "N"},
                           1, &err))
        << err.toStdString();
    FHandler.LoadFromIni(TIniFile());
    FHandler.SetModbusConnectionType(mctRS485);
    FHandler.SetSerialPort(FPty.B());
    for (int i = 0; i < TModbusConnectionHandler::BaudRateCustom; ++i)
      if (TModbusConnectionHandler::BaudRates[i] == 38400) FHandler.SetBaudRate(i);
    FHandler.SetParity(0);
    FHandler.SetStopBits(0);
    FLink.FSerialPort = FPty.B();
    FLink.FTimeoutMs = 300;
    FLink.FAddress = 1;
    FLink.Connect();
  }

  // Identifies controller `address` and makes a description of its version.
  std::unique_ptr<TDeviceProperties> Describe(quint32 address) {
    EXPECT_TRUE(FLink.ConnectTo(address));
    const TDeviceIdentity id = IdentifyForTransfer(FLink, dtRDC210);
    return CreateFamilyProperties(id.Family, id.Version);
  }

  test::TPtyPair FPty;
  test::TDevSim FSim;
  TModbusConnectionHandler FHandler;
  TDeviceLink FLink{FHandler};
};

// The rows of the status read-out that the description's device has.
std::vector<int> StatusRows(const TDeviceProperties& p) {
  std::vector<int> rows;
  for (int l = 0; l < p.Params()->Count(); ++l) {
    const TModbusParameter* it = p.Params()->Params(l);
    if (it->FGroup1 == QLatin1String("Control status / read-outs") && it->ValidItem() && !it->FIsAlarm &&
        it->FAddr >= 2)
      rows.push_back(l);
  }
  return rows;
}

TEST_F(DeviceVersions, OneListAndOneRecording) {
  if (HasFailure()) return;
  // The newer controller is identified last, so the active version is 2.05 while the
  // older one is read: its description must still ask only for the rows 1.59 has.
  TDevicePropertiesList list(dtRDC210, FamilyFactory());
  list.Add(Describe(2));
  list.Add(Describe(1));
  ASSERT_EQ(list.Count(), 2);
  TDeviceProperties* old = list.Items(0);
  TDeviceProperties* now = list.Items(1);
  EXPECT_EQ(old->Version(), (TDeviceVersion{1, 59}));
  EXPECT_EQ(now->Version(), (TDeviceVersion{2, 5}));
  EXPECT_EQ(CurrentDeviceVersion(), (TDeviceVersion{2, 5}));

  // Air humidity (from 1.60) and the TrimFeed rows (from 2.00) exist on one of them only.
  EXPECT_FALSE(old->MBItem(rdc210::S30)->ValidItem());
  EXPECT_TRUE(now->MBItem(rdc210::S30)->ValidItem());
  EXPECT_FALSE(old->MBItem(rdc210::L01)->Visible(old->Params()));
  // Controllers below 1.70 number their analog inputs the old way.
  EXPECT_NE(old->IOHandler(ioAnalogIn)->IOList()->Count(), now->IOHandler(ioAnalogIn)->IOList()->Count());

  ASSERT_TRUE(FLink.ConnectTo(2));
  EXPECT_NO_THROW(ReadSettings(*old, FLink));
  ASSERT_TRUE(FLink.ConnectTo(1));
  EXPECT_NO_THROW(ReadSettings(*now, FLink));
  EXPECT_LT(old->ParamHandler()->DownloadParamCount(), now->ParamHandler()->DownloadParamCount());

  // One recording over both: each device polls the read-out rows of its own software.
  const std::vector<int> oldRows = StatusRows(*old), nowRows = StatusRows(*now);
  ASSERT_LT(oldRows.size(), nowRows.size());
  TDeviceProperties* devices[2] = {old, now};
  std::vector<float> read[2];
  for (int d = 0; d < 2; ++d)
    for (int row : StatusRows(*devices[d])) read[d].push_back(devices[d]->MBItem(row)->DisplayValue());
  TDataAcquisitionDeviceList recording;
  const uint32_t addresses[2] = {2, 1};
  std::vector<TAcqRunnerDevice> runnerDevices(2);
  for (int d = 0; d < 2; ++d) {
    TDataAcquisitionDevice* dev = recording.Add(addresses[d], QStringLiteral("RDC 210 #%1").arg(d), d);
    for (int row : StatusRows(*devices[d])) dev->AddItem(devices[d]->MBItem(row));
    runnerDevices[size_t(d)].Handlers[mitParam] = devices[d]->ParamHandler();
  }
  int rows = 0;
  recording.FOnNewTime.Add([&rows](TDataAcquisitionDeviceList*, double) { ++rows; });
  ASSERT_TRUE(recording.Start(false, QString(), 120));
  TAcqDeviceConnection connection;
  connection.Link = &FHandler;
  connection.SetDataAqDeviceAddress = [this](uint32_t a) { FLink.ConnectTo(a); };
  connection.SetCurrentParamHandler = [](TModbusItemHandler*) {};
  TOwnerEvent event;
  TDataAcquisitionRunner runner(TValidUserLevelEvent(), TValidUserLevelEvent(), 100, &runnerDevices, &recording,
                                &connection, &event);
  runner.start();
  const bool sampled = test::PumpUntil([&] { return rows >= 2 || runner.isFinished(); }, 20000);
  runner.Stop();
  recording.Stop();
  ASSERT_TRUE(sampled);
  EXPECT_FALSE(runner.ThreadError()) << runner.ErrorText().toStdString();
  ASSERT_GE(rows, 2);
  // The controllers stand still, so every sample equals what the read of settings got.
  for (int d = 0; d < 2; ++d) {
    const TDataAcquisitionDevice* dev = recording.Items(d);
    ASSERT_EQ(dev->Count(), int(read[d].size()));
    for (int c = 0; c < dev->Count(); ++c) EXPECT_FLOAT_EQ(dev->Items(c)->Value(1), read[d][size_t(c)]) << d << " " << c;
  }
}

}  // namespace
}  // namespace kv
