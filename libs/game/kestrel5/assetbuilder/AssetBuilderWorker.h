#pragma once
// The worker half of an asset-builder job: Run reads the request on a pool
// worker and stores what it built in m_result. The runner gives it the
// job's request and hands m_result back to the main half afterwards. Run
// never waits on the pool (it runs on it).

#include "libs/game/kestrel5/assetbuilder/AssetBuilderData.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"
#include "libs/xr4/DataStatus.h"

#include <atomic>
#include <cstdint>

namespace zun::game {

class AssetBuilderWorker {
public:
    AssetBuilderWorker() = default;
    AssetBuilderWorker(const AssetBuilderWorker&) = delete;
    AssetBuilderWorker& operator=(const AssetBuilderWorker&) = delete;
    // Releases the result, then the request.
    virtual ~AssetBuilderWorker()
    {
        m_result = nullptr;
        m_request = nullptr;
    }

    // The kind's fixed worker priority.
    virtual int32_t GetPriority() const = 0;
    // On a pool worker. With an empty request it clears its result.
    virtual const DataStatus* Run() = 0;

    vmk::shared_ptr<AssetBuilderData> m_request;
    vmk::shared_ptr<AssetBuilderData> m_result;

private:
    friend class AssetBuilder;
    // Set by the pool task once Run has returned (the runner's; release
    // order, so m_result is complete when the runner sees it).
    std::atomic<bool> m_runFinished{false};
};

} // namespace zun::game
