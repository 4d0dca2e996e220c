// SPDX-License-Identifier: GPL-3.0-or-later
// What the two link settings dialogs decide, without widgets: which dialog entry shows a
// baud rate, which handler rate an entry sets, and what OK changes on the handler.
#pragma once
#include <QString>
#include <QtGlobal>

namespace kv {

class TModbusConnectionHandler;

// The rates the serial dialog offers, in its order.
inline constexpr int DialogBaudRateCount = 9;
extern const int DialogBaudRates[DialogBaudRateCount];
// The entry preselected when the current rate is not offered (38400).
inline constexpr int DialogDefaultBaudIndex = 6;

// The dialog entry of a rate in bps, DialogDefaultBaudIndex when the dialog lacks it.
int DialogBaudIndexOfRate(int baud);
// The handler's rate ordinal for a dialog entry; an entry without a rate gives 38400.
int HandlerBaudOrdinalOfDialogIndex(int index);
// The handler's current rate in bps (its ordinal, or the custom rate).
int HandlerBaudRate(const TModbusConnectionHandler& handler);

// Everything the serial dialog edits. BaudIndex is the dialog entry.
struct TSerialDialogValues {
  QString Port;
  int BaudIndex = DialogDefaultBaudIndex;
  int Parity = 2;    // 0 none, 1 odd, 2 even
  int StopBits = 0;  // 0 one, 1 two
  quint32 RefetchDelay = 0;
  quint32 SendTimeout = 1000;
  quint32 ReceiveTimeout = 1000;
  quint32 MaxRetries = 5;
  bool UseFastSettingsForDetection = true;
};

// The values of the two buttons of the transaction tab.
struct TTransactionValues {
  quint32 RefetchDelay, SendTimeout, ReceiveTimeout, MaxRetries;
};
inline constexpr TTransactionValues DefaultTransactionValues{0, 1000, 1000, 5};
inline constexpr TTransactionValues FastTransactionValues{0, 100, 100, 1};

TSerialDialogValues ReadSerialDialogValues(const TModbusConnectionHandler& handler);

// A port that is open only has to be closed when OK names another one.
bool SerialReopenNeeded(bool connected, const QString& currentPort, const QString& newPort);

// OK of the serial dialog: closes an open port whose name changes, applies every value
// and opens the port again when it was closed here (a failure to open stays silent: the
// connection page reports the state on its next check). Returns whether it reopened.
bool ApplySerialDialogValues(TModbusConnectionHandler& handler, const TSerialDialogValues& values);

// Everything the TCP dialog edits.
struct TTCPDialogValues {
  quint16 Port = 502;
  int ConnectionTimeout = 1000;
  int ReadTimeout = 1000;
  int Timeout = 1000;
};

TTCPDialogValues ReadTCPDialogValues(const TModbusConnectionHandler& handler);
// OK of the TCP dialog: connect, read and total time-out, then the port, then connects.
void ApplyTCPDialogValues(TModbusConnectionHandler& handler, const TTCPDialogValues& values);

}  // namespace kv
