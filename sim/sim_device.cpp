// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/sim_device.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <fstream>
#include <sstream>

#include "base/atomic_file.h"

namespace kv::sim {

// Adds tm_gmtoff, the offset east of UTC that localtime_r fills in, so at UTC+2 a moment of 12:00
// UTC counts as 14:00.
int64_t LocalEpochSeconds() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return static_cast<int64_t>(now) + local.tm_gmtoff;
}

// Stop joins the thread and saves, so every added device must outlive the runner.
TSimRunner::~TSimRunner() { Stop(); }

void TSimRunner::Add(const std::string& key, TSimDevice* device) { FDevices.emplace_back(key, device); }

// State file: one line per kept value, "KEY TEXT", where TEXT is a line of the device's
// own SaveState.
bool TSimRunner::LoadState(const std::string& fileName, std::string& error) {
  FStateFile = fileName;
  std::ifstream in(fileName, std::ios::binary);
  if (!in) return true;  // first run
  std::map<std::string, std::vector<std::string>> byKey;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    // Only the first blank splits, so the text may hold blanks; a line without one aborts the load
    // before any device is restored.
    const auto blank = line.find(' ');
    if (blank == std::string::npos) {
      error = fileName + ": bad line \"" + line.substr(0, 40) + "\"";
      return false;
    }
    byKey[line.substr(0, blank)].push_back(line.substr(blank + 1));
  }
  if (in.bad()) {
    error = "cannot read " + fileName;
    return false;
  }
  // File keys without an added device are ignored; a device without lines keeps its image.
  for (auto& [key, device] : FDevices) {
    auto it = byKey.find(key);
    if (it == byKey.end()) continue;
    std::lock_guard g(device->FMutex);
    device->RestoreState(it->second);
    // Restored values count as saved, so the loop does not write them straight back.
    device->FDirty = false;
  }
  return true;
}

bool TSimRunner::SaveState(std::string& error) {
  if (FStateFile.empty()) return true;
  std::string text = "# kelvanto-devsim state: device key, then a kept value\n";
  for (auto& [key, device] : FDevices) {
    std::lock_guard g(device->FMutex);
    for (const auto& l : device->SaveState()) text += key + " " + l + "\n";
    device->FDirty = false;
  }
  if (!WriteFileAtomically(FStateFile, text)) {
    error = "cannot write " + FStateFile;
    return false;
  }
  return true;
}

// Call Start once only: assigning to a joinable std::thread terminates the program.
void TSimRunner::Start(bool freeze, double speed) {
  FFreeze = freeze;
  FSpeed = speed;
  FThread = std::thread([this] { Loop(); });
}

void TSimRunner::Loop() {
  using clock = std::chrono::steady_clock;
  auto last = clock::now();
  auto lastSave = last;
  while (!FStop) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const auto now = clock::now();
    const double dt = std::chrono::duration<double>(now - last).count();
    last = now;
    if (!FFreeze)
      for (auto& [key, device] : FDevices) {
        // Example: a 0.1 s wake at speed 25 gives Tick(1), Tick(1), Tick(0.5); at speed 1 it gives
        // one Tick(0.1).
        std::lock_guard g(device->FMutex);
        // Fast-forwarded time in steps of at most a second, so the process model stays
        // as smooth as in real time.
        for (double left = dt * FSpeed; left > 0; left -= 1.0) device->Tick(std::min(left, 1.0));
      }
    // About every two real seconds, frozen or not, changed settings are written; the error text of
    // a failed write is dropped.
    if (now - lastSave > std::chrono::seconds(2)) {
      lastSave = now;
      bool dirty = false;
      for (auto& d : FDevices) dirty = dirty || d.second->FDirty;
      std::string error;
      if (dirty) SaveState(error);
    }
  }
}

void TSimRunner::Stop() {
  FStop = true;
  // Without Start nothing is saved; after the join the file is written whatever the dirty flags.
  if (FThread.joinable()) {
    FThread.join();
    std::string error;
    SaveState(error);
  }
}

// "version=15.2" gives 15 and 20, and "version=15.05" gives 15 and 5; the major takes up to five
// digits and at most 65535.
bool SoftwareVersionOf(const std::string& bytes, int& major, int& minor) {
  static const std::string prefix = "version=";
  if (bytes.compare(0, prefix.size(), prefix) != 0) return false;
  size_t i = prefix.size();
  auto number = [&](int maxDigits, int& value, int& digits) {
    value = digits = 0;
    while (i < bytes.size() && digits < maxDigits && bytes[i] >= '0' && bytes[i] <= '9') {
      value = value * 10 + (bytes[i++] - '0');
      ++digits;
    }
    return digits > 0;
  };
  int digits = 0;
  if (!number(5, major, digits) || major > 65535 || i >= bytes.size() || bytes[i++] != '.') return false;
  if (!number(2, minor, digits)) return false;
  if (digits == 1) minor *= 10;
  // A third minor digit or any other trailing character fails.
  return i == bytes.size() || bytes[i] == '\n' || bytes[i] == '\r';
}

}  // namespace kv::sim
