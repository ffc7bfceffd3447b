#pragma once
// Writers of a map square's files for the map build's tests, fuzz seeds and
// benchmarks, written from the formats' tables (not from the decoders):
// terrain records, loc data and environment records.

#include "tests/support/content/RecordFields.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace zun::testcontent {

// One tile's terrain record. Opcodes come out overlay, flags, underlay,
// then the height opcode (0: generated, 1: the given height byte).
struct TerrainTile {
    std::optional<uint8_t> overlayId;  // overlay type id + 1
    uint8_t overlayShape = 0;          // 0..11
    uint8_t overlayRotation = 0;       // 0..3
    std::optional<uint8_t> flags;      // 1..32
    std::optional<uint8_t> underlayId; // underlay type id + 1, 1..174
    std::optional<uint8_t> height;     // none: generated
};

// A map square's terrain: 4 x 64 x 64 tiles, level, then x, then z
// (innermost).
class TerrainWriter {
public:
    TerrainTile& At(int32_t level, int32_t x, int32_t z) { return m_tiles[size_t((level * 64 + x) * 64 + z)]; }
    std::vector<uint8_t> Bytes() const;

private:
    std::vector<TerrainTile> m_tiles = std::vector<TerrainTile>(4 * 64 * 64);
};

std::vector<uint8_t> TerrainTileBytes(const TerrainTile& tile);

// Loc data: placements grouped by id in increasing id order.
struct LocPlacementFields {
    int32_t id = 0;
    int32_t level = 0;
    int32_t x = 0; // 0..63 in the square
    int32_t z = 0;
    int32_t shape = 10;
    int32_t rotation = 0;
};

// With `closed` the data ends with the id delta 0.
std::vector<uint8_t> LocDataBytes(std::vector<LocPlacementFields> placements, bool closed = true);

struct EnvironmentFields {
    uint8_t red = 0, green = 0, blue = 0, fog = 0, extra = 0;
    // With a second colour the record is 10 bytes plus the count.
    std::optional<std::vector<uint8_t>> second; // red, green, blue, fog
    int32_t count = 4096;                       // 2 bytes below 0x8000, else 4
};

std::vector<uint8_t> EnvironmentBytes(const EnvironmentFields& fields);

} // namespace zun::testcontent
