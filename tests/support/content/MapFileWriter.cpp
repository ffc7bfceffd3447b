#include "tests/support/content/MapFileWriter.h"

#include <algorithm>
#include <tuple>

namespace zun::testcontent {

std::vector<uint8_t> TerrainTileBytes(const TerrainTile& tile)
{
    std::vector<uint8_t> bytes;
    if (tile.overlayId) {
        bytes.push_back(uint8_t(2 + tile.overlayShape * 4 + tile.overlayRotation));
        bytes.push_back(*tile.overlayId);
    }
    if (tile.flags) {
        bytes.push_back(uint8_t(49 + *tile.flags));
    }
    if (tile.underlayId) {
        bytes.push_back(uint8_t(81 + *tile.underlayId));
    }
    if (tile.height) {
        bytes.push_back(1);
        bytes.push_back(*tile.height);
    } else {
        bytes.push_back(0);
    }
    return bytes;
}

std::vector<uint8_t> TerrainWriter::Bytes() const
{
    std::vector<uint8_t> bytes;
    for (const TerrainTile& tile : m_tiles) {
        const std::vector<uint8_t> record = TerrainTileBytes(tile);
        bytes.insert(bytes.end(), record.begin(), record.end());
    }
    return bytes;
}

std::vector<uint8_t> LocDataBytes(std::vector<LocPlacementFields> placements, bool closed)
{
    auto position = [](const LocPlacementFields& p) { return (p.level << 12) | (p.x << 6) | p.z; };
    std::stable_sort(placements.begin(), placements.end(), [&](const auto& a, const auto& b) {
        return std::make_tuple(a.id, position(a)) < std::make_tuple(b.id, position(b));
    });
    std::vector<uint8_t> bytes;
    int32_t previousId = -1;
    for (size_t i = 0; i < placements.size();) {
        const int32_t id = placements[i].id;
        uint32_t delta = uint32_t(id - previousId);
        while (delta >= 32767) {
            AppendSmart(bytes, 32767);
            delta -= 32767;
        }
        AppendSmart(bytes, delta);
        previousId = id;
        int32_t previousPosition = 0;
        for (; i < placements.size() && placements[i].id == id; ++i) {
            const int32_t p = position(placements[i]);
            AppendSmart(bytes, uint32_t(p - previousPosition + 1));
            previousPosition = p;
            bytes.push_back(uint8_t(placements[i].shape << 2 | placements[i].rotation));
        }
        AppendSmart(bytes, 0);
    }
    if (closed) {
        AppendSmart(bytes, 0);
    }
    return bytes;
}

std::vector<uint8_t> EnvironmentBytes(const EnvironmentFields& fields)
{
    std::vector<uint8_t> bytes = {fields.red, fields.green, fields.blue, fields.fog, fields.extra,
                                  uint8_t(fields.second ? 0 : 1)};
    if (fields.second) {
        bytes.insert(bytes.end(), fields.second->begin(), fields.second->end());
    }
    if (fields.count >= 0 && fields.count < 0x8000) {
        bytes.push_back(uint8_t(fields.count >> 8));
        bytes.push_back(uint8_t(fields.count));
    } else {
        const uint32_t word = uint32_t(fields.count) | 0x80000000u;
        bytes.push_back(uint8_t(word >> 24));
        bytes.push_back(uint8_t(word >> 16));
        bytes.push_back(uint8_t(word >> 8));
        bytes.push_back(uint8_t(word));
    }
    return bytes;
}

} // namespace zun::testcontent
