// SPDX-License-Identifier: GPL-3.0-or-later
#include "modbus/ui/connection_settings.h"

#include <algorithm>

#include "modbus/modbus_connection_handler.h"

namespace kv {

// The position of a rate here is its dialog entry and radio button id; 38400 sits at position 6,
// which is DialogDefaultBaudIndex.
const int DialogBaudRates[DialogBaudRateCount] = {1200, 2400, 4800, 9600, 14400, 19200, 38400, 57600, 115200};

int DialogBaudIndexOfRate(int baud) {
  const auto* end = DialogBaudRates + DialogBaudRateCount;
  const auto* it = std::find(DialogBaudRates, end, baud);
  // Example: 19200 gives 5; 250000 is not offered and gives 6, the 38400 entry.
  return it == end ? DialogDefaultBaudIndex : static_cast<int>(it - DialogBaudRates);
}

int HandlerBaudOrdinalOfDialogIndex(int index) {
  // An index outside 0..8, such as -1 when no rate is checked, falls back to 38400.
  const int baud = index >= 0 && index < DialogBaudRateCount ? DialogBaudRates[index] : 38400;
  // Only the handler's first 15 rates are searched.
  const auto* end = TModbusConnectionHandler::BaudRates + 15;
  const auto* it = std::find(TModbusConnectionHandler::BaudRates, end, baud);
  // Every rate of the dialog is in the handler's list.
  return static_cast<int>(it - TModbusConnectionHandler::BaudRates);
}

int HandlerBaudRate(const TModbusConnectionHandler& handler) {
  const int ordinal = handler.BaudRate();
  // Ordinals 0..14 index the handler's table; any other value means the handler runs at its custom
  // rate.
  return ordinal >= 0 && ordinal < 15 ? TModbusConnectionHandler::BaudRates[ordinal] : handler.CustomBaudRate();
}

TSerialDialogValues ReadSerialDialogValues(const TModbusConnectionHandler& handler) {
  TSerialDialogValues v;
  v.Port = handler.SerialPort();
  // A rate the dialog does not offer shows as the 38400 entry, so OK then sets 38400.
  v.BaudIndex = DialogBaudIndexOfRate(HandlerBaudRate(handler));
  v.Parity = std::clamp(handler.Parity(), 0, 2);
  // Any stop-bit value other than 1 shows as one stop bit.
  v.StopBits = handler.StopBits() == 1 ? 1 : 0;
  v.RefetchDelay = handler.RefetchDelay();
  v.SendTimeout = handler.SendTimeout();
  v.ReceiveTimeout = handler.ReceiveTimeout();
  v.MaxRetries = handler.MaxRetries();
  v.UseFastSettingsForDetection = handler.UseFastSettingsForDetection();
  return v;
}

bool SerialReopenNeeded(bool connected, const QString& currentPort, const QString& newPort) {
  return connected && currentPort != newPort;
}

bool ApplySerialDialogValues(TModbusConnectionHandler& handler, const TSerialDialogValues& values) {
  // Trimmed before the comparison, so " COM3" against an open "COM3" needs no reopen.
  const QString port = values.Port.trimmed();
  const bool reopen = SerialReopenNeeded(handler.Connected(), handler.SerialPort(), port);
  // Closed before the port name changes, so the port being closed is the one that is open.
  if (reopen) handler.SetConnected(false);
  handler.SetSerialPort(port);
  handler.SetBaudRate(HandlerBaudOrdinalOfDialogIndex(values.BaudIndex));
  handler.SetParity(std::clamp(values.Parity, 0, 2));
  handler.SetStopBits(values.StopBits == 1 ? 1 : 0);
  handler.SetRefetchDelay(values.RefetchDelay);
  handler.SetSendTimeout(values.SendTimeout);
  handler.SetReceiveTimeout(values.ReceiveTimeout);
  // The handler refuses fewer than one try; the dialog's field starts at 1 as well.
  handler.SetMaxRetries(std::max<quint32>(values.MaxRetries, 1));
  handler.SetUseFastSettingsForDetection(values.UseFastSettingsForDetection);
  // A link that was closed stays closed, and an open link that keeps its port takes the new values
  // without being closed.
  if (reopen) handler.SetConnected(true);
  return reopen;
}

TTCPDialogValues ReadTCPDialogValues(const TModbusConnectionHandler& handler) {
  return {handler.TCPIPPort(), handler.ConnectionTimeout(), handler.ReadTimeout(), handler.Timeout()};
}

void ApplyTCPDialogValues(TModbusConnectionHandler& handler, const TTCPDialogValues& values) {
  // Negative time-outs become 0.
  handler.SetConnectionTimeout(std::max(values.ConnectionTimeout, 0));
  handler.SetReadTimeout(std::max(values.ReadTimeout, 0));
  handler.SetTimeout(std::max(values.Timeout, 0));
  handler.SetTCPIPPort(values.Port);
  // Connects after every value is set, whether or not the link was connected before.
  handler.SetConnected(true);
}

}  // namespace kv
