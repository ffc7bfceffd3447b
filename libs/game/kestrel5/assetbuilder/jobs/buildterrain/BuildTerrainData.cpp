// The request and result data of the terrain build job.

#include "libs/game/kestrel5/assetbuilder/jobs/buildterrain/BuildTerrainData.h"

#include "libs/graphics/kestrel7/materials/textureatlas/TextureAtlasReference.h"
#include "libs/vmk/pool/MakeSharedPool.h"

#include <cmath>

namespace zun::game {

bool TerrainWaterArea::Contains(float x, float z) const
{
    const float dx = x - centreX;
    const float dz = z - centreZ;
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    const float u = dx * c + dz * s;
    const float v = -dx * s + dz * c;
    return std::fabs(u) <= halfWidth && std::fabs(v) <= halfLength;
}

BuildTerrainMainResultData::~BuildTerrainMainResultData()
{
    m_textureMaterials.clear();
    for (int32_t level = 3; level >= 0; --level)
        m_levelMaterialMaps[level] = nullptr;
    m_underlayTypes = {};
    m_overlayTypes = {};
    m_mapSquareData = {};
    m_waterAreas = nullptr;
    m_zoneCopyMap = nullptr;
}

vmk::shared_ptr<BuildTerrainMainResultData> BuildTerrainMainResultData::Create()
{
    return MakeSharedPool<BuildTerrainMainResultData, POOL_CAPACITY>::Create();
}

vmk::shared_ptr<BuildTerrainWorkerResultData> BuildTerrainWorkerResultData::Create()
{
    return MakeSharedPool<BuildTerrainWorkerResultData, POOL_CAPACITY>::Create();
}

} // namespace zun::game
