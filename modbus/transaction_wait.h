// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <functional>

namespace kv {

class TModbusConnectionHandler;

// Waits on the UI thread until the link has nothing pending and counter() (when given)
// is 0, or timeoutMs pass. Runs a local event loop that excludes user input, so the
// completions arrive while the window stays painted; it neither sleeps nor spins.
// progress (when given) gets the pending count after each completion. True when done.
bool WaitForTransactionsToFinish(TModbusConnectionHandler& link, const std::function<int()>& counter = {},
                                 int timeoutMs = 10000, const std::function<void(int pending)>& progress = {});

}  // namespace kv
