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
void RunTour(TFormKelvanto& form, const QString& folder, int connectTimeoutMs = 20000);

}  // namespace kv
