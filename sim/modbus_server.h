// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "sim/register_bank.h"

struct _modbus;

namespace kv::sim {

// The ways a simulated device can misbehave on the bus.
enum class TFaultKind {
  None,
  NoReply,    // request logged, never answered
  Delay,      // answered after Arg milliseconds
  Exception,  // exception reply with code Arg
  BadCrc,     // RTU: normal reply with a broken checksum
  WrongId,    // RTU: normal reply that carries another device id (Arg, default id + 1)
  Drop,       // TCP: the connection is closed instead of answering (RTU: no reply)
  Mismatch,   // a reply that does not fit the request (one register too few or too many)
  Clamp,      // a write is answered as taken, but the registers keep at most Arg
};

// One fault rule: applies to requests for DeviceId (0 = every device) whose registers
// touch [First, Last] (First < 0 = every request).
struct TFault {
  int DeviceId = 0;
  TFaultKind Kind = TFaultKind::None;
  int Arg = 0;
  int First = -1;
  int Last = -1;
};

// "ID:KIND[:ARG][@FIRST[-LAST]]", KIND one of noreply, delay, exception, badcrc,
// wrongid, drop, mismatch, clamp; e.g. "0:delay:200", "1:exception:2@3428",
// "2:noreply@100-199", "1:clamp:50@3100" (register 3100 keeps at most 50).
bool ParseFault(std::string_view text, TFault& fault, std::string& error);

// One line per request received, flushed at once so that a test can read it while
// the simulator runs: "HH:MM:SS.mmm id=1 fc=3 start=100 count=3".
class TRequestLog {
 public:
  ~TRequestLog();
  bool Open(const std::string& fileName, std::string& error);
  void Write(int deviceId, int function, int start, int count);

 private:
  std::mutex FLock;
  std::FILE* FFile = nullptr;
};

// The simulator's Modbus server: serves register banks of one or more device ids over
// TCP (several clients at once, one thread each, up to MaxClients) and over one serial
// line (RTU, several device ids on the same line), with the configured faults.
class TModbusSimServer {
 public:
  static constexpr int kDefaultMaxClients = 32;
  // A reply that cannot be sent for this long drops its client.
  static constexpr int kSendTimeoutMs = 5000;

  TModbusSimServer();
  ~TModbusSimServer();
  TModbusSimServer(const TModbusSimServer&) = delete;
  TModbusSimServer& operator=(const TModbusSimServer&) = delete;

  // Devices in the order added; over TCP a unit id that names no device (255, 0)
  // reaches the first one.
  void AddDevice(int id, const TRegisterBank& bank);
  TRegisterBank* Device(int id);
  void AddFault(const TFault& fault);
  bool OpenLog(const std::string& fileName, std::string& error);
  // TCP clients served at once; further ones are closed as soon as they connect.
  void SetMaxClients(int count) { FMaxClients = count < 1 ? 1 : count; }

  // Listens on host:port (port 0 picks a free one); returns the port or -1.
  int StartTcp(const std::string& host, int port, std::string& error);
  // Opens the serial device; parity 'N', 'E' or 'O'.
  bool StartRtu(const std::string& path, int baud, char parity, int stopBits, std::string& error);
  void Stop();

  // The reply frame (address, PDU, checksum) to one RTU request frame; empty when the
  // request gets no answer (bad checksum, another device, a fault, a silent device).
  std::vector<uint8_t> AnswerRtuFrame(const uint8_t* frame, size_t length);

 private:
  struct TDevice {
    int Id;
    std::unique_ptr<TRegisterBank> Bank;
  };
  TDevice* FindDevice(int id, bool fallBackToFirst);
  const TFault* MatchFault(int deviceId, const uint8_t* pdu, size_t length) const;
  void Log(int deviceId, const uint8_t* pdu, size_t length);
  bool SleepUnlessStopped(int ms);
  bool Send(int fd, const uint8_t* data, size_t length);
  void TcpAcceptLoop();
  void TcpClientLoop(int fd);
  void RtuLoop();
  void HandleRtuFrame(const uint8_t* frame, size_t length);

  std::vector<TDevice> FDevices;
  std::vector<TFault> FFaults;
  TRequestLog FLog;
  std::atomic<bool> FStop{false};
  // TCP
  ::_modbus* FTcpCtx = nullptr;
  int FListenFd = -1;
  std::string FTcpHost;
  std::thread FAcceptThread;
  std::mutex FClientLock;
  struct TClient {
    std::thread Thread;
    std::shared_ptr<std::atomic<bool>> Finished;
    std::shared_ptr<int> Fd;  // -1 once the client thread closed it; guarded by FClientLock
  };
  std::vector<TClient> FClients;
  int FMaxClients = kDefaultMaxClients;
  // RTU
  ::_modbus* FRtuCtx = nullptr;
  int FRtuFd = -1;
  int FBaud = 9600;
  std::thread FRtuThread;
};

// The RTU frame reader: the length of the request frame at the start of buf once it is
// complete, 0 while more bytes are needed. After a silence, a frame of a function whose
// length the code does not give ends with the bytes at hand.
size_t RtuFrameLength(const uint8_t* buf, size_t size, bool silence);

// Modbus RTU checksum (the low byte goes first on the line).
uint16_t Crc16(const uint8_t* data, size_t length);

}  // namespace kv::sim
