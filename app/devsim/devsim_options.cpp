// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/devsim/devsim_options.h"

#include <charconv>
#include <functional>

namespace kv::devsim {

namespace {

bool ToInt(const std::string& s, int& v) {
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  return !s.empty() && ec == std::errc() && p == s.data() + s.size();
}

struct TOptionRow {
  const char* Name;
  const char* Arg;  // nullptr: a flag without argument
  const char* Help;
  std::function<bool(const std::string&, TOptions&, std::string&)> Apply;
};

TSerialLink& LastSerial(TOptions& o) {
  if (o.Serial.empty()) o.Serial.emplace_back();
  return o.Serial.back();
}

const std::vector<TOptionRow>& Rows() {
  static const std::vector<TOptionRow> rows = {
      {"--help", nullptr, "show this text", [](const std::string&, TOptions& o, std::string&) { return o.Help = true; }},
      {"--map", "FILE", "register map: lines \"ADDR[-LAST] [VALUE]\", \"id N\" switches device, # comments",
       [](const std::string& v, TOptions& o, std::string&) { o.MapFile = v; return true; }},
      {"--tcp", "HOST:PORT", "serve Modbus TCP (port 0 picks a free port)",
       [](const std::string& v, TOptions& o, std::string& e) {
         const auto colon = v.rfind(':');
         if (colon == std::string::npos || colon == 0 || !ToInt(v.substr(colon + 1), o.TcpPort) || o.TcpPort < 0 ||
             o.TcpPort > 65535)
           return e = "--tcp needs HOST:PORT", false;
         o.TcpHost = v.substr(0, colon);
         return true;
       }},
      {"--serial", "PATH", "serve Modbus RTU on a serial device or pseudo-terminal",
       [](const std::string& v, TOptions& o, std::string&) {
         o.Serial.push_back({v});
         return true;
       }},
      {"--baud", "N", "baud rate of the last --serial (default 38400)",
       [](const std::string& v, TOptions& o, std::string& e) {
         int b = 0;
         if (!ToInt(v, b) || b <= 0) return e = "bad --baud", false;
         LastSerial(o).Baud = b;
         return true;
       }},
      {"--parity", "N|E|O", "parity of the last --serial (default E)",
       [](const std::string& v, TOptions& o, std::string& e) {
         if (v != "N" && v != "E" && v != "O") return e = "--parity takes N, E or O", false;
         LastSerial(o).Parity = v[0];
         return true;
       }},
      {"--stop", "1|2", "stop bits of the last --serial (default 1)",
       [](const std::string& v, TOptions& o, std::string& e) {
         if (v != "1" && v != "2") return e = "--stop takes 1 or 2", false;
         LastSerial(o).StopBits = v[0] - '0';
         return true;
       }},
      {"--id", "LIST", "device ids served, comma separated (default 1)",
       [](const std::string& v, TOptions& o, std::string& e) {
         size_t pos = 0;
         while (pos <= v.size()) {
           auto comma = v.find(',', pos);
           if (comma == std::string::npos) comma = v.size();
           int id = 0;
           if (!ToInt(v.substr(pos, comma - pos), id) || id < 1 || id > 247) return e = "--id takes ids 1 to 247", false;
           o.Ids.push_back(id);
           pos = comma + 1;
         }
         return true;
       }},
      {"--fault", "ID:KIND[:ARG][@FIRST[-LAST]]",
       "inject a fault for device ID (0 = all): noreply, delay:MS, exception:CODE, badcrc, wrongid[:ID], drop, mismatch",
       [](const std::string& v, TOptions& o, std::string& e) {
         sim::TFault f;
         if (!sim::ParseFault(v, f, e)) return false;
         o.Faults.push_back(f);
         return true;
       }},
      {"--log", "FILE", "append one line per request received (time, id, function, start, count)",
       [](const std::string& v, TOptions& o, std::string&) { o.LogFile = v; return true; }},
  };
  return rows;
}

}  // namespace

bool ParseOptions(const std::vector<std::string>& args, TOptions& options, std::string& error) {
  for (size_t i = 0; i < args.size(); ++i) {
    std::string name = args[i], value;
    bool inlineValue = false;
    if (auto eq = name.find('='); eq != std::string::npos && name.rfind("--", 0) == 0) {
      value = name.substr(eq + 1);
      name.erase(eq);
      inlineValue = true;
    }
    const TOptionRow* row = nullptr;
    for (const auto& r : Rows())
      if (name == r.Name) row = &r;
    if (!row) return error = "unknown option " + name, false;
    if (row->Arg && !inlineValue) {
      if (i + 1 >= args.size()) return error = name + " needs " + row->Arg, false;
      value = args[++i];
    }
    if (!row->Apply(value, options, error)) return false;
  }
  if (options.Ids.empty()) options.Ids.push_back(1);
  if (!options.Help && options.TcpPort < 0 && options.Serial.empty())
    return error = "nothing to serve: give --tcp and/or --serial", false;
  for (const auto& s : options.Serial)
    if (s.Path.empty()) return error = "--baud/--parity/--stop given before --serial", false;
  return true;
}

std::string HelpText() {
  std::string t =
      "Usage: kelvanto-devsim [options]\n"
      "Simulates devices on Modbus TCP and Modbus RTU. Prints one line \"ready ...\" per link\n"
      "once it listens; stops cleanly on SIGINT or SIGTERM.\n\nOptions:\n";
  for (const auto& r : Rows()) {
    std::string head = std::string("  ") + r.Name + (r.Arg ? std::string(" ") + r.Arg : std::string());
    if (head.size() < 34) head.resize(34, ' ');
    t += head + " " + r.Help + "\n";
  }
  return t;
}

}  // namespace kv::devsim
