#include "libs/game/kestrel5/assetbuilder/jobs/buildwater/BuildWaterWorker.h"

#include "libs/game/kestrel5/assetbuilder/jobs/buildwater/BuildWaterData.h"
#include "libs/vmk/pool/MakeSharedPool.h"

#include <cstring>
#include <type_traits>
#include <utility>

namespace zun::game {

static_assert(std::is_trivially_copyable_v<WaterArea>, "areas are copied byte for byte");

vmk::shared_ptr<BuildWaterWorker> BuildWaterWorker::Create()
{
    return MakeSharedPool<BuildWaterWorker, POOL_CAPACITY>::Create();
}

const DataStatus* BuildWaterWorker::Run()
{
    if (m_request == nullptr) {
        m_result = nullptr;
        return DataStatus::READY;
    }
    const auto& request = static_cast<const BuildWaterMainResultData&>(*m_request);
    vmk::shared_ptr<BuildWaterWorkerResultData> result = BuildWaterWorkerResultData::Create();
    // The request's own lists: nothing changes them while it is shared.
    const std::shared_ptr<const std::vector<WaterArea>> areas = request.m_areas;
    const std::shared_ptr<const std::vector<WaterAreaMesh>> meshes = request.m_meshes;
    if (areas != nullptr) {
        std::vector<BuiltWaterPatch>& patches = result->m_patches;
        if (patches.capacity() < areas->size()) {
            patches.reserve(areas->size());
        }
        for (size_t i = 0; i < areas->size(); ++i) {
            const WaterArea& area = (*areas)[i];
            // Made from the area: its bounds. The patch is never uploaded
            // here, so it creates no GPU objects.
            vmk::shared_ptr<graphics::WaterPatch> patch = CreateWaterPatch(area);
            BuiltWaterPatch& record = patches.emplace_back();
            record.m_bounds = patch->GetLocalBounds();
            std::memcpy(static_cast<void*>(&record.m_area), &area, sizeof(WaterArea));
            // A patch is valid once made from its area.
            record.m_valid = 1;
            // The geometry: the area's mesh, copied, as the request stays
            // shared.
            if (meshes != nullptr && i < meshes->size()) {
                record.m_indices = (*meshes)[i].m_indices;
                record.m_vertices = (*meshes)[i].m_vertices;
            }
            // The last holder: the patch dies here, on the worker, and its
            // slot goes back to the pool.
            patch = nullptr;
        }
    }
    m_result = std::move(result);
    return DataStatus::READY;
}

} // namespace zun::game
