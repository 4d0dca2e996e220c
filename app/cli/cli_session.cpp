// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/cli/cli_session.h"

#include <QFileInfo>

#include <iostream>

#include "base/ini_file.h"
#include "base/translate.h"

namespace kv::cli {

// Each entry gives the option name, its value placeholder and its help text.
std::vector<TOptionDef> LinkOptionDefs() {
  return {
      {"serial", "PORT", "serial port of the RS-485 adapter (Modbus RTU)"},
      {"baud", "N", "baud rate (default 38400)"},
      {"parity", "none|odd|even", "parity (default even)"},
      {"stop", "1|2", "stop bits (default 1)"},
      {"id", "N", "Modbus device ID on the serial line (default 1)"},
      {"tcp", "HOST[:PORT]", "Modbus TCP instead: IPv4 address and port (default port 502)"},
      {"timeout", "MS", "reply time-out in milliseconds (default 1000)"},
      {"retries", "N", "attempts per request (default 5)"},
      {"max-wait", "MS", "longest wait for one step of requests (default 60000; all parameters 120000)"},
  };
}

bool ParseIPv4(const QString& text, quint32& address) {
  const QString t = text.trimmed();
  if (t.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) {
    address = 0x7F000001u;
    return true;
  }
  const QStringList parts = t.split(QLatin1Char('.'));
  if (parts.size() != 4) return false;
  quint32 n = 0;
  for (const QString& p : parts) {
    bool ok = false;
    const uint v = p.toUInt(&ok);
    // Each part must be 1 to 3 characters and at most 255: "0001" parses as 1 but is rejected for
    // its length.
    if (!ok || v > 255 || p.isEmpty() || p.size() > 3) return false;
    n = (n << 8) | v;
  }
  address = n;
  return true;
}

// Messages go to standard error through Printable, so each one stays on a single line.
void Progress(const QString& text) { std::cerr << Printable(text).toStdString() << std::endl; }

// Tabs, printable ASCII and everything above 0x9F are kept. Newline and CR become "\n" and "\r",
// and the other controls become \x with two hex digits, so ESC becomes "\x1b".
QString Printable(const QString& text) {
  QString out;
  out.reserve(text.size());
  for (const QChar c : text) {
    const char16_t u = c.unicode();
    if (u == u'\t' || (u >= 0x20 && u < 0x7F) || u > 0x9F) {
      out += c;
      continue;
    }
    switch (u) {
      case u'\n': out += QStringLiteral("\\n"); break;
      case u'\r': out += QStringLiteral("\\r"); break;
      default:
        // C0, DEL and the C1 controls, which some terminals take as escape sequences.
        out += QStringLiteral("\\x%1").arg(int(u), 2, 16, QLatin1Char('0'));
    }
  }
  return out;
}

// ---- the link ----

TCliLink::TCliLink(const TCliArgs& args) : TDeviceLink(FLink) {
  // Routes the link's progress messages through Progress.
  OnProgress = [](const QString& text) { kv::cli::Progress(text); };
  // The desktop program's defaults: its connection handler read from empty settings.
  FLink.LoadFromIni(TIniFile());
  // Exactly one of --serial and --tcp is required.
  const bool serial = args.Has("serial"), tcp = args.Has("tcp");
  if (serial == tcp) throw ECliError(esUsage, QStringLiteral("give either --serial PORT or --tcp HOST[:PORT]"));
  FTcp = tcp;
  FTimeoutMs = args.IntValue("timeout", 1000, 10, 600000);
  FLink.SetMaxRetries(quint32(args.IntValue("retries", 5, 1, 100)));
  FMaxWaitMs = args.IntValue("max-wait", 0, 100, 3600000);
  if (FTcp) {
    QString host = args.Value("tcp").trimmed();
    if (const int colon = int(host.lastIndexOf(QLatin1Char(':'))); colon >= 0) {
      bool ok = false;
      const uint port = host.mid(colon + 1).toUInt(&ok);
      if (!ok || port < 1 || port > 65535)
        throw ECliError(esUsage, QStringLiteral("--tcp: bad port in \"%1\"").arg(host));
      FTcpPort = quint16(port);
      host = host.left(colon);
    }
    // The scan replaces the host, so it may be left out there (":5020").
    if (host.isEmpty()) host = QStringLiteral("127.0.0.1");
    if (!ParseIPv4(host, FAddress))
      throw ECliError(esUsage, QStringLiteral("--tcp takes an IPv4 address, not \"%1\"").arg(host));
    FLink.SetModbusConnectionType(mctTCPIP);
    FLink.SetTCPIPPort(FTcpPort);
    // The one --timeout value is used for connecting, reading and the general time-out.
    FLink.SetConnectionTimeout(FTimeoutMs);
    FLink.SetReadTimeout(FTimeoutMs);
    FLink.SetTimeout(FTimeoutMs);
  } else {
    FSerialPort = args.Value("serial");
    FLink.SetModbusConnectionType(mctRS485);
    FLink.SetSerialPort(FSerialPort);
    const int baud = args.IntValue("baud", 38400, 110, 4000000);
    // Looks up the rate in the BaudRates table, and a match sets its index. With no match the
    // ordinal stays BaudRateCustom and the rate is set as a custom rate.
    int ordinal = TModbusConnectionHandler::BaudRateCustom;
    for (int i = 0; i < TModbusConnectionHandler::BaudRateCustom; ++i)
      if (TModbusConnectionHandler::BaudRates[i] == baud) ordinal = i;
    if (ordinal == TModbusConnectionHandler::BaudRateCustom) FLink.SetCustomBaudRate(baud);
    FLink.SetBaudRate(ordinal);
    const QString parity = args.Value("parity", QStringLiteral("even")).toLower();
    // Lower-cased first, so "EVEN" is accepted; none, odd and even are stored as 0, 1 and 2.
    if (parity == QLatin1String("none")) FLink.SetParity(0);
    else if (parity == QLatin1String("odd")) FLink.SetParity(1);
    else if (parity == QLatin1String("even")) FLink.SetParity(2);
    else throw ECliError(esUsage, QStringLiteral("--parity takes none, odd or even"));
    // --stop 1 or 2 is stored as 0 or 1.
    FLink.SetStopBits(args.IntValue("stop", 1, 1, 2) - 1);
    FLink.SetSendTimeout(quint32(FTimeoutMs));
    FLink.SetReceiveTimeout(quint32(FTimeoutMs));
    // The Modbus ID is 1 by default, within 1 to 247.
    FAddress = quint32(args.IntValue("id", 1, 1, 247));
  }
}

// ---- files ----

void CheckInputFile(const QString& fileName, const QString& what) {
  // A missing file and a path that exists but is not a regular file get different messages.
  const QFileInfo info(fileName);
  if (!info.exists()) throw ECliError(esFile, QStringLiteral("%1: no such %2").arg(fileName, what));
  // A FIFO or a device would block the read or never end.
  if (!info.isFile()) throw ECliError(esFile, QStringLiteral("%1: not a regular file").arg(fileName));
}

std::unique_ptr<TDevicePropertiesList> LoadConfiguration(const QString& fileName) {
  CheckInputFile(fileName, QStringLiteral("configuration file"));
  // A file whose type reads as dtUnknown still gets a list, built as dtRDC210. LoadFromFile is
  // passed dtUnknown, and on failure its message is used, or "not a configuration file" when that
  // message is empty.
  const TDeviceType t = TDevicePropertiesList::ReadDeviceType(fileName);
  auto list = std::make_unique<TDevicePropertiesList>(t == dtUnknown ? dtRDC210 : t, FamilyFactory());
  QString error;
  if (!list->LoadFromFile(fileName, dtUnknown, &error)) {
    error = error.simplified();
    throw ECliError(esFile, QStringLiteral("%1: %2").arg(fileName, error.isEmpty() ? QStringLiteral("not a configuration file") : error));
  }
  // A load with no devices, or with a null first device, is a file error.
  if (list->Count() == 0 || !list->Items(0))
    throw ECliError(esFile, QStringLiteral("%1: the file holds no device of a family this program knows").arg(fileName));
  return list;
}

TDeviceProperties* DeviceOfFile(const TDevicePropertiesList& list, int index, const QString& fileName) {
  // Devices are numbered from 0, so a file with 2 devices accepts only 0 and 1.
  if (index < 0 || index >= list.Count())
    throw ECliError(esUsage, QStringLiteral("%1 holds %2 device(s), numbered from 0: there is no device %3")
                                 .arg(fileName)
                                 .arg(list.Count())
                                 .arg(index));
  return list.Items(index);
}

// The secret is taken from the environment variable named by --password-env. It is trimmed, and a
// value that is empty or only whitespace counts as unset.
QByteArray PasswordFromEnvironment(const TCliArgs& args, const QString& purpose) {
  if (!args.Has("password-env"))
    throw ECliError(esUsage, QStringLiteral("%1 needs --password-env VAR (the name of an environment variable that holds it)")
                                 .arg(purpose));
  const QString var = args.Value("password-env");
  const QByteArray value = qgetenv(var.toLocal8Bit().constData());
  if (value.trimmed().isEmpty())
    throw ECliError(esUsage, QStringLiteral("the environment variable %1 (%2) is not set").arg(var, purpose));
  return value.trimmed();
}

}  // namespace kv::cli
