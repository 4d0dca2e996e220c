// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdint>

// The QVA's software update handshake, shared by the program's transfer code and the
// simulated QVA so that both always agree.
namespace kv::qva {

// The 32-bit command that puts a QVA into update mode, written high word first to
// registers 200 and 201; writing 0 there leaves update mode.
inline constexpr uint32_t kUpdateModeCommand = 0x55504454u;
inline constexpr uint16_t kUpdateModeRegister = 200;
// Where the blocks go (function 23) and where the device names the next block it wants.
inline constexpr uint16_t kBlockWriteRegister = 280;
inline constexpr uint16_t kNextBlockRegister = 1;
inline constexpr int kBlockWords = 112;
// The next block a QVA names when it already runs the image it is offered.
inline constexpr uint16_t kAlreadyRunning = 65535;
// Service access: the password is written high word first to these registers.
inline constexpr uint16_t kServicePasswordRegister = 3160;

}  // namespace kv::qva
