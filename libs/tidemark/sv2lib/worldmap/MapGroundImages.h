#pragma once
// The decoded ground images of one world-map area, by data group (file id =
// group in the ground-image archive), so that painting a square again (at
// another zoom) or a square that shares its group decodes no PNG. Held by
// the area's renderer and dropped with it; at most a byte budget of pixels,
// the least recently used dropped first. Logic thread only.

#include "libs/tidemark/sv2lib/worldmap/WorldMapFunctions.h"
#include "libs/vmk/Containers.h"

#include <cstdint>

namespace zun::tidemark {

class Xr4;

class MapGroundImages {
public:
    // 512 images of 64 x 64 pixels: every square of a full-screen view at
    // the smallest scale, so a change of zoom decodes none again.
    static constexpr uint64_t DEFAULT_BUDGET = uint64_t(8) << 20;

    explicit MapGroundImages(uint64_t budget = DEFAULT_BUDGET) : m_budget(budget) {}
    MapGroundImages(const MapGroundImages&) = delete;
    MapGroundImages& operator=(const MapGroundImages&) = delete;

    // The ground image of the group once the archive has the group ready:
    // its pixels, or an empty array when the file is missing or does not
    // decode (warned once). An answer is kept only when it is final, so a
    // file the archive has not delivered yet is asked for again next time.
    SharedPixelArray Get(Xr4& groundImages, int32_t group);
    void Clear();

    uint64_t GetCount() const { return m_entries.size(); }
    uint64_t GetBytes() const { return m_bytes; }

private:
    struct Entry {
        int32_t group;
        SharedPixelArray pixels;
        uint64_t bytes;
    };
    using Recency = vmk::list<Entry>;

    uint64_t m_budget;
    uint64_t m_bytes = 0;
    // Oldest first.
    Recency m_recency;
    vmk::unordered_map<int32_t, Recency::iterator> m_entries;
};

} // namespace zun::tidemark
