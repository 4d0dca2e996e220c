// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/rdc210_device.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "devices/rdc210/rdc210_catalogue.h"
#include "devices/rdc210/rdc210_labels.h"
#include "devices/rdc210/rdc210_properties.h"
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

// What the register of an I/O function follows in the simulated room.
enum TIOSignal {
  sigZero,        // an input nothing is wired to, an output the room never uses
  sigOne,         // an enabling input that is always closed
  sigMainSwitch,  // the main switch input follows the main switch
  sigForcedClose,
  sigForcedCool,
  sigAlarmOut,    // the alarm relay: any alarm active
  sigLiquidLine,  // liquid solenoids and pulse valves: open while cooling
  sigHotGas,      // hot-gas and drain valves: open during a hot-gas defrost
  sigDefrost,     // defrost heater, drip tray, water valve: on during a defrost
  sigDefrostSeq,  // defrost sequence status: defrost and drip-off
  sigSuction,     // wet-return / suction valves: open while running, shut for a defrost
  sigCoolStatus,
  sigFan,         // evaporator fans: stopped during defrost and drip-off
  sigRoomAir, sigAir2, sigAir3, sigAlarmAir, sigProduct, sigCoil, sigPressure, sigSuctionPipe,
  sigAirInlet, sigCurrent, sigVoltage, sigValveFeedback, sigOpenFeedback, sigHeatTip,
  sigValvePercent,  // modulating liquid valves, %
  sigSuctionPercent, sigHotGasPercent, sigFanPercent,
};

int SignalOf(const QString& name) {
  static const std::map<QString, int> kSignals = {
      {"DI_MainSw", sigMainSwitch},     {"DI_CoolOnOff", sigOne},         {"DI_DefAllowed", sigOne},
      {"DI_WDX_Enable", sigOne},        {"DI_ForceClose", sigForcedClose}, {"DI_ForceCool", sigForcedCool},
      {"DO_AL", sigAlarmOut},           {"DO_LL1", sigLiquidLine},        {"DO_LL2", sigLiquidLine},
      {"DO_LL3", sigLiquidLine},        {"DO_LL4", sigLiquidLine},        {"DO_LL5", sigLiquidLine},
      {"DO_LL6", sigLiquidLine},        {"DO_HG11", sigHotGas},           {"DO_HG12", sigHotGas},
      {"DO_HG21", sigHotGas},           {"DO_HG22", sigHotGas},           {"DO_HG3", sigHotGas},
      {"DO_HG4", sigHotGas},            {"DO_HG5", sigHotGas},            {"DO_DR1", sigHotGas},
      {"DO_DR2", sigHotGas},            {"DO_WR11", sigSuction},          {"DO_WR12", sigSuction},
      {"DO_WR21", sigSuction},          {"DO_WR22", sigSuction},          {"DO_WR3", sigSuction},
      {"DO_WR4", sigSuction},           {"DO_WR5", sigSuction},           {"DO_ME4", sigSuction},
      {"DO_ME5", sigSuction},           {"DO_HGD", sigDefrost},           {"DO_CO1", sigCoolStatus},
      {"DO_DE1", sigDefrost},           {"DO_DE2", sigDefrostSeq},        {"DO_Fa1", sigFan},
      {"DO_Fa2", sigFan},               {"DO_WAV", sigDefrost},           {"DO_HSP", sigLiquidLine},
      {"AI_Air", sigRoomAir},           {"AI_Air2", sigAir2},             {"AI_Air3", sigAir3},
      {"AI_Alarm_Air", sigAlarmAir},    {"AI_Prod_Temp", sigProduct},     {"AI_Def_Temp", sigCoil},
      {"AI_Pe_Suction", sigPressure},   {"AI_S2_Temp", sigSuctionPipe},   {"AI_S3_Temp", sigAirInlet},
      {"AI_S4_Temp", sigCoil},          {"AI_S5_Temp", sigCoil},          {"AI_S6_Temp", sigRoomAir},
      {"AI_Ref_Current", sigCurrent},   {"AI_Ref_Volt", sigVoltage},      {"AI_Ref_Current_T0", sigCurrent},
      {"AI_Ref_Volt_T0", sigVoltage},   {"AI_RH", sigCurrent},            {"AI_LL_feedback", sigValveFeedback},
      {"AI_WR_feedback", sigOpenFeedback}, {"AI_HG_feedback", sigOpenFeedback}, {"AI_TempSensor", sigRoomAir},
      {"AI_PressSensor", sigPressure},  {"AI_HS_temp", sigHeatTip},       {"AO_ME1", sigSuctionPercent},
      {"AO_ME2", sigSuctionPercent},    {"AO_SUM", sigSuctionPercent},    {"AO_HGM", sigHotGasPercent},
      {"AO_LL6", sigValvePercent},      {"AO_SUI", sigValvePercent},      {"AO_LI6", sigValvePercent},
      {"AO_FA1", sigFanPercent},        {"AO_FA2", sigFanPercent},
  };
  auto it = kSignals.find(name);
  return it == kSignals.end() ? sigZero : it->second;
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
  // Built again for new software: nothing of the previous version's map stays.
  FReadOnly.clear();
  FRowOfRegister.assign(65536, -1);
  FRowOfMirror.assign(65536, -1);
  FIOTableRegs.clear();
  FIOPoints.clear();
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

  // The I/O assignment tables, and the live value of every I/O function this version has.
  FIOProps = CreateRDC210FamilyProperties(FRDC260 ? dtRDC260 : dtRDC210);
  FIOProps->SetVersion(TDeviceVersion{major, minor});
  auto table = [&](uint16_t first, int count) {
    bank.Map(first, static_cast<uint16_t>(first + count - 1), 0);
    for (int i = 0; i < count; ++i) FIOTableRegs.push_back(static_cast<uint16_t>(first + i));
  };
  table(kFirstDIConfig, kNumDI);
  table(kDIPolarity, 1);
  table(kFirstDOConfig, kNumDO);
  table(kDOPolarity, 1);
  table(kFirstAIConfig, kNumAI);
  table(kFirstAIType, kNumAI);
  table(kFirstAIMin, kNumAI);
  table(kFirstAIMax, kNumAI);
  table(kFirstAOConfig, kNumAO);
  AssignDefaultIO(bank);
  for (TIOKind kind : {ioDigitalIn, ioDigitalOut, ioAnalogIn, ioAnalogOut}) {
    TModBusIOList* list = FIOProps->IOHandler(kind)->IOList();
    for (int i = 0; i < list->Count(); ++i) {
      const TModBusIO* io = list->IO(i);
      if (io->FAddr < kFirstIOValue || io->FAddr > kLastIOValue || !io->ValidItem()) continue;
      bank.Map(io->FAddr, io->FAddr, 0);
      FReadOnly.insert(io->FAddr);
      FIOPoints.push_back({io->FAddr, io, SignalOf(io->Name())});
    }
  }
  FFactoryImage = bank;
  return bank;
}

void TRdc210Device::RunSoftware(int major, int minor) {
  FIdentity.Major = major;
  FIdentity.Minor = minor;
  // Built detached, so that the factory values (not those of the old software) count.
  TRegisterBank* bank = FBank;
  FBank = nullptr;
  const TRegisterBank fresh = BuildImage();
  FBank = bank;
  *FBank = fresh;
  FDirty = true;
}

void TRdc210Device::AssignDefaultIO(TRegisterBank& bank) {
  // The controller's settings decide which functions exist; Value reads the factory
  // values while the device is not yet attached to its bank.
  TModbusParameterList* params = FIOProps->Params();
  for (int l = 0; l < params->Count() && l < FParams->Count(); ++l) params->Items(l)->FValue = float(Value(l));
  const bool oldOffline = Offline();
  SetOffline(false);
  auto put = [&](uint16_t first, const TWordList& words) {
    for (size_t i = 0; i < words.size(); ++i) bank.Set(static_cast<uint16_t>(first + i), words[i]);
  };
  for (TIOKind kind : {ioDigitalIn, ioDigitalOut, ioAnalogIn, ioAnalogOut}) {
    TIOHandler* h = FIOProps->IOHandler(kind);
    h->DefaultIOConfig();
    TIOConfigTables t;
    h->BuildIOConfigTables(t);
    const TIOConfigAddresses& a = h->FIOConfigAddr;
    switch (kind) {
      case ioDigitalIn:
        put(a.FirstDIConfigAddr, t.Map);
        put(a.DIPolarityAddr, {t.Polarity});
        break;
      case ioDigitalOut:
        put(a.FirstDOConfigAddr, t.Map);
        put(a.DOPolarityAddr, {t.Polarity});
        break;
      case ioAnalogIn:
        put(a.FirstAIConfigAddr, t.Map);
        put(a.FirstAITypeAddr, t.Types);
        put(a.FirstAIMinAddr, t.Mins);
        put(a.FirstAIMaxAddr, t.Maxs);
        break;
      case ioAnalogOut: put(a.FirstAOConfigAddr, t.Map); break;
    }
  }
  SetOffline(oldOffline);
}

double TRdc210Device::EvapPressure() const {
  // Gauge pressure of a typical refrigerant at the evaporating temperature.
  return std::clamp(std::exp(10.3 - 2350.0 / (FEvap + 273.15)) - 1.013, -1.0, 60.0);
}

double TRdc210Device::Superheat() const { return std::max(0.0, (FRoom - 2.0) - FEvap) * (FValve > 0 ? 0.6 : 1.0); }

double TRdc210Device::IOValue(int signal) const {
  const bool mainOn = IntValue(M01) != 0;
  const bool defrost = FDefrostSecs >= 0, drip = FDripSecs >= 0;
  const bool hotGas = defrost && IntValue(D1A) == 1;
  const bool cooling = FValve > 0;
  const bool fans = mainOn && !defrost && !drip;
  switch (signal) {
    case sigOne: return 1;
    case sigMainSwitch: return mainOn ? 1 : 0;
    case sigForcedClose: return IntValue(R06) != 0 ? 1 : 0;
    case sigForcedCool: return IntValue(R07) != 0 ? 1 : 0;
    case sigAlarmOut: return Value(PAA) > 0 ? 1 : 0;
    case sigLiquidLine:
    case sigCoolStatus: return cooling ? 1 : 0;
    case sigHotGas: return hotGas ? 1 : 0;
    case sigDefrost: return defrost ? 1 : 0;
    case sigDefrostSeq: return defrost || drip ? 1 : 0;
    case sigSuction: return mainOn && !defrost ? 1 : 0;
    case sigFan: return fans ? 1 : 0;
    case sigRoomAir: return FRoom;
    case sigAir2: return FRoom + 0.3;
    case sigAir3: return FRoom - 0.2;
    case sigAlarmAir: return FRoom;
    case sigProduct: return FProduct;
    case sigCoil: return FCoil;
    case sigPressure: return EvapPressure();
    case sigSuctionPipe: return FEvap + Superheat();
    case sigAirInlet: return FRoom + 1.5;
    case sigCurrent: return 12.0;
    case sigVoltage: return 5.0;
    case sigValveFeedback: return 4.0 + 0.16 * FValve;
    case sigOpenFeedback: return mainOn && !defrost ? 20.0 : 4.0;
    case sigHeatTip: return FEvap + 3.0;
    case sigValvePercent: return FValve;
    case sigSuctionPercent: return mainOn && !defrost ? 100 : 0;
    case sigHotGasPercent: return hotGas ? 100 : 0;
    case sigFanPercent: return fans ? 100 : 0;
    default: return 0;
  }
}

void TRdc210Device::WriteIOValues() {
  for (const TIOPoint& p : FIOPoints) FBank->Set(p.Addr, EncodeWord(*p.IO, float(IOValue(p.Signal))));
}

void TRdc210Device::BeforeRead(uint16_t first, uint16_t count) {
  const uint32_t last = uint32_t(first) + count - 1;
  if (first <= kLastIOValue && last >= kFirstIOValue) WriteIOValues();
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
    if (a >= kFirstDIConfig && a <= kFirstAIMax + kNumAI &&
        std::find(FIOTableRegs.begin(), FIOTableRegs.end(), a) != FIOTableRegs.end())
      FDirty = true;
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
  // The I/O assignment goes back to the one of the factory settings.
  for (uint16_t a : FIOTableRegs) FBank->Set(a, FFactoryImage.Get(a));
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
  // A controller commissioned for this mode carries the matching I/O assignment.
  AssignDefaultIO(*FBank);
  // The read-outs show a running room from the first request on, even when frozen.
  Tick(0.0);
}

void TRdc210Device::WriteReadOuts() {
  const bool mainOn = IntValue(M01) != 0;
  const double sh = Superheat();
  const double pe = EvapPressure();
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
  // The wet-return / suction-line valve stands open while the room runs, shut for a defrost.
  SetValue(S28, mainOn && FDefrostSecs < 0 ? 100 : 0);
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
  // The I/O assignment belongs to the settings: without it a restored mode would meet
  // the factory assignment.
  for (uint16_t a : FIOTableRegs) lines.push_back("reg " + std::to_string(a) + " " + std::to_string(FBank->Get(a)));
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
    if (std::find(FIOTableRegs.begin(), FIOTableRegs.end(), a) != FIOTableRegs.end()) {
      FBank->Set(static_cast<uint16_t>(a), static_cast<uint16_t>(v));
      continue;
    }
    if (label < 0 || FReadOnly.count(static_cast<uint16_t>(a)) || IsPasswordRow(label)) continue;
    FBank->Set(static_cast<uint16_t>(a), static_cast<uint16_t>(v));
    if (MirrorValid(label)) FBank->Set(FParams->Items(label)->FAltAddr, static_cast<uint16_t>(v));
  }
  WriteReadOuts();
}

}  // namespace kv::sim
