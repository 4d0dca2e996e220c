// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/cli/cli_commands.h"

#include "app/cli/cli_session.h"

namespace kv::cli {

// These runners are declared here so the table can hold their addresses. RunIdentify, RunRead,
// RunWrite and RunScan are defined in cli_device_commands.cpp, in the same namespace.
TExitStatus RunIdentify(const TCliArgs& args, TOutput& out);
TExitStatus RunRead(const TCliArgs& args, TOutput& out);
TExitStatus RunWrite(const TCliArgs& args, TOutput& out);
TExitStatus RunScan(const TCliArgs& args, TOutput& out);
TExitStatus RunShow(const TCliArgs& args, TOutput& out);
TExitStatus RunDiff(const TCliArgs& args, TOutput& out);
TExitStatus RunDiagram(const TCliArgs& args, TOutput& out);
TExitStatus RunRecord(const TCliArgs& args, TOutput& out);
TExitStatus RunExportCsv(const TCliArgs& args, TOutput& out);
TExitStatus RunMobileExport(const TCliArgs& args, TOutput& out);
TExitStatus RunMobileImport(const TCliArgs& args, TOutput& out);
TExitStatus RunLog(const TCliArgs& args, TOutput& out);
TExitStatus RunUpdateDevice(const TCliArgs& args, TOutput& out);

// The table is built once, on the first call, and lives until the program ends. References and
// pointers into it, such as those FindCommand hands out, therefore stay valid. The vector's order
// is the order in which ProgramHelp lists the commands.
const std::vector<TCommand>& Commands() {
  // Each entry fills TCommand's fields in order: name, synopsis, summary, help text, option defs,
  // whether the link options apply, the lowest and highest number of positional arguments, and the
  // runner. In the option defs the fourth value, true for show's --param, lets the option be given
  // more than once. An empty placeholder makes the option a flag, as with write's --dry-run, so
  // Parse rejects "--dry-run=x".
  static const std::vector<TCommand> commands = {
      {"identify", "LINK", "probe the device type and print the information block",
       "Probes the device-type register and reads the information block, as the connection page does.\n"
       "Text: the information lines (\"Software version\", \"Hardware version\", \"Serial number\",\n"
       "\"Code number\", \"Device type\"; \"Production date\" for a QVA).\n"
       "JSON: address, device_type_id, family (rdc210|rdc260|qva), device_type, software_version,\n"
       "hardware_version, serial_number, code_number, production_date (QVA only).",
       {},
       true, 0, 0, RunIdentify},
      {"read", "LINK --out FILE.kvset [--family rdc210|rdc260|qva] [--password-env VAR]",
       "read all settings of a device into a configuration file",
       "Detects the family (or checks the one given), refuses software newer than supported, reads\n"
       "every parameter and the I/O configuration and saves a configuration file of one device.\n"
       "An I/O assignment that does not fit the functions in use is reset to the default, with\n"
       "the program's message on standard error.\n"
       "QVA: when it reports an access level below \"Service\", service access with the service\n"
       "password from the environment variable VAR (one attempt; a refused password reads nothing).\n"
       "JSON: the keys of identify, plus file, parameters (number of rows read), io_messages.",
       {{"out", "FILE.kvset", "the configuration file to write"},
        {"family", "rdc210|rdc260|qva", "the family the device must be"},
        {"password-env", "VAR", "environment variable that holds the QVA service password"}},
       true, 0, 0, RunRead},
      {"write", "LINK FILE.kvset [--device N] [--password-env VAR] [--turn-off-main-switch] [--dry-run] [--only-changed] [--verify]",
       "write one device of a configuration file to a device",
       "Writes the settings as \"Write settings\" does: the rows the family's pages show that are\n"
       "visible, valid for the device's software, writable and not excluded from a global write,\n"
       "the family's priority rows first; never the connection settings or commands.\n"
       "RDC210/RDC260: refused while the main switch is on unless --turn-off-main-switch (it is not\n"
       "turned on again); the commissioning password (environment variable VAR, 1 to 999) must\n"
       "match the controller's; from software 1.60 on the application menu is set to user; then\n"
       "the I/O configuration is written (a file without I/O sections: the default assignment for its\n"
       "settings and the controller's software). The whole write is checked first: a wrong password,\n"
       "the main switch on, or an I/O assignment that cannot be written sends nothing.\n"
       "QVA: service access as for read, with the service password from VAR; the RS-485 and\n"
       "Ethernet connection settings are left out; a complete write ends with \"Previously configured\"\n"
       "(ID102) := 1.\n"
       "Succeeds only when every request completed without error within --max-wait per step.\n"
       "--dry-run checks the write in full (password, main switch, I/O assignment), reads the device's\n"
       "settings and prints the plan: the rows that change (device value -> new value) and the rows\n"
       "left out whose value differs, with the reason; nothing is sent. --only-changed reads the device\n"
       "first and sends only the rows (and I/O tables) that differ from what it holds. --verify reads\n"
       "every written row back and prints each one the device holds otherwise (clamped, refused,\n"
       "changed by another setting); exit status 5 when there is one.\n"
       "Every write that sent something is added to the write log (see the log command).\n"
       "JSON: the keys of identify, plus file, device, only_changed and parameters (number of rows\n"
       "written); with --verify verified and differences: [{code, caption, unit, written, read}];\n"
       "with --dry-run instead dry_run, only_changed, parameters, changes, io_tables and rows:\n"
       "[{code, caption, unit, device (null when not read), new, written, changes, note}].",
       {{"device", "N", "the device of the file, counted from 0 (default 0)"},
        {"password-env", "VAR", "environment variable that holds the password"},
        {"turn-off-main-switch", "", "turn the controller's main switch off before writing"},
        {"dry-run", "", "print what the write would change and send nothing"},
        {"only-changed", "", "send only the rows that differ from the device's values"},
        {"verify", "", "read the written rows back; exit status 5 when one differs"}},
       true, 1, 1, RunWrite},
      {"scan", "LINK --from A --to B", "list the supported devices in a range of addresses",
       "Probes every address from A to B (serial device IDs, or IPv4 addresses with --tcp, whose port\n"
       "is used; its host may be left out: --tcp :502) and lists the supported devices found.\n"
       "JSON: devices: [{address, device_type_id, family, device_type}].",
       {{"from", "A", "first address"}, {"to", "B", "last address"}},
       true, 0, 0, RunScan},
      {"show", "FILE.kvset [--device N] [--param CODE]...", "print the settings of a configuration file",
       "Prints every parameter (or the ones named) with code, name, value with unit and visibility,\n"
       "then the I/O assignment by channel.\n"
       "JSON: file, device, family, parameters: [{code, name, value, unit, visible}],\n"
       "io: [{channel, code, function, signal_type (analog inputs)}].",
       {{"device", "N", "the device of the file, counted from 0 (default 0)"},
        {"param", "CODE[,CODE...]", "only these parameters (repeatable)", true}},
       false, 1, 1, RunShow},
      {"diff", "FILE.kvset[:N] FILE.kvset[:N]...", "compare the settings of devices in configuration files",
       "Compares device N (from 0, default 0) of each file as the comparison of settings does: the\n"
       "parameters shown by at least one device that are written by a global write, are no status\n"
       "rows or commands, not read-only and not unique to a device; texts compared without regard\n"
       "to case. Differing rows are marked with \"*\". Exit status 0 when equal, 4 when they differ.\n"
       "JSON: family, columns, parameters: [{code, name, values, differs}], io: [{channel, values,\n"
       "differs}], differences (number of differing rows).",
       {},
       false, 2, -1, RunDiff},
      {"diagram", "FILE.kvset [--device N] --out FILE.pdf", "draw the wiring diagram of an RDC210/RDC260",
       "Writes the diagram request for the device's I/O assignment and runs lintrace (beside this\n"
       "program). Fails when the PDF was not created.\n"
       "JSON: file, device, pdf.",
       {{"device", "N", "the device of the file, counted from 0 (default 0)"}, {"out", "FILE.pdf", "the PDF to write"}},
       false, 1, 1, RunDiagram},
      {"record", "LINK --params CODE,CODE,... --interval-ms N (--samples N | --seconds S) --out FILE.kvacq",
       "record live values of a device into an acquisition file",
       "Polls the parameters named every N ms (at least) with the acquisition core and records them\n"
       "into an acquisition file (.kvacq with its sample file beside it), until N samples or S\n"
       "seconds are done or Ctrl+C stops it cleanly. With --auto-store FOLDER --project NAME\n"
       "instead of --out the files are named as the desktop program names automatic recordings.\n"
       "JSON: file, samples, interrupted.",
       {{"params", "CODE,CODE,...", "the parameters to record"},
        {"interval-ms", "N", "minimum time between samples (default 1000)"},
        {"samples", "N", "stop after N samples"},
        {"seconds", "S", "stop after S seconds"},
        {"out", "FILE.kvacq", "the acquisition file to write"},
        {"auto-store", "FOLDER", "name the files automatically in FOLDER"},
        {"project", "NAME", "project name of automatically named files"}},
       true, 0, 0, RunRecord},
      {"export-csv", "FILE.kvacq --out FILE.csv [--delimiter D] [--time T] [--from TIME --to TIME]",
       "export a recording as delimited text",
       "Writes the curves of a recording as delimited text: a header line, then one line per sample.\n"
       "--delimiter semicolon|comma|tab|space|CHAR (default semicolon); --time default|sample|seconds|\n"
       "custom:FORMAT (FORMAT as \"yyyy/mm/dd hh:nn:ss\"); --from and --to \"yyyy-mm-dd hh:nn:ss\" limit\n"
       "the rows. Numbers use the user's decimal separator. Samples without a valid time are left out\n"
       "and counted on standard error.\n"
       "JSON: file, csv, skipped (samples left out).",
       {{"out", "FILE.csv", "the text file to write"},
        {"delimiter", "D", "column delimiter"},
        {"time", "T", "form of the time column"},
        {"from", "TIME", "first time exported"},
        {"to", "TIME", "last time exported"}},
       false, 1, 1, RunExportCsv},
      {"mobile-export", "FILE.kvset [--device N] --out FILE.kelvantomobile",
       "write QVA settings into an exchange file of the Kelvanto Mobile app",
       "Writes the settings of a QVA configuration as the exchange file of the mobile app: every\n"
       "setting with an exchange text (no commands, read-outs or second registers). Configuration\n"
       "files keep no device software version, so the file carries the newest supported one.\n"
       "JSON: file, device, out, parameters (number of rows exported).",
       {{"device", "N", "the device of the file, counted from 0 (default 0)"},
        {"out", "FILE.kelvantomobile", "the exchange file to write"}},
       false, 1, 1, RunMobileExport},
      {"mobile-import", "FILE.kelvantomobile --into FILE.kvset [--device N]",
       "take the settings of a Kelvanto Mobile exchange file into a QVA configuration",
       "Applies the parameters of an exchange file of the mobile app to device N of a QVA\n"
       "configuration file and saves that file (a missing file is made as one QVA with factory\n"
       "settings). Nothing is sent to a device: use write for that. A file of newer QVA software\n"
       "than supported, or without valid parameters, is refused and nothing is changed.\n"
       "JSON: file, into, device, created.",
       {{"into", "FILE.kvset", "the QVA configuration file to change"},
        {"device", "N", "the device of the file, counted from 0 (default 0)"}},
       false, 1, 1, RunMobileImport},
      {"log", "[--serial N] [--since DATE] [--until DATE] [--file FILE]", "list the writes of the write log",
       "Lists the writes recorded in this user's write log (WriteLog.jsonl in the program's data folder,\n"
       "or $KV_DATA_DIR), oldest first: time, user, device, serial number, software, link, file, result,\n"
       "and each row written with the device's value before and the value written. --serial keeps the\n"
       "writes to one device, --since and --until (yyyy-mm-dd, local days, both included) a period.\n"
       "Lines of the log that cannot be read (cut off by a crash) are skipped and named on standard error.\n"
       "JSON: file, entries (as the log holds them: time, user, family, serial, software, hardware,\n"
       "codeNumber, link, deviceId, file, rows: [{code, caption, unit, old, new}], result, message,\n"
       "verified, differences: [{code, caption, unit, written, read}]), problems.",
       {{"serial", "N", "only writes to the device with this serial number"},
        {"since", "DATE", "only writes on this day (yyyy-mm-dd) or later"},
        {"until", "DATE", "only writes on this day (yyyy-mm-dd) or earlier"},
        {"file", "FILE", "read this log instead of the user's"}},
       false, 0, 0, RunLog},
      {"update-device", "LINK (--package FILE [--sha256 HEX] | --check) [--password-env VAR] [--flasher PROGRAM]",
       "put new software on a device",
       "Puts new software on the device as the desktop program's update dialogs do. A QVA takes it\n"
       "over Modbus block by block, after service access (service password from the environment\n"
       "variable VAR), manual operation and update mode; an RDC210/RDC260 (--serial only) through\n"
       "the flashing program (default: Tessaflash beside kelvanto-cli), which gets the serial port,\n"
       "the parity and the device ID; its output goes to standard error.\n"
       "--package FILE: a package at hand (with --sha256, only when it has that checksum).\n"
       "--check: asks the update server of the settings (General/UpdateServer of the desktop\n"
       "program's settings file, or --server) for the family's newest software; only a download\n"
       "that matches the checksum of the version file is used, and only when it is newer than\n"
       "the software the device runs.\n"
       "Afterwards the device is given --restart-ms to take the software and restart, then it is\n"
       "identified again (tried for up to --max-wait, default 120000 ms).\n"
       "Exit status 0 when the device took the software, also when the QVA says it already runs\n"
       "it (result \"equal\") or the update server has nothing newer (result \"up_to_date\"); with\n"
       "--check the device must then run the version the server announced. A package that is\n"
       "missing, malformed or does not match its checksum is refused before anything is sent.\n"
       "JSON: address, family, device_type, software_version_before, server_version (--check),\n"
       "package, result (updated|equal|up_to_date), software_version.",
       {{"package", "FILE", "the package to put on the device"},
        {"sha256", "HEX", "the package's SHA-256; refused when it differs"},
        {"check", "", "download the newest software from the update server"},
        {"server", "URL", "the update server instead of the one in the settings"},
        {"password-env", "VAR", "environment variable that holds the QVA service password"},
        {"flasher", "PROGRAM", "the flashing program for an RDC210/RDC260"},
        {"restart-ms", "MS", "time the device is given to restart (default 30000)"}},
       true, 0, 0, RunUpdateDevice},
  };
  // By these entries, write, show, diagram, export-csv, mobile-export and mobile-import take
  // exactly one positional argument, and diff takes two or more (MaxArgs -1). The remaining
  // commands take none. The Link flag is set for identify, read, write, scan, record and
  // update-device.
  return commands;
}

// This is a linear, case-sensitive search on the exact name. The first match is returned, and
// nullptr for an unknown name, which is the same answer TCliArgs::Parse expects of defsOf for an
// unknown command.
const TCommand* FindCommand(const QString& name) {
  for (const TCommand& c : Commands())
    if (c.Name == name) return &c;
  return nullptr;
}

namespace {
// Builds one line per option: an indented "--name", followed by the placeholder when the option
// takes a value, then the help text. The heads are padded so that the help texts form one column.
QString OptionLines(const std::vector<TOptionDef>& defs) {
  QString t;
  for (const TOptionDef& o : defs) {
    // Example: --out with "FILE.kvset" gives "  --out FILE.kvset" (18 characters); a flag such as
    // --verify gets no placeholder.
    QString head = QStringLiteral("  --") + o.Name + (o.Arg.isEmpty() ? QString() : QLatin1Char(' ') + o.Arg);
    // Padding to 32 characters and the separating space start every help text after 33 characters.
    // A head of 32 characters or more is not padded, so its help follows after the single space
    // and leaves the column.
    if (head.size() < 32) head = head.leftJustified(32);
    // Each line ends in a newline, so callers can append the whole block directly after a heading
    // of their own.
    t += head + QLatin1Char(' ') + o.Help + QLatin1Char('\n');
  }
  return t;
}
}  // namespace

// Assembles the general help in a fixed order: usage and purpose, one line per command with its
// summary, the link options, then the fixed text on global options, passwords, progress output and
// exit statuses.
QString ProgramHelp() {
  QString t = QStringLiteral(
      "Usage: kelvanto-cli [--json] COMMAND [options]\n"
      "Headless commissioning of RDC210/RDC260 and QVA controllers over Modbus RTU and Modbus TCP.\n\n"
      "Commands:\n");
  // Names are padded to 13 characters, the length of the longest names (mobile-export,
  // mobile-import, update-device). For example, "identify" gets five spaces, and every summary
  // starts after 16 characters.
  for (const TCommand& c : Commands()) t += QStringLiteral("  %1 %2\n").arg(c.Name.leftJustified(13), c.Summary);
  // The link options come from LinkOptionDefs, not from the table, because several commands share
  // them.
  t += QStringLiteral(
      "\nLINK (commands that talk to a device):\n");
  // OptionLines pads these heads in the same way as the commands' own options.
  t += OptionLines(LinkOptionDefs());
  // The exit statuses listed here are written out by hand and match the values of TExitStatus. The
  // text is not derived from the enum, so a change to one does not carry over to the other.
  t += QStringLiteral(
      "\nGlobal options:\n"
      "  --json                           print one JSON document on standard output (keys per command:\n"
      "                                   kelvanto-cli COMMAND --help); on failure {\"error\", \"exit_status\"}\n"
      "  --verbose                        on failure, every cause on its own line (with --json: errors)\n"
      "  --help                           this text, or the help of a command\n\n"
      "Passwords are read only from the environment variable named by --password-env.\n"
      "Progress goes to standard error.\n"
      "Exit status: 0 success, 1 communication or device error, 2 usage error, 3 file error,\n"
      "4 settings differ (diff), 5 the device holds other values than were written (write --verify).\n");
  return t;
}

// Builds the command's help: a usage line with its synopsis, a blank line and the table's help
// text, then its own options if it has any and the link options if Link is set. Example: diff has
// neither, so its help ends after the text. identify has no options of its own but still gets the
// LINK block.
QString CommandHelp(const TCommand& c) {
  // The table's help texts end without a newline; the format string adds it.
  QString t = QStringLiteral("Usage: kelvanto-cli [--json] %1 %2\n\n%3\n").arg(c.Name, c.Synopsis, c.Help);
  // The Options heading appears only when there are options, so a command without any shows no
  // empty heading.
  if (!c.Options.empty()) t += QStringLiteral("\nOptions:\n") + OptionLines(c.Options);
  // The link options follow the command's own options, each under its own heading.
  if (c.Link) t += QStringLiteral("\nLINK:\n") + OptionLines(LinkOptionDefs());
  return t;
}

}  // namespace kv::cli
