#include "libs/tidemark/sv2lib/worldmap/WorldmapAreaMetadata.h"

#include "libs/hal/system/callstack/ErrorInfo.h"
#include "libs/tidemark/sv2lib/worldmap/MapPacking.h"
#include "libs/tidemark/sv2lib/worldmap/WorldMapLimits.h"

namespace zun::tidemark {

void WorldmapAreaMetadata::Unpack(zun::CheckedPacket& packet, int32_t fileId, zun::ErrorInfo& error)
{
    m_id = fileId;
    packet.GetString(m_name);
    packet.GetString(m_displayName);
    m_origin = game::Coord::FromPacked(packet.GetInt32());
    m_backgroundColour = packet.GetInt32();
    m_flag = packet.GetUInt8() == 1;
    m_isDefault = packet.GetUInt8() == 1;
    m_zoom = packet.GetUInt8();
    const int32_t count = packet.GetUInt8();
    if (packet.HasFailed()) {
        error.SetError("WorldmapAreaMetadata.unpack - area %d ends before its subareas", fileId);
        return;
    }
    m_subareas.reserve(uint64_t(count));
    for (int32_t i = 0; i < count; ++i) {
        vmk::unique_ptr<WorldmapSubarea> pSubarea = WorldmapSubarea::Unpack(packet, error);
        if (!pSubarea) {
            // Past a bad kind the bytes are out of step: what follows is no
            // record.
            break;
        }
        m_subareas.push_back(std::move(pSubarea));
    }
    for (const vmk::unique_ptr<WorldmapSubarea>& pSubarea : m_subareas) {
        pSubarea->ExtendBounds(m_bounds);
    }
    if (error.HasError()) {
        return;
    }
    if (m_bounds.IsEmpty()) {
        error.SetError("WorldmapAreaMetadata.unpack - area %d has no subareas", fileId);
    } else if (m_bounds.GetSquareCount() > WorldMapLimits::MAX_AREA_SQUARES) {
        error.SetError("WorldmapAreaMetadata.unpack - area %d spans %llu map squares, over the cap of %llu", fileId,
                       static_cast<unsigned long long>(m_bounds.GetSquareCount()),
                       static_cast<unsigned long long>(WorldMapLimits::MAX_AREA_SQUARES));
    }
}

bool WorldmapAreaMetadata::Pack(zun::Packet& packet) const
{
    using namespace mappacking;
    if (m_subareas.size() > 255) {
        return false;
    }
    Reserve(packet, m_name.size() + m_displayName.size() + 2);
    packet.PutString(m_name);
    packet.PutString(m_displayName);
    PutInt32(packet, m_origin.ToPacked());
    PutInt32(packet, m_backgroundColour);
    PutByte(packet, m_flag ? 1 : 0);
    PutByte(packet, m_isDefault ? 1 : 0);
    PutByte(packet, uint32_t(m_zoom));
    PutByte(packet, uint32_t(m_subareas.size()));
    for (const vmk::unique_ptr<WorldmapSubarea>& pSubarea : m_subareas) {
        pSubarea->Pack(packet);
    }
    return true;
}

void WorldmapAreaMetadata::AddSubarea(vmk::unique_ptr<WorldmapSubarea> pSubarea)
{
    pSubarea->ExtendBounds(m_bounds);
    m_subareas.push_back(std::move(pSubarea));
}

bool WorldmapAreaMetadata::ContainsWorld(int32_t level, int32_t x, int32_t z) const
{
    for (const vmk::unique_ptr<WorldmapSubarea>& pSubarea : m_subareas) {
        if (pSubarea->ContainsWorld(level, x, z)) {
            return true;
        }
    }
    return false;
}

bool WorldmapAreaMetadata::ContainsMap(int32_t x, int32_t z) const
{
    const int32_t squareX = x / 64;
    const int32_t squareZ = z / 64;
    if (squareX < m_bounds.minX || squareX > m_bounds.maxX || squareZ < m_bounds.minZ || squareZ > m_bounds.maxZ) {
        return false;
    }
    for (const vmk::unique_ptr<WorldmapSubarea>& pSubarea : m_subareas) {
        if (pSubarea->ContainsMap(x, z)) {
            return true;
        }
    }
    return false;
}

std::optional<MapPosition> WorldmapAreaMetadata::WorldToMap(int32_t level, int32_t x, int32_t z) const
{
    for (const vmk::unique_ptr<WorldmapSubarea>& pSubarea : m_subareas) {
        if (pSubarea->ContainsWorld(level, x, z)) {
            return pSubarea->WorldToMap(level, x, z);
        }
    }
    return std::nullopt;
}

game::Coord WorldmapAreaMetadata::MapToWorld(int32_t x, int32_t z) const
{
    for (const vmk::unique_ptr<WorldmapSubarea>& pSubarea : m_subareas) {
        if (pSubarea->ContainsMap(x, z)) {
            return pSubarea->MapToWorld(x, z);
        }
    }
    return game::Coord{};
}

} // namespace zun::tidemark
