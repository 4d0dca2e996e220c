// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <string>
#include <vector>

#include "sim/modbus_server.h"
#include "sim/sim_device.h"

namespace kv::devsim {

struct TSerialLink {
  std::string Path;
  int Baud = 38400;
  char Parity = 'E';
  int StopBits = 1;
};

// Everything the command line chose. Options are a table (see devsim_options.cpp), so
// that device families and their options join by adding rows.
struct TTcpLink {
  std::string Host;
  int Port = 0;
};

enum class TFamily { Map, RDC210, RDC260, QVA };

struct TOptions {
  bool Help = false;
  std::string MapFile;
  // Every --tcp link; the first one and the serial line serve the same controllers,
  // every further link controllers of its own.
  std::vector<TTcpLink> Tcp;
  std::vector<TSerialLink> Serial;
  TFamily Family = TFamily::Map;
  bool VersionGiven = false;
  sim::TSimIdentity Identity;
  // --id-version: controllers whose software differs from --version (id -> major, minor).
  std::vector<std::pair<int, std::pair<int, int>>> IdVersions;
  sim::TSimSecrets Secrets;
  std::string PasswordFile;
  std::string StateFile;
  std::string ImageFile;
  // Where a flashing program (a test's stand-in) hands over new software.
  std::string FlashFile;
  uint32_t Seed = 1;
  bool Freeze = false;
  // Simulated seconds per real second of the process (1..3600).
  double Speed = 1.0;
  // A running cold room for demonstrations instead of a controller fresh from the factory.
  bool Demo = false;
  int RebootMs = 3000;
  // QVA test hooks: block -> the next block it is answered with once.
  std::vector<std::pair<int, int>> AskBlock;
  std::vector<int> Ids;
  std::vector<sim::TFault> Faults;
  std::string LogFile;
  int MaxClients = sim::TModbusSimServer::kDefaultMaxClients;  // per TCP link
};

// False with a message on a bad command line.
// Environment variables are read by the caller (getenv) and passed in, so that tests
// of the parser need no process environment.
bool ParseOptions(const std::vector<std::string>& args, TOptions& options, std::string& error);
// Takes the passwords from the environment variables and the password file; false with a
// message (that never contains a password) on a bad value or an unreadable file.
bool LoadSecrets(TOptions& options, const char* serviceEnv, const char* commissioningEnv, std::string& error);
// "2.05" is 2, 5; "2.10" is 2, 10; "13.8" is 13, 80 as in the catalogue's notation.
bool ParseVersion(const std::string& text, int& major, int& minor);
// "2024-W12-3": ISO week date (year, week 1-53, day 1-7).
bool ParseWeekDate(const std::string& text, sim::TSimIdentity& identity);
// "080G1234": digits, one letter, digits.
bool ParseCodeNumber(const std::string& text, sim::TSimIdentity& identity);
inline constexpr const char* kServicePasswordEnv = "KELVANTO_DEVSIM_SERVICE_PASSWORD";
inline constexpr const char* kCommissioningPasswordEnv = "KELVANTO_DEVSIM_COMMISSIONING_PASSWORD";
std::string HelpText();

}  // namespace kv::devsim
