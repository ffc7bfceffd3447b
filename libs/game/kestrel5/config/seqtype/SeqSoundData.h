#pragma once
// The sound data of one sequence: per frame a list of sound words (the
// first packs the sound id in bits 8-31, a 3-bit value in bits 5-7 and a
// 5-bit value in bits 0-4; further words are alternative sound ids), a byte
// per frame, and per frame a range [low, high] that a frame's sound value
// is drawn from. The lists come from content: their lengths may differ, and
// readers bound every index by the list they read.

#include "libs/vmk/Containers.h"

#include <cstdint>

namespace zun::game {

struct SeqSoundData {
    vmk::vector<vmk::vector<int32_t>> frameSounds;
    vmk::vector<uint8_t> frameSoundBytes;
    vmk::vector<uint16_t> frameValueLow;
    vmk::vector<uint16_t> frameValueHigh;
    int32_t soundValue = -1;
};

} // namespace zun::game
