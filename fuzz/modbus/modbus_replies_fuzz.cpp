// SPDX-License-Identifier: GPL-3.0-or-later
// Arbitrary register words as a device's replies to the program's readers: the
// information blocks of both platforms, the clock, the I/O tables read back and the
// next-block answers of a QVA software transfer. The program talks to an in-process
// simulated server over loopback TCP whose registers take the input's words at the
// moment they are read, optionally with a fault (exception, mismatched reply, dropped
// connection). Whatever the program reports as read must be exactly what was sent.
//
// Input: byte 0 picks the fault, byte 1 the readers (bit mask), then big-endian words
// served in the order the registers are read (0 once the input is used up).
#include <QDateTime>

#include <map>
#include <memory>
#include <mutex>

#include "fuzz/fuzz_support.h"
#include "modbus/device_info_handler.h"
#include "modbus/io_handler.h"
#include "modbus/real_time_clock_handler.h"
#include "modbus/transaction_wait.h"
#include "sim/modbus_server.h"
#include "update/qva_software_transfer.h"

namespace {

using namespace kv;

// A device whose registers hold the next input words whenever they are read.
class TScriptedDevice : public sim::IRegisterLogic {
 public:
  void Reset(const uint8_t* data, size_t size) {
    std::lock_guard g(FMutex);
    FScript = std::make_unique<fuzz::TReader>(data, size);
    Served.clear();
  }
  void BeforeRead(uint16_t first, uint16_t count) override {
    for (uint32_t a = first; a < uint32_t(first) + count; ++a) {
      const uint16_t w = FScript ? FScript->Word() : 0;
      FBank->Set(static_cast<uint16_t>(a), w);
      Served[static_cast<uint16_t>(a)] = w;
    }
  }
  sim::TRegisterBank* FBank = nullptr;
  std::map<uint16_t, uint16_t> Served;

 private:
  std::unique_ptr<fuzz::TReader> FScript;
};

struct TServed {
  sim::TModbusSimServer Server;
  TScriptedDevice Device;
  std::unique_ptr<TModbusConnectionHandler> Link;
};

// One server and link per fault kind, kept for the whole run.
TServed& Servers(int kind) {
  static std::unique_ptr<TServed> servers[4];
  if (!servers[kind]) {
    setenv("TZ", "UTC", 1);  // the clock check must not depend on the machine's zone
    fuzz::EnsureApplication();
    auto s = std::make_unique<TServed>();
    sim::TRegisterBank bank;
    bank.MapAll(0);
    s->Server.AddDevice(1, bank);
    s->Device.FBank = s->Server.Device(1);
    s->Device.FBank->SetLogic(&s->Device);
    const sim::TFaultKind kinds[] = {sim::TFaultKind::None, sim::TFaultKind::Exception, sim::TFaultKind::Mismatch,
                                     sim::TFaultKind::Drop};
    if (kind != 0) {
      sim::TFault f;
      f.Kind = kinds[kind];
      f.Arg = 2;
      f.First = 3;  // only requests that touch register 3 and up
      f.Last = 65535;
      s->Server.AddFault(f);
    }
    std::string error;
    const int port = s->Server.StartTcp("127.0.0.1", 0, error);
    if (port < 0) KV_FUZZ_FAIL();
    s->Link = std::make_unique<TModbusConnectionHandler>();
    s->Link->SetModbusConnectionType(mctTCPIP);
    s->Link->SetTCPIPPort(quint16(port));
    s->Link->SetServerAddress(0x7F000001);
    s->Link->SetConnectionTimeout(500);
    s->Link->SetReadTimeout(500);
    s->Link->SetTimeout(500);
    servers[kind] = std::move(s);
  }
  return *servers[kind];
}

// Whether every request of this input meets a fault.
bool GFaulty = false;

// Every item read without error holds the word sent for its register; a faulty reply
// is an error, never a value.
void CheckItems(const TModbusItemHandler& h, const TScriptedDevice& dev, std::vector<const TModbusItem*> items = {}) {
  if (GFaulty) KV_FUZZ_CHECK(h.HasErrors());
  if (h.HasErrors()) return;
  if (items.empty())
    for (int i = 0; i < h.ItemList()->Count(); ++i) items.push_back(h.ItemList()->Items(i));
  for (const TModbusItem* it : items) {
    const auto s = dev.Served.find(it->FAddr);
    KV_FUZZ_CHECK(s != dev.Served.end() && it->FRawValue == s->second);
  }
}

void InfoBlock(TServed& s, bool qva) {
  std::unique_ptr<TDeviceInfoHandler> h;
  if (qva) h = std::make_unique<TQVAInfoHandler>(s.Link.get());
  else h = std::make_unique<TWPXControllerInfoHandler>(s.Link.get());
  h->DownloadDeviceInfo();
  WaitForTransactionsToFinish(*h);
  CheckItems(*h, s.Device);
  QStringList headers, values;
  h->FillInfoToLists(headers, values, qva ? kDeviceTypeQVA : kDeviceTypeRDC210);
  KV_FUZZ_CHECK(headers.size() == values.size() && headers.size() >= 3);
  KV_FUZZ_CHECK(h->SWVersion() == VersionText(h->MajorVer(), h->MinorVer()) || qva);
  if (qva) {
    auto* q = static_cast<TQVAInfoHandler*>(h.get())->QVAInfo();
    (void)q->SWVersionType();
    (void)q->SWCommitID();
    (void)q->BTMacAddress();
    (void)q->NetMacAddress();
    const double days = q->ProductionDate();
    KV_FUZZ_CHECK(days == -1 || q->ProductionQDate().isValid());
  }
}

void Clock(TServed& s) {
  TRealTimeClockHandler clock(40, 41, 42, 43, s.Link.get());
  clock.ReadTime();
  WaitForTransactionsToFinish(clock);
  CheckItems(clock, s.Device, {clock.ClockList()->ClockRead1, clock.ClockList()->ClockRead2});
  if (clock.HasErrors()) return;
  const QDateTime t = clock.RealTimeClock();
  KV_FUZZ_CHECK(t.isValid());
  // The time read is the time the next write would send.
  clock.SetRealTimeClock(t);
  TModBusRealTimeClockList& l = *clock.ClockList();
  KV_FUZZ_CHECK(l.ClockWrite1->WriteValue() == uint16_t(l.ClockRead1->FRawValue) &&
                l.ClockWrite2->WriteValue() == uint16_t(l.ClockRead2->FRawValue));
}

void IOTables(TServed& s, fuzz::TReader& choice) {
  TModbusParameterList params;
  const TIOKind kind = TIOKind(choice.Byte() % 4);
  const int maxIO = choice.Byte() % 20;
  TIOHandler h(&params, kind, maxIO, s.Link.get());
  h.FIOConfigAddr = {100, 130, 200, 230, 300, 330, 360, 390, 400};
  TLabelList phys, types;
  h.ReadIOConfigFromDevice(phys);
  WaitForTransactionsToFinish(h);
  const bool physOk = !h.HasErrors();
  h.ClearErrors();
  h.ReadIOTypeFromDevice(types);
  WaitForTransactionsToFinish(h);
  const bool typesOk = !h.HasErrors();
  h.ClearErrors();
  // A table has one entry per channel: the word sent for it, or -1 when it was not read.
  for (const auto& [list, ok] : {std::pair{&phys, physOk}, std::pair{&types, typesOk}}) {
    KV_FUZZ_CHECK(int(list->size()) == maxIO);
    for (int k = 0; k < maxIO; ++k) {
      const int v = (*list)[size_t(k)];
      if (!ok) {
        KV_FUZZ_CHECK(v == -1 || (v >= 0 && v <= 0xFFFF));
        continue;
      }
      KV_FUZZ_CHECK(v >= 0 && v <= 0xFFFF);
    }
  }
  if (GFaulty && maxIO > 0) KV_FUZZ_CHECK(!physOk && !typesOk);
  if (physOk && maxIO > 0) {
    const uint16_t first = kind == ioDigitalIn ? 100 : kind == ioDigitalOut ? 200 : kind == ioAnalogIn ? 300 : 400;
    for (int k = 0; k < maxIO; ++k) KV_FUZZ_CHECK(phys[size_t(k)] == s.Device.Served.at(uint16_t(first + k)));
  }
  if (kind == ioDigitalIn || kind == ioDigitalOut) {
    h.ReadIOPolarityFromDevice();
    WaitForTransactionsToFinish(h);
    const TPolarityHandler& p = h.Polarity();
    for (int c = 1; c <= maxIO; ++c) (void)p.ActiveOn(c);
  }
}

void Transfer(TServed& s, fuzz::TReader& choice) {
  const int words = 1 + choice.Byte() * 3;  // up to 7 blocks
  QByteArray image;
  for (int i = 0; i < words; ++i) image.append(char(i & 0xFF)).append(char(i >> 8));
  const QString file = fuzz::WriteFile(QStringLiteral("image.bin"), std::string_view(image.data(), size_t(image.size())));
  TQVASoftwareTransfer t(s.Link.get());
  t.PostTransferWaitMs = 0;
  t.TransactionTimeoutMs = 2000;
  t.OnPrepareDeviceSoftwareUpdate = [] { return true; };
  const bool ok = t.Execute(file);
  const int total = t.NumBlocks();
  const auto& steps = t.Steps();
  KV_FUZZ_CHECK(steps.size() <= total * 4 + 16);
  // The program sends block 1 first and then only blocks the device asked for.
  for (int i = 0; i < steps.size(); ++i) {
    KV_FUZZ_CHECK(steps[i].Block >= 1 && steps[i].Block <= total);
    if (i == 0) KV_FUZZ_CHECK(steps[i].Block == 1);
    else KV_FUZZ_CHECK(steps[i].Block == steps[i - 1].NextBlock);
  }
  if (ok) KV_FUZZ_CHECK(!steps.isEmpty() && steps.back().Block == total && t.IsUpdated());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  TServed& s = Servers(data[0] % 4);
  GFaulty = data[0] % 4 != 0;
  const uint8_t what = data[1];
  fuzz::TReader choice(data + 2, std::min<size_t>(size - 2, 3));
  const size_t skip = std::min<size_t>(size, 5);
  s.Device.Reset(data + skip, size - skip);
  s.Link->DiscardPendingTransactions();
  if (what & 1) InfoBlock(s, false);
  if (what & 2) InfoBlock(s, true);
  if (what & 4) Clock(s);
  if (what & 8) IOTables(s, choice);
  if (what & 16) Transfer(s, choice);
  return 0;
}
