#include "projects/etclient/highlighting/ClientHighlightHost.h"

#include "libs/tidemark/quorl3/statics/ClientStatics.h"
#include "projects/etclient/Client.h"
#include "projects/etclient/clientbuild/ClientBuild.h"

namespace zun {

bool ClientHighlightHost::IsMapBuildRegionMode() const
{
    return m_client.IsMapBuildRegionMode();
}

game::Coord ClientHighlightHost::GetTemplateCoord(const game::Coord& coord) const
{
    return m_client.GetTemplateCoord(coord);
}

HighlightZoneSource ClientHighlightHost::GetZoneSource(int32_t level, int32_t zoneX, int32_t zoneZ) const
{
    if (uint32_t(level) >= 4U || uint32_t(zoneX) >= uint32_t(ZONES) || uint32_t(zoneZ) >= uint32_t(ZONES)) {
        return {};
    }
    const Client::ZoneTemplate& zone = m_client.GetZoneTemplate(level, zoneX, zoneZ);
    return HighlightZoneSource{zone.m_sourceZoneX, zone.m_sourceZoneZ, zone.m_sourceLevel, zone.m_rotation};
}

int32_t ClientHighlightHost::GetNpcCount() const
{
    return m_client.GetNpcCount();
}

vmk::shared_ptr<NPC> ClientHighlightHost::GetNpcAt(int32_t position) const
{
    const int32_t index = m_client.GetNpcIndexAt(position);
    return index >= 0 ? m_client.GetNpcRef(index) : nullptr;
}

NPC* ClientHighlightHost::GetNpc(uint32_t index) const
{
    return m_client.GetNpc(index);
}

std::span<const vmk::shared_ptr<NPC>> ClientHighlightHost::GetNpcSlots() const
{
    return m_client.GetEntities().GetNpcs();
}

Player* ClientHighlightHost::GetPlayer(uint32_t index) const
{
    return m_client.GetEntities().GetPlayer(index);
}

GroundObjList& ClientHighlightHost::GetGroundObjList(int32_t level, int32_t x, int32_t z)
{
    return m_client.GetGroundObjList(level, x, z);
}

void ClientHighlightHost::UpdateGroundObjStack(int32_t x, int32_t z)
{
    m_client.UpdateGroundObjStack(x, z);
}

tidemark::World* ClientHighlightHost::GetWorld()
{
    return &m_client.GetWorld();
}

int32_t ClientHighlightHost::GetRenderLevel(int32_t level, int32_t x, int32_t z) const
{
    return ClientBuild::GetRenderLevel(level, x, z);
}

FilePath ClientHighlightHost::GetHighlightFolder() const
{
    // Only a signed-in account has a folder of its own.
    if (tidemark::g_accountFolderName.empty() || m_client.GetDataFolder().empty()) {
        return FilePath();
    }
    FilePath folder = m_client.GetDataFolder().Join("users");
    folder.Append(std::string_view(tidemark::g_accountFolderName));
    folder.Append(std::string_view("Highlights"));
    return folder;
}

} // namespace zun
