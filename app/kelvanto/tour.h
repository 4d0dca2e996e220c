// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QString>

namespace kv {
class TFormKelvanto;

// For demonstrations and the README: waits until the window found its device, reads its
// settings, then saves a picture of the window for every tab of the device screen
// (nested tabs included) in the light and the dark style into folder, and ends the
// program (exit code 0 when every picture was saved). Message boxes are printed and
// answered with OK, so nothing waits for a user.
// tcpHost: connect over Modbus TCP to this IPv4 address (the port from the settings)
// instead of waiting for the device the settings name. A QVA's service password comes
// from the environment variable KV_TOUR_SERVICE_PASSWORD when it is asked for.
void RunTour(TFormKelvanto& form, const QString& folder, const QString& tcpHost = QString(),
             int connectTimeoutMs = 20000);

}  // namespace kv
