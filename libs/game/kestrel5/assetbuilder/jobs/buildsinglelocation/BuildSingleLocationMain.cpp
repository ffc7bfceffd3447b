#include "libs/game/kestrel5/assetbuilder/jobs/buildsinglelocation/BuildSingleLocationMain.h"

#include "libs/game/kestrel5/assetbuilder/jobs/buildsinglelocation/BuildSingleLocationResultData.h"
#include "libs/game/kestrel5/assetbuilder/jobs/buildsinglelocation/BuildSingleLocationWorker.h"
#include "libs/game/kestrel5/config/loctype/LocType.h"
#include "libs/graphics/kestrel7/model/Model.h"
#include "libs/vmk/pool/MakeSharedPool.h"

namespace zun::game {

BuildSingleLocationMain::BuildSingleLocationMain(const vmk::shared_ptr<BuildSingleLocationRequestData>& request,
                                                 int32_t priority)
    : AssetBuilderMain(KIND, priority)
    , m_requestData(request)
{
}

BuildSingleLocationMain::~BuildSingleLocationMain()
{
    m_requestData = nullptr;
}

vmk::shared_ptr<BuildSingleLocationMain> BuildSingleLocationMain::Create(
    const vmk::shared_ptr<BuildSingleLocationRequestData>& request, int32_t priority)
{
    return MakeSharedPool<BuildSingleLocationMain, POOL_CAPACITY>::Create(request, priority);
}

const DataStatus* BuildSingleLocationMain::Process(void*, void*)
{
    BuildSingleLocationRequestData* pRequest = m_requestData.get();
    if (pRequest == nullptr || pRequest->hillChangeType == nullptr || pRequest->footprintType == nullptr ||
        pRequest->sourceModel == nullptr) {
        return DataStatus::MISSING;
    }
    pRequest->sizeX = pRequest->footprintType->GetRotatedWidth(pRequest->rotation) * LocationHelpers::TILE_UNITS;
    pRequest->sizeZ = pRequest->footprintType->GetRotatedLength(pRequest->rotation) * LocationHelpers::TILE_UNITS;
    pRequest->hillChangeMode = pRequest->hillChangeType->m_hillChange;
    pRequest->hillChangeParameter = pRequest->hillChangeType->m_hillChangeParameter;
    m_request = m_requestData;
    return DataStatus::READY;
}

vmk::shared_ptr<AssetBuilderWorker> BuildSingleLocationMain::CreateWorker()
{
    return BuildSingleLocationWorker::Create();
}

vmk::shared_ptr<AssetBuilderData> BuildSingleLocationMain::OnWorkerResult(
    const vmk::shared_ptr<AssetBuilderData>& result)
{
    // A cancelled job's copy is left as the worker made it; it dies with
    // the result, here on the main thread.
    if (result == nullptr || IsCancelled() || m_requestData == nullptr) {
        return result;
    }
    graphics::Model* pCopy = static_cast<const BuildSingleLocationResultData*>(result.get())->model.get();
    if (pCopy == nullptr) {
        return result;
    }
    const graphics::Model& source = *m_requestData->sourceModel;
    pCopy->CopyAtlasReferences(source.GetTextureAtlasReferences());
    if (source.GetConstructedState() == graphics::ModelConstructedState::DATA_MAT_ATLAS_AND_UPLOADED &&
        pCopy->GetConstructedState() == graphics::ModelConstructedState::DATA_MAT_AND_ATLAS) {
        pCopy->Upload();
    }
    return result;
}

vmk::shared_ptr<AssetBuilderData> BuildSingleLocationMain::GetResult()
{
    return m_requestData;
}

} // namespace zun::game
