#include "libs/tidemark/sv2lib/worldmap/WorldmapSubarea.h"

#include "libs/hal/system/callstack/ErrorInfo.h"
#include "libs/tidemark/sv2lib/worldmap/MapPacking.h"
#include "libs/tidemark/sv2lib/worldmap/MapSquareData.h"
#include "libs/tidemark/sv2lib/worldmap/MapZoneData.h"
#include "libs/tidemark/sv2lib/worldmap/SquareRangeSubarea.h"
#include "libs/tidemark/sv2lib/worldmap/SquareSubarea.h"
#include "libs/tidemark/sv2lib/worldmap/ZoneRangeSubarea.h"
#include "libs/tidemark/sv2lib/worldmap/ZoneSubarea.h"

namespace zun::tidemark {

vmk::unique_ptr<WorldmapSubarea> WorldmapSubarea::Unpack(zun::CheckedPacket& packet, zun::ErrorInfo& error)
{
    const uint8_t kind = packet.GetUInt8();
    if (packet.HasFailed()) {
        error.SetError("WorldmapAreaMetadata.unpackSubarea - packet ends before the subarea type");
        return nullptr;
    }
    vmk::unique_ptr<WorldmapSubarea> pSubarea;
    switch (kind) {
    case uint8_t(WorldmapSubareaType::SQUARE_RANGE):
        pSubarea = vmk::make_unique<SquareRangeSubarea>();
        break;
    case uint8_t(WorldmapSubareaType::SQUARE):
        pSubarea = vmk::make_unique<SquareSubarea>();
        break;
    case uint8_t(WorldmapSubareaType::ZONE_RANGE):
        pSubarea = vmk::make_unique<ZoneRangeSubarea>();
        break;
    case uint8_t(WorldmapSubareaType::ZONE):
        pSubarea = vmk::make_unique<ZoneSubarea>();
        break;
    default:
        error.SetError("WorldmapAreaMetadata.unpackSubarea - packet contains invalid subarea type enum value: %i",
                       int32_t(kind));
        return nullptr;
    }
    pSubarea->m_firstLevel = packet.GetUInt8();
    pSubarea->m_levelCount = packet.GetUInt8();
    pSubarea->UnpackFields(packet);
    if (packet.HasFailed()) {
        error.SetError("WorldmapAreaMetadata.unpackSubarea - subarea of type %i ends early", int32_t(kind));
        return nullptr;
    }
    return pSubarea;
}

void WorldmapSubarea::MakeSquareEntries(vmk::vector<vmk::shared_ptr<MapSquareData>>&) const {}

void WorldmapSubarea::MakeZoneEntries(vmk::vector<vmk::shared_ptr<MapZoneData>>&) const {}

void WorldmapSubarea::Pack(zun::Packet& packet) const
{
    mappacking::PutByte(packet, uint32_t(GetType()));
    mappacking::PutByte(packet, uint32_t(m_firstLevel));
    mappacking::PutByte(packet, uint32_t(m_levelCount));
    PackFields(packet);
}

} // namespace zun::tidemark
