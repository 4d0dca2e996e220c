// SPDX-License-Identifier: GPL-3.0-or-later
#include "acquisition/data_acquisition_runner.h"
#include "model/translate_qt.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QMetaObject>

#include <cmath>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <numbers>

#include "base/translate.h"
#include "model/day_count.h"

namespace kv {

void TOwnerEvent::Set() {
  {
    std::lock_guard l(FLock);
    FSet = true;
  }
  FWake.notify_all();
}

void TOwnerEvent::Reset() {
  std::lock_guard l(FLock);
  FSet = false;
}

bool TOwnerEvent::WaitFor(qint64 ms) {
  std::unique_lock l(FLock);
  bool set = FWake.wait_for(l, std::chrono::milliseconds(ms < 0 ? 0 : ms), [this] { return FSet; });
  FSet = false;
  return set;
}

TDataAcquisitionRunner::TDataAcquisitionRunner(const TValidUserLevelEvent& onValidUserLevelWrite,
                                               const TValidUserLevelEvent& onValidUserLevelRead,
                                               qint64 minSamplingTime,
                                               const std::vector<TAcqRunnerDevice>* devicePropertiesList,
                                               TDataAcquisitionDeviceList* dataAcqDevices,
                                               TAcqDeviceConnection* deviceConnection, TOwnerEvent* ownerEvent,
                                               QObject* parent)
    : QThread(parent),
      FDeviceConnection(deviceConnection),
      FDataAcqDevices(dataAcqDevices),
      FDevicePropertiesList(devicePropertiesList),
      FOwnerEvent(ownerEvent),
      FMinSamplingTime(minSamplingTime),
      FOnValidUserLevelRead(onValidUserLevelRead),
      FOnValidUserLevelWrite(onValidUserLevelWrite) {}

TDataAcquisitionRunner::~TDataAcquisitionRunner() { Stop(); }

void TDataAcquisitionRunner::Stop() {
  requestInterruption();
  if (FOwnerEvent) FOwnerEvent->Set();
  if (FDeviceConnection && FDeviceConnection->Link) FDeviceConnection->Link->WakeWaiters();
  // A hand-over the worker posted just now must not block it forever: deliver it (it
  // returns at once because termination is requested) while waiting.
  while (!wait(10)) QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
  // Pairs with the lock at the end of run(): everything the thread did visibly happens
  // before Stop returns, also for a thread checker that cannot see Qt's join.
  std::lock_guard l(FErrorLock);
}

QString TDataAcquisitionRunner::ErrorText() const {
  if (FFileError) {
    std::lock_guard l(FErrorLock);
    return FFileErrorText;
  }
  return FThreadError ? TrQ("Error reading from device") : QString();
}

void TDataAcquisitionRunner::NewTime(double time) {
  bool ok = true;
  QString why;
  Synchronize([this, time, &ok, &why] {
    ok = FDataAcqDevices->NewTime(time);
    if (!ok) why = FDataAcqDevices->LastError();
  });
  if (ok) return;
  // Recording on without a file would look fine and keep nothing.
  {
    std::lock_guard l(FErrorLock);
    FFileErrorText = why.isEmpty() ? TrQ("Error writing the recording") : why;
  }
  FFileError = true;
  FThreadError = true;
  requestInterruption();
}

namespace {

// Taken by a runner while it posts a hand-over and by the UI thread before running one,
// so that what the runner did before is seen through a standard mutex: a thread checker
// cannot see into Qt's posting.
std::mutex GHandOverPost;

// Wakes the waiting runner when the hand-over it posted is gone, run or discarded.
struct THandOver {
  std::mutex Lock;
  std::condition_variable Wake;
  bool Done = false;
};
struct THandOverDone {
  explicit THandOverDone(std::shared_ptr<THandOver> state) : State(std::move(state)) {}
  THandOverDone(const THandOverDone&) = delete;
  THandOverDone& operator=(const THandOverDone&) = delete;
  ~THandOverDone() {
    {
      std::lock_guard l(State->Lock);
      State->Done = true;
    }
    State->Wake.notify_all();
  }
  std::shared_ptr<THandOver> State;
};

}  // namespace

void TDataAcquisitionRunner::Synchronize(const std::function<void()>& fn) {
  if (Terminated()) return;
  // What a blocking queued call does, on a standard mutex and condition: the UI thread's
  // work then visibly happens before the runner goes on, also for a thread checker that
  // cannot see into Qt's own semaphore.
  auto state = std::make_shared<THandOver>();
  {
    std::lock_guard posting(GHandOverPost);
    auto done = std::make_shared<THandOverDone>(state);
    QMetaObject::invokeMethod(
        this,
        [this, &fn, done = std::move(done)] {
          { std::lock_guard posted(GHandOverPost); }
          if (!Terminated()) fn();
        },
        Qt::QueuedConnection);
  }
  std::unique_lock l(state->Lock);
  state->Wake.wait(l, [&] { return state->Done; });
}

void TDataAcquisitionRunner::run() {
  FThreadError = false;
  FFileError = false;
  Synchronize([this] { FDataAcqDevices->SetSimulate(FSimulating); });
  if (FDataAcqDevices->Count() == 1) ChangeDevice(FDataAcqDevices->Items(0)->FDeviceAddress);
  while (!Terminated()) {
    if (!GetData()) {
      FThreadError = true;
      requestInterruption();
    }
  }
  std::lock_guard l(FErrorLock);  // the thread's last step; see Stop
}

void TDataAcquisitionRunner::ChangeDevice(uint32_t address) {
  if (FSimulating || !FDeviceConnection || !FDeviceConnection->SetDataAqDeviceAddress) return;
  Synchronize([this, address] { FDeviceConnection->SetDataAqDeviceAddress(address); });
}

bool TDataAcquisitionRunner::GetData() {
  TModbusConnectionHandler* link = FDeviceConnection ? FDeviceConnection->Link : nullptr;
  if (!link) return false;
  link->CheckConnection();
  if (!link->Connected()) return false;
  QElapsedTimer clock;
  clock.start();
  const double t0 = DateTimeToDays(QDateTime::currentDateTime());
  // The items and the values the user typed belong to the UI thread.
  Synchronize([this] { FDataAcqDevices->CheckIfValuesChanged(); });
  if (!ReadWriteParams()) return false;
  const qint64 e = clock.elapsed();
  const double t1 = DateTimeToDays(QDateTime::currentDateTime());
  if (Terminated()) return true;
  // Stamped in the middle of the polling, not at its start.
  const double stamp = (t0 + t1) / 2;
  NewTime(stamp);
  // A cycle longer than the minimum is followed at once by the next: no catch-up.
  if (e < FMinSamplingTime && FOwnerEvent) FOwnerEvent->WaitFor(FMinSamplingTime - e);
  return true;
}

bool TDataAcquisitionRunner::ReadWriteParams() {
  const int n = FDataAcqDevices->Count();
  for (int i = 0; i < n; ++i) {
    TDataAcquisitionDevice* device = FDataAcqDevices->Items(i);
    const int index = device->FDeviceIndex;
    FCurrentDeviceProps = FDevicePropertiesList && index >= 0 && size_t(index) < FDevicePropertiesList->size()
                              ? &(*FDevicePropertiesList)[size_t(index)]
                              : nullptr;
    if (FCurrentDeviceProps && FDeviceConnection && FDeviceConnection->SetCurrentParamHandler)
      FDeviceConnection->SetCurrentParamHandler(FCurrentDeviceProps->Handlers[mitParam]);
    if (n > 1) ChangeDevice(device->FDeviceAddress);
    if (!GetDataFromDevice(device)) return false;
    if (Terminated()) return true;
    TLabelList changed;
    bool taken = false;
    Synchronize([device, &changed, &taken] { taken = device->GetChangedValues(changed); });
    if (taken) {
      // The notes say "changed" only of values the device has.
      const bool written = changed.empty() || WriteChangedDataToModbus(changed);
      Synchronize([device, written] { device->ValuesWritten(written); });
    }
  }
  return true;
}

bool TDataAcquisitionRunner::GetDataFromDevice(TDataAcquisitionDevice* device) {
  bool allowed = true;
  if (FOnValidUserLevelRead) Synchronize([this, &allowed] { FOnValidUserLevelRead(this, allowed); });
  if (!allowed) return true;  // the curves repeat their last values
  bool result = true;
  for (int kind = 0; kind < kModbusItemTypeCount; ++kind) {
    TModbusItemHandler* handler = FCurrentDeviceProps ? FCurrentDeviceProps->Handlers[size_t(kind)] : nullptr;
    // The handler, its items and its completions belong to the UI thread (a page may
    // poll through the same handler): the reads are issued there, this thread only waits.
    // The handler takes its own copy of each group, so a reply that comes after the wait
    // gave up never meets a group list the UI thread has rebuilt since.
    bool issued = false, missing = false, thrown = false;
    qsizetype errorsBefore = 0;
    Synchronize([&] {
      const auto& groups = device->GetReadParamGroupList(TModbusItemType(kind));
      if (groups.empty()) return;
      if (!handler) {
        missing = true;
        return;
      }
      // Failed replies are collected by the handler; count them there.
      errorsBefore = handler->Errors().size();
      try {
        handler->ReadValuesFromDeviceInGroups(groups);
        issued = true;
      } catch (const std::exception&) {
        thrown = true;
      }
    });
    if (missing || thrown) result = false;
    if (!issued) {
      if (Terminated()) return result;
      continue;
    }
    WaitForCompletion(handler);
    if (Terminated()) return result;
    if (ErrorCount(handler) > errorsBefore) result = false;
    if (Terminated()) return result;
  }
  return result;
}

void TDataAcquisitionRunner::WaitForCompletion(TModbusItemHandler* handler) {
  // Both links queue their requests, so both are waited for (in slices, so that a stop
  // request is noticed quickly); a reply later than 10 s is not an error.
  if (!FDeviceConnection || !FDeviceConnection->Link) return;
  QElapsedTimer clock;
  clock.start();
  while (!Terminated() && clock.elapsed() < 10000) {
    bool done = handler ? WaitForTransactionsInWorker(*handler, 100)
                        : FDeviceConnection->Link->WaitInWorker(
                              [this] { return FDeviceConnection->Link->CountPendingTransactions() == 0; }, 100);
    if (done) return;
  }
  // Given up (stopped, or no answer in time): what still comes in must change nothing.
  if (handler) handler->AbandonPendingOperations();
}

bool TDataAcquisitionRunner::WriteChangedDataToModbus(const TLabelList& registers) {
  bool allowed = true;
  if (FOnValidUserLevelWrite) Synchronize([this, &allowed] { FOnValidUserLevelWrite(this, allowed); });
  if (!allowed || !FCurrentDeviceProps || !FCurrentDeviceProps->Handlers[mitParam]) return false;
  TModbusItemHandler* handler = FCurrentDeviceProps->Handlers[mitParam];
  bool issued = false;
  qsizetype errorsBefore = 0;
  Synchronize([&] {
    try {
      handler->WriteValuesToDevice(registers);
      issued = true;
    } catch (const std::exception&) {
    }
    errorsBefore = handler->Errors().size();
  });
  if (!issued) return false;
  WaitForCompletion(nullptr);
  return ErrorCount(handler) == errorsBefore;
}

qsizetype TDataAcquisitionRunner::ErrorCount(TModbusItemHandler* handler) {
  // Failed replies are collected by the handler, on the user-interface thread.
  qsizetype n = 0;
  Synchronize([&] { n = handler->Errors().size(); });
  return n;
}

// ---------------------------------------------------------------------------------------

void TDataAcquisitionSimulate::run() {
  FStartTime = DateTimeToDays(QDateTime::currentDateTime());
  FCount = 0;
  FTimeStepPerTick = 1.0 / 1440.0;
  FSimulating = true;
  Synchronize([this] {
    FDataAcqDevices->SetOnGetSimulationValue(
        [this](TDataAcquisitionDevice* d, int curve, float& v) { SimulatedValue(d, curve, v); });
  });
  TDataAcquisitionRunner::run();
}

bool TDataAcquisitionSimulate::GetData() {
  FXValue = double(FCount) * FTimeStepPerTick + FStartTime;
  const bool result = ReadWriteParams();
  if (!Terminated()) {
    NewTime(FXValue);
    if (FOwnerEvent) FOwnerEvent->WaitFor(50);
    ++FCount;
  }
  return result;
}

void TDataAcquisitionSimulate::SimulatedValue(TDataAcquisitionDevice*, int curve, float& value) const {
  const double h = (FXValue - std::floor(FXValue)) * 24.0;
  const double a = curve + 1;
  value = float(curve % 2 ? a * std::cos(2 * std::numbers::pi * h) : a * std::sin(2 * std::numbers::pi * h));
}

}  // namespace kv
