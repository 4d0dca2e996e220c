// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/wait_message_state.h"

namespace kv {

void TWaitMessageState::Show(const QString& text) {
  if (FExists) {
    FLine2 = text;
    Changed();
    return;
  }
  FExists = true;
  ++FCount;
  if (SplashPresent && SplashPresent()) {
    // During start-up the splash says what is going on; no second window over it.
    FVisible = false;
    FLine1 = text;
    FLine2.clear();
    if (OnSplashStatus) OnSplashStatus(text);
  } else {
    FVisible = true;
    FLine1 = text;
    FLine2.clear();
  }
  Changed();
}

void TWaitMessageState::Hide() {
  if (!FExists) return;
  if (--FCount > 0) {
    FLine2.clear();
  } else {
    FCount = 0;
    FExists = false;
    FVisible = false;
    FLine1.clear();
    FLine2.clear();
  }
  Changed();
}

void TWaitMessageState::Changed() {
  if (OnChanged) OnChanged();
}

}  // namespace kv
