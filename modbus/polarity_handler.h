// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

namespace kv {

// ooOn: the channel is active when its contact is on (normally open);
// ooOff: active when it is off (normally closed).
enum TOnOff { ooOn = 0, ooOff = 1 };

// Packs the per-channel polarity of digital inputs or outputs into one register word:
// bit (FirstBit + channel - 1) belongs to the channel. For inputs a set bit means ooOn,
// for outputs (OffIsOne) a set bit means ooOff.
class TPolarityHandler {
 public:
  TPolarityHandler(bool offIsOne, uint8_t firstBit, int numIO);

  void Initialize();  // every channel ooOn
  // Channels are 1-based; a channel outside 1..16 reads as ooOn and ignores writes.
  TOnOff ActiveOn(int channel) const;
  void SetActiveOn(int channel, TOnOff v);
  // Sets every channel's polarity from a polarity word.
  void SetReadValue(uint16_t word);
  // The polarity word of the stored polarities.
  uint16_t WriteValue() const;

  bool FOffIsOne;
  uint8_t FFirstBit;
  int FNumIO;

 private:
  std::array<TOnOff, 16> FStorage{};
};

}  // namespace kv
