// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/rdc210_device.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "devices/rdc210/rdc210_catalogue.h"
#include "devices/rdc210/rdc210_labels.h"
#include "model/modbus_item_list.h"
#include "model/process_state.h"

namespace kv::sim {

using namespace kv::rdc210;

namespace {

constexpr double kAmbient = 25.0;       // air around the cold room, °C
constexpr double kEvapTarget = -10.0;   // evaporating temperature while the valve is open, °C
constexpr double kLossTau = 3000.0;     // s: the room warms towards the ambient
constexpr double kCoolTau = 300.0;      // s: the coil pulls the air towards it
constexpr double kDripSecs = 20.0;
constexpr double kMaxDefrostSecs = 600.0;

// The I/O configuration tables of the controller: channel maps, polarity words and the
// analogue input type and range tables, with the channel counts of the hardware.
constexpr uint16_t kFirstDIConfig = 5120, kDIPolarity = 6032, kFirstDOConfig = 5200, kDOPolarity = 6068,
                   kFirstAIConfig = 5300, kFirstAIType = 6072, kFirstAIMin = 6168, kFirstAIMax = 6200,
                   kFirstAOConfig = 5400;
constexpr int kNumDI = 8, kNumDO = 8, kNumAI = 8, kNumAO = 4;

bool IsAlarmRow(const TModbusItem* it) { return it->FWPXLabel.startsWith(QLatin1String("Alarm")); }
bool IsPasswordRow(int label) { return label == G07 || label == G08 || label == G09 || label == G15; }

// The channel map of one I/O table: visible functions take the channels in list order,
// as the program's default assignment does; element k names the function (1-based
// position in its list) on channel k + 1.
std::vector<uint16_t> DefaultChannels(TModBusIOList& list, TModbusParameterList* params, int channels,
                                      std::vector<TModBusIO*>* placed = nullptr) {
  std::vector<uint16_t> table(channels, 0);
  int next = 0;
  for (int i = 0; i < list.Count() && next < channels; ++i) {
    TModBusIO* io = list.IO(i);
    if (!io->Visible(params)) continue;
    table[next++] = static_cast<uint16_t>(i + 1);
    if (placed) placed->push_back(io);
  }
  return table;
}

}  // namespace

TRdc210Device::TRdc210Device(bool rdc260, const TSimIdentity& identity, const TSimSecrets& secrets, uint32_t seed)
    : FRDC260(rdc260), FIdentity(identity), FSecrets(secrets), FRandom(seed) {
  FParams = std::make_unique<TModbusParameterList>();
  AddParameters(*FParams);
  FRowOfRegister.assign(65536, -1);
  FRowOfMirror.assign(65536, -1);
}

TRdc210Device::~TRdc210Device() = default;

bool TRdc210Device::RowValid(int label) const {
  const TModbusItem* it = FParams->Items(label);
  return InVersionWindow(FIdentity.Major, FIdentity.Minor, it->FMajorVersion, it->FMinorVersion,
                         it->FMajorVersionUntil, it->FMinorVersionUntil);
}

bool TRdc210Device::MirrorValid(int label) const {
  const TModbusItem* it = FParams->Items(label);
  return it->FAltAddr != 0 && !IsAlarmRow(it) &&
         InVersionWindow(FIdentity.Major, FIdentity.Minor, it->FAltMajorVersion, it->FAltMinorVersion,
                         it->FAltMajorVersionUntil, it->FAltMinorVersionUntil);
}

// Encoded exactly as the program encodes the row, so the simulator and the program can
// never disagree.
uint16_t TRdc210Device::Encode(int label, double value) const {
  return EncodeWord(*FParams->Items(label), static_cast<float>(value));
}

double TRdc210Device::Value(int label) const {
  const TModbusItem* it = FParams->Items(label);
  if (!FBank || !RowValid(label)) return it->FFactory;
  return DecodeWord(*it, FBank->Get(it->FAddr));
}

void TRdc210Device::SetValue(int label, double value) {
  if (!RowValid(label)) return;
  const TModbusItem* it = FParams->Items(label);
  const uint16_t w = Encode(label, value);
  FBank->Set(it->FAddr, w);
  if (MirrorValid(label)) FBank->Set(it->FAltAddr, w);
}

TRegisterBank TRdc210Device::BuildImage() {
  TRegisterBank bank;
  const int major = FIdentity.Major, minor = FIdentity.Minor;
  // Rows of other versions are left out: where two rows share a register in different
  // versions, the one valid here decides it.
  for (int label = 0; label < FParams->Count(); ++label) {
    TModbusItem* it = FParams->Items(label);
    if (it->FAddr == 0 || IsAlarmRow(it) || !RowValid(label)) continue;
    uint16_t w = Encode(label, it->FFactory);
    // The commissioning password is the one configured for this run, not a built-in one.
    if (label == G09 && FSecrets.Commissioning) w = static_cast<uint16_t>(*FSecrets.Commissioning);
    bank.Map(it->FAddr, it->FAddr, w);
    FRowOfRegister[it->FAddr] = label;
    if (it->FRO) FReadOnly.insert(it->FAddr);
    if (MirrorValid(label)) {
      bank.Map(it->FAltAddr, it->FAltAddr, w);
      FRowOfMirror[it->FAltAddr] = label;
      if (it->FRO) FReadOnly.insert(it->FAltAddr);
    }
  }
  // From 1.60 on the controller has a quick-application menu; the program sets it to
  // "user" (0) before every write so that the written application counts.
  if (major > 1 || (major == 1 && minor >= 60)) bank.Map(kQuickApplMenu, kQuickApplMenu, 0);
  // The RDC260 reports its model in R1B.
  if (FRDC260 && RowValid(R1B)) {
    const uint16_t w = Encode(R1B, 1);
    bank.Set(FParams->Items(R1B)->FAddr, w);
  }
  // Alarm status words, clock, device type and information block.
  bank.Map(kAlarmWords, kAlarmWords + 2, 0);
  for (uint16_t a = kAlarmWords; a <= kAlarmWords + 2; ++a) FReadOnly.insert(a);
  bank.Map(kClockRead, kClockWrite + 1, 0);
  FReadOnly.insert(kClockRead);
  FReadOnly.insert(kClockRead + 1);
  bank.Map(kDeviceType, kDeviceType + 18, 0);
  bank.Set(kDeviceType, FRDC260 ? 71 : 58);
  bank.Set(5002, static_cast<uint16_t>(major));
  bank.Set(5003, static_cast<uint16_t>(minor));
  bank.Set(5012, static_cast<uint16_t>(FIdentity.CodeNum1));
  bank.Set(5013, static_cast<uint16_t>(static_cast<uint8_t>(FIdentity.CodeLetter)));
  bank.Set(5014, static_cast<uint16_t>(FIdentity.CodeNum3));
  bank.Set(5016, static_cast<uint16_t>(FIdentity.HardwareRaw));
  bank.Set(5017, static_cast<uint16_t>(FIdentity.Serial >> 16));
  bank.Set(5018, static_cast<uint16_t>(FIdentity.Serial & 0xFFFF));
  for (uint16_t a = kDeviceType; a <= kDeviceType + 18; ++a) FReadOnly.insert(a);

  // Default I/O assignment for the factory settings, judged by this controller's version.
  const TDeviceVersion version{major, minor};
  const bool oldOffline = Offline();
  SetOffline(false);
  {
    TModbusParameterList values;
    values.SetVersionSource(&version);
    AddParameters(values);
    for (int l = 0; l < values.Count(); ++l) values.Items(l)->FValue = values.Items(l)->FFactory;
    if (FRDC260) values.FOnGetIntValueEvent = [](const TModbusItemList*, int label, int& v) {
      if (label == R1B) v = 1;
    };
    auto table = [&](uint16_t first, const std::vector<uint16_t>& words) {
      bank.Map(first, static_cast<uint16_t>(first + words.size() - 1), 0);
      for (size_t i = 0; i < words.size(); ++i) bank.Set(static_cast<uint16_t>(first + i), words[i]);
    };
    TModBusIOList di, dout, ai, ao;
    for (TModBusIOList* l : {&di, &dout, &ai, &ao}) l->SetVersionSource(&version);
    AddDigitalInputs(di);
    AddDigitalOutputs(dout);
    const bool legacy = version.LegacyAnalogLayout();
    if (legacy) AddAnalogInputsLegacy(ai, &values);
    else AddAnalogInputs(ai, &values);
    AddAnalogOutputs(ao);
    table(kFirstDIConfig, DefaultChannels(di, &values, kNumDI));
    table(kDIPolarity, {static_cast<uint16_t>((1u << kNumDI) - 1)});  // inputs: set bit = normally open
    table(kFirstDOConfig, DefaultChannels(dout, &values, kNumDO));
    table(kDOPolarity, {0});  // outputs: clear bit = normally open
    std::vector<TModBusIO*> placed;
    table(kFirstAIConfig, DefaultChannels(ai, &values, kNumAI, &placed));
    std::vector<uint16_t> types(kNumAI, 0), mins(kNumAI, 0), maxs(kNumAI, 0);
    for (size_t ch = 0; ch < placed.size(); ++ch) {
      TModBusIO* io = placed[ch];
      types[ch] = static_cast<uint16_t>(legacy ? io->GetPredefFromSelectedType_1_6() : io->GetPredefFromSelectedType());
      mins[ch] = EncodeWord(*io, io->FIOMin);
      maxs[ch] = EncodeWord(*io, io->FIOMax);
    }
    table(kFirstAIType, types);
    table(kFirstAIMin, mins);
    table(kFirstAIMax, maxs);
    table(kFirstAOConfig, DefaultChannels(ao, &values, kNumAO));
  }
  SetOffline(oldOffline);
  FFactoryImage = bank;
  return bank;
}

void TRdc210Device::BeforeRead(uint16_t first, uint16_t count) {
  const uint32_t last = uint32_t(first) + count - 1;
  if (first <= kClockRead + 1 && last >= kClockRead) {
    const uint32_t t = static_cast<uint32_t>(LocalEpochSeconds() + FClockOffset);
    FBank->Set(kClockRead, static_cast<uint16_t>(t >> 16));
    FBank->Set(kClockRead + 1, static_cast<uint16_t>(t & 0xFFFF));
  }
}

uint8_t TRdc210Device::CheckWrite(uint16_t first, const std::vector<uint16_t>& values) {
  for (size_t i = 0; i < values.size(); ++i) {
    const uint16_t a = static_cast<uint16_t>(first + i);
    if (FReadOnly.count(a)) return 2;
    int label = FRowOfRegister[a] >= 0 ? FRowOfRegister[a] : FRowOfMirror[a];
    if (label < 0) continue;
    // A value outside the row's range is refused as an illegal value.
    const TModbusItem* it = FParams->Items(label);
    if (it->FMin < it->FMax) {
      // Whole-number rows that go below 0 arrive in two's complement (-1 as 65535).
      const float v = it->FParamType != mptScaledFloat && it->FMin < 0 ? float(static_cast<int16_t>(values[i]))
                                                                       : DecodeWord(*it, values[i]);
      const double tol = 0.5 * std::pow(10.0, -double(it->FDecimals));
      if (v < it->FMin - tol || v > it->FMax + tol) return 3;
    }
  }
  return 0;
}

void TRdc210Device::AfterWrite(uint16_t first, const std::vector<uint16_t>& values) {
  bool clockWritten = false;
  for (size_t i = 0; i < values.size(); ++i) {
    const uint16_t a = static_cast<uint16_t>(first + i);
    if (a == kClockWrite || a == kClockWrite + 1) clockWritten = true;
    int label = FRowOfRegister[a];
    if (label >= 0) {
      if (MirrorValid(label)) FBank->Set(FParams->Items(label)->FAltAddr, values[i]);
    } else if ((label = FRowOfMirror[a]) >= 0) {
      FBank->Set(FParams->Items(label)->FAddr, values[i]);
    }
    if (label < 0) continue;
    if (FParams->Params(label)->FBackup) FDirty = true;
    const bool on = values[i] != 0;
    // Commands: done at once, then the command row reads 0 again.
    if (label == D10 && on) {
      StartDefrost();
      SetValue(D10, 0);
    } else if (label == D41 && on) {
      if (FDefrostSecs >= 0) EndDefrost();
      SetValue(D41, 0);
    } else if (label == S70 && on) {
      FMaxDefrostLatched = false;
      SetAlarm(AlarmA63, false);
      SetAlarm(AlarmA67, false);
      SetValue(S70, 0);
    } else if (label == G14 && on) {
      FactoryReset();
    } else if (label == L28 && on) {
      // Resets the TrimFeed adaptation to its start values.
      for (int l = L01; l <= L2B; ++l)
        if (l != L28) SetValue(l, FParams->Items(l)->FFactory);
      SetValue(L28, 0);
      FDirty = true;
    } else if (label == M01) {
      SetValue(M02, on ? 1 : 0);
    }
  }
  // The clock takes the 32-bit count of the write registers, high word first.
  if (clockWritten) {
    const uint32_t t = (uint32_t(FBank->Get(kClockWrite)) << 16) | FBank->Get(kClockWrite + 1);
    FClockOffset = int64_t(t) - LocalEpochSeconds();
    FDirty = true;
  }
  WriteReadOuts();
}

void TRdc210Device::FactoryReset() {
  for (int label = 0; label < FParams->Count(); ++label) {
    const TModbusParameter* p = FParams->Params(label);
    if (!p->FBackup || p->FAddr == 0 || IsAlarmRow(p) || !RowValid(label)) continue;
    const uint16_t w = FFactoryImage.Get(p->FAddr);
    FBank->Set(p->FAddr, w);
    if (MirrorValid(label)) FBank->Set(p->FAltAddr, w);
  }
  SetValue(G14, 0);
  SetValue(M02, 0);
  FDefrostSecs = FDripSecs = -1;
  FDirty = true;
}

void TRdc210Device::StartDefrost() {
  // Defrost needs a defrost method and a running controller.
  if (IntValue(D1A) == 0 || IntValue(M01) == 0 || FDefrostSecs >= 0) return;
  FDefrostSecs = 0;
  FDripSecs = -1;
}

void TRdc210Device::EndDefrost() {
  FLastDefrostMin = FDefrostSecs / 60.0;
  FDefrostSecs = -1;
  FDripSecs = kDripSecs;
  FSinceDefrost = 0;
  ++FDefrostCount;
}

void TRdc210Device::SetAlarm(int label, bool on) {
  if (!RowValid(label)) return;
  const TModbusItem* it = FParams->Items(label);
  const uint16_t bit = static_cast<uint16_t>(1u << it->FAltAddr);
  const uint16_t w = FBank->Get(it->FAddr);
  FBank->Set(it->FAddr, on ? (w | bit) : (w & ~bit));
}

double TRdc210Device::Noise(double amplitude) {
  std::uniform_real_distribution<double> d(-amplitude, amplitude);
  return d(FRandom);
}

void TRdc210Device::Tick(double dt) {
  const bool mainOn = IntValue(M01) != 0;
  const bool forcedClose = IntValue(R06) != 0;
  const bool forcedCool = IntValue(R07) != 0;
  const double ref = Value(T03), diff = std::max(0.1, Value(T04));
  const int mode = IntValue(FRDC260 || IntValue(R1B) != 0 ? R1A : R01);

  bool cooling = false;
  if (!mainOn) {
    FState = 1;
    FDefrostSecs = FDripSecs = -1;
  } else if (FDefrostSecs >= 0) {
    FState = 7;
    FDefrostSecs += dt;
    FCoil += 0.2 * dt;
    if (FCoil >= Value(D43)) EndDefrost();
    else if (FDefrostSecs > kMaxDefrostSecs) {
      FMaxDefrostLatched = true;
      EndDefrost();
    }
  } else if (FDripSecs >= 0) {
    FState = 10;
    FDripSecs -= dt;
    if (FDripSecs < 0) FDripSecs = -1;
  } else if (forcedClose) {
    FState = 14;
  } else if (forcedCool) {
    FState = 15;
    cooling = true;
  } else {
    // On/off thermostat around the reference.
    if (FRoom > ref + diff) FCalling = true;
    else if (FRoom < ref) FCalling = false;
    cooling = FCalling;
    FState = cooling ? (mode == 2 ? 28 : 19) : 20;
    FSinceDefrost += dt;
    if (FSinceDefrost > FDefrostInterval) StartDefrost();
  }

  FValve = cooling ? std::clamp(50.0 + 10.0 * (FRoom - ref) + Noise(2), 5.0, 100.0) : 0.0;
  const double evapTarget = cooling ? kEvapTarget : FRoom;
  FEvap += (evapTarget - FEvap) * std::min(1.0, dt / 30.0);
  if (FDefrostSecs < 0) FCoil += (FEvap - FCoil) * std::min(1.0, dt / 20.0);
  const double coilPull = FDefrostSecs >= 0 ? 0.2 : (cooling ? 1.0 : 0.1);
  FRoom += ((kAmbient - FRoom) / kLossTau + coilPull * (FCoil - FRoom) / kCoolTau) * dt;
  FProduct += (FRoom - FProduct) * std::min(1.0, dt / 600.0);
  if (mainOn) FRunSecs += dt;
  FCoolingSecs = cooling ? FCoolingSecs + dt : 0;

  // Alarms: checked once a second, raised after the condition lasted, cleared with hysteresis.
  FUntilAlarmCheck -= dt;
  if (FUntilAlarmCheck <= 0) {
    FUntilAlarmCheck = 1;
    if (mainOn && FRoom > ref + 8) FHighSecs += 1;
    else if (FRoom < ref + 6) FHighSecs = 0;
    SetAlarm(AlarmA59, mainOn && FHighSecs >= 30);
    SetAlarm(AlarmA60, mainOn && FRoom < ref - 5);
    SetAlarm(AlarmA63, FMaxDefrostLatched);
  }
  WriteReadOuts();
}

void TRdc210Device::StartDemo() {
  // A DX evaporator with electric defrost, switched on: the room starts a few degrees
  // above its reference so that the thermostat calls at once, it cycles every few
  // minutes, and the first defrost comes after two.
  SetValue(R01, 2);
  SetValue(R1A, 2);
  SetValue(D1A, 2);
  SetValue(T04, 1.0);
  SetValue(M01, 1);
  FDefrostInterval = 180.0;
  FSinceDefrost = 60.0;
  FRoom = Value(T03) + 3.0;
  FProduct = FRoom - 1.0;
  WriteReadOuts();
}

void TRdc210Device::WriteReadOuts() {
  const bool mainOn = IntValue(M01) != 0;
  const double sh = std::max(0.0, (FRoom - 2.0) - FEvap) * (FValve > 0 ? 0.6 : 1.0);
  // Evaporating pressure (gauge) of a typical refrigerant at the evaporating temperature.
  const double pe = std::clamp(std::exp(10.3 - 2350.0 / (FEvap + 273.15)) - 1.013, -1.0, 60.0);
  SetValue(S01, pe + Noise(0.005));
  SetValue(S02, FEvap);
  SetValue(S03, FRoom + Noise(0.02));
  SetValue(S04, FEvap + sh);
  SetValue(S05, sh);
  SetValue(S06, 6.0);
  SetValue(S07, FRoom + 0.3 + Noise(0.05));
  SetValue(S08, FRoom - 0.2 + Noise(0.05));
  SetValue(S09, FRoom + Noise(0.05));
  SetValue(S10, FProduct);
  SetValue(S11, FCoil);
  SetValue(S16, FValve);
  SetValue(SW1, FValve);
  SetValue(S1A, FState);
  SetValue(S2A, FDefrostSecs >= 0 ? 1 : 0);
  SetValue(S17, FCoolingSecs / 60.0);
  SetValue(S18, FDefrostSecs >= 0 ? 0 : std::max(0.0, (FDefrostInterval - FSinceDefrost) / 60.0));
  SetValue(S19, FDefrostCount);
  SetValue(S20, FLastDefrostMin);
  SetValue(S21, mainOn && FDefrostSecs < 0 ? 100 : 0);
  SetValue(S22, FRunSecs / 3600.0);
  SetValue(S23, mainOn ? 1 : 0);
  SetValue(S29, Value(T03));
  SetValue(S32, kEvapTarget);
  SetValue(M02, mainOn ? 1 : 0);
  int active = 0;
  for (uint16_t a = kAlarmWords; a <= kAlarmWords + 2; ++a) active += __builtin_popcount(FBank->Get(a));
  SetValue(PAA, active);
}

// Kept across runs: the stored settings (never the passwords) and the clock offset.
std::vector<std::string> TRdc210Device::SaveState() const {
  std::vector<std::string> lines;
  lines.push_back("clock " + std::to_string(FClockOffset));
  for (int label = 0; label < FParams->Count(); ++label) {
    const TModbusParameter* p = FParams->Params(label);
    if (!p->FBackup || p->FRO || p->FAddr == 0 || IsAlarmRow(p) || IsPasswordRow(label) || !RowValid(label))
      continue;
    lines.push_back("reg " + std::to_string(p->FAddr) + " " + std::to_string(FBank->Get(p->FAddr)));
  }
  return lines;
}

void TRdc210Device::RestoreState(const std::vector<std::string>& lines) {
  for (const std::string& l : lines) {
    auto num = [&](size_t from, size_t to, long long& v) {
      auto [p, ec] = std::from_chars(l.data() + from, l.data() + to, v);
      return ec == std::errc() && p == l.data() + to;
    };
    long long a = 0, v = 0;
    if (l.rfind("clock ", 0) == 0) {
      if (num(6, l.size(), v)) FClockOffset = v;
      continue;
    }
    if (l.rfind("reg ", 0) != 0) continue;
    const size_t blank = l.find(' ', 4);
    if (blank == std::string::npos || !num(4, blank, a) || !num(blank + 1, l.size(), v)) continue;
    if (a < 0 || a > 65535 || v < 0 || v > 65535) continue;
    const int label = FRowOfRegister[a];
    if (label < 0 || FReadOnly.count(static_cast<uint16_t>(a)) || IsPasswordRow(label)) continue;
    FBank->Set(static_cast<uint16_t>(a), static_cast<uint16_t>(v));
    if (MirrorValid(label)) FBank->Set(FParams->Items(label)->FAltAddr, static_cast<uint16_t>(v));
  }
  WriteReadOuts();
}

}  // namespace kv::sim
