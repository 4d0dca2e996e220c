// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/qva/frame_qva_main.h"

namespace kv {

TFrameQVAMain::TFrameQVAMain(QWidget* parent) : TFramePlainParameters(parent) {}

}  // namespace kv
