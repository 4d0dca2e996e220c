// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/rdc210/pages/rdc210_page.h"

namespace kv {

TFrameRDC210Page::~TFrameRDC210Page() = default;

}  // namespace kv
