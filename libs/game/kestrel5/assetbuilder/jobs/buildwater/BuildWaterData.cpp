// The request and result data of the water build job, and the pool of the
// water patches.

#include "libs/game/kestrel5/assetbuilder/jobs/buildwater/BuildWaterData.h"

#include "libs/hal/thread/ThisThread.h"
#include "libs/vmk/Assert.h"
#include "libs/vmk/pool/MakeSharedPool.h"

#include <utility>

namespace zun::game {

BuildWaterMainResultData::~BuildWaterMainResultData()
{
    m_meshes = nullptr;
    m_areas = nullptr;
}

vmk::shared_ptr<BuildWaterMainResultData> BuildWaterMainResultData::Create()
{
    return MakeSharedPool<BuildWaterMainResultData, POOL_CAPACITY>::Create();
}

vmk::shared_ptr<BuildWaterMainResultData> BuildWaterMainResultData::Create(const std::vector<WaterArea>& areas,
                                                                           const std::vector<WaterAreaMesh>& meshes)
{
    vmk::shared_ptr<BuildWaterMainResultData> data = Create();
    data->SetAreas(areas, meshes);
    return data;
}

void BuildWaterMainResultData::SetAreas(const std::vector<WaterArea>& areas, const std::vector<WaterAreaMesh>& meshes)
{
    m_areas = std::make_shared<const std::vector<WaterArea>>(areas);
    m_meshes = meshes.size() == areas.size() && !meshes.empty()
                   ? std::make_shared<const std::vector<WaterAreaMesh>>(meshes)
                   : nullptr;
}

BuildWaterWorkerResultData::~BuildWaterWorkerResultData()
{
    for (BuiltWaterPatch& patch : m_patches) {
        std::vector<uint16_t>().swap(patch.m_indices);
        std::vector<graphics::WaterVertex>().swap(patch.m_vertices);
    }
    std::vector<BuiltWaterPatch>().swap(m_patches);
}

vmk::shared_ptr<BuildWaterWorkerResultData> BuildWaterWorkerResultData::Create()
{
    return MakeSharedPool<BuildWaterWorkerResultData, POOL_CAPACITY>::Create();
}

vmk::shared_ptr<graphics::WaterPatch> CreateWaterPatch(const WaterArea& area)
{
    return MakeSharedPool<graphics::WaterPatch, WATER_PATCH_POOL_CAPACITY>::Create(area);
}

vmk::shared_ptr<graphics::WaterPatch> CreateWaterPatch(BuiltWaterPatch& record)
{
    ZUN_ASSERT(this_thread::IsMainThread());
    if (record.m_valid == 0) {
        return nullptr;
    }
    vmk::shared_ptr<graphics::WaterPatch> patch = CreateWaterPatch(record.m_area);
    if (!record.m_indices.empty()) {
        patch->SetGeometry(std::exchange(record.m_indices, {}), std::exchange(record.m_vertices, {}));
        patch->CreateBuffers();
    }
    return patch;
}

} // namespace zun::game
