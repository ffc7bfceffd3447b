#include "libs/game/kestrel5/assetbuilder/jobs/buildwater/BuildWaterMain.h"

#include "libs/game/kestrel5/assetbuilder/jobs/buildwater/BuildWaterWorker.h"
#include "libs/vmk/pool/MakeSharedPool.h"

namespace zun::game {

BuildWaterMain::BuildWaterMain(const vmk::shared_ptr<BuildWaterMainResultData>& request, int32_t priority)
    : AssetBuilderMain(KIND, priority)
    , m_requestData(request)
{
}

BuildWaterMain::~BuildWaterMain()
{
    m_requestData = nullptr;
}

vmk::shared_ptr<BuildWaterMain> BuildWaterMain::Create(const vmk::shared_ptr<BuildWaterMainResultData>& request,
                                                       int32_t priority)
{
    return MakeSharedPool<BuildWaterMain, POOL_CAPACITY>::Create(request, priority);
}

const DataStatus* BuildWaterMain::Process(void*, void*)
{
    if (m_requestData == nullptr) {
        return DataStatus::MISSING;
    }
    m_request = m_requestData;
    return DataStatus::READY;
}

vmk::shared_ptr<AssetBuilderWorker> BuildWaterMain::CreateWorker()
{
    return BuildWaterWorker::Create();
}

vmk::shared_ptr<AssetBuilderData> BuildWaterMain::GetResult()
{
    return m_requestData;
}

} // namespace zun::game
