// SPDX-License-Identifier: GPL-3.0-or-later
// The simulator's inputs from the user: its command line, the --map file, the --state
// file, the --password-file, the --image and --fault texts. One input holds them all,
// separated by lines "@@@" (see fuzz_support.h): arguments one per line, map, state,
// password file, image bytes, fault texts one per line.
#include <QFile>

#include <algorithm>
#include <string>

#include "app/devsim/devsim_options.h"
#include "fuzz/fuzz_support.h"
#include "devices/qva/qva_update_mode.h"
#include "sim/qva_device.h"
#include "sim/rdc210_device.h"

namespace {

using namespace kv::sim;
namespace devsim = kv::devsim;

// Splits on '\n' only, so a '\r' stays in the line. Empty text gives no lines. A trailing newline
// gives a final empty line: "a\n" yields "a" and "", because pos reaches text.size() and the loop
// runs once more.
std::vector<std::string> Lines(std::string_view text) {
  std::vector<std::string> out;
  size_t pos = 0;
  while (pos <= text.size() && !text.empty()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    out.emplace_back(text.substr(pos, end - pos));
    pos = end + 1;
  }
  return out;
}

// Each line is one argument. A failed parse must explain itself. A successful one must give unit
// ids in the Modbus range 1..247, serial ports with a path, faults with a kind, and either help or
// at least one TCP or serial port.
void CommandLine(std::string_view text) {
  devsim::TOptions o;
  std::string error;
  if (!devsim::ParseOptions(Lines(text), o, error)) {
    KV_FUZZ_CHECK(!error.empty());
    return;
  }
  KV_FUZZ_CHECK(!o.Ids.empty());
  for (int id : o.Ids) KV_FUZZ_CHECK(id >= 1 && id <= 247);
  for (const auto& s : o.Serial) KV_FUZZ_CHECK(!s.Path.empty());
  for (const auto& f : o.Faults) KV_FUZZ_CHECK(f.Kind != TFaultKind::None);
  KV_FUZZ_CHECK(o.Help || !o.Tcp.empty() || !o.Serial.empty());
}

// The text becomes the --map file. A failed load must give an error. Every loaded row must have
// First <= Last and a device id in 0..255.
void Map(std::string_view text) {
  const QString path = kv::fuzz::WriteFile(QStringLiteral("map.txt"), text);
  std::vector<TRegisterMapRow> rows;
  std::string error;
  if (!LoadRegisterMap(path.toStdString(), rows, error)) {
    KV_FUZZ_CHECK(!error.empty());
    return;
  }
  for (const auto& r : rows) KV_FUZZ_CHECK(r.First <= r.Last && r.DeviceId >= 0 && r.DeviceId <= 255);
  // As the simulator builds a device from it; a later row wins where rows overlap.
  rows.resize(std::min<size_t>(rows.size(), 16));
  // The bank is filled in row order from at most 16 rows, so a later row overwrites an earlier one
  // where they overlap.
  TRegisterBank bank;
  for (const auto& r : rows) bank.Map(r.First, r.Last, r.Value);
  // Both ends of each row must be mapped and read the value of the last row covering them. Rows
  // [10..20]=5 then [15..30]=7: address 10 reads 5, but address 20 (end of row 0) reads 7 because
  // row 1 also covers it.
  for (size_t k = 0; k < rows.size(); ++k)
    for (uint16_t a : {rows[k].First, rows[k].Last}) {
      KV_FUZZ_CHECK(bank.IsMapped(a));
      size_t last = k;
      for (size_t j = k + 1; j < rows.size(); ++j)
        if (rows[j].First <= a && a <= rows[j].Last) last = j;
      KV_FUZZ_CHECK(bank.Get(a) == rows[last].Value);
    }
}

// Gives an empty string both for a file that cannot be opened and for an empty file.
std::string ReadAll(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll().toStdString();
}

// Loads the state into fresh controllers and saves it; returns what was saved.
std::string StateRoundTrip(const QString& path) {
  // Two fresh controllers, RDC210 as id 1 and QVA as id 2. Each is attached to the register bank
  // the server holds for its id, so it must be added to the server before Attach.
  TSimIdentity identity;
  TSimSecrets secrets;
  TModbusSimServer server;
  TRdc210Device rdc(false, identity, secrets, 1);
  TQvaDevice qva(identity, secrets, 2);
  server.AddDevice(1, rdc.BuildImage());
  rdc.Attach(server.Device(1));
  server.AddDevice(2, qva.BuildImage());
  qva.Attach(server.Device(2));
  TSimRunner runner;
  // The state file is loaded against these two runner names.
  runner.Add("link0.id1", &rdc);
  runner.Add("link0.id2", &qva);
  std::string error;
  // A rejected state must come with an error. The empty return tells State to stop.
  if (!runner.LoadState(path.toStdString(), error)) {
    KV_FUZZ_CHECK(!error.empty());
    return {};
  }
  // SaveState takes no path and writes back to the file just loaded, which is then read. Once a
  // load has succeeded, the save must not fail.
  if (!runner.SaveState(error)) KV_FUZZ_FAIL();
  return ReadAll(path);
}

// The second round trip loads what the first one saved. The check therefore asks that a saved
// state is a fixed point: load then save changes nothing.
void State(std::string_view text) {
  const QString path = kv::fuzz::WriteFile(QStringLiteral("state.txt"), text);
  const std::string saved = StateRoundTrip(path);
  if (saved.empty()) return;
  // What was kept loads back to the same state.
  KV_FUZZ_CHECK(StateRoundTrip(path) == saved);
}

// The text becomes the --password-file. The two other sources of LoadSecrets are passed as null.
// On success, a commissioning code, when set, lies in 1..999.
void PasswordFile(std::string_view text) {
  devsim::TOptions o;
  o.PasswordFile = kv::fuzz::WriteFile(QStringLiteral("passwords.txt"), text).toStdString();
  std::string error;
  if (devsim::LoadSecrets(o, nullptr, nullptr, error)) {
    if (o.Secrets.Commissioning) KV_FUZZ_CHECK(*o.Secrets.Commissioning >= 1 && *o.Secrets.Commissioning <= 999);
    return;
  }
  KV_FUZZ_CHECK(!error.empty());
  // The message never repeats a value of the file: it may be a password.
  for (const std::string& l : Lines(text)) {
    const auto eq = l.find('=');
    if (eq == std::string::npos) continue;
    const std::string v = l.substr(eq + 1);
    if (v.size() >= 4 && std::all_of(v.begin(), v.end(), [](char c) { return c >= '0' && c <= '9'; }))
      KV_FUZZ_CHECK(error.find(v) == std::string::npos || o.PasswordFile.find(v) != std::string::npos);
  }
}

// Appends each word high byte first: 0x10E1 becomes 0x10, 0xE1.
std::vector<uint8_t> Request(std::vector<uint8_t> pdu, const std::vector<uint16_t>& words) {
  for (uint16_t w : words) {
    pdu.push_back(static_cast<uint8_t>(w >> 8));
    pdu.push_back(static_cast<uint8_t>(w & 0xFF));
  }
  return pdu;
}

// A Modbus 0x10 (write multiple registers) PDU: function, start address, word count, byte count,
// words. For example, first=100 and {0, 4321} give 10 00 64 00 02 04 00 00 10 E1.
std::vector<uint8_t> WriteWords(uint16_t first, const std::vector<uint16_t>& words) {
  std::vector<uint8_t> pdu = Request({0x10}, {first, uint16_t(words.size())});
  pdu.push_back(static_cast<uint8_t>(words.size() * 2));
  return Request(pdu, words);
}

// The image the QVA runs: offering it again is refused as already running; a different
// image transferred block by block replaces it and is kept in the image file.
void Image(std::string_view bytes) {
  // Whole words only, at most 4096 of them.
  if (bytes.size() % 2 != 0 || bytes.empty() || bytes.size() > 8192) return;  // refused at start
  std::vector<uint16_t> image;
  // Byte pairs become words high byte first: bytes 12 34 give 0x1234.
  for (size_t i = 0; i < bytes.size(); i += 2)
    image.push_back(static_cast<uint16_t>((uint8_t(bytes[i]) << 8) | uint8_t(bytes[i + 1])));
  const QString file = kv::fuzz::WorkDir().filePath(QStringLiteral("image.bin"));
  // Cleared first, so the final check sees only what this run kept.
  QFile::remove(file);
  TSimIdentity identity;
  TSimSecrets secrets;
  // The transfer sends this service password as the two words 0, 4321.
  secrets.Service = 4321;
  TQvaDevice qva(identity, secrets, 1);
  qva.SetRebootMs(0);
  qva.SetRunningImage(image);
  qva.SetImageFile(file.toStdString());
  TRegisterBank bank = qva.BuildImage();
  qva.Attach(&bank);
  // Hands a PDU to the bank and returns the reply PDU. Its first byte is the function code on
  // success.
  auto send = [&](const std::vector<uint8_t>& pdu) { return bank.Process(pdu.data(), pdu.size()); };
  // Sends the password, then the update-mode words, then each block as a 0x17 request. Each
  // request reads 7 registers from 0 and writes a 6-word header (block number at index 1, word
  // count at index 5) plus the data to kBlockWriteRegister. The reply must be 16 bytes: function,
  // byte count and 7 words.
  auto transfer = [&](const std::vector<uint16_t>& words) {
    KV_FUZZ_CHECK(send(WriteWords(kv::qva::kServicePasswordRegister, {0, 4321})).at(0) == 0x10);
    KV_FUZZ_CHECK(send(WriteWords(kv::qva::kUpdateModeRegister, {0x5550, 0x4454})).at(0) == 0x10);
    // Rounds up: with k words per block, k+1 words make 2 blocks, the second holding one word.
    const int blocks = int((words.size() + kv::qva::kBlockWords - 1) / kv::qva::kBlockWords);
    int next = 0;
    for (int b = 1; b <= blocks; ++b) {
      const size_t from = size_t(b - 1) * kv::qva::kBlockWords;
      const size_t n = std::min<size_t>(kv::qva::kBlockWords, words.size() - from);
      std::vector<uint16_t> values = {0, uint16_t(b), 0, 0, 0, uint16_t(n)};
      values.insert(values.end(), words.begin() + long(from), words.begin() + long(from + n));
      std::vector<uint8_t> pdu = Request({0x17}, {0, 7, kv::qva::kBlockWriteRegister, uint16_t(values.size())});
      pdu.push_back(static_cast<uint8_t>(values.size() * 2));
      const std::vector<uint8_t> reply = send(Request(pdu, values));
      KV_FUZZ_CHECK(reply.size() == 16 && reply[0] == 0x17);
      // The second register read back, in bytes 4..5 after the function, the byte count and the
      // first word. The transfer stops as soon as it reports kAlreadyRunning.
      next = (reply[4] << 8) | reply[5];
      if (next == kv::qva::kAlreadyRunning) return next;
    }
    return next;
  };
  // Offering the image that is already running must be refused.
  KV_FUZZ_CHECK(transfer(image) == kv::qva::kAlreadyRunning);
  if (image.size() % kv::qva::kBlockWords == 0) return;  // only a short last block ends a transfer
  std::vector<uint16_t> other = image;
  // Flipping the low bit of the first word gives a different image of the same length.
  other[0] ^= 1;
  transfer(other);
  KV_FUZZ_CHECK(qva.RunningImage() == other);
  const std::string kept = ReadAll(file);
  // Only bytes from offset 2 are compared, because the first word is the one that differs.
  KV_FUZZ_CHECK(kept.size() == bytes.size() && kept.substr(2) == bytes.substr(2));
}

// Lines are parsed one by one; a bad line needs an error and does not stop the rest. A good fault
// has a kind, a device id in 0..255, Arg >= 0, and either no range (First < 0) or First <= Last <=
// 65535.
void Faults(std::string_view text) {
  for (const std::string& l : Lines(text)) {
    TFault f;
    std::string error;
    if (!ParseFault(l, f, error)) {
      KV_FUZZ_CHECK(!error.empty());
      continue;
    }
    KV_FUZZ_CHECK(f.Kind != TFaultKind::None && f.DeviceId >= 0 && f.DeviceId <= 255 && f.Arg >= 0);
    KV_FUZZ_CHECK(f.First < 0 || (f.First <= f.Last && f.Last <= 65535));
  }
}

}  // namespace

// Indexing up to parts[5] relies on SplitParts giving six parts. The state part is run only when
// non-empty. Each step works on its own file or objects.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto parts = kv::fuzz::SplitParts(kv::fuzz::Bytes(data, size), 6);
  CommandLine(parts[0]);
  Map(parts[1]);
  if (!parts[2].empty()) State(parts[2]);
  PasswordFile(parts[3]);
  Image(parts[4]);
  Faults(parts[5]);
  return 0;
}
