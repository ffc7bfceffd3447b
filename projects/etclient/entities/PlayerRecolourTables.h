#pragma once
// The player appearance's two recolour sets. Each has five source colours
// (16-bit HSL, as the body models carry them) and five palettes of
// replacement colours, indexed by the colour an appearance chose for that
// body part. The built-in sets never change; the configuration step copies
// them into the live sets, which the appearance decoder (a palette's size
// bounds the colours a block may choose) and the appearance models read.
//
// Process-wide; logic thread only.

#include "libs/vmk/Containers.h"
#include "projects/etclient/entities/PlayerAppearance.h"

#include <array>
#include <cstdint>

namespace zun {

class PlayerRecolourTables {
public:
    static constexpr int32_t SET_COUNT = 2;
    static constexpr int32_t COLOUR_COUNT = PlayerAppearance::COLOUR_COUNT;

    struct Set {
        std::array<uint16_t, COLOUR_COUNT> m_sources = {};
        std::array<vmk::vector<uint16_t>, COLOUR_COUNT> m_palettes;
    };

    // Set 0 or 1.
    static const Set& GetBuiltIn(int32_t set);
    // Empty palettes until the first Install.
    static const Set& GetLive(int32_t set);
    // The live sets become copies of the built-in ones.
    static void Install();
    // The sizes of the first live set's palettes: the number of colours an
    // appearance may choose for each body part.
    static PlayerAppearance::Colours GetColourCounts();
};

} // namespace zun
