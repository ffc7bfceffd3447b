#include "libs/tidemark/sv2lib/worldmap/WorldmapAreaData.h"

#include "libs/hal/system/callstack/ErrorInfo.h"
#include "libs/tidemark/sv2lib/worldmap/MapIconElement.h"
#include "libs/tidemark/sv2lib/worldmap/MapSquareData.h"
#include "libs/tidemark/sv2lib/worldmap/MapZoneData.h"
#include "libs/tidemark/sv2lib/worldmap/WorldMapLog.h"

namespace zun::tidemark {

namespace {

// Reads up to `count` entries of one kind. False, after one warning, at the
// first entry that does not read.
template <class ENTRY>
bool ReadEntries(zun::CheckedPacket& packet, uint32_t count, vmk::vector<vmk::shared_ptr<ENTRY>>& out,
                 int32_t areaId, const char* pWhat)
{
    for (uint32_t i = 0; i < count; ++i) {
        vmk::shared_ptr<ENTRY> pEntry = vmk::make_shared<ENTRY>();
        zun::ErrorInfo entryError(true);
        pEntry->UnpackCompositeMapEntry(packet, entryError);
        if (entryError.HasError()) {
            WorldMapWarn("area %d: %s entry %u of %u does not read (%s); the rest of the composite map is left out",
                         areaId, pWhat, i, count, entryError.GetMessage().c_str());
            return false;
        }
        if constexpr (requires { pEntry->HasValidZones(); }) {
            if (!pEntry->HasValidZones()) {
                WorldMapWarn("area %d: zone entry %u names a zone outside 0-7; it is left out", areaId, i);
                continue;
            }
        }
        out.push_back(std::move(pEntry));
    }
    return true;
}

} // namespace

WorldmapAreaData::WorldmapAreaData() = default;
WorldmapAreaData::~WorldmapAreaData() = default;

void WorldmapAreaData::Unpack(zun::CheckedPacket& details, zun::CheckedPacket& compositeMap, int32_t fileId,
                              bool members, zun::ErrorInfo& error)
{
    m_metadata.Unpack(details, fileId, error);
    if (error.HasError()) {
        return;
    }
    m_squares.clear();
    m_zones.clear();
    m_elements.clear();
    const uint32_t squareCount = compositeMap.GetUInt16();
    if (!ReadEntries(compositeMap, squareCount, m_squares, fileId, "square")) {
        return;
    }
    const uint32_t zoneCount = compositeMap.GetUInt16();
    if (!ReadEntries(compositeMap, zoneCount, m_zones, fileId, "zone")) {
        return;
    }
    UnpackElements(compositeMap, members);
}

void WorldmapAreaData::UnpackElements(zun::CheckedPacket& compositeMap, bool members)
{
    m_elements.clear();
    const uint32_t count = compositeMap.GetUInt16();
    for (uint32_t i = 0; i < count; ++i) {
        const int32_t elementId = compositeMap.GetBigSmart();
        const game::Coord coord = game::Coord::FromPacked(compositeMap.GetInt32());
        const bool membersOnly = compositeMap.GetUInt8() == 1;
        if (compositeMap.HasFailed()) {
            WorldMapWarn("area %d: element entry %u of %u ends early; the rest are left out", m_metadata.m_id, i,
                         count);
            return;
        }
        if (membersOnly && !members) {
            continue;
        }
        m_elements.push_back(vmk::make_shared<MapIconElement>(coord, game::Coord{}, elementId, nullptr));
    }
}

} // namespace zun::tidemark
