// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QObject>
#include <QString>
#include <QVector>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

struct _modbus;

namespace kv {

class TIniFile;

enum TModbusConnectionType { mctRS485 = 0, mctTCPIP = 1 };

// Outcome of one transaction; the ordinals are what callers compare against.
enum TModbusReply : quint8 {
  mrNoReply = 0,           // "Timed out (no reply)"
  mrInvalidFrame = 1,      // "Timed out (reply frame is corrupted)"
  mrUnexpectedServer = 2,  // "Timed out (reply from unexpected server)"
  mrMismatch = 3,          // "Failed (reply does not match request)"
  mrException = 4,         // "Failed (server returned exception reply)"
  mrSuccess = 5,           // "Transaction succeeded"
};

// The Modbus exception kinds (ordinal = the code on the line).
enum TModbusException : quint8 {
  meNone = 0,
  meIllegalFunction = 1,
  meIllegalDataAddress = 2,
  meIllegalDataValue = 3,
  meServerDeviceFailure = 4,
  meAcknowledge = 5,
  meServerDeviceBusy = 6,
  meNegativeAcknowledge = 7,
  meMemoryParityError = 8,
  meGatewayPathUnavailable = 10,
  meGatewayTargetFailed = 11,
  meOther = 255,
};

// One finished request, whichever link carried it.
struct TTransactionInfo {
  quint32 ID = 0;
  quint8 Address = 0;  // the server address (TCP: the unit identifier)
  quint32 Retries = 0;
  TModbusReply Reply = mrNoReply;
  TModbusException Exception = meNone;
  quint8 ExceptionCode = 0;
};

// The status text of a reply (translated).
QString ReplyStatusText(TModbusReply reply);

using TOnHoldingRegistersRead =
    std::function<void(const TTransactionInfo& info, const QVector<quint16>& values, int count, quint16 startReg)>;
using TOnSingleRegisterWrite = std::function<void(const TTransactionInfo& info, quint16 value, quint16 reg)>;
using TOnMultipleRegistersWrite =
    std::function<void(const TTransactionInfo& info, const QVector<quint16>& values, int count, quint16 startReg)>;
using TOnMultipleRegistersReadWrite =
    std::function<void(const TTransactionInfo& info, const QVector<quint16>& written, int writeCount, quint16 writeStart,
                       const QVector<quint16>& read, int readCount, quint16 readStart)>;

// The one object through which the program talks Modbus, RTU on a serial line or TCP.
//
// A transaction thread owns the libmodbus context. Requests from any thread are queued
// and return their identifier at once (unique and increasing on both links); the thread
// executes them one at a time with the time-outs, retries and refetch delay of the
// settings, and posts each completion to the thread that created the handler, where
// the completion given with that request runs (each request carries its own; whatever
// context it needs is captured in it). Runs longer than one request
// can carry (125 registers to read, 123 to write) go out as several requests and
// complete as one.
//
// When a request fails on the line (no reply, corrupted frame, foreign server) the queue
// holds until that completion has been delivered, so the caller can discard the rest
// before anything more goes on the line.
//
// Every reply is checked against its request (device, function, register count, the
// echo of a write); one that answers another request completes as mrMismatch and hands
// on no values. After a failed attempt nothing more goes out (retry or next request)
// until the line has been silent for one reply time-out, so a device that answers late
// never has its answer taken as the reply to what follows.
class TModbusConnectionHandler : public QObject {
  Q_OBJECT
 public:
  // Baud rates by ordinal; the last one means "custom" (CustomBaudRate).
  static const int BaudRates[15];
  static constexpr int BaudRateCustom = 15;

  explicit TModbusConnectionHandler(QObject* parent = nullptr);
  ~TModbusConnectionHandler() override;

  // Re-applies the fixed serial settings and the TCP defaults.
  void SetConnections();
  void LoadFromIni(const TIniFile& ini);
  void SaveToIni(TIniFile& ini) const;

  TModbusConnectionType ModbusConnectionType() const;
  void SetModbusConnectionType(TModbusConnectionType type);
  std::function<void()> OnModbusConnectionTypeChanged;

  // Serial settings.
  QString SerialPort() const;
  void SetSerialPort(const QString& port);
  int BaudRate() const;  // ordinal
  void SetBaudRate(int ordinal);
  int CustomBaudRate() const;
  void SetCustomBaudRate(int baud);
  int Parity() const;  // 0 none, 1 odd, 2 even
  void SetParity(int parity);
  int StopBits() const;  // 0 one, 1 two
  void SetStopBits(int stopBits);
  int DataBits() const;  // 0 seven, 1 eight
  void SetDataBits(int dataBits);
  int FlowControl() const;
  void SetFlowControl(int flowControl);
  quint32 RefetchDelay() const;
  void SetRefetchDelay(quint32 ms);
  quint32 SendTimeout() const;
  void SetSendTimeout(quint32 ms);
  quint32 ReceiveTimeout() const;
  void SetReceiveTimeout(quint32 ms);
  quint32 MaxRetries() const;
  void SetMaxRetries(quint32 retries);  // throws std::invalid_argument below 1
  bool EchoQueryBeforeReply() const;
  void SetEchoQueryBeforeReply(bool echo);
  quint32 RTSHoldDelay() const;
  void SetRTSHoldDelay(quint32 ms);
  bool DTREnabled() const;
  void SetDTREnabled(bool enabled);
  bool RTSEnabled() const;
  void SetRTSEnabled(bool enabled);
  int TransmissionMode() const;  // 0 RTU
  void SetTransmissionMode(int mode);
  quint32 SilentInterval() const;
  void SetSilentInterval(quint32 interval);
  int ConnectionMode() const;  // 0 client
  void SetConnectionMode(int mode);
  quint32 TurnaroundDelay() const;
  void SetTurnaroundDelay(quint32 ms);

  // TCP settings.
  quint16 TCPIPPort() const;
  void SetTCPIPPort(quint16 port);
  int ConnectionTimeout() const;
  void SetConnectionTimeout(int ms);
  int ReadTimeout() const;
  void SetReadTimeout(int ms);
  int Timeout() const;
  void SetTimeout(int ms);
  QString Host() const;
  void SetHost(const QString& host);  // reconnects when connected and the host changes

  bool UseFastSettingsForDetection() const;
  void SetUseFastSettingsForDetection(bool use);
  bool MultiDevices() const;
  void SetMultiDevices(bool multi);
  bool FastConnection() const;

  // Serial: the server (slave) address; TCP: the host's IPv4 address as a number, most
  // significant byte first.
  quint32 ServerAddress() const;
  void SetServerAddress(quint32 address);

  bool Connected() const;
  void SetConnected(bool connected);
  void CheckConnection();

  // Requests; each returns its identifier at once and runs its own completion (when
  // given) once, on the thread that created the handler. A completion must not assume
  // that whoever issued the request still waits for it: one that arrives after its
  // waiter gave up has to find that out from what it captured (a shared state, a
  // generation) and do nothing. Invalid counts or a run past register 65535 throw
  // std::invalid_argument.
  quint32 ReadHoldingRegisters(quint16 startReg, int regCount, TOnHoldingRegistersRead done = {});
  quint32 WriteSingleRegister(quint16 regAddr, quint16 regValue, TOnSingleRegisterWrite done = {});
  quint32 WriteMultipleRegisters(quint16 startReg, const QVector<quint16>& regValues,
                                 TOnMultipleRegistersWrite done = {});
  quint32 ReadWriteMultipleRegisters(quint16 startRegToRead, int regCountToRead, quint16 startRegToWrite,
                                     const QVector<quint16>& regValuesToWrite, TOnMultipleRegistersReadWrite done = {});

  // Queued plus running requests plus completions not yet delivered.
  int CountPendingTransactions() const;
  // Drops every queued request; a dropped request gets no completion.
  void DiscardPendingTransactions();

  static QString ExceptionCodeToStr(quint8 code);

  void FastRS485ConnectionTimers(quint32 newTimeout);
  void ResetRS485ConnectionTimers();

  // For a worker thread (the acquisition runner) that must not run an event loop:
  // waits until done() holds, timeoutMs pass or WakeWaiters() is called; done() is
  // checked after every delivered completion. Returns done().
  bool WaitInWorker(const std::function<bool()>& done, int timeoutMs);
  void WakeWaiters();

 signals:
  // After each delivered completion and after a discard.
  void TransactionsChanged();

 private:
  struct TRequest;
  struct TSettings;
  quint32 Enqueue(std::unique_ptr<TRequest> request);
  void Run();
  void Execute(TRequest& request);
  void Deliver(std::shared_ptr<TRequest> request);
  void DeliverAll();
  bool EnsureOpen(const TSettings& s);
  bool Open(const TSettings& s);
  void Close();
  void RunOnWorker(const std::function<void()>& job);

  mutable std::mutex FSettingsLock;
  std::unique_ptr<TSettings> FSettings;
  TModbusConnectionType FModbusConnectionType = mctRS485;

  quint32 FOldRefetchDelay = 0, FOldMaxRetries = 0, FOldReceiveTimeout = 0, FOldSendTimeout = 0;
  bool FFastConnection = false;

  // Transaction thread state.
  std::mutex FQueueLock;
  std::condition_variable FQueueWake;
  std::deque<std::unique_ptr<TRequest>> FQueue;
  std::deque<std::function<void()>> FJobs;
  // Completions wait here for the owning thread. While more requests follow at once
  // they gather for up to a few milliseconds and one posted event delivers them all:
  // waking the owning thread per completion costs more than a request on a fast link.
  std::deque<std::shared_ptr<TRequest>> FDone;
  bool FDonePosted = false;
  std::chrono::steady_clock::time_point FBatchStart;
  std::deque<std::shared_ptr<TRequest>> FDelivering;  // owning thread only
  bool FStop = false;
  bool FHold = false;
  quint32 FNextID = 1;
  std::atomic<int> FPending{0};
  std::atomic<bool> FConnected{false};
  std::atomic<int> FConnectedType{mctRS485};
  std::mutex FWaitLock;
  std::condition_variable FWaitWake;
  quint64 FWakeCount = 0;

  // Owned by the transaction thread only.
  ::_modbus* FCtx = nullptr;
  TModbusConnectionType FCtxType = mctRS485;
  QString FCtxKey;  // the line or host settings the context was opened with
  quint64 FCtxGeneration = 0;
  bool FLineDirty = false;  // a request failed on the line: drain it before the next
  std::atomic<quint64> FSettingsGeneration{1};
  quint64 FWorkerGeneration = 0;
  std::unique_ptr<TSettings> FWorkerSettings;
  TModbusConnectionType FWorkerType = mctRS485;
  std::thread FThread;
};

}  // namespace kv
