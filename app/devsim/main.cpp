// SPDX-License-Identifier: GPL-3.0-or-later
// kelvanto-devsim: serves simulated controllers (or plain register maps) over Modbus TCP and RTU.
#include <atomic>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <thread>
#include <tuple>

#include "app/devsim/devsim_options.h"
#include "sim/modbus_server.h"
#include "sim/qva_device.h"
#include "sim/rdc210_device.h"
#include "sim/sim_device.h"

namespace {
// The signal may arrive on any of the servers' threads while the main thread polls: a
// lock-free atomic is safe in both roles, a volatile sig_atomic_t only within one thread.
std::atomic<bool> GStop{false};
// Compilation stops where atomic<bool> would need a lock, since the handler stores into it.
static_assert(std::atomic<bool>::is_always_lock_free);
// The handler only stores the flag; the main loop sees it within one 50 ms poll.
void OnSignal(int) { GStop.store(true); }

// Lines "ID=MAJOR.MINOR" handed over by a flashing program: that controller runs that
// software from now on. The file is read once and removed; bad lines are reported.
void TakeFlashedSoftware(const std::string& fileName, const std::map<int, kv::sim::TSimDevice*>& devices) {
  // A missing file is normal: this runs every poll and returns until a file appears.
  std::ifstream in(fileName);
  if (!in) return;
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  in.close();
  // The file is removed before its lines are used, so each line, good or bad, is acted on or
  // reported only once.
  std::remove(fileName.c_str());
  for (const std::string& line : lines) {
    const auto eq = line.find('=');
    int id = 0, major = 0, minor = 0;
    // A line counts only with an '=' and a version ParseVersion accepts; the id is read from the
    // text before '='.
    const bool parsed = eq != std::string::npos &&
                        std::from_chars(line.data(), line.data() + eq, id).ec == std::errc() &&
                        kv::devsim::ParseVersion(line.substr(eq + 1), major, minor);
    // Only ids served on the first link are found, since the map given by main holds no others.
    const auto it = devices.find(id);
    if (!parsed || it == devices.end()) {
      std::cerr << "kelvanto-devsim: --flash-file: ignored \"" << line << "\"\n";
      continue;
    }
    // The device's FMutex is held for the whole RunSoftware call.
    std::lock_guard g(it->second->FMutex);
    it->second->RunSoftware(major, minor);
    // Prints the minor with two digits: 5 gives "2.05" and 80 gives "13.80".
    std::cout << "flashed id " << id << " " << major << "." << (minor < 10 ? "0" : "") << minor << std::endl;
  }
}

// Reports on stderr and returns the exit code for main to return.
int Fail(const std::string& error, int code) {
  std::cerr << "kelvanto-devsim: " << error << "\n";
  return code;
}
}  // namespace

// Exit code 2 is used for a bad command line or input file, 1 when a log, state file or link
// cannot be set up, and 0 after a signal stops the run.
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
  // The single-serial limit is checked only after parsing, which accepts several --serial options.
  if (options.Serial.size() > 1) return Fail("only one --serial link per run", 2);
  if (!devsim::LoadSecrets(options, std::getenv(devsim::kServicePasswordEnv),
                           std::getenv(devsim::kCommissioningPasswordEnv), error))
    return Fail(error, 2);
  // The image file holds big-endian 16-bit words: bytes 0x12 0x34 become 0x1234. An odd byte count
  // is refused before any word is built.
  std::vector<uint16_t> image;
  if (!options.ImageFile.empty()) {
    std::ifstream in(options.ImageFile, std::ios::binary);
    if (!in) return Fail("cannot read " + options.ImageFile, 2);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() % 2 != 0) return Fail(options.ImageFile + ": odd number of bytes", 2);
    for (size_t i = 0; i < bytes.size(); i += 2)
      image.push_back(static_cast<uint16_t>((uint8_t(bytes[i]) << 8) | uint8_t(bytes[i + 1])));
  }

  // The map file is read once, and its rows are applied to every server.
  std::vector<sim::TRegisterMapRow> rows;
  if (!options.MapFile.empty() && !sim::LoadRegisterMap(options.MapFile, rows, error)) return Fail(error, 2);

  // One server for the first TCP link and the serial line, one more per further TCP link.
  const size_t serverCount = std::max<size_t>(1, options.Tcp.size());
  // devices owns the simulated controllers; firstLink, the runner and TakeFlashedSoftware keep raw
  // pointers into it, so it must outlive the poll loop and runner.Stop.
  std::vector<std::unique_ptr<sim::TModbusSimServer>> servers;
  std::vector<std::unique_ptr<sim::TSimDevice>> devices;
  std::map<int, sim::TSimDevice*> firstLink;  // the controllers --flash-file reaches, by ID
  sim::TSimRunner runner;
  for (size_t s = 0; s < serverCount; ++s) {
    auto server = std::make_unique<sim::TModbusSimServer>();
    for (int id : options.Ids) {
      // Plain map devices: without a map file every register reads 0. Rows with device id 0 apply
      // to every id, other rows only to their own id.
      if (options.Family == devsim::TFamily::Map) {
        sim::TRegisterBank bank;
        if (options.MapFile.empty()) bank.MapAll(0);
        for (const auto& r : rows)
          if (r.DeviceId == 0 || r.DeviceId == id) bank.Map(r.First, r.Last, r.Value);
        server->AddDevice(id, bank);
        continue;
      }
      // Each controller starts from the common identity; matching --id-version pairs then replace
      // its version.
      sim::TSimIdentity identity = options.Identity;
      for (const auto& [vid, version] : options.IdVersions)
        if (vid == id) std::tie(identity.Major, identity.Minor) = version;
      // Every controller gets a noise sequence of its own, repeatable through --seed.
      const uint32_t seed = options.Seed * 7919u + static_cast<uint32_t>(s * 256 + id);
      std::unique_ptr<sim::TSimDevice> device;
      if (options.Family == devsim::TFamily::QVA) {
        auto q = std::make_unique<sim::TQvaDevice>(identity, options.Secrets, seed);
        q->SetRunningImage(image);
        q->SetRebootMs(options.RebootMs);
        q->SetImageFile(options.ImageFile);
        for (const auto& [block, next] : options.AskBlock) q->AddAskBlock(block, next);
        device = std::move(q);
      } else {
        // RDC260 controllers use the same class as RDC210, chosen by the first argument.
        device = std::make_unique<sim::TRdc210Device>(options.Family == devsim::TFamily::RDC260, identity,
                                                      options.Secrets, seed);
      }
      // The register image is handed to the server first. The device is then attached to the
      // server's copy, which is looked up by id.
      server->AddDevice(id, device->BuildImage());
      device->Attach(server->Device(id));
      if (options.Demo) device->StartDemo();
      runner.Add("link" + std::to_string(s) + ".id" + std::to_string(id), device.get());
      // Only link 0's controllers can receive flashed software.
      if (s == 0) firstLink[id] = device.get();
      devices.push_back(std::move(device));
    }
    // Every fault is added to every server.
    for (const auto& f : options.Faults) server->AddFault(f);
    server->SetMaxClients(options.MaxClients);
    // Every server opens the same log file.
    if (!options.LogFile.empty() && !server->OpenLog(options.LogFile, error)) return Fail(error, 1);
    servers.push_back(std::move(server));
  }
  // State is loaded only after all controllers have been added to the runner, under names such as
  // "link0.id1".
  if (!options.StateFile.empty() && !runner.LoadState(options.StateFile, error)) return Fail(error, 1);
  if (options.Family == devsim::TFamily::QVA && !options.Secrets.Service)
    std::cerr << "kelvanto-devsim: no service password configured: QVA service access cannot be obtained\n";

  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  // With SIGPIPE ignored, writing to a TCP client that has gone away does not end the process.
  std::signal(SIGPIPE, SIG_IGN);

  for (size_t t = 0; t < options.Tcp.size(); ++t) {
    const auto& link = options.Tcp[t];
    // The port returned is the one actually bound, so "ready" shows the free port chosen for --tcp
    // ...:0.
    const int port = servers[t]->StartTcp(link.Host, link.Port, error);
    if (port < 0) return Fail(error, 1);
    std::cout << "ready tcp " << link.Host << ":" << port << std::endl;
  }
  for (const auto& s : options.Serial) {
    // The serial line uses server 0, so it serves the same controllers as the first TCP link.
    if (!servers[0]->StartRtu(s.Path, s.Baud, s.Parity, s.StopBits, error)) return Fail(error, 1);
    std::cout << "ready rtu " << s.Path << " " << s.Baud << " " << s.Parity << " " << s.StopBits << std::endl;
  }
  // Map-family runs create no simulated controllers, so the runner is not started for them.
  if (!devices.empty()) runner.Start(options.Freeze, options.Speed);

  while (!GStop) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (!options.FlashFile.empty()) TakeFlashedSoftware(options.FlashFile, firstLink);
  }
  // Servers are stopped before the runner, so no request arrives while the simulation shuts down.
  for (auto& s : servers) s->Stop();
  runner.Stop();
  return 0;
}
