#pragma once
// The engine's world area record: a 24-bit value, values by tile, links
// from tiles to other tiles, and the set of map squares (64 by 64 tiles)
// that the tiles of the two tables lie in.
//
// Opcodes (big-endian operands; a tile is a packed coordinate, see Coord):
//   2        unsigned 24-bit: m_areaValue
//   3        tile A, tile B: m_tileLinks[A] = B; A's square joins the set
//   4        tile A, int32 value: m_tileValues[A] = value; A's square joins
//   others   no operands
// A tile given twice keeps the later entry. A record comes from a pool of
// 1024 (the heap beyond). Configuration type WORLD_AREA, a number of this
// project's choice with its own descriptor.

#include "libs/game/kestrel5/config/ConfigType.h"
#include "libs/game/kestrel5/config/ConfigTypeDescriptor.h"
#include "libs/game/kestrel5/coord/Coord.h"
#include "libs/vmk/Containers.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <cstdint>
#include <utility>

namespace zun::game {

class WorldAreaType final : public ConfigType<WorldAreaType> {
public:
    static constexpr int32_t CONFIG_TYPE_NUMBER = configtype::WORLD_AREA;
    static constexpr ConfigTypeDescriptor DESCRIPTOR{CONFIG_TYPE_NUMBER, 0};
    static constexpr int POOL_CAPACITY = 1024;
    // A map square is 64 by 64 tiles.
    static constexpr int32_t SQUARE_SHIFT = 6;

    // Level, then x, then z (Coord::Less).
    struct CoordOrder {
        bool operator()(const Coord& a, const Coord& b) const { return Coord::Less(a, b); }
    };
    // (x, z) of a map square, ordered by x, then z.
    using Square = std::pair<int32_t, int32_t>;

    WorldAreaType(ConfigTypeList* pList, int32_t id) : ConfigType(pList, id) {}
    ~WorldAreaType() override = default;

    static vmk::shared_ptr<WorldAreaType> Create(ConfigTypeList* pList, int32_t id);

    // READY for every opcode; an entry cut short stores nothing.
    const DataStatus* DecodeOpcode(CheckedPacket& packet, uint8_t opcode) override;
    void PostDecode() override {}

    static Square SquareOf(const Coord& tile) { return {tile.x >> SQUARE_SHIFT, tile.z >> SQUARE_SHIFT}; }

    // Before decoding: 0 and empty tables.
    int32_t m_areaValue = 0;
    vmk::map<Coord, int32_t, CoordOrder> m_tileValues;
    vmk::map<Coord, Coord, CoordOrder> m_tileLinks;
    vmk::set<Square> m_mapSquares;
};

extern template class ConfigType<WorldAreaType>;

} // namespace zun::game
