// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/modbus_server.h"

#include <arpa/inet.h>
#include <modbus/modbus.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>

namespace kv::sim {

namespace {

// Modbus sends words high byte first: the bytes 0x0D, 0x64 give 0x0D64.
uint16_t Word(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }

// Succeeds only when the whole text is one decimal integer: "12x" and "" fail, while "-3" parses
// and is left to the caller's range checks.
bool ParseInt(std::string_view s, int& v) {
  if (s.empty()) return false;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  return ec == std::errc() && p == s.data() + s.size();
}

// Registers a request touches: [first, first + count) of its read part, or its write
// part for the write functions.
void RequestRange(const uint8_t* pdu, size_t length, int& first, int& count) {
  first = -1;
  count = 0;
  // Five bytes are the function code plus two 16-bit words; shorter PDUs leave first at -1, which
  // range faults treat as touching no register.
  if (length < 5) return;
  first = Word(pdu + 1);
  switch (pdu[0]) {
    // For 0x17 the second word is the read count, so a read/write request is ranged by its read
    // part only.
    case 0x03: case 0x10: case 0x17: count = Word(pdu + 3); break;
    case 0x06: count = 1; break;
    default: count = 0;
  }
}

// Bends a normal reply so that it no longer answers its request.
void MakeMismatch(std::vector<uint8_t>& reply) {
  // Exception replies (high bit set) and replies too short to carry a byte count are left as they
  // are.
  if (reply.size() < 2 || (reply[0] & 0x80)) return;
  if (reply[0] == 0x03 || reply[0] == 0x17) {
    // Example: a read of three registers answers 0x03, 6 and six data bytes; the byte count
    // becomes 4 and the last two bytes go, so the client gets two registers. A one-register reply
    // (count 2) instead grows to count 4 with two zero bytes.
    if (reply[1] >= 4) {
      reply.resize(reply.size() - 2);
      reply[1] = static_cast<uint8_t>(reply[1] - 2);
    } else {
      reply.push_back(0);
      reply.push_back(0);
      reply[1] = static_cast<uint8_t>(reply[1] + 2);
    }
  } else if (reply.size() >= 3) {
    // For a write reply this byte is the low byte of the echoed address, so address 100 comes back
    // as 101 and 101 as 100.
    reply[2] ^= 0x01;  // echo of another address
  }
}

// A clamping device: the write was answered as taken, but the registers of the fault's
// range keep at most its value (as unsigned words), as a controller that limits a
// setting to what another one allows.
void ApplyClamp(TRegisterBank& bank, const TFault& fault, const uint8_t* pdu, size_t length,
                const std::vector<uint8_t>& reply) {
  // Only the writes 0x06 and 0x10 are bounded, and only when their reply is not an exception, so a
  // refused write leaves the bank alone.
  if (length < 1 || (pdu[0] != 0x06 && pdu[0] != 0x10) || reply.empty() || (reply[0] & 0x80)) return;
  int first, count;
  RequestRange(pdu, length, first, count);
  // Walks only the overlap of the written range and the fault's range: writing 10 registers from
  // 3095 with a fault on 3100-3199 visits 3100 to 3104. With "1:clamp:50@3100" a register reading
  // 80 here is set to 50, while the reply is left as built.
  for (int r = std::max(first, fault.First); r <= std::min(first + count - 1, fault.Last); ++r)
    if (bank.Get(uint16_t(r)) > fault.Arg) bank.Set(uint16_t(r), uint16_t(fault.Arg));
}

}  // namespace

// Reflected CRC-16 with polynomial 0xA001 and start value 0xFFFF; each byte is folded in and
// shifted out low bit first, eight steps per byte. An empty input returns 0xFFFF.
uint16_t Crc16(const uint8_t* data, size_t length) {
  uint16_t crc = 0xFFFF;
  for (size_t i = 0; i < length; ++i) {
    crc ^= data[i];
    for (int b = 0; b < 8; ++b) crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : static_cast<uint16_t>(crc >> 1);
  }
  return crc;
}

size_t RtuFrameLength(const uint8_t* buf, size_t size, bool silence) {
  if (size < 2) return 0;
  size_t need = 0;
  // buf[1] is the function code, which follows the device id.
  switch (buf[1]) {
    // Fixed size for these requests: id, function, two words and two checksum bytes.
    case 0x03: case 0x06: need = 8; break;
    // The byte count sits at buf[6]; writing two registers sends 4 data bytes, so the frame is 9 +
    // 4 = 13 bytes. Until 7 bytes are in, the length is unknown and 0 is returned.
    case 0x10: need = size >= 7 ? 9u + buf[6] : 0; break;
    // For read/write the byte count comes after the read and write ranges, at buf[10], giving 13
    // plus the data bytes.
    case 0x17: need = size >= 11 ? 13u + buf[10] : 0; break;
    default: need = silence ? size : 0;  // unknown function: the frame ends at silence
  }
  // A length is reported only once all its bytes are buffered; bytes beyond it stay for the next
  // call.
  return need != 0 && size >= need ? need : 0;
}

bool ParseFault(std::string_view text, TFault& fault, std::string& error) {
  // The result is reset and the message preset with the text, so each failing check only appends
  // its reason; on success the message is cleared.
  fault = TFault{};
  error = "bad fault \"" + std::string(text) + "\": ";
  std::string_view range;
  const bool hasRange = text.find('@') != std::string_view::npos;
  if (hasRange) {
    const auto at = text.find('@');
    range = text.substr(at + 1);
    text = text.substr(0, at);
    if (range.empty()) return error += "register missing after @", false;
  }
  std::vector<std::string_view> parts;
  // Splits on every colon: "1:delay" gives two parts, "1:delay:200:9" four, which the count check
  // rejects.
  while (true) {
    auto colon = text.find(':');
    parts.push_back(text.substr(0, colon));
    if (colon == std::string_view::npos) break;
    text.remove_prefix(colon + 1);
  }
  if (parts.size() < 2 || parts.size() > 3) return error += "expected ID:KIND[:ARG][@FIRST[-LAST]]", false;
  if (!ParseInt(parts[0], fault.DeviceId) || fault.DeviceId < 0 || fault.DeviceId > 255)
    return error += "device id must be 0 to 255", false;
  static const std::pair<std::string_view, TFaultKind> kinds[] = {
      {"noreply", TFaultKind::NoReply}, {"delay", TFaultKind::Delay},   {"exception", TFaultKind::Exception},
      {"badcrc", TFaultKind::BadCrc},   {"wrongid", TFaultKind::WrongId}, {"drop", TFaultKind::Drop},
      {"mismatch", TFaultKind::Mismatch}, {"clamp", TFaultKind::Clamp}};
  // Names must match exactly; an unmatched name leaves Kind at None, which is how an unknown kind
  // is detected.
  for (auto& [name, kind] : kinds)
    if (parts[1] == name) fault.Kind = kind;
  if (fault.Kind == TFaultKind::None) return error += "unknown kind", false;
  if (parts.size() == 3 && (!ParseInt(parts[2], fault.Arg) || fault.Arg < 0))
    return error += "bad argument", false;
  if (fault.Kind == TFaultKind::Delay && parts.size() < 3) return error += "delay needs milliseconds", false;
  if (fault.Kind == TFaultKind::Clamp && (parts.size() < 3 || !hasRange || fault.Arg > 65535))
    return error += "clamp needs the largest value kept (0 to 65535) and @REGISTER", false;
  if (fault.Kind == TFaultKind::Exception) {
    // With no code given, the exception reply carries code 4.
    if (parts.size() < 3) fault.Arg = 4;
    if (fault.Arg < 1 || fault.Arg > 255) return error += "exception code must be 1 to 255", false;
  }
  // Example: "@100-199" gives First 100 and Last 199, "@3100" gives both 3100; without @ both stay
  // -1 and the fault matches every request of its device.
  if (!range.empty()) {
    auto dash = range.find('-');
    if (!ParseInt(range.substr(0, dash), fault.First)) return error += "bad register", false;
    fault.Last = fault.First;
    if (dash != std::string_view::npos && !ParseInt(range.substr(dash + 1), fault.Last))
      return error += "bad register", false;
    if (fault.First < 0 || fault.Last < fault.First || fault.Last > 65535) return error += "bad register range", false;
  }
  error.clear();
  return true;
}

TRequestLog::~TRequestLog() {
  if (FFile) std::fclose(FFile);
}

// Reopening closes the previous file first; lines are appended, so earlier runs stay in the file.
bool TRequestLog::Open(const std::string& fileName, std::string& error) {
  std::lock_guard g(FLock);
  if (FFile) std::fclose(FFile);
  FFile = std::fopen(fileName.c_str(), "a");
  if (!FFile) error = "cannot write " + fileName + ": " + std::strerror(errno);
  return FFile != nullptr;
}

void TRequestLog::Write(int deviceId, int function, int start, int count) {
  std::lock_guard g(FLock);
  // Without an opened file, logging does nothing.
  if (!FFile) return;
  using namespace std::chrono;
  const auto now = system_clock::now();
  // The system clock counts from the Unix epoch, so this is the time of day in UTC.
  const auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 86400000;
  char t[16];
  // Example: 45296789 ms splits into 12 h, 34 min, 56 s and 789 ms, written as "12:34:56.789".
  const long long h = ms / 3600000, m = ms / 60000 % 60, s = ms / 1000 % 60, f = ms % 1000;
  t[0] = char('0' + h / 10); t[1] = char('0' + h % 10); t[2] = ':';
  t[3] = char('0' + m / 10); t[4] = char('0' + m % 10); t[5] = ':';
  t[6] = char('0' + s / 10); t[7] = char('0' + s % 10); t[8] = '.';
  t[9] = char('0' + f / 100); t[10] = char('0' + f / 10 % 10); t[11] = char('0' + f % 10); t[12] = 0;
  const std::string line = std::string(t) + " id=" + std::to_string(deviceId) + " fc=" + std::to_string(function) +
                           " start=" + std::to_string(start) + " count=" + std::to_string(count) + "\n";
  std::fputs(line.c_str(), FFile);
  std::fflush(FFile);
}

TModbusSimServer::TModbusSimServer() = default;

TModbusSimServer::~TModbusSimServer() { Stop(); }

void TModbusSimServer::AddDevice(int id, const TRegisterBank& bank) {
  // Each bank is copied into a heap object of its own, so pointers returned by Device stay valid
  // when FDevices grows.
  FDevices.push_back({id, std::make_unique<TRegisterBank>(bank)});
}

TRegisterBank* TModbusSimServer::Device(int id) {
  TDevice* d = FindDevice(id, false);
  return d ? d->Bank.get() : nullptr;
}

// Searched in the order added; with fallBackToFirst an id naming no device gets the first one,
// which TCP asks for and RTU does not.
TModbusSimServer::TDevice* TModbusSimServer::FindDevice(int id, bool fallBackToFirst) {
  for (auto& d : FDevices)
    if (d.Id == id) return &d;
  return fallBackToFirst && !FDevices.empty() ? &FDevices.front() : nullptr;
}

void TModbusSimServer::AddFault(const TFault& fault) { FFaults.push_back(fault); }

bool TModbusSimServer::OpenLog(const std::string& fileName, std::string& error) { return FLog.Open(fileName, error); }

const TFault* TModbusSimServer::MatchFault(int deviceId, const uint8_t* pdu, size_t length) const {
  int first, count;
  RequestRange(pdu, length, first, count);
  // The first fitting rule wins, in the order the faults were added; DeviceId 0 fits every device.
  for (const auto& f : FFaults) {
    if (f.DeviceId != 0 && f.DeviceId != deviceId) continue;
    // A ranged fault needs the request's registers [first, first + count - 1] to overlap [First,
    // Last]: a fault on 100-199 matches a read of 10 from 195 but not one from 200, and a request
    // with no range (first -1) never matches it.
    if (f.First >= 0 && (first < 0 || first > f.Last || first + count - 1 < f.First)) continue;
    return &f;
  }
  return nullptr;
}

void TModbusSimServer::Log(int deviceId, const uint8_t* pdu, size_t length) {
  int first, count;
  RequestRange(pdu, length, first, count);
  // Function -1 marks an empty PDU; start and count come from RequestRange, so -1 and 0 for
  // requests it cannot range.
  FLog.Write(deviceId, length > 0 ? pdu[0] : -1, first, count);
}

// Sends the whole reply unless the peer takes nothing for kSendTimeoutMs or the server
// stops: a client that never reads must hold neither its thread nor the shutdown.
bool TModbusSimServer::Send(int fd, const uint8_t* data, size_t length) {
  using namespace std::chrono;
  // The deadline covers the whole reply, not each partial send.
  const auto deadline = steady_clock::now() + milliseconds(kSendTimeoutMs);
  while (length > 0) {
    if (FStop) return false;
    ssize_t n = ::send(fd, data, length, MSG_NOSIGNAL | MSG_DONTWAIT);
    // ::send fails with ENOTSOCK on the serial descriptor, so the same loop serves both
    // transports.
    if (n < 0 && errno == ENOTSOCK) n = ::write(fd, data, length);  // serial line (opened non-blocking)
    if (n > 0) {
      data += n;
      length -= static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      const auto left = duration_cast<milliseconds>(deadline - steady_clock::now()).count();
      if (left <= 0) return false;
      pollfd p{fd, POLLOUT, 0};
      ::poll(&p, 1, static_cast<int>(std::min<long long>(left, 50)));
      continue;
    }
    // Any other error, or a send of zero bytes, gives up on this reply.
    return false;
  }
  return true;
}

// Returns true after the full wait and false as soon as FStop is set; sleeping in slices of at
// most 20 ms keeps Stop from being held up longer.
bool TModbusSimServer::SleepUnlessStopped(int ms) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!FStop) {
    const auto left = until - std::chrono::steady_clock::now();
    if (left <= std::chrono::milliseconds(0)) return true;
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(left, std::chrono::milliseconds(20)));
  }
  return false;
}

int TModbusSimServer::StartTcp(const std::string& host, int port, std::string& error) {
  // A server started with no devices answers as device 1 with an empty bank.
  if (FDevices.empty()) AddDevice(1, TRegisterBank());
  FTcpHost = host;
  FTcpCtx = modbus_new_tcp(host.c_str(), port);
  if (!FTcpCtx) {
    error = "cannot create TCP server on " + host;
    return -1;
  }
  FListenFd = modbus_tcp_listen(FTcpCtx, 16);
  if (FListenFd < 0) {
    error = "cannot listen on " + host + ":" + std::to_string(port) + ": " + modbus_strerror(errno);
    return -1;
  }
  sockaddr_in addr{};
  socklen_t len = sizeof addr;
  ::getsockname(FListenFd, reinterpret_cast<sockaddr*>(&addr), &len);
  FAcceptThread = std::thread([this] { TcpAcceptLoop(); });
  return ntohs(addr.sin_port);
}

void TModbusSimServer::TcpAcceptLoop() {
  while (!FStop) {
    pollfd p{FListenFd, POLLIN, 0};
    // The 50 ms poll timeout bounds how long a stop waits for this loop.
    if (::poll(&p, 1, 50) <= 0) continue;
    const int fd = ::accept4(FListenFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
      // Out of descriptors (or memory) the connection stays queued and poll reports it
      // again at once: pause instead of spinning, still watching for the stop.
      if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) SleepUnlessStopped(100);
      continue;
    }
    // Replies go out at once, as a device's would.
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    // The lock guards FClients and the descriptors that client threads close in the lambda below.
    std::lock_guard g(FClientLock);
    // Threads of clients that left are joined here, so a long run does not pile them up.
    for (auto it = FClients.begin(); it != FClients.end();) {
      // Joining under FClientLock cannot block: a thread sets Finished only after it released the
      // lock and has nothing left to do.
      if (*it->Finished) {
        it->Thread.join();
        it = FClients.erase(it);
      } else {
        ++it;
      }
    }
    // Finished threads were removed above, so only live clients are counted.
    if (static_cast<int>(FClients.size()) >= FMaxClients) {
      ::close(fd);  // full: refused, the clients already served keep their threads
      continue;
    }
    // The flag and the descriptor are shared between the thread and its TClient entry, so each
    // side can read them whichever finishes first.
    auto finished = std::make_shared<std::atomic<bool>>(false);
    auto socket = std::make_shared<int>(fd);
    FClients.push_back({std::thread([this, socket, finished] {
                          TcpClientLoop(*socket);
                          {
                            // Closing and marking -1 under the lock keeps Stop from calling
                            // shutdown on a descriptor number the system may already have reused.
                            std::lock_guard l(FClientLock);
                            ::close(*socket);
                            *socket = -1;
                          }
                          *finished = true;
                        }),
                        finished, socket});
  }
}

void TModbusSimServer::TcpClientLoop(int fd) {
  // A context of its own per client: libmodbus contexts are not shared between threads.
  modbus_t* ctx = modbus_new_tcp(FTcpHost.c_str(), 502);
  // The context's port 502 is never used: the accepted socket is set into it, and it only reads
  // requests.
  modbus_set_socket(ctx, fd);
  uint8_t req[MODBUS_TCP_MAX_ADU_LENGTH];
  while (!FStop) {
    pollfd p{fd, POLLIN, 0};
    // Polls in 50 ms steps so FStop is checked even on an idle connection.
    const int pr = ::poll(&p, 1, 50);
    if (pr == 0) continue;
    if (pr < 0 && errno == EINTR) continue;
    if (pr < 0) break;
    const int n = modbus_receive(ctx, req);
    if (n < 0) {
      if (errno == EMBBADDATA || errno == EMBMDATA) continue;  // junk from the client: wait for the next
      break;                                                  // connection closed or broken
    }
    // Seven header bytes plus at least one PDU byte are needed; shorter frames are skipped.
    if (n < 8) continue;
    // req[6] is the unit id of the TCP header; the PDU starts right after it.
    const int unit = req[6];
    const uint8_t* pdu = req + 7;
    const size_t pduLen = static_cast<size_t>(n) - 7;
    Log(unit, pdu, pduLen);
    // Over TCP an unknown unit id still reaches the first device, and faults are then matched
    // against that device's id.
    TDevice* dev = FindDevice(unit, true);
    if (!dev) continue;
    const TFault* fault = MatchFault(dev->Id, pdu, pduLen);
    const TFaultKind kind = fault ? fault->Kind : TFaultKind::None;
    if (kind == TFaultKind::NoReply) continue;
    // Leaving the loop lets the thread's wrapper close the connection without a reply.
    if (kind == TFaultKind::Drop) break;
    // A stop during the delay ends the client instead of answering late.
    if (kind == TFaultKind::Delay && !SleepUnlessStopped(fault->Arg)) break;
    std::vector<uint8_t> reply = kind == TFaultKind::Exception
                                     ? std::vector<uint8_t>{static_cast<uint8_t>(pdu[0] | 0x80), static_cast<uint8_t>(fault->Arg)}
                                     : dev->Bank->Process(pdu, pduLen);
    if (reply.empty()) continue;  // the device is silent (it restarts)
    if (kind == TFaultKind::Clamp) ApplyClamp(*dev->Bank, *fault, pdu, pduLen, reply);
    if (kind == TFaultKind::Mismatch) MakeMismatch(reply);
    // The header reuses the request's transaction id, sets protocol id 0, and counts the unit byte
    // plus the PDU: a 5-byte PDU gives length 6.
    std::vector<uint8_t> adu = {req[0], req[1], 0, 0, static_cast<uint8_t>((reply.size() + 1) >> 8),
                                static_cast<uint8_t>((reply.size() + 1) & 0xFF), static_cast<uint8_t>(unit)};
    adu.insert(adu.end(), reply.begin(), reply.end());
    if (!Send(fd, adu.data(), adu.size())) break;
  }
  // Detached so the context holds no descriptor when freed; closing is left to the thread's
  // wrapper under FClientLock.
  modbus_set_socket(ctx, -1);
  modbus_free(ctx);
}

bool TModbusSimServer::StartRtu(const std::string& path, int baud, char parity, int stopBits, std::string& error) {
  // As over TCP, a line with no devices serves device 1 with an empty bank.
  if (FDevices.empty()) AddDevice(1, TRegisterBank());
  // The baud rate sets the silence that ends frames of unknown length in RtuLoop.
  FBaud = baud;
  FRtuCtx = modbus_new_rtu(path.c_str(), baud, parity, 8, stopBits);
  if (!FRtuCtx) {
    error = "cannot use serial device " + path + ": " + modbus_strerror(errno);
    return false;
  }
  if (modbus_connect(FRtuCtx) != 0) {
    error = "cannot open serial device " + path + ": " + modbus_strerror(errno);
    modbus_free(FRtuCtx);
    FRtuCtx = nullptr;
    return false;
  }
  // RtuLoop reads and writes this descriptor directly, not through the context.
  FRtuFd = modbus_get_socket(FRtuCtx);
  FRtuThread = std::thread([this] { RtuLoop(); });
  return true;
}

// The RTU side reads frames itself: one line serves several device ids, which the
// library's own receive path (bound to one id) cannot do.
void TModbusSimServer::RtuLoop() {
  std::vector<uint8_t> buf;
  // A gap this long ends a frame whose length the function code does not give.
  const int silenceMs = std::max(5, 40000 / std::max(FBaud, 1) + 2);
  while (!FStop) {
    pollfd p{FRtuFd, POLLIN, 0};
    // With nothing buffered the 50 ms poll only keeps FStop checked; with a partial frame the
    // shorter wait detects the silence that ends it.
    const int pr = ::poll(&p, 1, buf.empty() ? 50 : silenceMs);
    // On EINTR pr is negative, so nothing is read and the frame loop runs as if bytes were still
    // coming.
    if (pr < 0 && errno != EINTR) break;
    if (pr > 0) {
      uint8_t chunk[512];
      const ssize_t n = ::read(FRtuFd, chunk, sizeof chunk);
      if (n > 0) {
        buf.insert(buf.end(), chunk, chunk + n);
      } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
        // The other end is gone (adapter unplugged, pseudo-terminal closed): wait for it
        // to come back instead of spinning on the hang-up.
        buf.clear();
        SleepUnlessStopped(100);
        continue;
      }
    }
    // One read can hold several requests; each complete frame is handled and removed in turn, and
    // silence is passed only when the poll timed out.
    for (size_t need; (need = RtuFrameLength(buf.data(), buf.size(), pr == 0)) > 0;) {
      HandleRtuFrame(buf.data(), need);
      buf.erase(buf.begin(), buf.begin() + static_cast<long>(need));
    }
    // A partial frame followed by silence is line noise: start over.
    if (pr == 0 && !buf.empty()) buf.clear();
  }
}

void TModbusSimServer::HandleRtuFrame(const uint8_t* frame, size_t length) {
  const std::vector<uint8_t> adu = AnswerRtuFrame(frame, length);
  // Answers go out through the same Send as TCP, with its timeout and stop check.
  if (!adu.empty()) Send(FRtuFd, adu.data(), adu.size());
}

std::vector<uint8_t> TModbusSimServer::AnswerRtuFrame(const uint8_t* frame, size_t length) {
  // Id, function and two checksum bytes make four bytes at least; shorter frames get no answer.
  if (length < 4) return {};
  const uint16_t crc = Crc16(frame, length - 2);
  // The checksum travels low byte first; a frame that fails it gets no reply and is not logged.
  if (frame[length - 2] != (crc & 0xFF) || frame[length - 1] != (crc >> 8)) return {};  // bad checksum: ignored
  const int id = frame[0];
  const uint8_t* pdu = frame + 1;
  // The PDU leaves out the leading id and the two checksum bytes.
  const size_t pduLen = length - 3;
  Log(id, pdu, pduLen);
  // Unlike TCP, an RTU id that names no device is not answered.
  TDevice* dev = FindDevice(id, false);
  if (!dev) return {};
  const TFault* fault = MatchFault(id, pdu, pduLen);
  const TFaultKind kind = fault ? fault->Kind : TFaultKind::None;
  // A serial line has no connection to close, so Drop is silent like NoReply.
  if (kind == TFaultKind::NoReply || kind == TFaultKind::Drop) return {};
  if (kind == TFaultKind::Delay && !SleepUnlessStopped(fault->Arg)) return {};
  std::vector<uint8_t> reply = kind == TFaultKind::Exception
                                   ? std::vector<uint8_t>{static_cast<uint8_t>(pdu[0] | 0x80), static_cast<uint8_t>(fault->Arg)}
                                   : dev->Bank->Process(pdu, pduLen);
  if (reply.empty()) return {};  // the device is silent (it restarts)
  if (kind == TFaultKind::Clamp) ApplyClamp(*dev->Bank, *fault, pdu, pduLen, reply);
  if (kind == TFaultKind::Mismatch) MakeMismatch(reply);
  int replyId = id;
  // Without an argument the reply carries the next id, wrapping at 247: id 5 answers as 6, id 247
  // as 1.
  if (kind == TFaultKind::WrongId) replyId = fault->Arg > 0 ? fault->Arg : (id % 247) + 1;
  std::vector<uint8_t> adu = {static_cast<uint8_t>(replyId)};
  adu.insert(adu.end(), reply.begin(), reply.end());
  uint16_t c = Crc16(adu.data(), adu.size());
  // XOR with a nonzero constant always changes the checksum, so the client gets correct content in
  // a frame that fails its check.
  if (kind == TFaultKind::BadCrc) c ^= 0x5A5A;
  // Low byte first, as checked on input.
  adu.push_back(static_cast<uint8_t>(c & 0xFF));
  adu.push_back(static_cast<uint8_t>(c >> 8));
  return adu;
}

void TModbusSimServer::Stop() {
  // Set first so every loop, pending send and sleep sees it and returns.
  FStop = true;
  // The accept thread is joined before the clients are taken, so no client can be added
  // afterwards.
  if (FAcceptThread.joinable()) FAcceptThread.join();
  std::vector<TClient> clients;
  {
    std::lock_guard g(FClientLock);
    // Wakes every client thread, whatever it waits for on its socket.
    for (auto& c : FClients)
      if (*c.Fd >= 0) ::shutdown(*c.Fd, SHUT_RDWR);
    // Client threads take FClientLock to close their sockets, so they are joined outside it from
    // the swapped-out list; joining under the lock would deadlock.
    clients.swap(FClients);
  }
  for (auto& c : clients)
    if (c.Thread.joinable()) c.Thread.join();
  // The RTU loop is joined before its context is closed, so it never reads a closed descriptor.
  if (FRtuThread.joinable()) FRtuThread.join();
  if (FTcpCtx) {
    if (FListenFd >= 0) ::close(FListenFd);
    FListenFd = -1;
    modbus_free(FTcpCtx);
    FTcpCtx = nullptr;
  }
  if (FRtuCtx) {
    modbus_close(FRtuCtx);
    modbus_free(FRtuCtx);
    FRtuCtx = nullptr;
  }
}

}  // namespace kv::sim
