#pragma once
// The in-memory data of one world-map area: its record from "details" and
// the three lists of its composite map (the "compositemap" file named like
// the area): square pieces, zone pieces and the icons the area places, in
// file order.
//
// Composite map: u16 count and that many square entries, u16 count and zone
// entries, u16 count and element entries (big smart element id, int32
// packed map coordinate, members byte). Each list holds at most 65535
// entries, and every entry costs bytes of the file. An entry that does not
// read ends the reading (the bytes after it are out of step): what was read
// before stays, with one warning. A zone entry whose zone numbers lie
// outside 0-7 is dropped and reading goes on.

#include "libs/bytepacking/Packet.h"
#include "libs/tidemark/sv2lib/worldmap/WorldmapAreaMetadata.h"
#include "libs/vmk/Containers.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <cstdint>

namespace zun {
class ErrorInfo;
}

namespace zun::tidemark {

class MapIconElement;
class MapSquareData;
class MapZoneData;

class WorldmapAreaData {
public:
    WorldmapAreaData();
    ~WorldmapAreaData();
    WorldmapAreaData(const WorldmapAreaData&) = delete;
    WorldmapAreaData& operator=(const WorldmapAreaData&) = delete;

    // Reads the record from `details`; when that records an error the lists
    // stay empty. Then the composite map: on a free world (`members` false)
    // elements marked for members are left out.
    void Unpack(zun::CheckedPacket& details, zun::CheckedPacket& compositeMap, int32_t fileId, bool members,
                zun::ErrorInfo& error);
    void UnpackElements(zun::CheckedPacket& compositeMap, bool members);

    WorldmapAreaMetadata m_metadata;
    vmk::vector<vmk::shared_ptr<MapSquareData>> m_squares;
    vmk::vector<vmk::shared_ptr<MapZoneData>> m_zones;
    vmk::vector<vmk::shared_ptr<MapIconElement>> m_elements;
};

} // namespace zun::tidemark
