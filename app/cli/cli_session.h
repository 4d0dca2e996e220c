// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

#include "app/cli/cli_args.h"
#include "devices/device_properties_list.h"
#include "modbus/device_info_handler.h"
#include "modbus/modbus_connection_handler.h"

namespace kv::cli {

// The options shared by every command that talks to a device.
std::vector<TOptionDef> LinkOptionDefs();

// What the device-type register and the information block said.
struct TDeviceIdentity {
  int TypeID = 0;
  TDeviceType Family = dtUnknown;
  QStringList InfoHeaders, InfoValues;  // the lines of the information grid
  QString SWVersion, HWVersion, SerialNumber, CodeNumber, ProductionDate;
  int Major = 0, Minor = 0;             // the block's version; 0 when it reports none
};

// "rdc210", "rdc260", "qva" (empty for dtUnknown) and back.
QString FamilyKey(TDeviceType t);
TDeviceType FamilyFromKey(const QString& key);
// The program's name of a family: "RDC 210", "QVA", "RDC 260", "Unknown".
QString FamilyName(TDeviceType t);
TDeviceType FamilyOfTypeID(int typeID);
// The newest device software this program supports for a family.
void NewestSupportedVersion(TDeviceType t, int& major, int& minor);

// A family's description, set up (nullptr when the program cannot describe the family).
std::unique_ptr<TDeviceProperties> CreateFamilyProperties(TDeviceType t);
TCreateDevicePropertiesObjectEvent FamilyFactory();

// The link of one command: the connection handler with the link options applied.
class TCliLink {
 public:
  explicit TCliLink(const TCliArgs& args);
  TModbusConnectionHandler& Handler() { return FLink; }
  bool Tcp() const { return FTcp; }
  // The address the command works with: the serial device ID, or the IPv4 number.
  quint32 Address() const { return FAddress; }
  QString AddressText(quint32 address) const;
  QString AddressText() const { return AddressText(FAddress); }
  // "device at ID 3 on /dev/ttyUSB0" / "device at 192.168.1.20:502".
  QString DeviceText() const;
  int TimeoutMs() const { return FTimeoutMs; }
  // How long one step of requests may take: --max-wait, else `def`.
  int WaitMs(int def) const { return FMaxWaitMs > 0 ? FMaxWaitMs : def; }

  // Switches to another address and connects; false when the link cannot be opened.
  bool ConnectTo(quint32 address);
  // Connects to the address of the options; a device error when the link cannot be opened.
  void Connect();
  // Probes the device-type register with the fast detection timing: the type id, or 0
  // when nothing answered.
  int ProbeType();
  // Probes the type and reads the information block; a device error when nothing or no
  // supported device answered.
  TDeviceIdentity Identify(bool requireSupported = true);
  // Identify, then make the block's version the current device version; a device newer
  // than supported is refused with the program's message.
  TDeviceIdentity IdentifyForTransfer(TDeviceType expected);

 private:
  TModbusConnectionHandler FLink;
  bool FTcp = false;
  quint32 FAddress = 1;
  quint16 FTcpPort = 502;
  QString FSerialPort;
  int FTimeoutMs = 1000;
  int FMaxWaitMs = 0;
};

// Parses dotted IPv4 text ("localhost" counts as 127.0.0.1); false when it is none.
bool ParseIPv4(const QString& text, quint32& address);

// Waits for a handler's transactions (at most link.WaitMs(timeoutMs)); a device error
// naming `what` and the device when they do not finish or report errors.
void WaitOrFail(TModbusItemHandler& handler, TCliLink& link, const QString& what, int timeoutMs = 60000);

// Waits for one step of requests. False when it did not finish in time: then whatever is
// still queued is dropped, so nothing more goes on the line, and `failures` gets a line
// that says so. The handler's error lines go to `failures` too, one line each (headed by
// `what` when `headed`). True only when everything completed without error; `finished`
// (when given) tells whether the step ended in time.
bool WaitForStep(TModbusItemHandler& handler, TCliLink& link, const QString& what, int timeoutMs,
                 QStringList& failures, bool headed = true, bool* finished = nullptr);

// The device error of an operation that failed with these causes: the message names the
// first cause, the rest are the details shown with --verbose.
ECliError DeviceFailure(const QString& operation, const QStringList& causes);

// An error line of a handler (several lines for a group of rows) as one line.
QString OneLine(const QString& text);
// Text for the terminal: control characters shown escaped ("\x1b", "\n"); tabs stay.
QString Printable(const QString& text);

// Refuses a missing input ("no such <what>") and anything that is not a regular file.
void CheckInputFile(const QString& fileName, const QString& what);
// A configuration file: every device of it, of the file's own family (a file error
// naming the file when it cannot be read or is no configuration).
std::unique_ptr<TDevicePropertiesList> LoadConfiguration(const QString& fileName);
// One device of a loaded configuration; a usage error when the index does not exist.
TDeviceProperties* DeviceOfFile(const TDevicePropertiesList& list, int index, const QString& fileName);

// The value of the environment variable named by --password-env; a usage error when
// the option is missing or the variable is not set. The value is never printed.
QByteArray PasswordFromEnvironment(const TCliArgs& args, const QString& purpose);

// Progress of long operations goes to standard error.
void Progress(const QString& text);

}  // namespace kv::cli
