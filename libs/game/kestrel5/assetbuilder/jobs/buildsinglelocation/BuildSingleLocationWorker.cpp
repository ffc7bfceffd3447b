#include "libs/game/kestrel5/assetbuilder/jobs/buildsinglelocation/BuildSingleLocationWorker.h"

#include "libs/game/kestrel5/assetbuilder/jobs/buildsinglelocation/BuildSingleLocationRequestData.h"
#include "libs/game/kestrel5/assetbuilder/jobs/buildsinglelocation/BuildSingleLocationResultData.h"
#include "libs/game/kestrel5/scene/SceneWarnings.h"
#include "libs/game/kestrel5/scene/entities/LocationHelpers.h"
#include "libs/graphics/kestrel7/model/GeometryBatch.h"
#include "libs/graphics/kestrel7/model/GeometryBatchInstance.h"
#include "libs/graphics/kestrel7/model/Model.h"
#include "libs/graphics/kestrel7/model/ModelPools.h"
#include "libs/vmk/pool/MakeSharedPool.h"

#include <cstring>

namespace zun::game {

namespace {

// Geometry batches that were uploaded keep only what drawing needs and are
// shared by every copy: fitting them would move the source's vertices.
bool SharesUploadedGeometry(const graphics::Model& model)
{
    for (const graphics::Model::GeometryInstanceHandle& instance : model.GetGeometryInstances()) {
        graphics::GeometryBatch& batch = instance->GetBatch();
        if (!batch.IsHidden() && batch.IsPositionBufferCreated()) {
            return true;
        }
    }
    return false;
}

} // namespace

vmk::shared_ptr<BuildSingleLocationWorker> BuildSingleLocationWorker::Create()
{
    return MakeSharedPool<BuildSingleLocationWorker, POOL_CAPACITY>::Create();
}

const DataStatus* BuildSingleLocationWorker::Run()
{
    const auto* pRequest = static_cast<const BuildSingleLocationRequestData*>(m_request.get());
    if (pRequest == nullptr || pRequest->sourceModel == nullptr) {
        m_result = nullptr;
        return DataStatus::READY;
    }

    // No GPU object is made here: an uploaded source gives a copy that the
    // main half uploads.
    vmk::shared_ptr<graphics::Model> copy = graphics::ModelPools::CreateShared<graphics::Model>(
        *pRequest->sourceModel, graphics::ModelCopyMode::DEEP_COPY_WITHOUT_ATLAS, false);

    GroundTiltMatrix tilt;
    uint8_t hasTilt = 0;
    const int32_t mode = pRequest->hillChangeMode;
    const bool noGround = pRequest->floorGrid.empty() && pRequest->ceilingGrid.empty();
    if (noGround || mode == static_cast<int32_t>(HillChange::NONE)) {
        // The copy stays as the source.
    } else if (mode == static_cast<int32_t>(HillChange::ROTATE)) {
        const auto parameter = static_cast<uint32_t>(pRequest->hillChangeParameter);
        const auto byte = [parameter](int shift) { return static_cast<int32_t>((parameter >> shift) & 0xFFu); };
        // Missing corners give the identity, with the helpers' warning.
        LocationHelpers::GetGroundTiltMatrix(tilt, byte(0) * 16, byte(8) * 16, byte(16) * 4, byte(24) * 4,
                                             pRequest->rotation, pRequest->floorGrid, pRequest->baseHeight);
        hasTilt = 1;
    } else if (SharesUploadedGeometry(*copy)) {
        g_sceneWarnings.Warn("BuildSingleLocationWorker: the source model is uploaded; its copy is not fitted to the "
                             "ground");
    } else {
        const LocationGroundSource ground(pRequest->floorGrid, pRequest->ceilingGrid);
        copy->StartTransform();
        copy->FitToGround(mode, pRequest->hillChangeParameter, pRequest->sizeX, pRequest->sizeZ, pRequest->rotation,
                          ground, pRequest->baseHeight);
        copy->EndTransform(true);
    }

    vmk::shared_ptr<BuildSingleLocationResultData> result = BuildSingleLocationResultData::Create();
    result->model = std::move(copy);
    result->hasTilt = hasTilt;
    if (hasTilt != 0) {
        std::memcpy(result->tiltTransform, tilt.m, sizeof(result->tiltTransform));
    }
    m_result = std::move(result);
    return DataStatus::READY;
}

} // namespace zun::game
