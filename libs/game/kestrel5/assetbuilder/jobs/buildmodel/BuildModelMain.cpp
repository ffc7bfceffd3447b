#include "libs/game/kestrel5/assetbuilder/jobs/buildmodel/BuildModelMain.h"

#include "libs/game/kestrel5/assetbuilder/jobs/buildmodel/BuildModelResultData.h"
#include "libs/game/kestrel5/assetbuilder/jobs/buildmodel/BuildModelWorker.h"
#include "libs/graphics/kestrel7/model/KS7Core.h"
#include "libs/graphics/kestrel7/model/Model.h"
#include "libs/graphics/kestrel7/model/ModelWarnings.h"
#include "libs/hal/render/GPUMemoryZoneScope.h"
#include "libs/vmk/Assert.h"
#include "libs/vmk/pool/MakeSharedPool.h"

#include <utility>

namespace zun::game {

BuildModelMain::BuildModelMain(graphics::KS7Core* pCore, const vmk::shared_ptr<BuildModelRequestData>& request,
                               uint8_t constructAmount, int32_t priority)
    : AssetBuilderMain(KIND, priority)
    , m_constructAmount(constructAmount)
    , m_ks7Core(pCore)
    , m_requestData(request)
{
    ZUN_ASSERT_MSG(constructAmount >= 1 && constructAmount <= 4, "constructAmount >= 1 && constructAmount <= 4");
    if (m_requestData != nullptr) {
        m_requestData->constructAmount = constructAmount;
        if (m_requestData->model == nullptr) {
            m_requestData->model = vmk::make_shared<graphics::Model>();
        }
    }
}

BuildModelMain::~BuildModelMain()
{
    m_requestData = nullptr;
    m_model = nullptr;
}

vmk::shared_ptr<BuildModelMain> BuildModelMain::Create(graphics::KS7Core* pCore,
                                                       const vmk::shared_ptr<BuildModelRequestData>& request,
                                                       uint8_t constructAmount, int32_t priority)
{
    return MakeSharedPool<BuildModelMain, POOL_CAPACITY>::Create(pCore, request, constructAmount, priority);
}

void BuildModelMain::Cancel()
{
    if (m_requestData != nullptr && m_requestData->m_mutex.try_lock()) {
        vmk::shared_ptr<BuildModelRequestData> request = std::move(m_requestData);
        m_requestData = nullptr;
        m_model = nullptr;
        // The published copy goes too, so that no worker is made from it.
        m_request = nullptr;
        request->model = nullptr;
        request->m_mutex.unlock();
    }
    SetCancelled();
}

const DataStatus* BuildModelMain::Process(void*, void*)
{
    if (m_requestData == nullptr) {
        return DataStatus::MISSING;
    }
    if (m_requestData->packets.empty()) {
        // Nothing would reach the asked state: refused before any work.
        graphics::g_modelWarnings.Warn("BuildModelMain: request refused (no packets)");
        return DataStatus::MISSING;
    }
    ZUN_ASSERT_MSG(m_ks7Core != nullptr, "m_ks7Core != nullptr");
    if (!graphics::IsCoreReady(m_ks7Core)) {
        return DataStatus::NOTLOADED;
    }
    // The material steps read the core's records and atlas settings; the
    // core has them once it is ready.
    m_requestData->materialList = m_ks7Core->materialList;
    m_requestData->textureManager = m_ks7Core->textureManager;
    m_requestData->compressedTextures = m_ks7Core->compressedTextures;
    m_request = m_requestData;
    return DataStatus::READY;
}

vmk::shared_ptr<AssetBuilderWorker> BuildModelMain::CreateWorker()
{
    return BuildModelWorker::Create();
}

vmk::shared_ptr<AssetBuilderData> BuildModelMain::OnWorkerResult(const vmk::shared_ptr<AssetBuilderData>& result)
{
    GPUMemoryZoneScope zone("BuildModelMainDecodeResult");
    if (result != nullptr) {
        ApplyResult(static_cast<const BuildModelResultData*>(result.get())->model);
    }
    return result;
}

void BuildModelMain::ApplyResult(const vmk::shared_ptr<graphics::Model>& model)
{
    if (IsCancelled()) {
        // The model dies here, on the main thread, when nothing else holds
        // it.
        m_model = nullptr;
        m_requestData = nullptr;
        m_request = nullptr;
        return;
    }
    m_model = model;
    ZUN_ASSERT_MSG(m_model != nullptr, "m_model != nullptr");
    if (m_constructAmount >= 3) {
        m_model->CreateAtlasReferences(*m_ks7Core->materialList, *m_ks7Core->textureManager, 0,
                                       m_ks7Core->compressedTextures);
    }
    if (m_constructAmount >= 4) {
        m_model->PackVertexData();
        m_model->Upload();
    }
    ZUN_ASSERT_MSG(static_cast<uint8_t>(m_model->GetConstructedState()) == m_constructAmount,
                   "m_model->GetConstructedState() == m_constructAmount");
}

vmk::shared_ptr<AssetBuilderData> BuildModelMain::GetResult()
{
    return m_requestData;
}

} // namespace zun::game
