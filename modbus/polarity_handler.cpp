// SPDX-License-Identifier: GPL-3.0-or-later
#include "modbus/polarity_handler.h"

namespace kv {

TPolarityHandler::TPolarityHandler(bool offIsOne, uint8_t firstBit, int numIO)
    : FOffIsOne(offIsOne), FFirstBit(firstBit), FNumIO(numIO) {
  // Initialize marks all 16 slots ooOn, so channels beyond numIO still read as ooOn.
  Initialize();
}

void TPolarityHandler::Initialize() { FStorage.fill(ooOn); }

TOnOff TPolarityHandler::ActiveOn(int channel) const {
  return (channel >= 1 && channel <= 16) ? FStorage[size_t(channel - 1)] : ooOn;
}

void TPolarityHandler::SetActiveOn(int channel, TOnOff v) {
  if (channel >= 1 && channel <= 16) FStorage[size_t(channel - 1)] = v;
}

void TPolarityHandler::SetReadValue(uint16_t word) {
  for (int ch = 1; ch <= FNumIO && ch <= 16; ++ch) {
    int bit = FFirstBit + ch - 1;
    // Example: FFirstBit 4 and channel 3 use bit 6; a channel whose bit would be 16 or more reads
    // as clear instead of shifting past the word.
    bool set = bit < 16 && (word >> bit) & 1u;
    // With FOffIsOne false a set bit yields ooOn and a clear bit ooOff; with FOffIsOne true the
    // comparison flips, so a set bit yields ooOff.
    FStorage[size_t(ch - 1)] = (set != FOffIsOne) ? ooOn : ooOff;
  }
}

uint16_t TPolarityHandler::WriteValue() const {
  uint32_t w = 0;
  for (int ch = 1; ch <= FNumIO && ch <= 16; ++ch) {
    int bit = FFirstBit + ch - 1;
    if (bit >= 16) break;  // channels beyond the word have no bit
    bool set = FOffIsOne ? FStorage[size_t(ch - 1)] == ooOff : FStorage[size_t(ch - 1)] == ooOn;
    if (set) w |= 1u << bit;
  }
  return static_cast<uint16_t>(w);
}

}  // namespace kv
