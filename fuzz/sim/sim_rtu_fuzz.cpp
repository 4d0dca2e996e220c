// SPDX-License-Identifier: GPL-3.0-or-later
// Arbitrary bytes on the simulator's serial line: the RTU frame reader cuts them into
// frames and simulated controllers answer them (an RDC210 as id 1, a QVA as id 3; id 2
// is nobody on the line). Every answer is a well-formed reply to its own request.
//
// The input is a list of records: a header byte (bits 0-5: length of the bytes that
// follow; bit 7: append their checksum, so that valid frames are easy to reach; bit 6:
// the line falls silent afterwards).
#include <memory>

#include "fuzz/fuzz_support.h"
#include "sim/modbus_server.h"
#include "sim/qva_device.h"
#include "sim/rdc210_device.h"

namespace {

using kv::sim::Crc16;

uint16_t Word(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }

// A reply that answers the request frame: same address, same function (or its
// exception), the length its function gives and a valid checksum.
void CheckReply(const std::vector<uint8_t>& req, const std::vector<uint8_t>& rep) {
  KV_FUZZ_CHECK(rep.size() >= 5 && rep.size() <= 256);
  const uint16_t crc = Crc16(rep.data(), rep.size() - 2);
  KV_FUZZ_CHECK(rep[rep.size() - 2] == (crc & 0xFF) && rep[rep.size() - 1] == (crc >> 8));
  KV_FUZZ_CHECK(rep[0] == req[0]);
  const uint8_t fc = req[1];
  if (rep[1] == (fc | 0x80)) {
    KV_FUZZ_CHECK(rep.size() == 5 && rep[2] != 0);
    return;
  }
  KV_FUZZ_CHECK(rep[1] == fc);
  switch (fc) {
    case 0x03:
      KV_FUZZ_CHECK(rep[2] == 2 * Word(&req[4]) && rep.size() == 5u + rep[2]);
      break;
    case 0x06:
      KV_FUZZ_CHECK(rep == req);
      break;
    case 0x10:
      KV_FUZZ_CHECK(rep.size() == 8 && std::equal(rep.begin(), rep.begin() + 6, req.begin()));
      break;
    case 0x17:
      KV_FUZZ_CHECK(rep[2] == 2 * Word(&req[4]) && rep.size() == 5u + rep[2]);
      break;
    default:
      KV_FUZZ_FAIL();  // unknown functions get an exception
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kv::sim;
  // Fresh controllers per input: what one input wrote must not steer the next.
  TSimIdentity identity;
  TSimSecrets secrets;
  secrets.Service = 12345678;
  secrets.Commissioning = 42;
  TModbusSimServer server;
  TRdc210Device rdc210(false, identity, secrets, 1);
  TQvaDevice qva(identity, secrets, 3);
  qva.SetRebootMs(0);
  qva.SetRunningImage({1, 2, 3, 4});
  server.AddDevice(1, rdc210.BuildImage());
  rdc210.Attach(server.Device(1));
  server.AddDevice(3, qva.BuildImage());
  qva.Attach(server.Device(3));

  kv::fuzz::TReader in(data, size);
  std::vector<uint8_t> line;
  auto serve = [&](bool silence) {
    for (size_t need; (need = RtuFrameLength(line.data(), line.size(), silence)) > 0;) {
      KV_FUZZ_CHECK(need <= line.size());
      const std::vector<uint8_t> req(line.begin(), line.begin() + static_cast<long>(need));
      const std::vector<uint8_t> rep = server.AnswerRtuFrame(req.data(), req.size());
      if (!rep.empty()) CheckReply(req, rep);
      line.erase(line.begin(), line.begin() + static_cast<long>(need));
    }
    if (silence) line.clear();
  };
  while (!in.Empty()) {
    const uint8_t h = in.Byte();
    std::vector<uint8_t> bytes;
    for (int i = 0; i < (h & 0x3F); ++i) bytes.push_back(in.Byte());
    if (h & 0x80) {
      const uint16_t c = Crc16(bytes.data(), bytes.size());
      bytes.push_back(static_cast<uint8_t>(c & 0xFF));
      bytes.push_back(static_cast<uint8_t>(c >> 8));
    }
    line.insert(line.end(), bytes.begin(), bytes.end());
    serve(false);
    if (h & 0x40) serve(true);
  }
  serve(true);
  return 0;
}
