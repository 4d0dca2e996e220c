// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <string>
#include <vector>

#include "sim/modbus_server.h"

namespace kv::devsim {

struct TSerialLink {
  std::string Path;
  int Baud = 38400;
  char Parity = 'E';
  int StopBits = 1;
};

// Everything the command line chose. Options are a table (see devsim_options.cpp), so
// that device families and their options join by adding rows.
struct TOptions {
  bool Help = false;
  std::string MapFile;
  std::string TcpHost;
  int TcpPort = -1;  // -1: no TCP link
  std::vector<TSerialLink> Serial;
  std::vector<int> Ids;
  std::vector<sim::TFault> Faults;
  std::string LogFile;
};

// False with a message on a bad command line.
bool ParseOptions(const std::vector<std::string>& args, TOptions& options, std::string& error);
std::string HelpText();

}  // namespace kv::devsim
