#pragma once
// The base of the request and result data that travel between the two
// halves of an asset-builder job. Each kind derives its own, with its own
// pool; both halves hold them by shared pointers (atomic counts), so either
// side may let go first.

#include <mutex>

namespace zun::game {

class AssetBuilderData {
public:
    AssetBuilderData() = default;
    AssetBuilderData(const AssetBuilderData&) = delete;
    AssetBuilderData& operator=(const AssetBuilderData&) = delete;
    virtual ~AssetBuilderData() = default;
};

// Request data whose worker holds its mutex for the whole of Run; the main
// half only try-locks it when it cancels, so the main thread never waits.
class AssetBuilderLockedRequestData : public AssetBuilderData {
public:
    std::mutex m_mutex;
};

} // namespace zun::game
