// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <memory>
#include <random>
#include <set>
#include <vector>

#include "sim/sim_device.h"

namespace kv {
class TDeviceProperties;
class TModbusParameterList;
class TModbusItem;
class TModBusIO;
}  // namespace kv

namespace kv::sim {

// A simulated RDC210 evaporator controller (or RDC260), built from the same catalogue
// the program uses: every row valid for the chosen software version holds its factory
// value, the others answer exception 02. Behind the registers runs a small cold room:
// an evaporator that cools the air while the thermostat asks for it, defrosts that heat
// the coil, alarms raised and cleared by what happens.
class TRdc210Device : public TSimDevice {
 public:
  TRdc210Device(bool rdc260, const TSimIdentity& identity, const TSimSecrets& secrets, uint32_t seed);
  ~TRdc210Device() override;

  TRegisterBank BuildImage() override;
  void BeforeRead(uint16_t first, uint16_t count) override;
  uint8_t CheckWrite(uint16_t first, const std::vector<uint16_t>& values) override;
  void AfterWrite(uint16_t first, const std::vector<uint16_t>& values) override;
  void Tick(double seconds) override;
  std::vector<std::string> SaveState() const override;
  void RestoreState(const std::vector<std::string>& lines) override;
  void StartDemo() override;
  void RunSoftware(int major, int minor) override;

  // Registers of the clock and alarm words.
  static constexpr uint16_t kClockRead = 1807;
  static constexpr uint16_t kClockWrite = 1809;
  static constexpr uint16_t kAlarmWords = 1900;
  static constexpr uint16_t kDeviceType = 5001;
  // The quick-application menu (software 1.60 and later).
  static constexpr uint16_t kQuickApplMenu = 3470;
  // The live values of the I/O functions (input readings, output states), one register
  // per function from here to the last analogue output.
  static constexpr uint16_t kFirstIOValue = 17501;
  static constexpr uint16_t kLastIOValue = 18109;

 private:
  // The value of a row as the device holds it (decoded from its register).
  double Value(int label) const;
  int IntValue(int label) const { return static_cast<int>(Value(label) + (Value(label) < 0 ? -0.5 : 0.5)); }
  // Stores a row's value (and its mirror) when the row exists in this version.
  void SetValue(int label, double value);
  bool RowValid(int label) const;
  bool MirrorValid(int label) const;
  uint16_t Encode(int label, double value) const;
  void FactoryReset();
  void StartDefrost();
  void EndDefrost();
  void SetAlarm(int label, bool on);
  void WriteReadOuts();
  double Noise(double amplitude);
  // The assignment a controller gives its I/O functions for its current settings: every
  // function shown now on its own channel, the relay functions on their reserved outputs
  // (the same rule the program applies when it resets an assignment to default).
  void AssignDefaultIO(TRegisterBank& bank);
  // The live I/O values, brought up to date before they are read.
  void WriteIOValues();
  double IOValue(int signal) const;
  // Evaporating pressure (gauge) and superheat of the simulated coil.
  double EvapPressure() const;
  double Superheat() const;

  bool FRDC260;
  TSimIdentity FIdentity;
  TSimSecrets FSecrets;
  std::mt19937 FRandom;
  std::unique_ptr<TModbusParameterList> FParams;
  TRegisterBank FFactoryImage;
  std::set<uint16_t> FReadOnly;               // registers that refuse writes
  std::vector<int> FRowOfRegister;            // main register -> row, -1
  std::vector<int> FRowOfMirror;              // mirror register -> row, -1
  int64_t FClockOffset = 0;                   // device clock minus the PC's local time, s
  // The program's own description of this controller, for its I/O functions and rules.
  std::unique_ptr<TDeviceProperties> FIOProps;
  struct TIOPoint {
    uint16_t Addr;
    const TModBusIO* IO;
    int Signal;  // what the function's register follows
  };
  std::vector<TIOPoint> FIOPoints;             // functions valid for this version
  std::vector<uint16_t> FIOTableRegs;          // registers of the assignment tables

  // The simulated cold room.
  double FRoom = 6.0;         // air temperature, °C
  double FProduct = 4.0;      // product temperature, °C
  double FEvap = 6.0;         // evaporating temperature, °C
  double FCoil = 6.0;         // coil surface (defrost sensor), °C
  double FValve = 0.0;        // liquid valve opening, %
  bool FCalling = true;       // thermostat asks for cooling
  int FState = 1;             // control state S1A
  double FDefrostSecs = -1;   // time into the running defrost, < 0: none
  double FDripSecs = -1;      // time left of the drip-off period, < 0: none
  double FSinceDefrost = 0;   // s since the last defrost ended
  double FDefrostInterval = 3600.0;  // s between automatic defrosts
  double FCoolingSecs = 0;    // s of cooling in the current period
  double FRunSecs = 0;        // s with the main switch on
  int FDefrostCount = 0;
  double FLastDefrostMin = 0;
  double FHighSecs = 0;       // s above the high-temperature limit
  bool FMaxDefrostLatched = false;
  double FUntilAlarmCheck = 0;
};

}  // namespace kv::sim
