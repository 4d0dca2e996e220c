// SPDX-License-Identifier: GPL-3.0-or-later
#include "modbus/modbus_connection_handler.h"
#include "model/translate_qt.h"

#include <modbus/modbus.h>

#include <poll.h>
#include <unistd.h>

#include <QMetaObject>
#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <future>
#include <stdexcept>
#include <vector>

#include "base/ini_file.h"
#include "base/translate.h"

namespace kv {

const int TModbusConnectionHandler::BaudRates[15] = {110,   300,   600,   1200,  2400,   4800,   9600,  14400,
                                                     19200, 38400, 56000, 57600, 115200, 128000, 256000};

namespace {

// Largest register runs per request. A function 3 read of 300 registers goes out as runs of 125,
// 125 and 50, and a function 16 write is cut into runs of 123. A function 23 request is never
// split, so its write list is capped at 121 when it is queued.
constexpr int MaxReadRun = 125;
constexpr int MaxWriteRun = 123;
constexpr int MaxReadWriteWriteRun = 121;

// Ini section names; serial settings and TCP settings are kept apart.
const char* const SecSerial = "MBConnection";
const char* const SecTCP = "MBTCPIPConnection";

// Splits milliseconds into the seconds and microseconds the library takes: 1500 ms becomes 1 s and
// 500000 µs. TCP leaves the byte time-out alone and sets only the response time-out.
void ApplyTimeout(modbus_t* ctx, quint32 ms, bool byteTimeoutToo) {
  modbus_set_response_timeout(ctx, ms / 1000, (ms % 1000) * 1000);
  if (byteTimeoutToo) modbus_set_byte_timeout(ctx, ms / 1000, (ms % 1000) * 1000);
}

// Maps a libmodbus failure to the reply status; true when the link itself is broken
// (TCP connection lost) rather than the reply missing or bad.
bool MapError(int err, TTransactionInfo& info) {
  // Clear the exception fields first, so a reply that is not an exception never keeps values from
  // an earlier attempt.
  info.Exception = meNone;
  info.ExceptionCode = 0;
  // The library reports an exception reply as MODBUS_ENOBASE plus its code, so "illegal data
  // address" (code 2) becomes ExceptionCode 2.
  if (err > MODBUS_ENOBASE && err <= EMBXGTAR) {
    info.Reply = mrException;
    info.ExceptionCode = static_cast<quint8>(err - MODBUS_ENOBASE);
    info.Exception = static_cast<TModbusException>(info.ExceptionCode);
    return false;
  }
  switch (err) {
    // A missing reply, a bad CRC and a frame from another device are the kinds that attempt
    // retries. Mismatches and exceptions are final.
    case ETIMEDOUT: info.Reply = mrNoReply; return false;
    case EMBBADCRC: info.Reply = mrInvalidFrame; return false;
    case EMBBADSLAVE: info.Reply = mrUnexpectedServer; return false;
    case EMBBADDATA: case EMBMDATA: case EMBBADEXC: info.Reply = mrMismatch; return false;
    case EMBUNKEXC: info.Reply = mrException; info.Exception = meOther; return false;
    // Any other errno (a reset or closed socket, for example) counts as a broken link, which makes
    // attempt close the context before the next try.
    default: info.Reply = mrNoReply; return true;
  }
}


// A USB-serial adapter may hold received bytes back this long (its latency timer)
// before they reach us.
constexpr int AdapterLatencyMs = 20;

// The silence that ends an RTU frame: 3.5 characters of 11 bits, fixed at 1.75 ms above
// 19200 baud.
int FrameGapMs(int baud) {
  // At 9600 baud, 3.5 × 11 × 1000 / 9600 = 4.01, which rounds up to 5 ms; at 19200 it is 3 ms.
  // Above 19200 the fixed 1.75 ms rounds up to 2. The max with 1 keeps a zero rate from dividing
  // by zero.
  return baud > 19200 ? 2 : static_cast<int>(std::ceil(3.5 * 11 * 1000.0 / std::max(baud, 1)));
}

// Whether bytes wait to be read (or the other end has closed).
bool InputWaiting(int fd) {
  if (fd < 0) return false;
  // A zero poll time-out only probes and never blocks.
  pollfd p{fd, POLLIN, 0};
  // POLLHUP counts too, so a closed TCP peer triggers a drain, and that drain then notices the
  // close.
  return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLIN | POLLHUP)) != 0;
}

// Reads and throws away whatever arrives until the line has been silent for quietMs,
// giving up after limitMs on a line that never falls silent. False when the link is gone
// (the other end closed it or reading fails).
bool DrainLine(int fd, int quietMs, int limitMs) {
  // Every pass measures both the quiet window and the hard limit from the clock. Each byte that
  // arrives restarts the quiet window, but nothing moves the limit.
  if (fd < 0) return false;
  using clock = std::chrono::steady_clock;
  const auto start = clock::now();
  const auto limit = start + std::chrono::milliseconds(limitMs);
  auto quietSince = start;
  for (;;) {
    const auto now = clock::now();
    const auto quietEnd = quietSince + std::chrono::milliseconds(quietMs);
    if (now >= quietEnd || now >= limit) return true;
    // Sleep only until whichever deadline comes first, and at least 1 ms so that a sub-millisecond
    // remainder does not spin.
    const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(std::min(quietEnd, limit) - now).count();
    pollfd p{fd, POLLIN, 0};
    const int pr = ::poll(&p, 1, static_cast<int>(std::max<qint64>(1, wait)));
    if (pr < 0) {
      // A signal interrupting poll is not a failure; loop and recompute the wait.
      if (errno == EINTR) continue;
      return false;
    }
    if (pr == 0) continue;
    uint8_t junk[512];
    const ssize_t n = ::read(fd, junk, sizeof junk);
    // Read returning 0 is end of file (the peer closed). EINTR and EAGAIN are transient and the
    // loop goes on.
    if (n > 0) quietSince = clock::now();
    else if (n == 0 || (errno != EINTR && errno != EAGAIN)) return false;
  }
}

// Modbus sends words high byte first; these split a word for the request frames.
uint8_t Hi(quint16 w) { return static_cast<uint8_t>(w >> 8); }
uint8_t Lo(quint16 w) { return static_cast<uint8_t>(w & 0xFF); }

// One RTU request and its reply, checked against each other before anything is taken
// from it: the reply must come from the addressed device and carry the request's
// function, and then hold exactly the registers asked for (functions 3 and 23) or echo
// the address and value or count written (functions 6 and 16). The library itself
// checks only the function and the register count, so a late reply to another write
// would pass as the confirmation of this one. Returns -1 with errno set as the
// library's own calls do, else the number of registers read.
int RtuTransaction(modbus_t* ctx, const std::vector<uint8_t>& req, int readCount, quint16* dest) {
  // The raw request holds slave, function and data; the library appends the CRC when it sends.
  if (modbus_send_raw_request(ctx, req.data(), static_cast<int>(req.size())) < 0) return -1;
  uint8_t rsp[MODBUS_RTU_MAX_ADU_LENGTH];
  const int n = modbus_receive_confirmation(ctx, rsp);
  if (n < 0) return -1;
  // 0: a frame from another device (the library does not even check its CRC).
  if (n == 0 || rsp[0] != req[0]) {
    errno = EMBBADSLAVE;
    return -1;
  }
  const uint8_t fn = req[1];
  // An exception frame is exactly 5 bytes: slave, function with the top bit set, code, and two CRC
  // bytes.
  if (rsp[1] == (fn | 0x80) && n == 5) {
    const int code = rsp[2];
    // Codes outside the known range become EMBBADEXC, which MapError treats as a mismatch rather
    // than an exception.
    errno = code > 0 && code < MODBUS_EXCEPTION_MAX ? MODBUS_ENOBASE + code : EMBBADEXC;
    return -1;
  }
  bool match = rsp[1] == fn;
  // Reading 2 registers needs n = 5 + 4 = 9 bytes (slave, function, byte count, 4 data bytes, CRC)
  // and a byte count of 4.
  if (match && (fn == 3 || fn == 23)) match = n == 5 + 2 * readCount && rsp[2] == 2 * readCount;
  else if (match) match = n == 8 && std::equal(rsp + 2, rsp + 6, req.begin() + 2);
  if (!match) {
    // A frame flagged as an exception that failed the length check is reported as a bad exception;
    // anything else counts as bad data.
    errno = (rsp[1] & 0x80) ? EMBBADEXC : EMBBADDATA;
    return -1;
  }
  // Rebuilds each register from the big-endian pairs that follow the byte count at rsp[2]. A write
  // passes readCount 0, so nothing goes into dest.
  for (int i = 0; i < readCount; ++i) dest[i] = static_cast<quint16>((rsp[3 + 2 * i] << 8) | rsp[4 + 2 * i]);
  return readCount;
}

std::vector<uint8_t> RequestHead(uint8_t slave, uint8_t fn, quint16 a, quint16 b) {
  // The first six bytes shared by every function: for 3, start and count; for 6, address and
  // value; for 16 and 23, the first pair of fields.
  return {slave, fn, Hi(a), Lo(a), Hi(b), Lo(b)};
}

void AppendWords(std::vector<uint8_t>& req, const quint16* words, int count) {
  // The byte count comes first: 3 words give 6, followed by 6 data bytes. A write run of at most
  // 123 words gives at most 246, which still fits the byte.
  req.push_back(static_cast<uint8_t>(2 * count));
  for (int i = 0; i < count; ++i) {
    req.push_back(Hi(words[i]));
    req.push_back(Lo(words[i]));
  }
}

}  // namespace

struct TModbusConnectionHandler::TSettings {
  QString SerialPort;
  // These are indices, not values. BaudRate 9 means 38400; Parity 2 is even in Open; StopBits 0 is
  // one stop bit; DataBits 1 is 8 bits.
  int BaudRate = 9;
  int CustomBaudRate = 38400;
  int Parity = 2;
  int StopBits = 0;
  int DataBits = 1;
  int FlowControl = 0;
  // RefetchDelay is the pause between retries in attempt. MaxRetries is the total number of tries
  // per run on a serial line, not the number of extra ones.
  quint32 RefetchDelay = 0;
  quint32 SendTimeout = 1000;
  quint32 ReceiveTimeout = 1000;
  quint32 MaxRetries = 5;
  bool EchoQueryBeforeReply = false;
  quint32 RTSHoldDelay = 0;
  bool DTREnabled = true;
  bool RTSEnabled = true;
  int TransmissionMode = 0;
  quint32 SilentInterval = 4;
  int ConnectionMode = 0;
  quint32 TurnaroundDelay = 100;
  quint8 SlaveAddress = 1;

  QString Host = QStringLiteral("127.0.0.1");
  quint16 TCPIPPort = 502;
  int ConnectionTimeout = 1000;
  int ReadTimeout = 1000;
  int Timeout = 1000;
  bool UseFastSettingsForDetection = true;
  bool MultiDevices = false;

  // An out-of-range index falls back to CustomBaudRate.
  int Baud() const { return BaudRate >= 0 && BaudRate < 15 ? BaudRates[BaudRate] : CustomBaudRate; }
  QString LineKey(TModbusConnectionType type) const {
    if (type == mctTCPIP) return Host + QLatin1Char(':') + QString::number(TCPIPPort);
    return SerialPort.trimmed() + QLatin1Char('|') + QString::number(Baud()) + QLatin1Char('|') +
           QString::number(Parity) + QString::number(StopBits) + QString::number(DataBits);
  }
};

// One queued transaction. Start and Count describe the read range for functions 3 and 23, and the
// write range for 6 and 16. WriteStart is used only by 23. Exactly one of the callbacks matches
// Function.
struct TModbusConnectionHandler::TRequest {
  quint32 ID = 0;
  int Function = 3;
  quint16 Start = 0;
  int Count = 0;
  quint16 WriteStart = 0;
  QVector<quint16> Values;  // written
  QVector<quint16> Read;
  // Filled in by Enqueue from the link kind at that moment; Execute refuses the request if the
  // link kind has since changed.
  TModbusConnectionType Link = mctRS485;
  TTransactionInfo Info;
  TOnHoldingRegistersRead OnRead;
  TOnSingleRegisterWrite OnSingle;
  TOnMultipleRegistersWrite OnMultiple;
  TOnMultipleRegistersReadWrite OnReadWrite;
};

QString ReplyStatusText(TModbusReply reply) {
  switch (reply) {
    case mrNoReply: return TrQ("Timed out (no reply)");
    case mrInvalidFrame: return TrQ("Timed out (reply frame is corrupted)");
    case mrUnexpectedServer: return TrQ("Timed out (reply from unexpected server)");
    case mrMismatch: return TrQ("Failed (reply does not match request)");
    case mrException: return TrQ("Failed (server returned exception reply)");
    case mrSuccess: return TrQ("Transaction succeeded");
  }
  return QString();
}

// The settings exist and SetConnections has applied its fixed values before the worker thread
// starts; Run may read them at once.
TModbusConnectionHandler::TModbusConnectionHandler(QObject* parent)
    : QObject(parent), FSettings(std::make_unique<TSettings>()), FWorkerSettings(std::make_unique<TSettings>()) {
  SetConnections();
  FThread = std::thread([this] { Run(); });
}

TModbusConnectionHandler::~TModbusConnectionHandler() {
  {
    std::lock_guard l(FQueueLock);
    // FStop is set under the queue lock, so Run's wait predicate sees it.
    FStop = true;
  }
  FQueueWake.notify_all();
  // Wakes any WaitInWorker call, which then returns its condition's current value instead of
  // waiting out its time-out.
  WakeWaiters();
  // Run's exit path runs jobs still queued and closes the context before the join returns.
  if (FThread.joinable()) FThread.join();
}

void TModbusConnectionHandler::SetConnections() {
  std::lock_guard l(FSettingsLock);
  // Every settings change bumps the generation. Execute then recopies the settings into the
  // worker's copy, and EnsureOpen re-checks the line.
  ++FSettingsGeneration;
  TSettings& s = *FSettings;
  // Fixed serial settings: client, 8 data bits, RTU, no flow control.
  s.ConnectionMode = 0;
  s.DataBits = 1;
  s.DTREnabled = true;
  s.EchoQueryBeforeReply = false;
  s.FlowControl = 0;
  s.RTSEnabled = true;
  s.RTSHoldDelay = 0;
  s.SilentInterval = 4;
  s.TransmissionMode = 0;
  s.TurnaroundDelay = 100;
  s.UseFastSettingsForDetection = true;
  // TCP defaults.
  s.ConnectionTimeout = 1000;
  s.TCPIPPort = 502;
  s.ReadTimeout = 1000;
  s.Timeout = 1000;
}

void TModbusConnectionHandler::LoadFromIni(const TIniFile& ini) {
  // An out-of-range stored value falls back to its default: ParityScheme 5 becomes 2.
  auto ranged = [](int v, int lo, int hi, int def) { return v >= lo && v <= hi ? v : def; };
  std::lock_guard l(FSettingsLock);
  ++FSettingsGeneration;
  TSettings& s = *FSettings;
  s.UseFastSettingsForDetection = ini.ReadBool(SecSerial, "UseFastSettingsForDetection", true);
  s.BaudRate = ranged(ini.ReadInteger(SecSerial, "BaudRate", 9), 0, BaudRateCustom, 9);
  s.Parity = ranged(ini.ReadInteger(SecSerial, "ParityScheme", 2), 0, 2, 2);
  s.StopBits = ranged(ini.ReadInteger(SecSerial, "StopBits", 0), 0, 1, 0);
  s.RefetchDelay = static_cast<quint32>(std::max(0, ini.ReadInteger(SecSerial, "RefetchDelay", 0)));
  s.SendTimeout = static_cast<quint32>(std::max(0, ini.ReadInteger(SecSerial, "SendTimeout", 1000)));
  s.ReceiveTimeout = static_cast<quint32>(std::max(0, ini.ReadInteger(SecSerial, "ReceiveTimeout", 1000)));
  // Clamped to at least 1, the same floor that SetMaxRetries enforces by throwing.
  s.MaxRetries = static_cast<quint32>(std::max(1, ini.ReadInteger(SecSerial, "MaxRetries", 5)));
  s.TCPIPPort = static_cast<quint16>(ranged(ini.ReadInteger(SecTCP, "TCPIPPort", 502), 0, 65535, 502));
  s.ConnectionTimeout = std::max(0, ini.ReadInteger(SecTCP, "ConnectionTimeout", 1000));
  s.ReadTimeout = std::max(0, ini.ReadInteger(SecTCP, "ReadTimeout", 1000));
  s.Timeout = std::max(0, ini.ReadInteger(SecTCP, "Timeout", 1000));
}

void TModbusConnectionHandler::SaveToIni(TIniFile& ini) const {
  std::lock_guard l(FSettingsLock);
  const TSettings& s = *FSettings;
  ini.WriteBool(SecSerial, "UseFastSettingsForDetection", s.UseFastSettingsForDetection);
  ini.WriteInteger(SecSerial, "BaudRate", s.BaudRate);
  ini.WriteInteger(SecSerial, "ParityScheme", s.Parity);
  ini.WriteInteger(SecSerial, "StopBits", s.StopBits);
  ini.WriteInteger(SecSerial, "RefetchDelay", static_cast<int32_t>(s.RefetchDelay));
  ini.WriteInteger(SecSerial, "SendTimeout", static_cast<int32_t>(s.SendTimeout));
  ini.WriteInteger(SecSerial, "ReceiveTimeout", static_cast<int32_t>(s.ReceiveTimeout));
  ini.WriteInteger(SecSerial, "MaxRetries", static_cast<int32_t>(s.MaxRetries));
  ini.WriteInteger(SecTCP, "TCPIPPort", s.TCPIPPort);
  ini.WriteInteger(SecTCP, "ConnectionTimeout", s.ConnectionTimeout);
  ini.WriteInteger(SecTCP, "ReadTimeout", s.ReadTimeout);
  ini.WriteInteger(SecTCP, "Timeout", s.Timeout);
}

TModbusConnectionType TModbusConnectionHandler::ModbusConnectionType() const {
  std::lock_guard l(FSettingsLock);
  return FModbusConnectionType;
}

void TModbusConnectionHandler::SetModbusConnectionType(TModbusConnectionType type) {
  {
    std::lock_guard l(FSettingsLock);
    FModbusConnectionType = type;
    ++FSettingsGeneration;
  }
  if (OnModbusConnectionTypeChanged) OnModbusConnectionTypeChanged();
}

// Each generated setter bumps the generation under the same lock as the write, so the worker never
// copies a half-updated setting.
#define KV_SETTING(Type, Name, Setter, Field)                 \
  Type TModbusConnectionHandler::Name() const {               \
    std::lock_guard l(FSettingsLock);                          \
    return FSettings->Field;                                   \
  }                                                            \
  void TModbusConnectionHandler::Setter(Type value) {         \
    std::lock_guard l(FSettingsLock);                          \
    FSettings->Field = value;                                  \
    ++FSettingsGeneration;                                     \
  }

KV_SETTING(int, BaudRate, SetBaudRate, BaudRate)
KV_SETTING(int, CustomBaudRate, SetCustomBaudRate, CustomBaudRate)
KV_SETTING(int, Parity, SetParity, Parity)
KV_SETTING(int, StopBits, SetStopBits, StopBits)
KV_SETTING(int, DataBits, SetDataBits, DataBits)
KV_SETTING(int, FlowControl, SetFlowControl, FlowControl)
KV_SETTING(quint32, RefetchDelay, SetRefetchDelay, RefetchDelay)
KV_SETTING(quint32, SendTimeout, SetSendTimeout, SendTimeout)
KV_SETTING(quint32, ReceiveTimeout, SetReceiveTimeout, ReceiveTimeout)
KV_SETTING(bool, EchoQueryBeforeReply, SetEchoQueryBeforeReply, EchoQueryBeforeReply)
KV_SETTING(quint32, RTSHoldDelay, SetRTSHoldDelay, RTSHoldDelay)
KV_SETTING(bool, DTREnabled, SetDTREnabled, DTREnabled)
KV_SETTING(bool, RTSEnabled, SetRTSEnabled, RTSEnabled)
KV_SETTING(int, TransmissionMode, SetTransmissionMode, TransmissionMode)
KV_SETTING(quint32, SilentInterval, SetSilentInterval, SilentInterval)
KV_SETTING(int, ConnectionMode, SetConnectionMode, ConnectionMode)
KV_SETTING(quint32, TurnaroundDelay, SetTurnaroundDelay, TurnaroundDelay)
KV_SETTING(quint16, TCPIPPort, SetTCPIPPort, TCPIPPort)
KV_SETTING(int, ConnectionTimeout, SetConnectionTimeout, ConnectionTimeout)
KV_SETTING(int, ReadTimeout, SetReadTimeout, ReadTimeout)
KV_SETTING(int, Timeout, SetTimeout, Timeout)
KV_SETTING(bool, UseFastSettingsForDetection, SetUseFastSettingsForDetection, UseFastSettingsForDetection)
KV_SETTING(bool, MultiDevices, SetMultiDevices, MultiDevices)
#undef KV_SETTING

QString TModbusConnectionHandler::SerialPort() const {
  std::lock_guard l(FSettingsLock);
  return FSettings->SerialPort;
}

void TModbusConnectionHandler::SetSerialPort(const QString& port) {
  std::lock_guard l(FSettingsLock);
  ++FSettingsGeneration;
  FSettings->SerialPort = port;
}

quint32 TModbusConnectionHandler::MaxRetries() const {
  std::lock_guard l(FSettingsLock);
  return FSettings->MaxRetries;
}

void TModbusConnectionHandler::SetMaxRetries(quint32 retries) {
  // Zero tries would let a serial request go out zero times, so it is rejected here. Execute also
  // clamps to 1.
  if (retries < 1) throw std::invalid_argument("MaxRetries must be 1 or more");
  std::lock_guard l(FSettingsLock);
  ++FSettingsGeneration;
  FSettings->MaxRetries = retries;
}

QString TModbusConnectionHandler::Host() const {
  std::lock_guard l(FSettingsLock);
  return FSettings->Host;
}

void TModbusConnectionHandler::SetHost(const QString& host) {
  bool reconnect = false;
  {
    std::lock_guard l(FSettingsLock);
    // Setting the same host changes nothing: no generation bump and no reconnect.
    if (FSettings->Host == host) return;
    reconnect = FModbusConnectionType == mctTCPIP && FConnected && FConnectedType == mctTCPIP;
  }
  // The close and the reopen each run on the worker through RunOnWorker. The host changes between
  // them, so the reopen uses the new address.
  if (reconnect) SetConnected(false);
  {
    std::lock_guard l(FSettingsLock);
    FSettings->Host = host;
    ++FSettingsGeneration;
  }
  if (reconnect) SetConnected(true);
}

bool TModbusConnectionHandler::FastConnection() const {
  std::lock_guard l(FSettingsLock);
  return FFastConnection;
}

quint32 TModbusConnectionHandler::ServerAddress() const {
  std::lock_guard l(FSettingsLock);
  if (FModbusConnectionType == mctRS485) return FSettings->SlaveAddress;
  quint32 n = 0;
  const QStringList parts = FSettings->Host.split(QLatin1Char('.'));
  for (int i = 0; i < 4; ++i) {
    bool ok = false;
    const uint v = i < parts.size() ? parts[i].trimmed().toUInt(&ok) : 0;
    n = (n << 8) | (ok ? (v & 0xFF) : 0);
  }
  return n;
}

void TModbusConnectionHandler::SetServerAddress(quint32 address) {
  if (ModbusConnectionType() == mctRS485) {
    std::lock_guard l(FSettingsLock);
    FSettings->SlaveAddress = static_cast<quint8>(address);
    ++FSettingsGeneration;
    return;
  }
  SetHost(QStringLiteral("%1.%2.%3.%4")
              .arg(address >> 24)
              .arg((address >> 16) & 0xFF)
              .arg((address >> 8) & 0xFF)
              .arg(address & 0xFF));
}

bool TModbusConnectionHandler::Connected() const {
  // Connected only counts when the open link is of the currently selected kind. After a switch
  // from TCP to serial, this returns false until a serial port opens.
  return FConnected && FConnectedType == static_cast<int>(ModbusConnectionType());
}

void TModbusConnectionHandler::SetConnected(bool connected) {
  TSettings s;
  TModbusConnectionType type;
  {
    std::lock_guard l(FSettingsLock);
    s = *FSettings;
    type = FModbusConnectionType;
  }
  if (!connected) {
    RunOnWorker([this] { Close(); });
    return;
  }
  if (type == mctRS485) {
    // With no serial port set, no job is queued and the state stays as it was.
    if (s.SerialPort.trimmed().isEmpty()) return;
    RunOnWorker([this] {
      // The settings are copied again inside the job: a setter may have run while the job waited
      // in the queue.
      TSettings cur;
      {
        std::lock_guard l(FSettingsLock);
        cur = *FSettings;
      }
      // EnsureOpen keeps an existing context on the same line. The TCP branch below always closes
      // and reconnects.
      EnsureOpen(cur);
    });
  } else {
    RunOnWorker([this] {
      TSettings cur;
      {
        std::lock_guard l(FSettingsLock);
        cur = *FSettings;
      }
      Close();
      Open(cur);
    });
  }
}

void TModbusConnectionHandler::CheckConnection() {
  if (!Connected()) SetConnected(true);
}

void TModbusConnectionHandler::RunOnWorker(const std::function<void()>& job) {
  // A job from the worker thread itself runs inline; queuing it and waiting on the future would
  // block that thread forever.
  if (std::this_thread::get_id() == FThread.get_id()) {
    job();
    return;
  }
  auto done = std::make_shared<std::promise<void>>();
  auto future = done->get_future();
  {
    std::lock_guard l(FQueueLock);
    // Once stopping, the job is dropped and the caller returns at once without it having run.
    if (FStop) return;
    FJobs.push_back([job, done] {
      job();
      done->set_value();
    });
  }
  FQueueWake.notify_all();
  // Blocks the caller until the worker has run the job. The jobs left at shutdown are still run by
  // Run, so the wait ends.
  future.wait();
}

quint32 TModbusConnectionHandler::Enqueue(std::unique_ptr<TRequest> request) {
  {
    std::lock_guard l(FSettingsLock);
    request->Link = FModbusConnectionType;
    // TCP requests use unit id 255, matching modbus_set_slave in Execute.
    request->Info.Address = FModbusConnectionType == mctRS485 ? FSettings->SlaveAddress : 255;
  }
  quint32 id;
  {
    std::lock_guard l(FQueueLock);
    id = FNextID++;
    request->ID = id;
    request->Info.ID = id;
    // FPending counts requests from enqueue until Deliver, or until DiscardPendingTransactions
    // drops them from the queue.
    ++FPending;
    FQueue.push_back(std::move(request));
  }
  FQueueWake.notify_all();
  return id;
}

quint32 TModbusConnectionHandler::ReadHoldingRegisters(quint16 startReg, int regCount, TOnHoldingRegistersRead done) {
  // The sum is checked in int, so start 65530 with count 10 (65540) throws. Counts above 125 are
  // allowed and split in Execute.
  if (regCount < 1 || startReg + regCount > 65536) throw std::invalid_argument("register count out of range");
  auto r = std::make_unique<TRequest>();
  r->Function = 3;
  r->Start = startReg;
  r->Count = regCount;
  r->OnRead = std::move(done);
  return Enqueue(std::move(r));
}

quint32 TModbusConnectionHandler::WriteSingleRegister(quint16 regAddr, quint16 regValue, TOnSingleRegisterWrite done) {
  auto r = std::make_unique<TRequest>();
  r->Function = 6;
  r->Start = regAddr;
  r->Count = 1;
  r->Values = {regValue};
  r->OnSingle = std::move(done);
  return Enqueue(std::move(r));
}

quint32 TModbusConnectionHandler::WriteMultipleRegisters(quint16 startReg, const QVector<quint16>& regValues,
                                                         TOnMultipleRegistersWrite done) {
  if (regValues.isEmpty() || startReg + regValues.size() > 65536)
    throw std::invalid_argument("register count out of range");
  auto r = std::make_unique<TRequest>();
  r->Function = 16;
  r->Start = startReg;
  r->Count = static_cast<int>(regValues.size());
  r->Values = regValues;
  r->OnMultiple = std::move(done);
  return Enqueue(std::move(r));
}

quint32 TModbusConnectionHandler::ReadWriteMultipleRegisters(quint16 startRegToRead, int regCountToRead,
                                                             quint16 startRegToWrite,
                                                             const QVector<quint16>& regValuesToWrite,
                                                             TOnMultipleRegistersReadWrite done) {
  // One indivisible transaction on the device: it is never split.
  if (regCountToRead < 1 || regCountToRead > MaxReadRun || startRegToRead + regCountToRead > 65536 ||
      regValuesToWrite.isEmpty() || regValuesToWrite.size() > MaxReadWriteWriteRun ||
      startRegToWrite + regValuesToWrite.size() > 65536)
    throw std::invalid_argument("register count out of range");
  auto r = std::make_unique<TRequest>();
  r->Function = 23;
  r->Start = startRegToRead;
  r->Count = regCountToRead;
  r->WriteStart = startRegToWrite;
  r->Values = regValuesToWrite;
  r->OnReadWrite = std::move(done);
  return Enqueue(std::move(r));
}

int TModbusConnectionHandler::CountPendingTransactions() const { return FPending; }

// Drops only requests not yet taken by the worker. The one being executed and completions awaiting
// delivery still arrive.
void TModbusConnectionHandler::DiscardPendingTransactions() {
  {
    std::lock_guard l(FQueueLock);
    FPending -= static_cast<int>(FQueue.size());
    FQueue.clear();
  }
  {
    // Taking and releasing the wait lock before notifying means a WaitInWorker caller cannot miss
    // this wake between testing its condition and going to sleep.
    std::lock_guard w(FWaitLock);
  }
  FWaitWake.notify_all();
  emit TransactionsChanged();
}

QString TModbusConnectionHandler::ExceptionCodeToStr(quint8 code) {
  switch (code) {
    case 1: return TrQ("Illegal function");
    case 2: return TrQ("Illegal data address");
    case 3: return TrQ("Illegal data value");
    case 4: return TrQ("Server device failure");
    case 5: return TrQ("Acknowledge");
    case 6: return TrQ("Server device busy");
    case 7: return TrQ("Negative acknowledge");
    case 8: return TrQ("Memory parity error");
    case 10: return TrQ("Gateway path unavailable");
    case 11: return TrQ("Gateway target device failed to respond");
    // Codes 9 and any above 11 fall here.
    default: return TrQ("Unknown exception code %1").arg(code);
  }
}

void TModbusConnectionHandler::FastRS485ConnectionTimers(quint32 newTimeout) {
  std::lock_guard l(FSettingsLock);
  ++FSettingsGeneration;
  TSettings& s = *FSettings;
  // Only the first switch saves the old timers; a second call returns early and leaves the saved
  // values intact.
  if (s.MultiDevices || !s.UseFastSettingsForDetection || FFastConnection) return;
  FOldRefetchDelay = s.RefetchDelay;
  FOldMaxRetries = s.MaxRetries;
  FOldReceiveTimeout = s.ReceiveTimeout;
  FOldSendTimeout = s.SendTimeout;
  s.RefetchDelay = 0;
  s.MaxRetries = 1;
  s.ReceiveTimeout = newTimeout;
  s.SendTimeout = newTimeout;
  FFastConnection = true;
}

void TModbusConnectionHandler::ResetRS485ConnectionTimers() {
  std::lock_guard l(FSettingsLock);
  ++FSettingsGeneration;
  TSettings& s = *FSettings;
  if (s.MultiDevices || !s.UseFastSettingsForDetection || !FFastConnection) return;
  s.RefetchDelay = FOldRefetchDelay;
  // Restored retries keep the floor of 1 in case the saved value was 0.
  s.MaxRetries = std::max<quint32>(1, FOldMaxRetries);
  s.ReceiveTimeout = FOldReceiveTimeout;
  s.SendTimeout = FOldSendTimeout;
  FFastConnection = false;
}

bool TModbusConnectionHandler::WaitInWorker(const std::function<bool()>& done, int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  std::unique_lock l(FWaitLock);
  // The snapshot lets WakeWaiters end this wait even if done() is still false. The result is then
  // whatever done() returns.
  const quint64 wake = FWakeCount;
  while (!done()) {
    // done() runs under FWaitLock, which Deliver and DiscardPendingTransactions take before they
    // notify.
    if (FWakeCount != wake) return done();
    if (FWaitWake.wait_until(l, deadline) == std::cv_status::timeout) return done();
  }
  return true;
}

void TModbusConnectionHandler::WakeWaiters() {
  {
    std::lock_guard w(FWaitLock);
    ++FWakeCount;
  }
  FWaitWake.notify_all();
}

// ---- transaction thread ----

void TModbusConnectionHandler::Run() {
  // Completions are delivered on the thread that owns the object, through a queued call to
  // DeliverAll.
  auto postDone = [this] { QMetaObject::invokeMethod(this, &TModbusConnectionHandler::DeliverAll, Qt::QueuedConnection); };
  for (;;) {
    std::unique_lock l(FQueueLock);
    // Jobs run even while FHold blocks the queue; requests wait until the hold is lifted.
    const auto ready = [this] { return FStop || !FJobs.empty() || (!FHold && !FQueue.empty()); };
    // Nothing more to do at once: what gathered goes to the owning thread now.
    if (!ready() && !FDone.empty() && !FDonePosted) {
      // FDonePosted allows only one queued DeliverAll at a time; DeliverAll clears it when it
      // takes the batch.
      FDonePosted = true;
      l.unlock();
      postDone();
      l.lock();
    }
    FQueueWake.wait(l, ready);
    if (FStop) break;
    if (!FJobs.empty()) {
      auto job = std::move(FJobs.front());
      FJobs.pop_front();
      l.unlock();
      job();
      continue;
    }
    std::shared_ptr<TRequest> request(std::move(FQueue.front()));
    FQueue.pop_front();
    l.unlock();
    // Execute runs without the queue lock, so callers can keep enqueuing during a long
    // transaction.
    Execute(*request);
    // A failed read hands on no values, not even those of a part that came in.
    if (request->Info.Reply != mrSuccess && (request->Function == 3 || request->Function == 23))
      request->Read.fill(0, request->Count);
    l.lock();
    // Hold the queue until the caller has seen this failure (see the class comment).
    const bool failed = request->Info.Reply < mrMismatch;
    // The hold is lifted in Deliver after the caller's callback has run, so no queued request goes
    // out before the failure is seen.
    if (failed) FHold = true;
    const auto now = std::chrono::steady_clock::now();
    if (FDone.empty()) FBatchStart = now;
    FDone.push_back(std::move(request));
    // A batch is posted at once after a failure, when the queue has drained, when a job waits, or
    // once 5 ms have passed since the batch's first completion.
    const bool post = !FDonePosted && (failed || FQueue.empty() || !FJobs.empty() ||
                                       now - FBatchStart >= std::chrono::milliseconds(5));
    if (post) FDonePosted = true;
    l.unlock();
    if (post) postDone();
  }
  // Jobs left behind must not leave their callers waiting.
  std::unique_lock l(FQueueLock);
  // The jobs are moved out under the lock and run without it; each sets its promise, releasing its
  // RunOnWorker caller.
  auto jobs = std::move(FJobs);
  l.unlock();
  for (auto& j : jobs) j();
  Close();
}

bool TModbusConnectionHandler::Open(const TSettings& s) {
  const TModbusConnectionType type = ModbusConnectionType();
  if (type == mctRS485) {
    // An empty port opens nothing, so Execute reports no reply.
    const QByteArray port = s.SerialPort.trimmed().toLocal8Bit();
    if (port.isEmpty()) return false;
    // The serial driver knows only the standard rates; the library would quietly use
    // 9600 baud for any other, so such a port is not opened at all.
    static const int supported[] = {110, 300, 600, 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200, 230400};
    if (std::find(std::begin(supported), std::end(supported), s.Baud()) == std::end(supported)) return false;
    // Parity index 1 is odd, 2 is even, anything else is none. DataBits 0 means 7 bits, StopBits 1
    // means 2 stop bits.
    const char parity = s.Parity == 1 ? 'O' : s.Parity == 2 ? 'E' : 'N';
    FCtx = modbus_new_rtu(port.constData(), s.Baud(), parity, s.DataBits == 0 ? 7 : 8, s.StopBits == 1 ? 2 : 1);
  } else {
    const QByteArray host = s.Host.toLatin1();
    FCtx = modbus_new_tcp(host.constData(), s.TCPIPPort);
    // libmodbus bounds the TCP connect by the response time-out.
    if (FCtx) ApplyTimeout(FCtx, static_cast<quint32>(s.ConnectionTimeout), false);
  }
  if (!FCtx) return false;
  // A failed connect frees the context, so FCtx is null whenever nothing is open.
  if (modbus_connect(FCtx) != 0) {
    modbus_free(FCtx);
    FCtx = nullptr;
    return false;
  }
  FCtxType = type;
  FCtxKey = s.LineKey(type);
  // Recording the key and generation lets EnsureOpen reuse this context. A fresh context has
  // nothing pending, so the line starts clean.
  FCtxGeneration = FSettingsGeneration;
  FLineDirty = false;
  FConnectedType = type;
  FConnected = true;
  return true;
}

void TModbusConnectionHandler::Close() {
  // Closing twice is harmless; only an open context is freed, and FConnected drops with it.
  if (!FCtx) return;
  modbus_close(FCtx);
  modbus_free(FCtx);
  FCtx = nullptr;
  FConnected = false;
}

bool TModbusConnectionHandler::EnsureOpen(const TSettings& s) {
  const TModbusConnectionType type = ModbusConnectionType();
  const quint64 generation = FSettingsGeneration;
  if (FCtx && FCtxGeneration == generation) return true;
  // A changed generation with the same line (only a time-out changed, say) keeps the connection
  // and just records the new generation.
  if (FCtx && FCtxType == type && FCtxKey == s.LineKey(type)) {
    FCtxGeneration = generation;
    return true;
  }
  Close();
  return Open(s);
}

void TModbusConnectionHandler::Execute(TRequest& r) {
  // The worker's copy of the settings is renewed only when a setter ran.
  if (FWorkerGeneration != FSettingsGeneration) {
    std::lock_guard l(FSettingsLock);
    FWorkerGeneration = FSettingsGeneration;
    *FWorkerSettings = *FSettings;
    FWorkerType = FModbusConnectionType;
  }
  const TSettings& s = *FWorkerSettings;
  // Reads start zeroed to Count entries, so an early return still hands on Count registers.
  if (r.Function == 3 || r.Function == 23) r.Read.fill(0, r.Count);
  // Preset so that any return before a transaction reports no reply.
  r.Info.Reply = mrNoReply;
  // The link kind may have changed since the request was queued; the request goes
  // out on the link it was made for, or fails.
  if (r.Link != FWorkerType || !EnsureOpen(s)) return;

  const bool serial = r.Link == mctRS485;
  int replyTimeout;
  if (serial) {
    // The wait time used in quietMs is at least 1 ms, even when ReceiveTimeout is 0.
    replyTimeout = static_cast<int>(std::max<quint32>(1, s.ReceiveTimeout));
    ApplyTimeout(FCtx, s.ReceiveTimeout, true);
    modbus_set_slave(FCtx, r.Info.Address);
  } else {
    // TCP uses the smaller of the two time-outs, at least 1 ms.
    replyTimeout = std::max(1, std::min(s.ReadTimeout, s.Timeout));
    ApplyTimeout(FCtx, static_cast<quint32>(replyTimeout), false);
    modbus_set_slave(FCtx, 255);
  }
  // Only a serial line retries; a TCP request gets one try.
  const quint32 attempts = serial ? std::max<quint32>(1, s.MaxRetries) : 1;
  // After a time-out or a bad frame the line must stay silent this long before anything
  // more goes out: a device that answers up to one reply time-out late has its answer
  // read and thrown away here, instead of it arriving during the next request of the
  // same size and being taken for that one's reply (RTU replies carry nothing that ties
  // them to their request). On a serial line at least the frame gap plus what the
  // adapter holds back.
  const int quietMs = serial ? std::max(replyTimeout, FrameGapMs(s.Baud()) + AdapterLatencyMs) : replyTimeout;
  auto settle = [&] {
    if (!FCtx) return;
    const int fd = modbus_get_socket(FCtx);
    // Bytes that wait before a request can only be a late answer: drain them as well.
    if (!FLineDirty && !InputWaiting(fd)) return;
    FLineDirty = false;
    // The drain gives up after three quiet windows on a line that keeps talking. On TCP a failed
    // drain means the server closed, and the reopen happens in attempt.
    if (!DrainLine(fd, quietMs, 3 * quietMs) && !serial) Close();  // the server closed the connection
  };

  auto attempt = [&](const std::function<int()>& op) {
    // Settles before every try, including the first, so leftovers from the previous request are
    // gone.
    for (quint32 n = 0;; ++n) {
      settle();
      // A context closed by a broken link or a failed drain is reopened here; if that fails, the
      // request ends as no reply.
      if (!FCtx && !EnsureOpen(s)) {
        r.Info.Reply = mrNoReply;
        return false;
      }
      // The op returns -1 on failure and leaves the cause in errno, which MapError reads next.
      if (op() >= 0) {
        r.Info.Reply = mrSuccess;
        return true;
      }
      const bool broken = MapError(errno, r.Info);
      // Only a proper exception reply leaves the line clean; after anything else the
      // real answer may still be on its way.
      if (r.Info.Reply < mrException) FLineDirty = true;
      // Mismatches and exceptions are never retried. With MaxRetries 5, a line that keeps timing
      // out gets 5 tries, and Retries ends at 4.
      if (r.Info.Reply >= mrMismatch) return false;
      if (broken) Close();
      if (n + 1 >= attempts) return false;
      ++r.Info.Retries;
      if (s.RefetchDelay > 0) std::this_thread::sleep_for(std::chrono::milliseconds(s.RefetchDelay));
    }
  };

  // Serial requests go out raw so that every reply is checked against its request
  // (RtuTransaction); TCP replies carry the request's transaction number, which the
  // library checks.
  const uint8_t slave = r.Info.Address;
  switch (r.Function) {
    case 3:
      // A run that fails ends the request: later runs are not sent, and Run zeroes the whole read.
      for (int off = 0; off < r.Count; off += MaxReadRun) {
        const int n = std::min(MaxReadRun, r.Count - off);
        const quint16 start = static_cast<quint16>(r.Start + off);
        quint16* dest = r.Read.data() + off;
        if (!attempt([&] {
              return serial ? RtuTransaction(FCtx, RequestHead(slave, 3, start, static_cast<quint16>(n)), n, dest)
                            : modbus_read_registers(FCtx, start, n, dest);
            }))
          return;
      }
      break;
    case 6:
      attempt([&] {
        return serial ? RtuTransaction(FCtx, RequestHead(slave, 6, r.Start, r.Values[0]), 0, nullptr)
                      : modbus_write_register(FCtx, r.Start, r.Values[0]);
      });
      break;
    case 16:
      // A failed run stops the rest, but earlier runs have already been written to the device.
      for (int off = 0; off < r.Count; off += MaxWriteRun) {
        const int n = std::min(MaxWriteRun, r.Count - off);
        const quint16 start = static_cast<quint16>(r.Start + off);
        const quint16* src = r.Values.constData() + off;
        if (!attempt([&] {
              if (!serial) return modbus_write_registers(FCtx, start, n, src);
              std::vector<uint8_t> req = RequestHead(slave, 16, start, static_cast<quint16>(n));
              AppendWords(req, src, n);
              return RtuTransaction(FCtx, req, 0, nullptr);
            }))
          return;
      }
      break;
    case 23:
      attempt([&] {
        const int writeCount = static_cast<int>(r.Values.size());
        if (!serial)
          return modbus_write_and_read_registers(FCtx, r.WriteStart, writeCount, r.Values.constData(), r.Start,
                                                 r.Count, r.Read.data());
        // The frame layout is: read start and count, write start and count, byte count, then the
        // words. The reply is checked for r.Count registers.
        std::vector<uint8_t> req = RequestHead(slave, 23, r.Start, static_cast<quint16>(r.Count));
        req.insert(req.end(), {Hi(r.WriteStart), Lo(r.WriteStart), Hi(static_cast<quint16>(writeCount)),
                               Lo(static_cast<quint16>(writeCount))});
        AppendWords(req, r.Values.constData(), writeCount);
        return RtuTransaction(FCtx, req, r.Count, r.Read.data());
      });
      break;
  }
}

void TModbusConnectionHandler::DeliverAll() {
  // Completions taken over but not yet delivered stay in a member, so that a callback
  // that waits in a nested event loop still gets them first and in order.
  for (;;) {
    // The next batch is taken only when the current one is done, so completions are delivered in
    // the order they finished.
    if (FDelivering.empty()) {
      std::lock_guard l(FQueueLock);
      FDelivering.swap(FDone);
      // Clearing the flag under the lock lets Run post again for completions gathered after this
      // swap.
      FDonePosted = false;
    }
    if (FDelivering.empty()) return;
    std::shared_ptr<TRequest> r = std::move(FDelivering.front());
    FDelivering.pop_front();
    Deliver(std::move(r));
  }
}

void TModbusConnectionHandler::Deliver(std::shared_ptr<TRequest> r) {
  // Runs on the owning thread, pairing with the increment in Enqueue.
  --FPending;
  const TTransactionInfo& info = r->Info;
  switch (r->Function) {
    case 3:
      if (r->OnRead) r->OnRead(info, r->Read, r->Count, r->Start);
      break;
    case 6:
      if (r->OnSingle) r->OnSingle(info, r->Values[0], r->Start);
      break;
    case 16:
      if (r->OnMultiple) r->OnMultiple(info, r->Values, r->Count, r->Start);
      break;
    case 23:
      if (r->OnReadWrite)
        r->OnReadWrite(info, r->Values, static_cast<int>(r->Values.size()), r->WriteStart, r->Read, r->Count,
                       r->Start);
      break;
  }
  // Only the reply kinds that set FHold in Run lift it; the worker then resumes the queue.
  if (info.Reply < mrMismatch) {
    {
      std::lock_guard l(FQueueLock);
      FHold = false;
    }
    FQueueWake.notify_all();
  }
  {
    // The same empty lock as in DiscardPendingTransactions: a WaitInWorker condition that now
    // holds is not missed.
    std::lock_guard w(FWaitLock);
  }
  FWaitWake.notify_all();
  emit TransactionsChanged();
}

}  // namespace kv
