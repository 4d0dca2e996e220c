// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFileInfo>

#include <sys/resource.h>

#include <csignal>

#include <cmath>
#include <numbers>

#include "acquisition/data_acquisition_runner.h"
#include "model/process_state.h"
#include "tests/acquisition/acq_test_util.h"
#include "tests/modbus/modbus_test_util.h"
#include "tests/support/test_support.h"

namespace kv {
namespace {
// This is the wall-clock time in the same day units as the stamps, used to measure how late a row
// reaches the callback.
double NowDays() { return DateTimeToDays(QDateTime::currentDateTime()); }

// One simulated controller whose registers 100..102 hold 11, 12, 13, recorded as three
// parameters through one grouped read.
class AcqRunner : public ::testing::Test {
 protected:
  void SetUp() override { SetCurrentDeviceVersion(1, 0); }

  // The sim, link, handler, props and connection are built before the runner, because the runner
  // receives pointers to Props, List, Conn and Event. Those members must therefore outlive it.
  void Start(qint64 minSampling, const QStringList& faults = {}) {
    QString err;
    ASSERT_TRUE(Sim.StartTcp("100 11\n101 12\n102 13\n", faults, &err)) << err.toStdString();
    Link = test::MakeTcpLink(Sim.TcpPort());
    Link->SetReadTimeout(1000);  // the slow replies must not time out
    Link->SetTimeout(1000);
    // The parameter addresses 100..102 match the registers the sim was started with.
    for (int i = 0; i < 3; ++i) Items.push_back(test::AddParam(Params, QString("r%1").arg(i), uint16_t(100 + i)));
    Handler = std::make_unique<TModbusItemHandler>(&Params, &Params, Link.get());
    Props.resize(1);
    Props[0].Handlers[mitParam] = Handler.get();
    Conn.Link = Link.get();
    // This records every device address the runner selects, so a test can check how often it
    // switched devices.
    Conn.SetDataAqDeviceAddress = [this](uint32_t a) { Selected.push_back(a); };
    TDataAcquisitionDevice* d = List.Add(1, "A", 0);
    for (TModbusItem* it : Items) d->AddItem(it);
    // Each new row stores its stamp and the time it arrived, for the timing checks.
    List.FOnNewTime.Add([this](TDataAcquisitionDeviceList*, double t) {
      Stamps.push_back(t);
      Arrivals.push_back(NowDays());
    });
    // The list is started without a sample file; the full-disk test passes true and a path
    // instead.
    ASSERT_TRUE(List.Start(false, QString(), 120));
    Runner = std::make_unique<TDataAcquisitionRunner>(TValidUserLevelEvent(), TValidUserLevelEvent(), minSampling,
                                                      &Props, &List, &Conn, &Event);
    Runner->start();
  }
  // Tests that already called Stop reach this second Stop, so a repeated Stop must be harmless.
  void TearDown() override {
    if (Runner) Runner->Stop();
  }

  test::TDevSim Sim;
  std::unique_ptr<TModbusConnectionHandler> Link;
  TModbusParameterList Params;
  std::vector<TModbusItem*> Items;
  std::unique_ptr<TModbusItemHandler> Handler;
  std::vector<TAcqRunnerDevice> Props;
  TAcqDeviceConnection Conn;
  TDataAcquisitionDeviceList List;
  TOwnerEvent Event;
  // Declared last, the runner is destroyed before the list, link and handler it points to.
  std::unique_ptr<TDataAcquisitionRunner> Runner;
  std::vector<uint32_t> Selected;
  std::vector<double> Stamps, Arrivals;
};

TEST_F(AcqRunner, SamplesAtTheMinimumTimeStampedMidPoll) {
  // Every reply takes 300 ms.
  Start(1000, {"--fault", "0:delay:300"});
  // This waits up to 8 s for four rows.
  ASSERT_TRUE(test::PumpUntil([&] { return Stamps.size() >= 4; }, 8000));
  Runner->Stop();
  EXPECT_FALSE(Runner->ThreadError());
  EXPECT_EQ(Selected, std::vector<uint32_t>{1});  // one device: selected once
  for (size_t i = 1; i < Stamps.size(); ++i) {
    // The stamps are in days, so multiplying by 86400 gives seconds. They stay within 0.15 s of
    // the 1 s sampling even though each poll waits 300 ms for replies.
    const double apart = (Stamps[i] - Stamps[i - 1]) * 86400;
    EXPECT_NEAR(apart, 1.0, 0.15) << i;
  }
  for (size_t i = 0; i < Stamps.size(); ++i) {
    // The row reaches the UI right after the polling ends, about 150 ms after its stamp.
    const double lag = (Arrivals[i] - Stamps[i]) * 86400;
    EXPECT_GT(lag, 0.1) << i;
    EXPECT_LT(lag, 0.35) << i;
  }
  const TDataAcquisitionDevice* d = List.Items(0);
  // The recorded values are the register contents 11 and 13.
  EXPECT_FLOAT_EQ(d->Items(0)->Value(1), 11);
  EXPECT_FLOAT_EQ(d->Items(2)->Value(1), 13);
}

TEST_F(AcqRunner, StopEndsALongWaitAtOnce) {
  Start(60000);
  ASSERT_TRUE(test::PumpUntil([&] { return Stamps.size() >= 1; }, 5000));
  // The false condition makes this a plain 200 ms wait while the runner sleeps in its 60 s
  // interval.
  test::PumpUntil([] { return false; }, 200);
  QElapsedTimer t;
  t.start();
  Runner->Stop();
  // Stop must return within half a second instead of waiting out the rest of the minute, leaving
  // only the first row.
  EXPECT_LT(t.elapsed(), 500);
  EXPECT_TRUE(Runner->isFinished());
  EXPECT_EQ(Stamps.size(), 1u);
}

TEST_F(AcqRunner, LostDeviceEndsTheThreadWithAnError) {
  Start(100);
  ASSERT_TRUE(test::PumpUntil([&] { return Stamps.size() >= 2; }, 5000));
  // With the controller gone, the runner's own thread must finish and report the read error.
  Sim.Stop();
  ASSERT_TRUE(test::PumpUntil([&] { return Runner->isFinished(); }, 8000));
  EXPECT_TRUE(Runner->ThreadError());
  EXPECT_EQ(Runner->ErrorText(), "Error reading from device");
}

// Stopped while a read is still on the line: the reply comes after the runner, its
// device list and the list's read groups are gone, and it changes no item.
TEST(AcqRunnerStopped, ReplyAfterTheRunnerGaveUpChangesNothing) {
  SetCurrentDeviceVersion(1, 0);
  test::TDevSim sim;
  QString err;
  ASSERT_TRUE(sim.StartTcp("100 11\n101 12\n102 13\n", {"--fault", "0:delay:800"}, &err)) << err.toStdString();
  auto link = test::MakeTcpLink(sim.TcpPort());
  // A 3 s timeout lets the 800 ms reply still arrive instead of timing out.
  link->SetReadTimeout(3000);
  link->SetTimeout(3000);
  TModbusParameterList params;
  for (int i = 0; i < 3; ++i) test::AddParam(params, QString("r%1").arg(i), uint16_t(100 + i));
  TModbusItemHandler handler(&params, &params, link.get());
  std::vector<TAcqRunnerDevice> props(1);
  props[0].Handlers[mitParam] = &handler;
  TAcqDeviceConnection conn;
  conn.Link = link.get();
  TOwnerEvent event;
  {
    auto list = std::make_unique<TDataAcquisitionDeviceList>();
    TDataAcquisitionDevice* d = list->Add(1, "A", 0);
    for (int i = 0; i < 3; ++i) d->AddItem(params.Items(i));
    ASSERT_TRUE(list->Start(false, QString(), 120));
    auto runner = std::make_unique<TDataAcquisitionRunner>(TValidUserLevelEvent(), TValidUserLevelEvent(), 1000,
                                                           &props, list.get(), &conn, &event);
    runner->start();
    // This waits until a request is actually pending on the link before stopping.
    ASSERT_TRUE(test::PumpUntil([&] { return link->CountPendingTransactions() > 0; }, 5000));
    runner->Stop();
    EXPECT_EQ(list->Items(0)->Samples().Count(), 0u);
    // The runner and the list are destroyed while that transaction is still open.
    runner.reset();
    list.reset();
  }
  // The values are set to 99 so that a late reply writing 11..13 would show up.
  for (int i = 0; i < 3; ++i) params.SetIntVal(i, 99);
  ASSERT_TRUE(WaitForTransactionsToFinish(*link, {}, 5000));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(params.IntVal(i), 99) << i;
  EXPECT_FALSE(handler.HasErrors()) << handler.Errors().join('\n').toStdString();
}

TEST(AcqSimulate, SineAndCosineCurvesOneSimulatedMinuteApart) {
  TDataAcquisitionDeviceList list;
  TDataAcquisitionDevice* d = list.Add(1, "A", 0);
  for (int i = 0; i < 4; ++i) d->AddItem(nullptr);
  list.Start(false, QString(), 120);
  TOwnerEvent event;
  // A null handler list and null connection leave the simulated values as the only source.
  TDataAcquisitionSimulate sim(TValidUserLevelEvent(), TValidUserLevelEvent(), 1000, nullptr, &list, nullptr,
                               &event);
  sim.start();
  ASSERT_TRUE(test::PumpUntil([&] { return d->Samples().Count() >= 6; }, 5000));
  sim.Stop();
  EXPECT_FALSE(sim.ThreadError());
  const TDeviceSamples& s = d->Samples();
  for (size_t r = 0; r < s.Count(); ++r) {
    // Multiplying the day difference by 1440 gives minutes, so each simulated row is one minute
    // after the previous one.
    if (r) EXPECT_NEAR((s.Time(r) - s.Time(r - 1)) * 1440, 1.0, 1e-6);
    // h is the hour of the day. Curve i holds (i+1)·sin(2πh) for even i and (i+1)·cos(2πh) for odd
    // i.
    const double h = (s.Time(r) - std::floor(s.Time(r))) * 24;
    const double sn = std::sin(2 * std::numbers::pi * h), cs = std::cos(2 * std::numbers::pi * h);
    EXPECT_NEAR(s.Value(0, r), 1 * sn, 1e-4);
    EXPECT_NEAR(s.Value(1, r), 2 * cs, 1e-4);
    EXPECT_NEAR(s.Value(2, r), 3 * sn, 1e-4);
    EXPECT_NEAR(s.Value(3, r), 4 * cs, 1e-4);
  }
  EXPECT_TRUE(d->Items(0)->FSimulating);
}

// A recording whose file cannot be written (a full disk; a file size limit stands for
// it) ends with that error instead of recording on into nothing. The samples stay in
// memory and the file holds whole records only.
TEST(AcqSimulate, FullDiskEndsTheRecordingWithTheFileError) {
  test::TTempDir dir;
  TDataAcquisitionDeviceList list;
  list.FAutoStoreData = false;
  TDataAcquisitionDevice* d = list.Add(1, "A", 0);
  for (int i = 0; i < 2; ++i) d->AddItem(nullptr);
  const QString acq = dir.File("full.kvacq");
  ASSERT_TRUE(list.Start(true, acq, 1)) << list.LastError().toStdString();  // every row goes to disk
  TOwnerEvent event;
  TDataAcquisitionSimulate sim(TValidUserLevelEvent(), TValidUserLevelEvent(), 1000, nullptr, &list, nullptr,
                               &event);
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  // SIGXFSZ is ignored so that writing past the limit fails with an error instead of ending the
  // test process.
  auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = old;
  small.rlim_cur = 40;  // two and a half records of 16 bytes
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  sim.start();
  const bool ended = test::PumpUntil([&] { return sim.isFinished(); }, 3000);
  sim.Stop();
  // The old limit and handler are restored before any expectation, so a failed check does not
  // leave them in place.
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_TRUE(ended);
  EXPECT_TRUE(sim.ThreadError());
  EXPECT_TRUE(sim.FileError());
  EXPECT_TRUE(sim.ErrorText().contains("Cannot write sample file")) << sim.ErrorText().toStdString();
  // Three rows are kept in memory, but the file holds only two whole 16-byte records (32 bytes),
  // since the third would pass the 40-byte limit.
  EXPECT_EQ(d->Samples().Count(), 3u);
  EXPECT_EQ(QFileInfo(list.SampleFileName(0)).size(), 32);
  list.Stop();
}

}  // namespace
}  // namespace kv
