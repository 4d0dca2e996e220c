// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QString>

#include "base/translate.h"

namespace kv {

// The translated text as a QString, for every place where Qt takes the text.
inline QString TrQ(const char* text) { return QString::fromUtf8(Translate(text)); }

}  // namespace kv
