// SPDX-License-Identifier: GPL-3.0-or-later
#include "operations/device_link.h"

#include "modbus/transaction_wait.h"

namespace kv {

QString TDeviceLink::AddressText(quint32 address) const {
  if (!FTcp) return QString::number(address);
  return QStringLiteral("%1.%2.%3.%4").arg(address >> 24).arg((address >> 16) & 0xFF).arg((address >> 8) & 0xFF).arg(
      address & 0xFF);
}

QString TDeviceLink::DeviceText() const {
  if (FTcp) return QStringLiteral("device at %1:%2").arg(AddressText()).arg(FTcpPort);
  return QStringLiteral("device ID %1 on %2").arg(FAddress).arg(FSerialPort);
}

bool TDeviceLink::ConnectTo(quint32 address) {
  FAddress = address;
  // On TCP the connection is closed before the address changes and then opened again. On serial
  // only the server address is changed before connecting.
  if (FTcp) FHandler.SetConnected(false);
  FHandler.SetServerAddress(address);
  FHandler.SetConnected(true);
  // Opening runs on the transaction thread; an empty wait lets it finish.
  WaitForTransactionsToFinish(FHandler, {}, FTimeoutMs + 2000);
  // The result is the handler's connection state after a wait bounded by the link timeout plus 2
  // s.
  return FHandler.Connected();
}

void TDeviceLink::Connect() {
  if (!ConnectTo(FAddress))
    throw EOperationError(osDevice, QStringLiteral("cannot open the link to the %1").arg(DeviceText()));
}

// Splits at newlines, trims each part and drops the empty ones. For example, "a\n  b \n\n" becomes
// "a | b".
QString OneLine(const QString& text) {
  QStringList parts = text.split(QLatin1Char('\n'));
  for (QString& p : parts) p = p.trimmed();
  parts.removeAll(QString());
  return parts.join(QStringLiteral(" | "));
}

EOperationError OperationFailure(const QString& operation, const QStringList& causes) {
  QStringList lines;
  for (const QString& c : causes)
    if (const QString l = OneLine(c); !l.isEmpty()) lines << l;
  // With no nonempty cause the message is only "<operation> failed" and has no details. Otherwise
  // the message ends with the first cause, which EOperationError::Lines then does not repeat.
  if (lines.isEmpty()) return EOperationError(osDevice, operation + QStringLiteral(" failed"));
  return EOperationError(osDevice, operation + QStringLiteral(" failed: ") + lines.front(), lines);
}

bool WaitForStep(TModbusItemHandler& handler, TDeviceLink& link, const QString& what, int timeoutMs,
                 QStringList& failures, bool headed, bool* finished) {
  // The link's longest wait, when one is set, replaces timeoutMs.
  const int waitMs = link.WaitMs(timeoutMs);
  const bool done = WaitForTransactionsToFinish(handler, waitMs);
  if (finished) *finished = done;
  // Handler errors are gathered even after a timeout, so they come before the timeout line in
  // `failures`.
  for (const QString& e : handler.Errors())
    if (const QString l = OneLine(e); !l.isEmpty()) failures << (headed ? what + QStringLiteral(": ") + l : l);
  if (!done) {
    // Counted before the queue is discarded, so the timeout line can say how many requests were
    // dropped.
    const int left = link.Handler().CountPendingTransactions();
    link.Handler().DiscardPendingTransactions();
    failures << QStringLiteral("%1: did not finish within %2 ms; %3 request(s) still waiting were not sent")
                    .arg(what)
                    .arg(waitMs)
                    .arg(left);
  }
  return done && !handler.HasErrors();
}

void WaitOrFail(TModbusItemHandler& handler, TDeviceLink& link, const QString& what, int timeoutMs) {
  QStringList failures;
  // Unheaded, because the thrown message already names `what` and the device.
  if (!WaitForStep(handler, link, what, timeoutMs, failures, false))
    throw OperationFailure(QStringLiteral("%1 from the %2").arg(what, link.DeviceText()), failures);
}

}  // namespace kv
