// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/register_bank.h"

#include <charconv>
#include <fstream>
#include <sstream>

namespace kv::sim {

namespace {

// Exception codes of a Modbus reply: 01 for a function the bank does not serve, 02 when any
// addressed register is unmapped, 03 for a malformed PDU or a count out of range.
constexpr uint8_t ExIllegalFunction = 1;
constexpr uint8_t ExIllegalAddress = 2;
constexpr uint8_t ExIllegalValue = 3;

// Modbus words travel high byte first, so the bytes 0x12 0x34 read as 0x1234; PutWord writes them
// back in the same order.
uint16_t Word(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }
void PutWord(std::vector<uint8_t>& out, uint16_t w) {
  out.push_back(static_cast<uint8_t>(w >> 8));
  out.push_back(static_cast<uint8_t>(w & 0xFF));
}
// A refused request is answered with the function code's top bit set, so a refused 0x03 becomes
// 0x83 followed by the code.
std::vector<uint8_t> Exception(uint8_t function, uint8_t code) {
  return {static_cast<uint8_t>(function | 0x80), code};
}

// The whole text must be consumed, so "12a" fails; a bare "0x" is too short to switch to hex,
// parses "0" in base 10 and fails at the 'x'; values beyond 32 bits fail with result_out_of_range.
bool ParseNumber(std::string_view s, uint32_t& value) {
  int base = 10;
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    s.remove_prefix(2);
    base = 16;
  }
  if (s.empty()) return false;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), value, base);
  return ec == std::errc() && p == s.data() + s.size();
}

}  // namespace

// One slot for each of the 65536 addresses, so an address indexes both vectors directly; nothing
// is mapped until Map is called.
TRegisterBank::TRegisterBank() : FValues(65536, 0), FMapped(65536, false) {}

// Only the source is locked; FLogic is not copied, so the copy starts without logic and serves
// plain registers.
TRegisterBank::TRegisterBank(const TRegisterBank& other) {
  std::lock_guard g(other.FLock);
  FValues = other.FValues;
  FMapped = other.FMapped;
}

TRegisterBank& TRegisterBank::operator=(const TRegisterBank& other) {
  if (this != &other) {
    // scoped_lock takes both mutexes without deadlock even when two banks are assigned to each
    // other at once; self-assignment is skipped because locking one std::mutex twice is undefined.
    std::scoped_lock g(FLock, other.FLock);
    FValues = other.FValues;
    FMapped = other.FMapped;
  }
  return *this;
}

void TRegisterBank::Map(uint16_t first, uint16_t last, uint16_t value) {
  std::lock_guard g(FLock);
  // A 32-bit counter lets last = 65535 end the loop, where a 16-bit one would wrap to 0 forever;
  // first > last maps nothing.
  for (uint32_t a = first; a <= last; ++a) {
    FMapped[a] = true;
    FValues[a] = value;
  }
}

void TRegisterBank::MapAll(uint16_t value) { Map(0, 65535, value); }

bool TRegisterBank::IsMapped(uint16_t addr) const {
  std::lock_guard g(FLock);
  return FMapped[addr];
}

bool TRegisterBank::RangeMapped(uint32_t first, uint32_t count) const {
  std::lock_guard g(FLock);
  // The sum of 16-bit inputs cannot overflow 32 bits; a range running past 65535, e.g. first 65530
  // with count 10, counts as unmapped.
  if (first + count > 65536) return false;
  for (uint32_t a = first; a < first + count; ++a)
    if (!FMapped[a]) return false;
  return true;
}

uint16_t TRegisterBank::Get(uint16_t addr) const {
  std::lock_guard g(FLock);
  return FValues[addr];
}

bool TRegisterBank::Set(uint16_t addr, uint16_t value) {
  std::lock_guard g(FLock);
  if (!FMapped[addr]) return false;
  FValues[addr] = value;
  return true;
}

// With logic set, the whole request runs under the logic's mutex: BeforeRequest sees every
// request, a silent device yields an empty reply, and AfterAnswer follows any built reply,
// exception replies included.
std::vector<uint8_t> TRegisterBank::Process(const uint8_t* pdu, size_t length) {
  if (!FLogic) return ProcessLocked(pdu, length);
  std::lock_guard g(FLogic->FMutex);
  FLogic->BeforeRequest();
  if (!FLogic->Answering()) return {};
  std::vector<uint8_t> reply = ProcessLocked(pdu, length);
  if (!reply.empty()) FLogic->AfterAnswer();
  return reply;
}

// The logic may refuse the whole write before anything is stored, so a refused multi-register
// write changes no register.
uint8_t TRegisterBank::WriteChecked(uint16_t first, const std::vector<uint16_t>& values) {
  if (FLogic)
    if (const uint8_t ex = FLogic->CheckWrite(first, values)) return ex;
  for (size_t i = 0; i < values.size(); ++i) Set(static_cast<uint16_t>(first + i), values[i]);
  if (FLogic) FLogic->AfterWrite(first, values);
  return 0;
}

std::vector<uint8_t> TRegisterBank::ProcessLocked(const uint8_t* pdu, size_t length) {
  if (length < 1) return Exception(0, ExIllegalFunction);
  const uint8_t fc = pdu[0];
  std::vector<uint8_t> out;
  switch (fc) {
    case 0x03: {
      // A read PDU is exactly function, start and count, 5 bytes; 125 registers keep the byte
      // count (250) within one byte.
      if (length != 5) return Exception(fc, ExIllegalValue);
      const uint16_t start = Word(pdu + 1), count = Word(pdu + 3);
      if (count < 1 || count > 125) return Exception(fc, ExIllegalValue);
      if (!RangeMapped(start, count)) return Exception(fc, ExIllegalAddress);
      // Called only after the address check, so a refused read does not bring time-driven
      // registers up to date.
      if (FLogic) FLogic->BeforeRead(start, count);
      out = {fc, static_cast<uint8_t>(count * 2)};
      std::lock_guard g(FLock);
      for (uint32_t a = start; a < uint32_t(start) + count; ++a) PutWord(out, FValues[a]);
      return out;
    }
    case 0x06: {
      if (length != 5) return Exception(fc, ExIllegalValue);
      if (!IsMapped(Word(pdu + 1))) return Exception(fc, ExIllegalAddress);
      if (const uint8_t ex = WriteChecked(Word(pdu + 1), {Word(pdu + 3)})) return Exception(fc, ex);
      // A successful single write echoes the request unchanged.
      return std::vector<uint8_t>(pdu, pdu + 5);
    }
    case 0x10: {
      if (length < 6) return Exception(fc, ExIllegalValue);
      const uint16_t start = Word(pdu + 1), count = Word(pdu + 3);
      const uint8_t bytes = pdu[5];
      // The byte count must equal twice the count and match the PDU length, e.g. count 2 needs
      // byte count 4 and length 10.
      if (count < 1 || count > 123 || bytes != count * 2 || length != 6u + bytes)
        return Exception(fc, ExIllegalValue);
      if (!RangeMapped(start, count)) return Exception(fc, ExIllegalAddress);
      std::vector<uint16_t> values(count);
      for (uint32_t i = 0; i < count; ++i) values[i] = Word(pdu + 6 + 2 * i);
      if (const uint8_t ex = WriteChecked(start, values)) return Exception(fc, ex);
      // The reply echoes function, start and count, the first 5 bytes.
      return std::vector<uint8_t>(pdu, pdu + 5);
    }
    case 0x17: {
      if (length < 10) return Exception(fc, ExIllegalValue);
      const uint16_t rStart = Word(pdu + 1), rCount = Word(pdu + 3);
      const uint16_t wStart = Word(pdu + 5), wCount = Word(pdu + 7);
      const uint8_t bytes = pdu[9];
      if (rCount < 1 || rCount > 125 || wCount < 1 || wCount > 121 || bytes != wCount * 2 ||
          length != 10u + bytes)
        return Exception(fc, ExIllegalValue);
      if (!RangeMapped(rStart, rCount) || !RangeMapped(wStart, wCount))
        return Exception(fc, ExIllegalAddress);
      // The write is done before the read, as the protocol prescribes.
      std::vector<uint16_t> values(wCount);
      for (uint32_t i = 0; i < wCount; ++i) values[i] = Word(pdu + 10 + 2 * i);
      if (const uint8_t ex = WriteChecked(wStart, values)) return Exception(fc, ex);
      if (FLogic) {
        // The write is already stored here; if the device stops answering after it, the request
        // gets no reply at all.
        if (!FLogic->Answering()) return {};
        FLogic->BeforeRead(rStart, rCount);
      }
      out = {fc, static_cast<uint8_t>(rCount * 2)};
      std::lock_guard g(FLock);
      for (uint32_t a = rStart; a < uint32_t(rStart) + rCount; ++a) PutWord(out, FValues[a]);
      return out;
    }
    default:
      return Exception(fc, ExIllegalFunction);
  }
}

bool ParseRegisterMap(std::string_view text, std::vector<TRegisterMapRow>& rows, std::string& error) {
  rows.clear();
  int device = 0;
  int lineNo = 0;
  size_t pos = 0;
  // Using <= reads a last line without a newline; when the text ends in '\n', a final empty pass
  // reaches the break below.
  while (pos <= text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string line(text.substr(pos, end - pos));
    pos = end + 1;
    ++lineNo;
    // '#' cuts the rest of the line, so "5 7 # note" still gives a row.
    if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    std::istringstream in(line);
    std::string a, b, extra;
    if (!(in >> a)) {
      // Blank and comment-only lines are skipped; at the end of the text the loop stops since pos
      // has passed it.
      if (end == text.size()) break;
      continue;
    }
    in >> b;
    in >> extra;
    auto fail = [&](const std::string& why) {
      error = "line " + std::to_string(lineNo) + ": " + why;
      return false;
    };
    if (!extra.empty()) return fail("too many fields");
    if (a == "id") {
      uint32_t id = 0;
      // An "id" line without a value fails here, since an empty string does not parse.
      if (!ParseNumber(b, id) || id < 1 || id > 255) return fail("device id must be 1 to 255");
      device = static_cast<int>(id);
      continue;
    }
    TRegisterMapRow row;
    row.DeviceId = device;
    uint32_t first = 0, last = 0, value = 0;
    const auto dash = a.find('-');
    if (dash == std::string::npos) {
      if (!ParseNumber(a, first)) return fail("bad register address \"" + a + "\"");
      last = first;
    } else if (!ParseNumber(std::string_view(a).substr(0, dash), first) ||
               !ParseNumber(std::string_view(a).substr(dash + 1), last)) {
      return fail("bad register range \"" + a + "\"");
    }
    if (first > 65535 || last > 65535 || last < first) return fail("register range out of 0-65535");
    // A missing value leaves 0; a value above 65535 fails before the cast could truncate it.
    if (!b.empty() && (!ParseNumber(b, value) || value > 65535)) return fail("bad value \"" + b + "\"");
    row.First = static_cast<uint16_t>(first);
    row.Last = static_cast<uint16_t>(last);
    row.Value = static_cast<uint16_t>(value);
    rows.push_back(row);
    if (end == text.size()) break;
  }
  return true;
}

bool LoadRegisterMap(const std::string& fileName, std::vector<TRegisterMapRow>& rows, std::string& error) {
  // Windows line ends leave '\r' in each line, which >> treats as whitespace, so such files parse
  // as well.
  std::ifstream f(fileName, std::ios::binary);
  if (!f) {
    error = "cannot read " + fileName;
    return false;
  }
  std::ostringstream s;
  s << f.rdbuf();
  if (!ParseRegisterMap(s.str(), rows, error)) {
    error = fileName + ": " + error;
    return false;
  }
  return true;
}

}  // namespace kv::sim
