// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/win_color.h"

namespace kv {

QColor ColorFromWinColor(uint32_t bgr) {
  // Each channel is masked to one byte, so the top byte is dropped; 0x0000FF gives pure red.
  return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

uint32_t WinColorFromColor(const QColor& color) {
  // QColor channels are 0–255, so the shifts never overlap and the top byte stays zero.
  return uint32_t(color.red()) | (uint32_t(color.green()) << 8) | (uint32_t(color.blue()) << 16);
}

}  // namespace kv
