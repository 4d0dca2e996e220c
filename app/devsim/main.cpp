// SPDX-License-Identifier: GPL-3.0-or-later
// kelvanto-devsim: serves simulated device registers over Modbus TCP and RTU.
#include <csignal>
#include <cstdio>
#include <iostream>
#include <thread>

#include "app/devsim/devsim_options.h"
#include "sim/modbus_server.h"

namespace {
volatile std::sig_atomic_t GStop = 0;
void OnSignal(int) { GStop = 1; }
}  // namespace

int main(int argc, char** argv) {
  using namespace kv;
  std::vector<std::string> args(argv + 1, argv + argc);
  devsim::TOptions options;
  std::string error;
  if (!devsim::ParseOptions(args, options, error)) {
    std::cerr << "kelvanto-devsim: " << error << "\n" << "Try --help.\n";
    return 2;
  }
  if (options.Help) {
    std::cout << devsim::HelpText();
    return 0;
  }

  if (options.Serial.size() > 1) {
    std::cerr << "kelvanto-devsim: only one --serial link per run\n";
    return 2;
  }
  std::vector<sim::TRegisterMapRow> rows;
  if (!options.MapFile.empty() && !sim::LoadRegisterMap(options.MapFile, rows, error)) {
    std::cerr << "kelvanto-devsim: " << error << "\n";
    return 2;
  }
  sim::TModbusSimServer server;
  for (int id : options.Ids) {
    sim::TRegisterBank bank;
    if (options.MapFile.empty()) bank.MapAll(0);
    for (const auto& r : rows)
      if (r.DeviceId == 0 || r.DeviceId == id) bank.Map(r.First, r.Last, r.Value);
    server.AddDevice(id, bank);
  }
  for (const auto& f : options.Faults) server.AddFault(f);
  if (!options.LogFile.empty() && !server.OpenLog(options.LogFile, error)) {
    std::cerr << "kelvanto-devsim: " << error << "\n";
    return 1;
  }

  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  std::signal(SIGPIPE, SIG_IGN);

  if (options.TcpPort >= 0) {
    const int port = server.StartTcp(options.TcpHost, options.TcpPort, error);
    if (port < 0) {
      std::cerr << "kelvanto-devsim: " << error << "\n";
      return 1;
    }
    std::cout << "ready tcp " << options.TcpHost << ":" << port << std::endl;
  }
  for (const auto& s : options.Serial) {
    if (!server.StartRtu(s.Path, s.Baud, s.Parity, s.StopBits, error)) {
      std::cerr << "kelvanto-devsim: " << error << "\n";
      return 1;
    }
    std::cout << "ready rtu " << s.Path << " " << s.Baud << " " << s.Parity << " " << s.StopBits << std::endl;
  }

  while (!GStop) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  server.Stop();
  return 0;
}
