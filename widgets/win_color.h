// SPDX-License-Identifier: GPL-3.0-or-later
// Colours of the program's look are kept as Windows colour values: blue-green-red with
// blue in the high byte ($514C49 is #494C51). Every one goes through here.
#pragma once

#include <QColor>

#include <cstdint>

namespace kv {

// $00BBGGRR → QColor (the top byte is ignored).
QColor ColorFromWinColor(uint32_t bgr);
// QColor → $00BBGGRR.
uint32_t WinColorFromColor(const QColor& color);

}  // namespace kv
