// SPDX-License-Identifier: GPL-3.0-or-later
#include "modbus/transaction_wait.h"

#include <QEventLoop>
#include <QTimer>

#include "modbus/modbus_connection_handler.h"

namespace kv {

bool WaitForTransactionsToFinish(TModbusConnectionHandler& link, const std::function<int()>& counter, int timeoutMs,
                                 const std::function<void(int pending)>& progress) {
  // A missing counter counts as nothing pending, so only the link's own transactions decide.
  auto done = [&] { return link.CountPendingTransactions() == 0 && (!counter || counter() <= 0); };
  if (done()) return true;
  QEventLoop loop;
  QTimer timer;
  timer.setSingleShot(true);
  QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
  // The loop is the context object, so this connection ends when the loop is destroyed at return.
  QObject::connect(&link, &TModbusConnectionHandler::TransactionsChanged, &loop, [&] {
    if (progress) progress(link.CountPendingTransactions());
    if (done()) loop.quit();
  });
  timer.start(timeoutMs);
  loop.exec(QEventLoop::ExcludeUserInputEvents);
  // Also sent after a time-out, so a progress display can always close.
  if (progress) progress(0);
  // Checked once more, so a time-out with work left returns false.
  return done();
}

}  // namespace kv
