// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "model/modbus_item.h"
#include "sim/register_bank.h"

namespace kv::sim {

// What a simulated controller says about itself in its information block.
struct TSimIdentity {
  int Major = 2;
  int Minor = 5;
  int CodeNum1 = 80;       // numeric prefix of the code number
  char CodeLetter = 'G';   // its letter
  int CodeNum3 = 1234;     // its numeric suffix
  int HardwareRaw = 120;   // hardware version in hundredths (1.20)
  uint32_t Serial = 65538;
  // QVA: the production date in its serial number block, as an ISO week date.
  int ProductionYear = 2024;
  int ProductionWeek = 12;
  int ProductionDay = 3;  // 1 = Monday
};

// Passwords the simulated controllers use. They come from the environment or a file
// and are never printed or logged.
struct TSimSecrets {
  std::optional<uint32_t> Service;        // QVA: raises the access level to "Service"
  std::optional<uint32_t> Commissioning;  // RDC210/RDC260: the level-3 password
};

// Inclusive at both ends, minor in hundredths: the window in which a row exists.
inline bool InVersionWindow(int major, int minor, int fromMajor, int fromMinor, int untilMajor, int untilMinor) {
  if (major < fromMajor || major > untilMajor) return false;
  if (major == fromMajor && minor < fromMinor) return false;
  if (major == untilMajor && minor > untilMinor) return false;
  return true;
}

// One simulated controller: builds its register image and then acts on the requests
// that reach the bank and on the passing of time.
class TSimDevice : public IRegisterLogic {
 public:
  // The register image of a device that was just switched on.
  virtual TRegisterBank BuildImage() = 0;
  // Binds the device to the bank that serves it (the server's own copy of the image).
  void Attach(TRegisterBank* bank) {
    FBank = bank;
    bank->SetLogic(this);
  }
  TRegisterBank* Bank() const { return FBank; }
  // Advances the simulated process; called with FMutex held.
  virtual void Tick(double seconds) = 0;
  // Settings kept across runs, as lines of text without line breaks; Restore gets them
  // back (called with FMutex held, after Attach).
  virtual std::vector<std::string> SaveState() const = 0;
  virtual void RestoreState(const std::vector<std::string>& lines) = 0;
  // Turns a factory-fresh device into one that runs a process worth watching (called
  // after Attach, before a state file is restored). Devices without one keep still.
  virtual void StartDemo() {}
  // New software of this version was put on the device (called with FMutex held, after
  // Attach): it restarts with the registers of that version at their factory values.
  virtual void RunSoftware(int major, int minor) = 0;
  // True when settings changed since the last SaveState.
  std::atomic<bool> FDirty{false};

 protected:
  TRegisterBank* FBank = nullptr;
};

// Drives the simulated time of a set of devices and keeps their settings in a state
// file: loads it at start, writes it when settings changed and at the end.
class TSimRunner {
 public:
  ~TSimRunner();
  // key names the device in the state file ("tcp1.id3").
  void Add(const std::string& key, TSimDevice* device);
  // Loads the state file (a missing file is a first run); false with a message on a
  // file that cannot be read.
  bool LoadState(const std::string& fileName, std::string& error);
  // Starts the clock; with freeze the process stands still and only requests change values.
  // `speed`: simulated seconds per real second (a night of a cold room in a minute at 480).
  void Start(bool freeze, double speed = 1.0);
  void Stop();
  bool SaveState(std::string& error);

 private:
  void Loop();
  std::vector<std::pair<std::string, TSimDevice*>> FDevices;
  std::string FStateFile;
  bool FFreeze = false;
  double FSpeed = 1.0;
  std::atomic<bool> FStop{false};
  std::thread FThread;
};

// The version that software names at its start, as a line "version=MAJOR.MINOR" (minor in
// hundredths: "15.2" is 15, 20), the way the test packages carry it; false for software
// that names none.
bool SoftwareVersionOf(const std::string& bytes, int& major, int& minor);

// Seconds since 1970-01-01 00:00 of the local wall-clock time, as the controllers keep it.
int64_t LocalEpochSeconds();

}  // namespace kv::sim
