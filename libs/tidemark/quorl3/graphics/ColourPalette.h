#pragma once
// The palette of the ported client: 65536 24-bit RGB colours indexed by the
// game's 16-bit HSL colours (ColourUtils' model), built with a brightness
// exponent that the player's brightness option sets. Until a brightness is
// set, the table is ColourUtils' own, with its exponent of this run.
//
// The logic thread sets and reads it; the table pointer stays valid until
// the next SetBrightness.

#include <cstdint>

namespace zun::tidemark {

class ColourPalette {
public:
    static constexpr uint32_t SIZE = 65536;

    // Rebuilds the table with `brightness` as the exponent of every channel.
    // A value that is not a finite number above 0 (the option comes from the
    // preferences file) keeps the current table.
    static void SetBrightness(double brightness);
    // The exponent the table was built with.
    static double GetBrightness();
    static const uint32_t* GetTable();
};

} // namespace zun::tidemark
