// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <chrono>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "sim/sim_device.h"

namespace kv {
class TModbusParameterList;
}  // namespace kv

namespace kv::sim {

// A simulated QVA valve actuator, built from the same catalogue the program uses: every
// row valid for the chosen software version holds its factory value, the others answer
// exception 02. Settings above the current access level are refused with exception 01
// (the device is in the wrong state for that write) until the configured service password
// raises the level; the level falls back after the logout time without requests. Behind
// the registers a valve moves towards its requested opening degree, and the device takes
// new software block by block in update mode.
class TQvaDevice : public TSimDevice {
 public:
  using TClock = std::chrono::steady_clock;

  TQvaDevice(const TSimIdentity& identity, const TSimSecrets& secrets, uint32_t seed);
  ~TQvaDevice() override;

  // The software the device runs: offering it again is answered with 65535.
  void SetRunningImage(const std::vector<uint16_t>& image) { FRunningImage = image; }
  const std::vector<uint16_t>& RunningImage() const { return FRunningImage; }
  // Where the device keeps software it took (empty: only in memory).
  void SetImageFile(const std::string& fileName) { FImageFile = fileName; }
  // How long a restart keeps the device silent.
  void SetRebootMs(int ms) { FRebootMs = ms; }
  // For tests of the transfer: the device answers block `block` once with `next`
  // instead of the block that follows it.
  void AddAskBlock(int block, int next) { FAskBlock[block] = next; }

  TRegisterBank BuildImage() override;
  void BeforeRequest() override;
  bool Answering() const override;
  void BeforeRead(uint16_t first, uint16_t count) override;
  uint8_t CheckWrite(uint16_t first, const std::vector<uint16_t>& values) override;
  void AfterWrite(uint16_t first, const std::vector<uint16_t>& values) override;
  void AfterAnswer() override;
  void Tick(double seconds) override;
  std::vector<std::string> SaveState() const override;
  void RestoreState(const std::vector<std::string>& lines) override;
  // A valve in operation: mounted valve known, automatic modulating mode on a 4-20 mA
  // signal from a room controller whose demand rises and falls over a few minutes.
  void StartDemo() override;
  void RunSoftware(int major, int minor) override;

  static constexpr uint16_t kDeviceTypeRegister = 5001;
  static constexpr uint16_t kDeviceType = 70;
  static constexpr uint16_t kAccessLevelRegister = 3058;
  // Access levels of the current-access-level register.
  static constexpr int kReadOnlyLevel = 1;
  static constexpr int kServiceLevel = 2;
  // A transfer whose last block was a full one is complete once no block followed for
  // this long.
  static constexpr int kSettleMs = 2000;

 private:
  bool RowValid(int label) const;
  uint16_t Encode(int label, double value) const;
  double Value(int label) const;
  int IntValue(int label) const;
  void SetValue(int label, double value);
  void SetDWord(uint16_t highAddr, uint32_t value);
  uint32_t DWord(uint16_t highAddr) const;
  // A request arrived: the level falls back when the logout time passed since the last one.
  void Touch();
  uint8_t CheckRowWrite(uint16_t addr, uint16_t value) const;
  uint8_t CheckBlock(uint16_t first, const std::vector<uint16_t>& values) const;
  void TakeBlock(const std::vector<uint16_t>& values);
  void FinishTransfer();
  void SetLevel(int level);
  void Reboot();
  void FactoryReset();
  void ClearEventLog();
  void RaiseEvents(uint16_t alarms, uint16_t warnings);
  void WriteReadOuts();
  double Noise(double amplitude);

  TSimIdentity FIdentity;
  TSimSecrets FSecrets;
  std::mt19937 FRandom;
  std::unique_ptr<TModbusParameterList> FParams;
  TRegisterBank FFactoryImage;
  std::map<uint16_t, std::vector<int>> FRowsOfRegister;  // valid rows only
  std::set<uint16_t> FKept;                              // registers kept in the state file

  // Access.
  int FLevel = kReadOnlyLevel;
  TClock::time_point FLastRequest = TClock::now();
  uint16_t FPasswordHigh = 0;

  // Restarts and software update.
  int FRebootMs = 3000;
  TClock::time_point FSilentUntil{};
  bool FRebootAfterAnswer = false;
  bool FUpdateMode = false;
  uint16_t FUpdateHigh = 0;
  std::map<int, std::vector<uint16_t>> FBlocks;  // block number -> its data words
  bool FLastBlockFull = false;
  bool FFinishAfterAnswer = false;
  TClock::time_point FLastBlockAt{};
  std::map<int, int> FAskBlock;
  std::vector<uint16_t> FRunningImage;
  std::string FImageFile;
  bool FUpdateFailed = false;

  // The valve and its counters.
  double FOD = 0;             // opening degree, %
  double FRequested = 0;      // requested opening degree, %
  double FTravel = 0;         // % travelled since the last full stroke was counted
  double FRunSecs = 0;        // s of operation
  double FServiceSecs = 0;    // run seconds at the last service-interval reset
  double FCalibrationSecs = -1;  // time into a running calibration, < 0: none
  double FDetectionSecs = -1;    // time into a running valve detection, < 0: none
  int FStatus = 0;
  uint16_t FAlarms = 0, FWarnings = 0;
  bool FInputNotConfigured = false;
  double FUntilAlarmCheck = 0;

  // The demonstration's room controller: wired to the analogue input, its signal follows
  // the room's demand.
  bool FDemo = false;
  double FDemoSecs = 0;
  double FInputSignal = 0;  // mA or V at the analogue input
};

}  // namespace kv::sim
