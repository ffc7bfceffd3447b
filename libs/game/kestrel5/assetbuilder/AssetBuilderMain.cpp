#include "libs/game/kestrel5/assetbuilder/AssetBuilderMain.h"

#include "libs/hal/thread/ThisThread.h"
#include "libs/vmk/Assert.h"

namespace zun::game {

AssetBuilderMain::AssetBuilderMain(int32_t kind, int32_t priority)
    : m_kind(kind)
    , m_priority(priority)
{
}

AssetBuilderMain::~AssetBuilderMain()
{
    m_workerResult = nullptr;
    m_worker = nullptr;
    m_request = nullptr;
}

void AssetBuilderMain::Cancel()
{
    SetCancelled();
}

void AssetBuilderMain::SetCancelled()
{
    ZUN_ASSERT(this_thread::IsMainThread());
    m_cancelled = true;
}

vmk::shared_ptr<AssetBuilderData> AssetBuilderMain::OnWorkerResult(const vmk::shared_ptr<AssetBuilderData>& result)
{
    return result;
}

int32_t AssetBuilderMain::GetId() const
{
    ZUN_ASSERT(this_thread::IsMainThread());
    return m_id;
}

void AssetBuilderMain::SetId(int32_t id)
{
    ZUN_ASSERT(this_thread::IsMainThread());
    m_id = id;
}

int32_t AssetBuilderMain::GetState() const
{
    ZUN_ASSERT(this_thread::IsMainThread());
    return m_state;
}

void AssetBuilderMain::SetState(int32_t state)
{
    ZUN_ASSERT(this_thread::IsMainThread());
    m_state = state;
}

int32_t AssetBuilderMain::GetResultCode() const
{
    ZUN_ASSERT(this_thread::IsMainThread());
    return m_resultCode;
}

void AssetBuilderMain::SetResultCode(int32_t code)
{
    ZUN_ASSERT(this_thread::IsMainThread());
    m_resultCode = code;
}

bool AssetBuilderMain::IsCancelled() const
{
    ZUN_ASSERT(this_thread::IsMainThread());
    return m_cancelled;
}

} // namespace zun::game
