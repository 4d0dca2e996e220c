// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/qva_device.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "base/atomic_file.h"
#include "devices/qva/qva_catalogue.h"
#include "devices/qva/qva_labels.h"
#include "model/modbus_item_list.h"
#include "devices/qva/qva_update_mode.h"

namespace kv::sim {

using namespace kv::qva;

namespace {

// Exception codes of refused writes.
constexpr uint8_t kWrongState = 1;     // above the current access level, or not in update mode
constexpr uint8_t kNoSuchRegister = 2;  // read-only or unmapped
constexpr uint8_t kBadValue = 3;

// The information block and the registers around the software update.
constexpr uint16_t kVersionMajor = 3048, kVersionMinor = 3049;
constexpr uint16_t kSerialBlock = 3077;  // ten registers: serial, code number, production date
constexpr uint16_t kBTMac = 3150, kVersionType = 3153, kCommitID = 3154, kHWVersion = 3156;
constexpr uint16_t kNetMac = 3188;
constexpr uint16_t kPasswordHigh = kv::qva::kServicePasswordRegister, kPasswordLow = kPasswordHigh + 1;
constexpr uint16_t kUpdateHigh = kv::qva::kUpdateModeRegister, kUpdateLow = kUpdateHigh + 1;
constexpr uint16_t kReplyFirst = 0, kReplyLast = 6;
constexpr uint16_t kBlockFirst = kv::qva::kBlockWriteRegister;
constexpr uint16_t kBlockLast = kBlockFirst + 6 + kv::qva::kBlockWords - 1;

constexpr double kFullSpeed = 50.0;  // % per second at 100 % speed

// Alarm bits of "Active alarms" and warning bits of "Active warnings" that the simulated
// process raises, with the row that keeps the run time of their last occurrence.
struct TEvent {
  bool Warning;
  int Bit;
  int Stamp;
};
constexpr TEvent kEvents[] = {
    {false, 3, ID124},   // A3: AI below 2 mA
    {false, 5, ID126},   // A3: AI below 1 V
    {false, 13, ID135},  // A13: failed update
    {true, 0, ID120},    // A1: no configuration (valve type not set)
    {true, 3, ID137},    // A15: service overdue
    {true, 4, ID138},    // A16: configuration mode
};

bool IsStampRow(int label) { return label >= ID120 && label <= ID152a; }
bool IsActionRow(int label) {
  return std::find(kActionRows.begin(), kActionRows.end(), label) != kActionRows.end();
}
// Two decimal digits shown as two hexadecimal digits: 20 becomes 0x20.
uint16_t DigitsAsHex(int v) {
  v = std::clamp(v, 0, 99);
  return static_cast<uint16_t>((v / 10) * 16 + v % 10);
}
uint16_t TwoChars(char high, char low) { return static_cast<uint16_t>((uint8_t(high) << 8) | uint8_t(low)); }

}  // namespace

TQvaDevice::TQvaDevice(const TSimIdentity& identity, const TSimSecrets& secrets, uint32_t seed)
    : FIdentity(identity), FSecrets(secrets), FRandom(seed) {
  FParams = std::make_unique<TModbusParameterList>();
  AddParameters(*FParams);
}

TQvaDevice::~TQvaDevice() = default;

bool TQvaDevice::RowValid(int label) const {
  const TModbusItem* it = FParams->Items(label);
  return InVersionWindow(FIdentity.Major, FIdentity.Minor, it->FMajorVersion, it->FMinorVersion,
                         it->FMajorVersionUntil, it->FMinorVersionUntil);
}

// Encoded exactly as the program encodes the row, so the simulator and the program can
// never disagree.
uint16_t TQvaDevice::Encode(int label, double value) const {
  return EncodeWord(*FParams->Items(label), static_cast<float>(value));
}

double TQvaDevice::Value(int label) const {
  const TModbusItem* it = FParams->Items(label);
  if (!FBank || !RowValid(label)) return it->FFactory;
  return DecodeWord(*it, FBank->Get(it->FAddr));
}

int TQvaDevice::IntValue(int label) const {
  const double v = Value(label);
  return static_cast<int>(std::lround(v));
}

void TQvaDevice::SetValue(int label, double value) {
  if (RowValid(label)) FBank->Set(FParams->Items(label)->FAddr, Encode(label, value));
}

void TQvaDevice::SetDWord(uint16_t highAddr, uint32_t value) {
  FBank->Set(highAddr, static_cast<uint16_t>(value >> 16));
  FBank->Set(static_cast<uint16_t>(highAddr + 1), static_cast<uint16_t>(value & 0xFFFF));
}

uint32_t TQvaDevice::DWord(uint16_t highAddr) const {
  return (uint32_t(FBank->Get(highAddr)) << 16) | FBank->Get(static_cast<uint16_t>(highAddr + 1));
}

TRegisterBank TQvaDevice::BuildImage() {
  TRegisterBank bank;
  FRowsOfRegister.clear();
  FKept.clear();
  for (int label = 0; label < FParams->Count(); ++label) {
    const TModbusParameter* p = FParams->Params(label);
    if (p->FAddr == 0 || !RowValid(label)) continue;
    uint16_t w = Encode(label, p->FFactory);
    // The catalogue's factory values of these rows mark values the program has not read
    // yet; the device itself knows better: events that never occurred read all bits set,
    // and a device without a password given is at the lowest access level.
    if (IsStampRow(label)) w = 0xFFFF;
    if (label == ID254) w = Encode(ID254, kReadOnlyLevel);
    bank.Map(p->FAddr, p->FAddr, w);
    FRowsOfRegister[p->FAddr].push_back(label);
    if ((!p->FRO && !IsActionRow(label)) || IsStampRow(label)) FKept.insert(p->FAddr);
  }
  // Counters survive a restart too.
  for (int label : {ID48, ID48a, ID43, ID46, ID46a, ID230, ID232})
    if (RowValid(label)) FKept.insert(FParams->Items(label)->FAddr);

  // Identification.
  bank.Map(kDeviceTypeRegister, kDeviceTypeRegister, kDeviceType);
  bank.Map(kVersionMajor, kVersionMajor, static_cast<uint16_t>(FIdentity.Major));
  bank.Map(kVersionMinor, kVersionMinor, static_cast<uint16_t>(FIdentity.Minor));
  std::string code = std::to_string(FIdentity.CodeNum1);
  if (code.size() < 3) code.insert(0, 3 - code.size(), '0');
  code += FIdentity.CodeLetter;
  code += std::to_string(FIdentity.CodeNum3);
  code.resize(8, ' ');
  const int year = FIdentity.ProductionYear;
  const uint16_t serial[10] = {static_cast<uint16_t>(FIdentity.Serial >> 16),
                               static_cast<uint16_t>(FIdentity.Serial & 0xFFFF),
                               TwoChars(code[0], code[1]),
                               TwoChars(code[2], code[3]),
                               TwoChars(code[4], code[5]),
                               TwoChars(code[6], code[7]),
                               TwoChars('A', '1'),
                               static_cast<uint16_t>(FIdentity.ProductionWeek),
                               static_cast<uint16_t>(year >= 2000 && year < 2100 ? year - 2000 : year),
                               static_cast<uint16_t>(FIdentity.ProductionDay << 8)};
  for (int i = 0; i < 10; ++i) bank.Map(kSerialBlock + i, kSerialBlock + i, serial[i]);
  // Radio and network addresses made from the serial number, locally administered.
  const uint8_t s2 = uint8_t(FIdentity.Serial >> 16), s1 = uint8_t(FIdentity.Serial >> 8), s0 = uint8_t(FIdentity.Serial);
  const uint8_t bt[6] = {0x02, 0x4B, 0x56, s2, s1, s0}, net[6] = {0x02, 0x4B, 0x57, s2, s1, s0};
  for (int i = 0; i < 3; ++i) {
    // Each register shows its low byte first.
    bank.Map(kBTMac + i, kBTMac + i, static_cast<uint16_t>((bt[2 * i + 1] << 8) | bt[2 * i]));
    bank.Map(kNetMac + i, kNetMac + i, static_cast<uint16_t>((net[2 * i + 1] << 8) | net[2 * i]));
  }
  bank.Map(kVersionType, kVersionType, 4);  // stable release
  bank.Map(kCommitID, kCommitID, 0x00A1);
  bank.Map(kCommitID + 1, kCommitID + 1, 0xB2C3);
  const int hwMajor = FIdentity.HardwareRaw / 100, hwMinor = FIdentity.HardwareRaw % 100;
  bank.Map(kHWVersion, kHWVersion, 0);
  // Shown low byte first: 1.20 reads as "01.20".
  bank.Map(kHWVersion + 1, kHWVersion + 1, static_cast<uint16_t>((DigitsAsHex(hwMinor) << 8) | DigitsAsHex(hwMajor)));

  // Service password, update mode, the update reply and the block buffer. The password
  // registers always read 0.
  bank.Map(kPasswordHigh, kPasswordLow, 0);
  bank.Map(kUpdateHigh, kUpdateLow, 0);
  bank.Map(kReplyFirst, kReplyLast, 0);
  bank.Map(kBlockFirst, kBlockLast, 0);
  FFactoryImage = bank;
  return bank;
}

void TQvaDevice::BeforeRequest() {
  // A transfer that ended with a full block is complete once the host stopped sending.
  if (FUpdateMode && FLastBlockFull && !FBlocks.empty() &&
      TClock::now() - FLastBlockAt > std::chrono::milliseconds(kSettleMs))
    FinishTransfer();
}

bool TQvaDevice::Answering() const { return TClock::now() >= FSilentUntil; }

void TQvaDevice::Touch() {
  const auto now = TClock::now();
  if (FLevel > kReadOnlyLevel) {
    const int logout = std::max(1, IntValue(ID52));
    if (now - FLastRequest > std::chrono::seconds(logout)) SetLevel(kReadOnlyLevel);
  }
  FLastRequest = now;
}

void TQvaDevice::SetLevel(int level) {
  FLevel = level;
  FBank->Set(kAccessLevelRegister, Encode(ID254, level));
}

void TQvaDevice::BeforeRead(uint16_t, uint16_t) { Touch(); }

uint8_t TQvaDevice::CheckRowWrite(uint16_t addr, uint16_t value) const {
  auto rows = FRowsOfRegister.find(addr);
  if (rows == FRowsOfRegister.end()) return kNoSuchRegister;
  const TModbusParameter* row = nullptr;
  int level = 0;
  for (int label : rows->second) {
    const TModbusParameter* p = FParams->Params(label);
    if (p->FRO) continue;
    if (!row) row = p;
    level = std::max(level, p->FWriteLevel);
  }
  if (!row) return kNoSuchRegister;
  if (FLevel < level) return kWrongState;
  // The value must be one the row can hold.
  const TModbusParameter* it = row;
  const double v = DecodeWord(*it, value);
  if (it->FParamType == mptEnum && it->FEnumVals.ZeroBasedIndexOfEnum(v) >= 0) return 0;
  if (it->FMin < it->FMax) {
    const double tol = 0.5 * std::pow(10.0, -double(it->FDecimals));
    if (v < it->FMin - tol || v > it->FMax + tol) return kBadValue;
  }
  return 0;
}

// A block is written as 0, b, 0, 0, 0, n and the n data words, from the first register
// of the buffer on.
uint8_t TQvaDevice::CheckBlock(uint16_t first, const std::vector<uint16_t>& values) const {
  if (!FUpdateMode) return kNoSuchRegister;  // the buffer exists only in update mode
  if (first != kBlockFirst || values.size() < 7) return kBadValue;
  const int block = values[1], n = values[5];
  if (block < 1 || block == kAlreadyRunning || n < 1 || n > kBlockWords || values.size() != size_t(n) + 6)
    return kBadValue;
  return 0;
}

uint8_t TQvaDevice::CheckWrite(uint16_t first, const std::vector<uint16_t>& values) {
  Touch();
  const uint32_t last = uint32_t(first) + values.size() - 1;
  if (first <= kBlockLast && last >= kBlockFirst) return CheckBlock(first, values);
  for (size_t i = 0; i < values.size(); ++i) {
    const uint16_t a = static_cast<uint16_t>(first + i);
    if (a == kPasswordHigh || a == kPasswordLow || a == kUpdateHigh) continue;
    if (a == kUpdateLow) {
      const uint16_t high = first <= kUpdateHigh ? values[kUpdateHigh - first] : FBank->Get(kUpdateHigh);
      const uint32_t command = (uint32_t(high) << 16) | values[i];
      if (command == kv::qva::kUpdateModeCommand) {
        if (FLevel < kServiceLevel) return kWrongState;
      } else if (command != 0) {
        return kBadValue;
      }
      continue;
    }
    if (a >= kReplyFirst && a <= kReplyLast) return kNoSuchRegister;
    if (const uint8_t ex = CheckRowWrite(a, values[i])) return ex;
  }
  return 0;
}

void TQvaDevice::AfterWrite(uint16_t first, const std::vector<uint16_t>& values) {
  if (first == kBlockFirst) {
    TakeBlock(values);
    return;
  }
  for (size_t i = 0; i < values.size(); ++i) {
    const uint16_t a = static_cast<uint16_t>(first + i);
    const uint16_t v = values[i];
    if (a == kPasswordHigh) {
      FPasswordHigh = v;
      FBank->Set(a, 0);
      continue;
    }
    if (a == kPasswordLow) {
      const uint32_t password = (uint32_t(FPasswordHigh) << 16) | v;
      FPasswordHigh = 0;
      FBank->Set(a, 0);
      // Without a configured password no one gets service access.
      if (FSecrets.Service && password == *FSecrets.Service) SetLevel(kServiceLevel);
      continue;
    }
    if (a == kUpdateLow) {
      const uint32_t command = DWord(kUpdateHigh);
      if (command == kv::qva::kUpdateModeCommand && !FUpdateMode) {
        FUpdateMode = true;
        FBlocks.clear();
        FLastBlockFull = false;
        FBank->Set(kReplyFirst, 1);
        FBank->Set(kReplyFirst + kNextBlockRegister, 1);
        SetValue(ID4, 0);  // the valve closes while the software is replaced
      } else if (command == 0 && FUpdateMode) {
        FUpdateMode = false;
        FBlocks.clear();
        for (uint16_t r = kReplyFirst; r <= kReplyLast; ++r) FBank->Set(r, 0);
      }
      continue;
    }
    auto rows = FRowsOfRegister.find(a);
    if (rows == FRowsOfRegister.end()) continue;
    if (FKept.count(a)) FDirty = true;
    if (v == 0) continue;
    // Commands: done at once (or started), then the command row reads 0 again.
    for (int label : rows->second) {
      if (label == ID51) {
        FServiceSecs = FRunSecs;
        SetValue(ID51, 0);
      } else if (label == ID26) {
        ClearEventLog();
        SetValue(ID26, 0);
      } else if (label == ID229) {
        SetValue(ID229, 0);
      } else if (label == ID231) {
        SetValue(ID231, 0);
        FRebootAfterAnswer = true;
      } else if (label == ID236) {
        FactoryReset();
        FRebootAfterAnswer = true;
      } else if (label == ID9) {
        FDetectionSecs = 0;
      } else if (label == ID17) {
        FCalibrationSecs = 0;
      }
    }
  }
}

void TQvaDevice::TakeBlock(const std::vector<uint16_t>& values) {
  const int block = values[1], n = values[5];
  std::vector<uint16_t> data(values.begin() + 6, values.end());
  FLastBlockAt = TClock::now();
  uint16_t next;
  // The first block identifies the software (a real image carries its version there):
  // when it equals the running software's, there is nothing to replace.
  const size_t firstWords = std::min<size_t>(FRunningImage.size(), kBlockWords);
  if (block == 1 && !FRunningImage.empty() && data.size() == firstWords &&
      std::equal(data.begin(), data.end(), FRunningImage.begin())) {
    FBlocks.clear();
    FLastBlockFull = false;
    next = kAlreadyRunning;
  } else {
    FBlocks[block] = std::move(data);
    FLastBlockFull = n == kBlockWords;
    next = static_cast<uint16_t>(block + 1);
    if (auto f = FAskBlock.find(block); f != FAskBlock.end()) {
      next = static_cast<uint16_t>(f->second);
      FAskBlock.erase(f);
    }
    // A short block is the last one: the device takes the image once it answered.
    if (!FLastBlockFull) FFinishAfterAnswer = true;
  }
  FBank->Set(kReplyFirst + kNextBlockRegister, next);
  FBank->Set(kReplyFirst + 2, static_cast<uint16_t>(FBlocks.size()));
}

void TQvaDevice::FinishTransfer() {
  FFinishAfterAnswer = false;
  // Blocks 1 to the last, every one but the last full: otherwise the image is incomplete
  // and the device keeps its software and reports the failed update.
  std::vector<uint16_t> image;
  bool complete = !FBlocks.empty();
  const int lastBlock = FBlocks.empty() ? 0 : FBlocks.rbegin()->first;
  for (int b = 1; complete && b <= lastBlock; ++b) {
    auto it = FBlocks.find(b);
    if (it == FBlocks.end() || (b < lastBlock && int(it->second.size()) != kBlockWords)) complete = false;
    else image.insert(image.end(), it->second.begin(), it->second.end());
  }
  FBlocks.clear();
  FLastBlockFull = false;
  if (!complete) {
    FUpdateFailed = true;
    FUpdateMode = false;
    for (uint16_t r = kReplyFirst; r <= kReplyLast; ++r) FBank->Set(r, 0);
    return;
  }
  FUpdateFailed = false;
  FRunningImage = std::move(image);
  std::string bytes;
  bytes.reserve(FRunningImage.size() * 2);
  for (uint16_t w : FRunningImage) {
    bytes.push_back(static_cast<char>(w >> 8));
    bytes.push_back(static_cast<char>(w & 0xFF));
  }
  if (!FImageFile.empty()) WriteFileAtomically(FImageFile, bytes);
  // Software that names its version is that version after the restart.
  int major = 0, minor = 0;
  if (SoftwareVersionOf(bytes, major, minor)) RunSoftware(major, minor);
  Reboot();
}

void TQvaDevice::RunSoftware(int major, int minor) {
  FIdentity.Major = major;
  FIdentity.Minor = minor;
  TRegisterBank* bank = FBank;
  FBank = nullptr;
  const TRegisterBank fresh = BuildImage();
  FBank = bank;
  *FBank = fresh;
  SetLevel(kReadOnlyLevel);
  FDirty = true;
}

void TQvaDevice::AfterAnswer() {
  if (FFinishAfterAnswer) FinishTransfer();
  if (FRebootAfterAnswer) Reboot();
}

// Silent for the restart; afterwards at the lowest access level and out of update mode.
void TQvaDevice::Reboot() {
  FRebootAfterAnswer = false;
  FSilentUntil = TClock::now() + std::chrono::milliseconds(FRebootMs);
  SetLevel(kReadOnlyLevel);
  FPasswordHigh = 0;
  FUpdateMode = false;
  FBlocks.clear();
  FLastBlockFull = false;
  for (uint16_t r = kReplyFirst; r <= kReplyLast; ++r) FBank->Set(r, 0);
  FBank->Set(kUpdateHigh, 0);
  FBank->Set(kUpdateLow, 0);
  FCalibrationSecs = FDetectionSecs = -1;
  if (RowValid(ID17)) SetValue(ID17, 0);
  if (RowValid(ID9)) SetValue(ID9, 0);
}

void TQvaDevice::FactoryReset() {
  for (uint16_t a : FKept) {
    const auto& rows = FRowsOfRegister[a];
    const bool setting = std::any_of(rows.begin(), rows.end(), [&](int l) { return !FParams->Params(l)->FRO; });
    if (setting) FBank->Set(a, FFactoryImage.Get(a));
  }
  FDirty = true;
}

void TQvaDevice::ClearEventLog() {
  for (int label = ID120; label <= ID152a; ++label)
    if (RowValid(label)) FBank->Set(FParams->Items(label)->FAddr, 0xFFFF);
  SetValue(ID232, 0);
  SetValue(ID230, 0);
  SetValue(ID43, 0);
  FDirty = true;
}

void TQvaDevice::RaiseEvents(uint16_t alarms, uint16_t warnings) {
  const uint32_t minutes = static_cast<uint32_t>(FRunSecs / 60.0);
  for (const TEvent& e : kEvents) {
    const uint16_t now = e.Warning ? warnings : alarms, before = e.Warning ? FWarnings : FAlarms;
    const uint16_t bit = static_cast<uint16_t>(1u << e.Bit);
    if ((now & bit) && !(before & bit)) {
      if (RowValid(e.Stamp)) SetDWord(FParams->Items(e.Stamp)->FAddr, minutes);
      SetValue(ID232, std::min(1000, IntValue(ID232) + 1));
      FDirty = true;
    }
  }
  FAlarms = alarms;
  FWarnings = warnings;
}

double TQvaDevice::Noise(double amplitude) {
  std::uniform_real_distribution<double> d(-amplitude, amplitude);
  return d(FRandom);
}

void TQvaDevice::Tick(double dt) {
  BeforeRequest();
  if (!Answering()) return;  // restarting: nothing moves
  if (FLevel > kReadOnlyLevel &&
      TClock::now() - FLastRequest > std::chrono::seconds(std::max(1, IntValue(ID52))))
    SetLevel(kReadOnlyLevel);
  FRunSecs += dt;

  const int mode = IntValue(ID1), operation = IntValue(ID2), input = IntValue(ID3);
  const bool modulating = operation == 0;
  double speed = IntValue(ID7);
  bool aiError = false;
  FInputNotConfigured = false;
  if (FDetectionSecs >= 0) {
    // The valve detection finds a valve after a while.
    FDetectionSecs += dt;
    FStatus = 2;
    FRequested = FDetectionSecs < 2 ? 0 : 100;
    if (FDetectionSecs >= 4) {
      FDetectionSecs = -1;
      SetValue(ID9, 0);
      SetValue(ID8, 4);
      SetValue(ID253, 2);
      FDirty = true;
    }
  } else if (FCalibrationSecs >= 0) {
    // Calibration: fully closed, fully open, then back to normal operation.
    const double length = IntValue(ID17) == 2 ? 10 : 6;
    FCalibrationSecs += dt;
    FStatus = 2;
    FRequested = FCalibrationSecs < length / 2 ? 0 : 100;
    speed = 100;
    if (FCalibrationSecs >= length) {
      FCalibrationSecs = -1;
      SetValue(ID17, 0);
    }
  } else if (FUpdateMode) {
    FStatus = 1;
    FRequested = 0;
  } else if (mode == 1) {
    FStatus = 1;
    FRequested = IntValue(ID4);
  } else if (mode == 2) {
    FStatus = 1;  // configuration: the valve stays where it is
    FRequested = FOD;
  } else if (modulating) {
    FStatus = 0;
    // Without the demonstration nothing is wired to the simulated analogue input: it
    // reads 0 mA / 0 V, which the live-zero signal types report as an error, sending the
    // valve to its safe state.
    if (FDemo && input >= 0 && input <= 3) {
      FDemoSecs += dt;
      const double demand = std::clamp(0.45 + 0.25 * std::sin(2 * M_PI * FDemoSecs / 300.0) +
                                           0.08 * std::sin(2 * M_PI * FDemoSecs / 47.0) + Noise(0.005),
                                       0.0, 1.0);
      const double low = input == 1 ? 4.0 : input == 3 ? 2.0 : 0.0, high = input <= 1 ? 20.0 : 10.0;
      FInputSignal = low + demand * (high - low);
      FRequested = 100.0 * (IntValue(ID13) != 0 ? 1.0 - demand : demand);
    } else if (input == 4) {
      FRequested = Value(ID203);
    } else if (input == 0 || input == 2) {
      FRequested = IntValue(ID13) != 0 ? 100 : 0;
    } else if (input == 1 || input == 3) {
      aiError = true;
      FStatus = 4;
      switch (IntValue(ID20)) {
        case 0: FRequested = 0; break;
        case 1: FRequested = 100; break;
        case 2: FRequested = FOD; break;
        default: FRequested = IntValue(ID27); break;
      }
    } else {
      FInputNotConfigured = true;
      FRequested = FOD;
    }
  } else if (operation == 1) {
    // On/off: the digital input is off, so the valve goes against its DI function.
    FStatus = 0;
    FRequested = IntValue(ID23) == 1 ? 0 : 100;
    speed = FRequested > FOD ? IntValue(ID6) : IntValue(ID76);
  } else {
    // 3-point: neither input is on, the valve holds.
    FStatus = 0;
    FRequested = FOD;
    speed = IntValue(ID5);
  }
  FRequested = std::clamp(FRequested, 0.0, 100.0);
  const double step = std::min(std::abs(FRequested - FOD), kFullSpeed * std::clamp(speed, 1.0, 100.0) / 100.0 * dt);
  FOD += FRequested > FOD ? step : -step;
  FTravel += step;
  if (FTravel >= 100.0) {
    FTravel -= 100.0;
    SetDWord(FParams->Items(ID46)->FAddr, DWord(FParams->Items(ID46)->FAddr) + 1);
  }

  FUntilAlarmCheck -= dt;
  if (FUntilAlarmCheck <= 0) {
    FUntilAlarmCheck = 1;
    const double days = (FRunSecs - FServiceSecs) / 86400.0;
    uint16_t alarms = 0, warnings = 0;
    if (aiError && input == 1) alarms |= 1u << 3;
    if (aiError && input == 3) alarms |= 1u << 5;
    if (FUpdateFailed) alarms |= 1u << 13;
    if (RowValid(ID8) && IntValue(ID8) == 0) warnings |= 1u << 0;
    if (IntValue(ID49) != 0 && days > IntValue(ID234)) warnings |= 1u << 3;
    if (RowValid(ID1) && mode == 2) warnings |= 1u << 4;
    RaiseEvents(alarms, warnings);
    // The input warning of newer software has a timestamp but no bit.
    if (FInputNotConfigured && RowValid(ID152) && DWord(FParams->Items(ID152)->FAddr) == 0xFFFFFFFFu)
      SetDWord(FParams->Items(ID152)->FAddr, static_cast<uint32_t>(FRunSecs / 60.0));
  }
  WriteReadOuts();
}

void TQvaDevice::WriteReadOuts() {
  SetValue(ID33, FOD);
  SetValue(ID211, FRequested);
  SetValue(ID226, FStatus);
  SetValue(ID38, FOD <= 0.5 ? 1 : 0);
  SetValue(ID39, FOD >= 99.5 ? 1 : 0);
  SetValue(ID40, FAlarms != 0 ? 1 : 0);
  SetValue(ID241, FAlarms);
  SetValue(ID248, FWarnings);
  SetValue(ID37, 0);
  const int input = IntValue(ID3);
  SetValue(ID34, FDemo && (input == 0 || input == 1) ? FInputSignal : 0.0);
  SetValue(ID35, FDemo && (input == 2 || input == 3) ? FInputSignal : 0.0);
  // The output follows the opening degree; an alarm drives it to the alarm level.
  const int ao = IntValue(ID18), aoAlarm = IntValue(ID19);
  double out = ao == 1 ? 0.2 * FOD : ao == 2 ? 4.0 + 0.16 * FOD : 0.0;
  if (ao == 2 && FAlarms != 0 && aoAlarm != 0) out = aoAlarm == 1 ? 3.6 : 22.0;
  SetValue(ID36, out);
  SetValue(ID42, 31.0 + 0.02 * FOD + Noise(0.1));
  SetValue(ID228, 24.0 + Noise(0.1));
  const bool ups = IntValue(ID21) != 0;
  SetValue(ID227, ups && IntValue(ID22) != 0 ? 1 : 0);
  SetValue(ID239, ups ? 26.5 + Noise(0.1) : 0.0);
  SetDWord(FParams->Items(ID48)->FAddr, static_cast<uint32_t>(FRunSecs / 60.0));
  const double days = (FRunSecs - FServiceSecs) / 86400.0, interval = IntValue(ID234);
  SetValue(ID50, std::max(0.0, std::floor(interval - days)));
  SetValue(ID233, std::max(0.0, std::floor(days - interval)));
}

void TQvaDevice::StartDemo() {
  FDemo = true;
  SetValue(ID1, 0);  // automatic
  SetValue(ID2, 0);  // modulating
  SetValue(ID3, 1);  // 4-20 mA
  SetValue(ID8, 4);  // a valve is mounted, so there is no configuration warning
  SetValue(ID253, 2);
  SetValue(ID18, 2);  // the position goes out as 4-20 mA
  WriteReadOuts();
}

// Kept across runs: the settings, counters and event log (never the password), and the
// operating time.
std::vector<std::string> TQvaDevice::SaveState() const {
  std::vector<std::string> lines;
  lines.push_back("runsecs " + std::to_string(static_cast<long long>(FRunSecs)));
  lines.push_back("servicesecs " + std::to_string(static_cast<long long>(FServiceSecs)));
  for (uint16_t a : FKept) lines.push_back("reg " + std::to_string(a) + " " + std::to_string(FBank->Get(a)));
  return lines;
}

void TQvaDevice::RestoreState(const std::vector<std::string>& lines) {
  for (const std::string& l : lines) {
    auto num = [&](size_t from, size_t to, long long& v) {
      auto [p, ec] = std::from_chars(l.data() + from, l.data() + to, v);
      return ec == std::errc() && p == l.data() + to;
    };
    long long a = 0, v = 0;
    if (l.rfind("runsecs ", 0) == 0) {
      if (num(8, l.size(), v) && v >= 0) FRunSecs = double(v);
      continue;
    }
    if (l.rfind("servicesecs ", 0) == 0) {
      if (num(12, l.size(), v) && v >= 0) FServiceSecs = double(v);
      continue;
    }
    if (l.rfind("reg ", 0) != 0) continue;
    const size_t blank = l.find(' ', 4);
    if (blank == std::string::npos || !num(4, blank, a) || !num(blank + 1, l.size(), v)) continue;
    if (a < 0 || a > 65535 || v < 0 || v > 65535 || !FKept.count(static_cast<uint16_t>(a))) continue;
    FBank->Set(static_cast<uint16_t>(a), static_cast<uint16_t>(v));
  }
  FServiceSecs = std::min(FServiceSecs, FRunSecs);
}

}  // namespace kv::sim
