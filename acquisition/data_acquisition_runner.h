// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QObject>
#include <QString>
#include <QThread>

#include <array>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

#include "acquisition/data_acquisition_device.h"
#include "modbus/modbus_item_handler.h"

namespace kv {

// An auto-reset event: Set wakes one wait (or the next one) at once.
class TOwnerEvent {
 public:
  void Set();
  void Reset();
  // True when the event was set (and is now reset), false after ms.
  bool WaitFor(qint64 ms);

 private:
  std::mutex FLock;
  std::condition_variable FWake;
  bool FSet = false;
};

// What the runner needs of one device of the open configuration: its handlers per item
// kind (parameters, digital in, digital out, analogue in, analogue out; none for a kind
// without items). Indexed by a recorded device's FDeviceIndex.
struct TAcqRunnerDevice {
  std::array<TModbusItemHandler*, kModbusItemTypeCount> Handlers{};  // not owned
};

// What the runner needs of the device connection: the link, and the two steps it
// performs there. SetDataAqDeviceAddress runs on the UI thread; SetCurrentParamHandler
// runs on the worker (it only assigns a pointer).
struct TAcqDeviceConnection {
  TModbusConnectionHandler* Link = nullptr;  // not owned
  std::function<void(uint32_t address)> SetDataAqDeviceAddress;
  std::function<void(TModbusItemHandler* paramHandler)> SetCurrentParamHandler;
};

using TValidUserLevelEvent = std::function<void(QObject* sender, bool& allowed)>;

// The worker thread of a recording: polls every device once per cycle, writes values the
// user changed, and hands one time-stamped row to the device list, then waits out the
// rest of the minimum sample time on the owner event. Everything that touches curves,
// files or the connection frame runs on the UI thread through blocking hand-overs, so
// the UI thread must keep running its event loop while the thread runs, and must stop
// it with Stop() (not wait() alone).
class TDataAcquisitionRunner : public QThread {
 public:
  TDataAcquisitionRunner(const TValidUserLevelEvent& onValidUserLevelWrite,
                         const TValidUserLevelEvent& onValidUserLevelRead, qint64 minSamplingTime,
                         const std::vector<TAcqRunnerDevice>* devicePropertiesList,
                         TDataAcquisitionDeviceList* dataAcqDevices, TAcqDeviceConnection* deviceConnection,
                         TOwnerEvent* ownerEvent, QObject* parent = nullptr);
  ~TDataAcquisitionRunner() override;

  // Requests termination, sets the owner event and waits for the thread to end.
  void Stop();
  bool ThreadError() const { return FThreadError; }
  // The thread ended because the recording could not be written (a full disk): the
  // samples so far stay in the device list, the files hold every whole record.
  bool FileError() const { return FFileError; }
  // "Error reading from device" after a failed cycle, the file's message after a file
  // error, else empty.
  QString ErrorText() const;

  TAcqDeviceConnection* FDeviceConnection;
  TDataAcquisitionDeviceList* FDataAcqDevices;
  const std::vector<TAcqRunnerDevice>* FDevicePropertiesList;
  const TAcqRunnerDevice* FCurrentDeviceProps = nullptr;
  TOwnerEvent* FOwnerEvent;
  qint64 FMinSamplingTime;
  bool FSimulating = false;
  TValidUserLevelEvent FOnValidUserLevelRead;
  TValidUserLevelEvent FOnValidUserLevelWrite;
  std::atomic<bool> FThreadError{false};
  std::atomic<bool> FFileError{false};

 protected:
  void run() override;
  virtual bool GetDataFromDevice(TDataAcquisitionDevice* device);
  // Writes the registers of edited values; true when the device took them (false when
  // writing was not permitted or failed).
  virtual bool WriteChangedDataToModbus(const TLabelList& registers);
  virtual bool GetData();
  bool ReadWriteParams();
  // The failed replies the handler has collected so far.
  qsizetype ErrorCount(TModbusItemHandler* handler);
  void ChangeDevice(uint32_t address);
  // Runs fn on the UI thread and waits for it; skipped once termination is requested.
  void Synchronize(const std::function<void()>& fn);
  void WaitForCompletion(TModbusItemHandler* handler);
  bool Terminated() const { return isInterruptionRequested(); }
  // Hands a new row to the device list; on a file error ends the thread with it.
  void NewTime(double time);

 private:
  mutable std::mutex FErrorLock;
  QString FFileErrorText;
};

// The runner without a device: sine and cosine curves on a simulated clock of one minute
// per 50 ms tick.
class TDataAcquisitionSimulate : public TDataAcquisitionRunner {
 public:
  using TDataAcquisitionRunner::TDataAcquisitionRunner;

  double FStartTime = 0;
  qint64 FCount = 0;
  double FTimeStepPerTick = 1.0 / 1440.0;
  double FXValue = 0;

  void SimulatedValue(TDataAcquisitionDevice* device, int curve, float& value) const;

 protected:
  void run() override;
  bool GetDataFromDevice(TDataAcquisitionDevice*) override { return true; }
  bool WriteChangedDataToModbus(const TLabelList&) override { return true; }
  bool GetData() override;
};

}  // namespace kv
