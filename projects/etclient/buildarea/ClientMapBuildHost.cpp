#include "projects/etclient/buildarea/ClientMapBuildHost.h"

#include "projects/etclient/Client.h"
#include "projects/etclient/clientbuild/ClientBuild.h"
#include "projects/etclient/highlighting/HighlightManager.h"

namespace zun {

bool ClientMapBuildHost::IsLowDetail() const
{
    return m_client.IsLowDetail();
}

void ClientMapBuildHost::AddLocSoundEmitter(int32_t level, int32_t x, int32_t z, const tidemark::LocType& type,
                                            int32_t rotation)
{
    m_client.AddLocSoundEmitter(level, x, z, type, rotation);
}

void ClientMapBuildHost::CountMissingModel()
{
    m_client.CountMissingModel();
}

void ClientMapBuildHost::ApplyToWall(const vmk::shared_ptr<tidemark::Wall>& record, int32_t locId, int32_t level,
                                     int32_t x, int32_t z)
{
    m_client.GetHighlightManager().ApplyToWall(record, locId, level, x, z);
}

void ClientMapBuildHost::ApplyToWallDecor(const vmk::shared_ptr<tidemark::WallDecor>& record, int32_t locId,
                                          int32_t level, int32_t x, int32_t z)
{
    m_client.GetHighlightManager().ApplyToWallDecor(record, locId, level, x, z);
}

void ClientMapBuildHost::ApplyToLoc(const vmk::shared_ptr<tidemark::Loc>& record, int32_t locId, int32_t level,
                                    int32_t x, int32_t z)
{
    m_client.GetHighlightManager().ApplyToLoc(record, locId, level, x, z);
}

void ClientMapBuildHost::ApplyToGroundDecor(const vmk::shared_ptr<tidemark::GroundDecor>& record, int32_t locId,
                                            int32_t level, int32_t x, int32_t z)
{
    m_client.GetHighlightManager().ApplyToGroundDecor(record, locId, level, x, z);
}

void ClientMapBuildHost::ApplyTileHighlights(tidemark::World& world)
{
    // The manager writes into the client's World, the one being built.
    (void)world;
    HighlightManager& manager = m_client.GetHighlightManager();
    for (int32_t level = 0; level < ClientBuild::LEVELS; ++level) {
        for (int32_t x = 0; x < ClientBuild::TILES; ++x) {
            for (int32_t z = 0; z < ClientBuild::TILES; ++z) {
                manager.ApplyToTile(level, x, z);
            }
        }
    }
}

} // namespace zun
