// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/devsim/devsim_options.h"

#include <cctype>
#include <charconv>
#include <fstream>
#include <functional>

namespace kv::devsim {

namespace {

// Parses a whole decimal string as int and accepts a leading minus, but no leading '+' or spaces.
// Trailing text fails the end-pointer test: "12x" stops at 'x' and gives false. An empty string or
// a value beyond int range also gives false.
bool ToInt(const std::string& s, int& v) {
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  return !s.empty() && ec == std::errc() && p == s.data() + s.size();
}

// Same as ToInt for uint32_t, where from_chars takes no minus sign. "4294967296" is out of range
// and gives false.
bool ToUInt32(const std::string& s, uint32_t& v) {
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  return !s.empty() && ec == std::errc() && p == s.data() + s.size();
}

// One command-line option: parsing looks it up by Name, and HelpText prints Name, Arg and Help.
// Apply gets the value (empty for a flag) and the options to fill. It returns false to stop
// parsing, with the message set in its third argument.
struct TOptionRow {
  const char* Name;
  const char* Arg;  // nullptr: a flag without argument
  const char* Help;
  std::function<bool(const std::string&, TOptions&, std::string&)> Apply;
};

// --baud, --parity and --stop change the most recent --serial. Before any --serial, this creates a
// link with an empty Path, which ParseOptions rejects once all options are read.
TSerialLink& LastSerial(TOptions& o) {
  if (o.Serial.empty()) o.Serial.emplace_back();
  return o.Serial.back();
}

// Built once on first use. Row order is also the order of the help text.
const std::vector<TOptionRow>& Rows() {
  static const std::vector<TOptionRow> rows = {
      {"--help", nullptr, "show this text", [](const std::string&, TOptions& o, std::string&) { return o.Help = true; }},
      {"--map", "FILE", "register map: lines \"ADDR[-LAST] [VALUE]\", \"id N\" switches device, # comments",
       [](const std::string& v, TOptions& o, std::string&) { o.MapFile = v; return true; }},
      {"--tcp", "HOST:PORT",
       "serve Modbus TCP (port 0 picks a free port); repeat for further controllers, e.g. on "
       "127.0.0.2:502, 127.0.0.3:502",
       [](const std::string& v, TOptions& o, std::string& e) {
         // The last colon splits host from port. "::1:502" gives host "::1" and port 502, while
         // ":502" has the colon at 0 and is rejected for its empty host.
         const auto colon = v.rfind(':');
         TTcpLink l;
         // Port 0 passes the range test and is passed on to StartTcp unchanged.
         if (colon == std::string::npos || colon == 0 || !ToInt(v.substr(colon + 1), l.Port) || l.Port < 0 ||
             l.Port > 65535)
           return e = "--tcp needs HOST:PORT", false;
         l.Host = v.substr(0, colon);
         o.Tcp.push_back(l);
         return true;
       }},
      {"--serial", "PATH", "serve Modbus RTU on a serial device or pseudo-terminal",
       [](const std::string& v, TOptions& o, std::string&) {
         // Only Path is set here; Baud 38400, parity 'E' and one stop bit stay at their defaults
         // until later link options change them.
         o.Serial.push_back({v});
         return true;
       }},
      {"--baud", "N", "baud rate of the last --serial (default 38400)",
       [](const std::string& v, TOptions& o, std::string& e) {
         int b = 0;
         // ToInt already rejects non-numbers; zero and negative rates are refused here.
         if (!ToInt(v, b) || b <= 0) return e = "bad --baud", false;
         LastSerial(o).Baud = b;
         return true;
       }},
      {"--parity", "N|E|O", "parity of the last --serial (default E)",
       [](const std::string& v, TOptions& o, std::string& e) {
         if (v != "N" && v != "E" && v != "O") return e = "--parity takes N, E or O", false;
         // The parity is kept as its letter 'N', 'E' or 'O'.
         LastSerial(o).Parity = v[0];
         return true;
       }},
      {"--stop", "1|2", "stop bits of the last --serial (default 1)",
       [](const std::string& v, TOptions& o, std::string& e) {
         if (v != "1" && v != "2") return e = "--stop takes 1 or 2", false;
         // Turns the digit character into the count 1 or 2.
         LastSerial(o).StopBits = v[0] - '0';
         return true;
       }},
      {"--id", "LIST", "device ids served, comma separated (default 1)",
       [](const std::string& v, TOptions& o, std::string& e) {
         // The loop runs while pos <= size so that an empty last piece is still parsed and
         // rejected. "1,2" yields 1 at pos 0 and 2 at pos 2, then pos 4 ends the loop. "1," yields
         // 1, then an empty piece at pos 2 that fails ToInt. Repeated --id options add to the same
         // list.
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
       "inject a fault for device ID (0 = all): noreply, delay:MS, exception:CODE, badcrc, wrongid[:ID], drop, mismatch, "
       "clamp:MAX@REG (writes are answered as taken, but the registers keep at most MAX)",
       [](const std::string& v, TOptions& o, std::string& e) {
         // ParseFault sets the message itself on failure, so none is written here.
         sim::TFault f;
         if (!sim::ParseFault(v, f, e)) return false;
         o.Faults.push_back(f);
         return true;
       }},
      {"--family", "rdc210|rdc260|qva",
       "simulate controllers of this family built from the program's catalogue (without it: --map registers)",
       [](const std::string& v, TOptions& o, std::string& e) {
         // Names are matched exactly, case included.
         if (v == "rdc210") o.Family = TFamily::RDC210;
         else if (v == "rdc260") o.Family = TFamily::RDC260;
         else if (v == "qva") o.Family = TFamily::QVA;
         else return e = "--family takes rdc210, rdc260 or qva", false;
         return true;
       }},
      {"--version", "MAJOR.MINOR",
       "software version of the controllers (default 2.05; QVA 14.00); rows of other versions answer exception 02",
       [](const std::string& v, TOptions& o, std::string& e) {
         // Writes straight into Identity. VersionGiven keeps the QVA default of 14.00 in
         // ParseOptions from replacing this version, whatever the option order.
         if (!ParseVersion(v, o.Identity.Major, o.Identity.Minor)) return e = "--version takes MAJOR.MINOR", false;
         o.VersionGiven = true;
         return true;
       }},
      {"--id-version", "ID=MAJOR.MINOR",
       "software version of one controller, where it differs from --version (repeatable)",
       [](const std::string& v, TOptions& o, std::string& e) {
         // The first '=' splits id from version: "2=1.59" gives id 2 and version 1, 59.
         const auto eq = v.find('=');
         int id = 0, major = 0, minor = 0;
         if (eq == std::string::npos || !ToInt(v.substr(0, eq), id) || id < 1 || id > 247 ||
             !ParseVersion(v.substr(eq + 1), major, minor))
           return e = "--id-version takes ID=MAJOR.MINOR, e.g. 2=1.59", false;
         // Pairs are kept in command-line order. main applies every pair that matches an id, so
         // the last one given for an id wins.
         o.IdVersions.push_back({id, {major, minor}});
         return true;
       }},
      {"--code-number", "TEXT", "code number of the information block (default 080G1234)",
       [](const std::string& v, TOptions& o, std::string& e) {
         // ParseCodeNumber changes Identity only after all its checks pass.
         if (!ParseCodeNumber(v, o.Identity)) return e = "--code-number takes digits, a letter, digits", false;
         return true;
       }},
      {"--serial-number", "N", "serial number of the controllers (default 65538)",
       [](const std::string& v, TOptions& o, std::string& e) {
         if (!ToUInt32(v, o.Identity.Serial)) return e = "bad --serial-number", false;
         return true;
       }},
      {"--hardware", "MAJOR.MINOR", "hardware version (default 1.20)",
       [](const std::string& v, TOptions& o, std::string& e) {
         int major = 0, minor = 0;
         if (!ParseVersion(v, major, minor) || major > 600) return e = "bad --hardware", false;
         // Stores major*100 + minor. Both "1.20" and "1.2" give minor 20, so both give 120. The
         // major limit of 600 keeps the result at most 60099, below 65536.
         o.Identity.HardwareRaw = major * 100 + minor;
         return true;
       }},
      {"--production", "YYYY-Www-D",
       "QVA: production date in the serial number block, as an ISO week date (default 2024-W12-3)",
       [](const std::string& v, TOptions& o, std::string& e) {
         // Year, week and day are range-checked by ParseWeekDate; the week is not checked against
         // the weeks the given year has.
         if (!ParseWeekDate(v, o.Identity)) return e = "--production takes YYYY-Www-D, e.g. 2024-W12-3", false;
         return true;
       }},
      {"--password-file", "FILE",
       "passwords, one per line: \"service=N\" (QVA service access, 32-bit), \"commissioning=N\" (RDC210 "
       "level 3, G09); also taken from the environment variables KELVANTO_DEVSIM_SERVICE_PASSWORD and "
       "KELVANTO_DEVSIM_COMMISSIONING_PASSWORD. Without a service password no one gets QVA service access",
       [](const std::string& v, TOptions& o, std::string&) { o.PasswordFile = v; return true; }},
      {"--state", "FILE", "keep the controllers' settings (not their passwords) in FILE across runs",
       [](const std::string& v, TOptions& o, std::string&) { o.StateFile = v; return true; }},
      {"--image", "FILE",
       "QVA: the software image the controllers run (an update with it answers 65535); software "
       "taken by an update is written back to FILE",
       [](const std::string& v, TOptions& o, std::string&) { o.ImageFile = v; return true; }},
      {"--seed", "N", "seed of the simulated measurement noise, for repeatable runs (default 1)",
       [](const std::string& v, TOptions& o, std::string& e) {
         // The seed is mixed with link and id in main, so one value here gives each controller its
         // own repeatable noise.
         if (!ToUInt32(v, o.Seed)) return e = "bad --seed", false;
         return true;
       }},
      {"--demo", nullptr,
       "RDC210/RDC260: a running cold room for demonstrations (main switch on, DX control with "
       "electric defrost and the I/O assignment of that mode, the thermostat cycling within minutes "
       "and a defrost every few minutes); QVA: a valve in automatic operation following a live "
       "4-20 mA signal; settings kept with --state win",
       [](const std::string&, TOptions& o, std::string&) { return o.Demo = true; }},
      {"--speed", "N",
       "the simulated process runs N times faster than the clock (1..3600; 480 shows a night of a "
       "cold room in a minute)",
       [](const std::string& v, TOptions& o, std::string& e) {
         int n = 0;
         // Whole numbers only, stored into the double Speed.
         if (!ToInt(v, n) || n < 1 || n > 3600) return e = "bad --speed (1..3600)", false;
         o.Speed = n;
         return true;
       }},
      {"--freeze", nullptr, "the simulated process stands still: registers change only through requests",
       [](const std::string&, TOptions& o, std::string&) { return o.Freeze = true; }},
      {"--qva-fault", "askblock=B:N",
       "QVA, for tests of the software transfer: answer block B once with next block N instead of B+1 "
       "(repeatable)",
       [](const std::string& v, TOptions& o, std::string& e) {
         // rfind(prefix, 0) tests that v starts with "askblock=". "askblock=3:7" gives b = 3 and n
         // = 7, the first ':' ending B. B stops at 65534 so that B+1 is still at most 65535.
         const std::string prefix = "askblock=";
         const auto colon = v.find(':');
         int b = 0, n = 0;
         if (v.rfind(prefix, 0) != 0 || colon == std::string::npos ||
             !ToInt(v.substr(prefix.size(), colon - prefix.size()), b) || !ToInt(v.substr(colon + 1), n) || b < 1 ||
             b > 65534 || n < 0 || n > 65535)
           return e = "--qva-fault takes askblock=B:N", false;
         o.AskBlock.emplace_back(b, n);
         return true;
       }},
      {"--flash-file", "FILE",
       "stands in for a flashing program on the first link: lines \"ID=MAJOR.MINOR\" written to FILE put "
       "software of that version on the controller with that ID, which restarts with that version's "
       "registers at their factory values; the file is removed once read (a QVA also takes the version "
       "from software it receives that starts with the line \"version=MAJOR.MINOR\")",
       [](const std::string& v, TOptions& o, std::string&) { o.FlashFile = v; return true; }},
      {"--reboot-ms", "MS", "QVA: how long a restart keeps the controller silent (default 3000)",
       [](const std::string& v, TOptions& o, std::string& e) {
         // Parsed straight into RebootMs; 0 to 600000 ms are accepted.
         if (!ToInt(v, o.RebootMs) || o.RebootMs < 0 || o.RebootMs > 600000) return e = "bad --reboot-ms", false;
         return true;
       }},
      {"--max-clients", "N", "TCP clients served at once per link (default 32); further ones are closed at once",
       [](const std::string& v, TOptions& o, std::string& e) {
         // Parsed straight into MaxClients and then range-checked.
         if (!ToInt(v, o.MaxClients) || o.MaxClients < 1 || o.MaxClients > 1000)
           return e = "--max-clients takes 1 to 1000", false;
         return true;
       }},
      {"--log", "FILE", "append one line per request received (time, id, function, start, count)",
       [](const std::string& v, TOptions& o, std::string&) { o.LogFile = v; return true; }},
  };
  return rows;
}

}  // namespace

// Reads each option as "--name value" or "--name=value", then applies defaults and checks between
// options. A value taken as the next argument is never split at '='. An inline one is split at its
// first '=': "--id-version=2=1.59" gives name "--id-version" and value "2=1.59". An argument not
// starting with "--" is never split, so it can only be an unknown option. Parsing stops at the
// first bad option, which may leave options partly filled.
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
    // Every argument in this position must name an option; there are no positional arguments.
    if (!row) return error = "unknown option " + name, false;
    if (row->Arg && !inlineValue) {
      // A missing argument is reported with the row's Arg text, e.g. "--baud needs N".
      if (i + 1 >= args.size()) return error = name + " needs " + row->Arg, false;
      value = args[++i];
    }
    if (!row->Apply(value, options, error)) return false;
  }
  // Devices default to id 1 only when no --id was given at all.
  if (options.Ids.empty()) options.Ids.push_back(1);
  // Runs after every option is read, so the QVA default version holds however --family and
  // --version are ordered.
  if (options.Family == TFamily::QVA && !options.VersionGiven) {
    options.Identity.Major = 14;
    options.Identity.Minor = 0;
  }
  if (options.Family != TFamily::Map && !options.MapFile.empty())
    return error = "--map and --family exclude each other", false;
  // --help alone needs no link; every other run must serve something.
  if (!options.Help && options.Tcp.empty() && options.Serial.empty())
    return error = "nothing to serve: give --tcp and/or --serial", false;
  // An empty Path comes from LastSerial, when --baud, --parity or --stop came before any --serial.
  for (const auto& s : options.Serial)
    if (s.Path.empty()) return error = "--baud/--parity/--stop given before --serial", false;
  return true;
}

// Minor uses the catalogue's notation, where one digit means tens. "2.05" gives 2, 5; "13.8" gives
// 13, 8*10 = 80; "2.100" is rejected for three minor digits. A minus sign passes ToInt but fails
// the < 0 tests.
bool ParseVersion(const std::string& text, int& major, int& minor) {
  const auto dot = text.find('.');
  if (dot == std::string::npos) return false;
  const std::string a = text.substr(0, dot), b = text.substr(dot + 1);
  if (b.empty() || b.size() > 2 || !ToInt(a, major) || !ToInt(b, minor) || major < 0 || minor < 0) return false;
  if (b.size() == 1) minor *= 10;
  return major <= 65535;
}

// The year is the first four characters and the week runs from index 6 to the next dash.
// "2024-W12-3" has that dash at 8, giving week "12" and day "3". The size test guarantees indices
// 4 and 5 exist, and a lowercase 'w' is also accepted.
bool ParseWeekDate(const std::string& text, sim::TSimIdentity& identity) {
  // YYYY-Www-D
  if (text.size() < 10 || text[4] != '-' || (text[5] != 'W' && text[5] != 'w')) return false;
  const auto dash = text.find('-', 6);
  if (dash == std::string::npos) return false;
  int year = 0, week = 0, day = 0;
  if (!ToInt(text.substr(0, 4), year) || !ToInt(text.substr(6, dash - 6), week) || !ToInt(text.substr(dash + 1), day))
    return false;
  if (year < 2000 || year > 2099 || week < 1 || week > 53 || day < 1 || day > 7) return false;
  identity.ProductionYear = year;
  identity.ProductionWeek = week;
  identity.ProductionDay = day;
  return true;
}

// Splits at the first non-digit, which must be a letter. "080G1234" gives i = 3, CodeNum1 80
// (leading zeros are not kept), letter 'G' and CodeNum3 1234. Nothing after the letter fails
// ToInt, and a string without a letter fails the i test.
bool ParseCodeNumber(const std::string& text, sim::TSimIdentity& identity) {
  size_t i = 0;
  while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
  if (i == 0 || i >= text.size() || !std::isalpha(static_cast<unsigned char>(text[i]))) return false;
  int a = 0, c = 0;
  if (!ToInt(text.substr(0, i), a) || !ToInt(text.substr(i + 1), c) || a > 65535 || c > 65535) return false;
  identity.CodeNum1 = a;
  identity.CodeLetter = text[i];
  identity.CodeNum3 = c;
  return true;
}

// Environment values are read first, then file lines. Each take assigns, so a password in the file
// replaces the one from the environment, and a later line replaces an earlier one. Messages name
// which password failed, never its value.
bool LoadSecrets(TOptions& o, const char* serviceEnv, const char* commissioningEnv, std::string& error) {
  // Trims trailing '\r' and spaces so that files with CRLF line ends or trailing blanks still
  // parse.
  auto take = [&](const std::string& value, const char* what, std::optional<uint32_t>& into) {
    uint32_t v = 0;
    std::string t = value;
    while (!t.empty() && (t.back() == '\r' || t.back() == ' ')) t.pop_back();
    if (!ToUInt32(t, v)) return error = std::string("the ") + what + " password is no number", false;
    into = v;
    return true;
  };
  // An unset (null) or empty variable is skipped, not treated as a bad value.
  if (serviceEnv && *serviceEnv && !take(serviceEnv, "service", o.Secrets.Service)) return false;
  if (commissioningEnv && *commissioningEnv && !take(commissioningEnv, "commissioning", o.Secrets.Commissioning))
    return false;
  if (!o.PasswordFile.empty()) {
    std::ifstream in(o.PasswordFile);
    if (!in) return error = "cannot read " + o.PasswordFile, false;
    std::string line;
    int n = 0;
    while (std::getline(in, line)) {
      ++n;
      // Empty lines and lines starting with '#' are skipped; n still counts them, so reported
      // numbers are 1-based file lines.
      if (line.empty() || line[0] == '#') continue;
      const auto eq = line.find('=');
      // A line without '=' gets an empty key and fails as "unknown key".
      const std::string key = eq == std::string::npos ? std::string() : line.substr(0, eq);
      const bool ok = key == "service"         ? take(line.substr(eq + 1), "service", o.Secrets.Service)
                      : key == "commissioning" ? take(line.substr(eq + 1), "commissioning", o.Secrets.Commissioning)
                                               : (error = "unknown key", false);
      if (!ok) return error = o.PasswordFile + " line " + std::to_string(n) + ": " + error, false;
    }
  }
  // Checked after both sources, so the value that finally holds must be 1 to 999 wherever it came
  // from.
  if (o.Secrets.Commissioning && (*o.Secrets.Commissioning < 1 || *o.Secrets.Commissioning > 999))
    return error = "the commissioning password must be 1 to 999", false;
  return true;
}

// Builds the help from the same rows the parser uses. Each "  name arg" head is padded to 34
// columns; a longer head, such as the one for --fault, is followed by a single space.
std::string HelpText() {
  std::string t =
      "Usage: kelvanto-devsim [options]\n"
      "Simulates devices on Modbus TCP and Modbus RTU. Prints one line \"ready ...\" per link\n"
      "once it listens; stops cleanly on SIGINT or SIGTERM.\n"
      "With --family it simulates RDC210, RDC260 or QVA controllers, one per --id on every link;\n"
      "without it, it serves the plain registers of a --map file (or every register as 0).\n\nOptions:\n";
  for (const auto& r : Rows()) {
    std::string head = std::string("  ") + r.Name + (r.Arg ? std::string(" ") + r.Arg : std::string());
    if (head.size() < 34) head.resize(34, ' ');
    t += head + " " + r.Help + "\n";
  }
  return t;
}

}  // namespace kv::devsim
