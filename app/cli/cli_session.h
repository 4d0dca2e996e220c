// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

#include "app/cli/cli_args.h"
#include "devices/device_family_registry.h"
#include "devices/device_properties_list.h"
#include "modbus/modbus_connection_handler.h"
#include "operations/device_link.h"

namespace kv::cli {

// The options shared by every command that talks to a device.
std::vector<TOptionDef> LinkOptionDefs();

// The link of one command: a connection handler with the link options applied, and the
// device operations' view of it.
struct TCliLinkOwner {
  TModbusConnectionHandler FLink;
};

class TCliLink : private TCliLinkOwner, public TDeviceLink {
 public:
  explicit TCliLink(const TCliArgs& args);
};

// Parses dotted IPv4 text ("localhost" counts as 127.0.0.1); false when it is none.
bool ParseIPv4(const QString& text, quint32& address);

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
