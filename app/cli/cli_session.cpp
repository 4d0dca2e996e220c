// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/cli/cli_session.h"

#include <QFileInfo>

#include <iostream>

#include "base/ini_file.h"
#include "base/translate.h"
#include "devices/qva/qva_catalogue.h"
#include "devices/qva/qva_properties.h"
#include "devices/rdc210/rdc210_properties.h"
#include "model/process_state.h"
#include "modbus/transaction_wait.h"

namespace kv::cli {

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

QString FamilyKey(TDeviceType t) {
  switch (t) {
    case dtRDC210: return QStringLiteral("rdc210");
    case dtRDC260: return QStringLiteral("rdc260");
    case dtQVA: return QStringLiteral("qva");
    default: return QString();
  }
}

TDeviceType FamilyFromKey(const QString& key) {
  const QString k = key.trimmed().toLower();
  if (k == QLatin1String("rdc210")) return dtRDC210;
  if (k == QLatin1String("rdc260")) return dtRDC260;
  if (k == QLatin1String("qva")) return dtQVA;
  return dtUnknown;
}

QString FamilyName(TDeviceType t) {
  switch (t) {
    case dtRDC210: return QString::fromUtf8(_("RDC 210"));
    case dtRDC260: return QString::fromUtf8(_("RDC 260"));
    case dtQVA: return QString::fromUtf8(_("QVA"));
    default: return QString::fromUtf8(_("Unknown"));
  }
}

TDeviceType FamilyOfTypeID(int typeID) {
  switch (typeID) {
    case kDeviceTypeRDC210: return dtRDC210;
    case kDeviceTypeRDC260: return dtRDC260;
    case kDeviceTypeQVA: return dtQVA;
    default: return dtUnknown;
  }
}

void NewestSupportedVersion(TDeviceType t, int& major, int& minor) {
  if (t == dtQVA) {
    major = qva::kNewestSupportedMajor;
    minor = qva::kNewestSupportedMinor;
  } else {
    major = 2;
    minor = 10;
  }
}

std::unique_ptr<TDeviceProperties> CreateFamilyProperties(TDeviceType t) {
  if (t == dtRDC210 || t == dtRDC260) return CreateRDC210FamilyProperties(t);
  if (t == dtQVA) return TQVAProperties::New();
  return nullptr;
}

TCreateDevicePropertiesObjectEvent FamilyFactory() {
  return [](TDevicePropertiesList*, TDeviceType t) { return CreateFamilyProperties(t); };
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
    if (!ok || v > 255 || p.isEmpty() || p.size() > 3) return false;
    n = (n << 8) | v;
  }
  address = n;
  return true;
}

void Progress(const QString& text) { std::cerr << Printable(text).toStdString() << std::endl; }

QString OneLine(const QString& text) {
  QStringList parts = text.split(QLatin1Char('\n'));
  for (QString& p : parts) p = p.trimmed();
  parts.removeAll(QString());
  return parts.join(QStringLiteral(" | "));
}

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

ECliError DeviceFailure(const QString& operation, const QStringList& causes) {
  QStringList lines;
  for (const QString& c : causes)
    if (const QString l = OneLine(c); !l.isEmpty()) lines << l;
  if (lines.isEmpty()) return ECliError(esDevice, operation + QStringLiteral(" failed"));
  QString message = operation + QStringLiteral(" failed: ") + lines.front();
  if (lines.size() > 1)
    message += QStringLiteral(" (and %1 more; --verbose lists them)").arg(lines.size() - 1);
  return ECliError(esDevice, message, lines);
}

// ---- the link ----

TCliLink::TCliLink(const TCliArgs& args) {
  // The desktop program's defaults: its connection handler read from empty settings.
  FLink.LoadFromIni(TIniFile());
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
    FLink.SetConnectionTimeout(FTimeoutMs);
    FLink.SetReadTimeout(FTimeoutMs);
    FLink.SetTimeout(FTimeoutMs);
  } else {
    FSerialPort = args.Value("serial");
    FLink.SetModbusConnectionType(mctRS485);
    FLink.SetSerialPort(FSerialPort);
    const int baud = args.IntValue("baud", 38400, 110, 4000000);
    int ordinal = TModbusConnectionHandler::BaudRateCustom;
    for (int i = 0; i < TModbusConnectionHandler::BaudRateCustom; ++i)
      if (TModbusConnectionHandler::BaudRates[i] == baud) ordinal = i;
    if (ordinal == TModbusConnectionHandler::BaudRateCustom) FLink.SetCustomBaudRate(baud);
    FLink.SetBaudRate(ordinal);
    const QString parity = args.Value("parity", QStringLiteral("even")).toLower();
    if (parity == QLatin1String("none")) FLink.SetParity(0);
    else if (parity == QLatin1String("odd")) FLink.SetParity(1);
    else if (parity == QLatin1String("even")) FLink.SetParity(2);
    else throw ECliError(esUsage, QStringLiteral("--parity takes none, odd or even"));
    FLink.SetStopBits(args.IntValue("stop", 1, 1, 2) - 1);
    FLink.SetSendTimeout(quint32(FTimeoutMs));
    FLink.SetReceiveTimeout(quint32(FTimeoutMs));
    FAddress = quint32(args.IntValue("id", 1, 1, 247));
  }
}

QString TCliLink::AddressText(quint32 address) const {
  if (!FTcp) return QString::number(address);
  return QStringLiteral("%1.%2.%3.%4").arg(address >> 24).arg((address >> 16) & 0xFF).arg((address >> 8) & 0xFF).arg(
      address & 0xFF);
}

QString TCliLink::DeviceText() const {
  if (FTcp) return QStringLiteral("device at %1:%2").arg(AddressText()).arg(FTcpPort);
  return QStringLiteral("device ID %1 on %2").arg(FAddress).arg(FSerialPort);
}

bool TCliLink::ConnectTo(quint32 address) {
  FAddress = address;
  if (FTcp) FLink.SetConnected(false);
  FLink.SetServerAddress(address);
  FLink.SetConnected(true);
  // Opening runs on the transaction thread; an empty wait lets it finish.
  WaitForTransactionsToFinish(FLink, {}, FTimeoutMs + 2000);
  return FLink.Connected();
}

void TCliLink::Connect() {
  if (!ConnectTo(FAddress))
    throw ECliError(esDevice, QStringLiteral("cannot open the link to the %1").arg(DeviceText()));
}

int TCliLink::ProbeType() {
  TDeviceTypeHandler type(&FLink);
  type.ClearDeviceTypeID();
  FLink.FastRS485ConnectionTimers(100);
  type.DownloadDeviceType();
  WaitForTransactionsToFinish(type, 10000);
  FLink.ResetRS485ConnectionTimers();
  if (type.HasErrors()) return 0;
  return type.DeviceTypeID();
}

TDeviceIdentity TCliLink::Identify(bool requireSupported) {
  TDeviceIdentity id;
  id.TypeID = ProbeType();
  if (id.TypeID <= 0) throw ECliError(esDevice, QStringLiteral("no device answers: %1").arg(DeviceText()));
  id.Family = FamilyOfTypeID(id.TypeID);
  if (id.Family == dtUnknown && requireSupported)
    throw ECliError(esDevice, QStringLiteral("%1 is no supported device (device type %2)").arg(DeviceText()).arg(id.TypeID));
  std::unique_ptr<TDeviceInfoHandler> info;
  if (id.Family == dtQVA) info = std::make_unique<TQVAInfoHandler>(&FLink);
  else info = std::make_unique<TWPXControllerInfoHandler>(&FLink);
  info->DownloadDeviceInfo();
  WaitOrFail(*info, *this, QStringLiteral("reading the information block"), 20000);
  info->FillInfoToLists(id.InfoHeaders, id.InfoValues, id.TypeID);
  id.SWVersion = info->SWVersion();
  id.HWVersion = info->HWVersion();
  id.SerialNumber = info->SerialNumber();
  id.CodeNumber = info->CodeNumber();
  id.Major = info->MajorVer();
  id.Minor = info->MinorVer();
  if (auto* q = dynamic_cast<TQVAInfoHandler*>(info.get())) {
    const QDate d = q->QVAInfo()->ProductionQDate();
    if (d.isValid()) id.ProductionDate = d.toString(Qt::ISODate);
    // A QVA always gets its production-date line, also when its serial number block
    // holds no valid week date.
    if (!id.InfoHeaders.contains(QString::fromUtf8(_("Production date")))) {
      id.InfoHeaders << QString::fromUtf8(_("Production date"));
      id.InfoValues << QStringLiteral("-");
    }
  }
  return id;
}

TDeviceIdentity TCliLink::IdentifyForTransfer(TDeviceType expected) {
  TDeviceIdentity id = Identify(true);
  if (expected != dtUnknown && id.Family != expected)
    throw ECliError(esDevice, QStringLiteral("the %1 is a %2, not a %3")
                                  .arg(DeviceText(), FamilyName(id.Family), FamilyName(expected)));
  int major = 0, minor = 0;
  NewestSupportedVersion(id.Family, major, minor);
  // A block without a version counts as the newest supported one.
  if (id.Major > 0) {
    if (id.Major > major || (id.Major == major && id.Minor > minor))
      throw ECliError(esDevice, QStringLiteral("%1: %2 %3")
                                    .arg(DeviceText(),
                                         QString::fromUtf8(_("Device software newer than expected. Please update")),
                                         QStringLiteral("Kelvanto")));
    major = id.Major;
    minor = id.Minor;
  }
  SetCurrentDeviceVersion(major, minor);
  SetOffline(false);
  return id;
}

bool WaitForStep(TModbusItemHandler& handler, TCliLink& link, const QString& what, int timeoutMs,
                 QStringList& failures, bool headed, bool* finished) {
  const int waitMs = link.WaitMs(timeoutMs);
  const bool done = WaitForTransactionsToFinish(handler, waitMs);
  if (finished) *finished = done;
  for (const QString& e : handler.Errors())
    if (const QString l = OneLine(e); !l.isEmpty()) failures << (headed ? what + QStringLiteral(": ") + l : l);
  if (!done) {
    const int left = link.Handler().CountPendingTransactions();
    link.Handler().DiscardPendingTransactions();
    failures << QStringLiteral("%1: did not finish within %2 ms; %3 request(s) still waiting were not sent")
                    .arg(what)
                    .arg(waitMs)
                    .arg(left);
  }
  return done && !handler.HasErrors();
}

void WaitOrFail(TModbusItemHandler& handler, TCliLink& link, const QString& what, int timeoutMs) {
  QStringList failures;
  if (!WaitForStep(handler, link, what, timeoutMs, failures, false))
    throw DeviceFailure(QStringLiteral("%1 from the %2").arg(what, link.DeviceText()), failures);
}

// ---- files ----

void CheckInputFile(const QString& fileName, const QString& what) {
  const QFileInfo info(fileName);
  if (!info.exists()) throw ECliError(esFile, QStringLiteral("%1: no such %2").arg(fileName, what));
  // A FIFO or a device would block the read or never end.
  if (!info.isFile()) throw ECliError(esFile, QStringLiteral("%1: not a regular file").arg(fileName));
}

std::unique_ptr<TDevicePropertiesList> LoadConfiguration(const QString& fileName) {
  CheckInputFile(fileName, QStringLiteral("configuration file"));
  const TDeviceType t = TDevicePropertiesList::ReadDeviceType(fileName);
  auto list = std::make_unique<TDevicePropertiesList>(t == dtUnknown ? dtRDC210 : t, FamilyFactory());
  QString error;
  if (!list->LoadFromFile(fileName, dtUnknown, &error)) {
    error = error.simplified();
    throw ECliError(esFile, QStringLiteral("%1: %2").arg(fileName, error.isEmpty() ? QStringLiteral("not a configuration file") : error));
  }
  if (list->Count() == 0 || !list->Items(0))
    throw ECliError(esFile, QStringLiteral("%1: the file holds no device of a family this program knows").arg(fileName));
  return list;
}

TDeviceProperties* DeviceOfFile(const TDevicePropertiesList& list, int index, const QString& fileName) {
  if (index < 0 || index >= list.Count())
    throw ECliError(esUsage, QStringLiteral("%1 holds %2 device(s), numbered from 0: there is no device %3")
                                 .arg(fileName)
                                 .arg(list.Count())
                                 .arg(index));
  return list.Items(index);
}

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
