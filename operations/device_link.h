// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QString>
#include <QStringList>

#include <functional>
#include <stdexcept>

#include "modbus/modbus_connection_handler.h"
#include "modbus/modbus_item_handler.h"

namespace kv {

// What kind of failure ended an operation: the device or the link, what the user gave,
// or a file.
enum TOperationStatus { osDevice = 1, osUsage = 2, osFile = 3 };

// An operation that cannot go on: one message, and every cause, one line each.
class EOperationError : public std::runtime_error {
 public:
  EOperationError(TOperationStatus status, const QString& message, const QStringList& details = {})
      : std::runtime_error(message.toStdString()), FStatus(status), FMessage(message), FDetails(details) {}
  TOperationStatus Status() const { return FStatus; }
  const QString& Message() const { return FMessage; }
  const QStringList& Details() const { return FDetails; }
  // What a window shows, one cause a line: the message, then the causes it does not
  // carry already (the message ends with the first).
  QStringList Lines() const {
    QStringList out{FMessage};
    for (qsizetype i = 0; i < FDetails.size(); ++i)
      if (i > 0 || !FMessage.endsWith(FDetails[i])) out << FDetails[i];
    return out;
  }

 private:
  TOperationStatus FStatus;
  QString FMessage;
  QStringList FDetails;
};

// The link an operation works over: a connection handler owned by its caller (the
// connection frame, the CLI) and how the device on it is addressed and named.
class TDeviceLink {
 public:
  explicit TDeviceLink(TModbusConnectionHandler& handler) : FHandler(handler) {}
  virtual ~TDeviceLink() = default;
  TDeviceLink(const TDeviceLink&) = delete;
  TDeviceLink& operator=(const TDeviceLink&) = delete;

  TModbusConnectionHandler& Handler() const { return FHandler; }
  bool Tcp() const { return FTcp; }
  // The serial device ID, or the IPv4 number.
  quint32 Address() const { return FAddress; }
  QString AddressText(quint32 address) const;
  QString AddressText() const { return AddressText(FAddress); }
  // "device at 192.168.1.20:502" / "device ID 3 on /dev/ttyUSB0".
  QString DeviceText() const;
  int TimeoutMs() const { return FTimeoutMs; }
  // How long one step of requests may take: the longest wait when one is set, else `def`.
  int WaitMs(int def) const { return FMaxWaitMs > 0 ? FMaxWaitMs : def; }

  // Switches to another address and connects; false when the link cannot be opened.
  bool ConnectTo(quint32 address);
  // Connects to the current address; an operation error when the link cannot be opened.
  void Connect();

  // Progress of long operations ("Writing 412 parameters ..."); may be empty.
  std::function<void(const QString&)> OnProgress;
  void Progress(const QString& text) const {
    if (OnProgress) OnProgress(text);
  }

  bool FTcp = false;
  quint32 FAddress = 1;
  quint16 FTcpPort = 502;
  QString FSerialPort;
  int FTimeoutMs = 1000;
  int FMaxWaitMs = 0;

 private:
  TModbusConnectionHandler& FHandler;
};

// Waits for one step of requests. False when it did not finish in time: then whatever is
// still queued is dropped, so nothing more goes on the line, and `failures` gets a line
// that says so. The handler's error lines go to `failures` too, one line each (headed by
// `what` when `headed`). True only when everything completed without error; `finished`
// (when given) tells whether the step ended in time.
bool WaitForStep(TModbusItemHandler& handler, TDeviceLink& link, const QString& what, int timeoutMs,
                 QStringList& failures, bool headed = true, bool* finished = nullptr);
// Waits for a handler's transactions; an operation error naming `what` and the device
// when they do not finish or report errors.
void WaitOrFail(TModbusItemHandler& handler, TDeviceLink& link, const QString& what, int timeoutMs = 60000);
// The error of an operation that failed with these causes: the message names the
// first cause, the details hold every one.
EOperationError OperationFailure(const QString& operation, const QStringList& causes);
// An error line of a handler (several lines for a group of rows) as one line.
QString OneLine(const QString& text);

}  // namespace kv
