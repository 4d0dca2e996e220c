// SPDX-License-Identifier: GPL-3.0-or-later
// Arbitrary text as the settings file's connection and export sections: whatever is read
// lies in its range, saves and reads back to the same settings, and the export options
// format times and pick a delimiter without fault.
#include <cmath>
#include <memory>

#include "acquisition/export_data_options.h"
#include "fuzz/fuzz_support.h"
#include "modbus/modbus_connection_handler.h"

namespace {

kv::TModbusConnectionHandler& Link() {
  static auto* link = new kv::TModbusConnectionHandler;
  return *link;
}

void Connection(const kv::TIniFile& ini) {
  kv::TModbusConnectionHandler& link = Link();
  link.LoadFromIni(ini);
  KV_FUZZ_CHECK(link.BaudRate() >= 0 && link.BaudRate() <= kv::TModbusConnectionHandler::BaudRateCustom);
  KV_FUZZ_CHECK(link.Parity() >= 0 && link.Parity() <= 2 && link.StopBits() >= 0 && link.StopBits() <= 1);
  KV_FUZZ_CHECK(link.MaxRetries() >= 1 && link.ConnectionTimeout() >= 0 && link.ReadTimeout() >= 0 &&
                link.Timeout() >= 0);
  kv::TIniFile first, second;
  link.SaveToIni(first);
  link.LoadFromIni(first);
  link.SaveToIni(second);
  KV_FUZZ_CHECK(first.GetText() == second.GetText());
}

void Export(const kv::TIniFile& ini) {
  kv::TExportDataOptions o;
  o.ReadFromIni(ini);
  kv::TIniFile first, second;
  o.WriteToIni(first);
  kv::TExportDataOptions back;
  back.ReadFromIni(first);
  back.WriteToIni(second);
  KV_FUZZ_CHECK(first.GetText() == second.GetText());
  (void)o.Delimiter();
  // Times of a recording: its start, an afternoon, the last day the format knows.
  for (double t : {0.0, 45000.625, 2958465.999}) {
    const QString s = o.DateTimeValue(t);
    KV_FUZZ_CHECK(!s.contains(QLatin1Char('\n')) && !s.contains(QLatin1Char('\r')));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kv::TIniFile ini;
  ini.SetText(std::string(kv::fuzz::Bytes(data, size)));
  Connection(ini);
  Export(ini);
  return 0;
}
