#pragma once
// What the disk cache asks of the resource provider that owns it. Called on
// the disk-cache thread, so the answers must be safe to give from there.

#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <cstdint>

namespace zun {

class Xr4Index;

class Xr4DiskCacheOwner {
public:
    // The archive's current index when the provider holds one that is not
    // empty, else null. The cache keeps the reference while it uses it, so
    // the provider may replace its index at any time.
    virtual vmk::shared_ptr<const Xr4Index> GetReadyIndex(int32_t archiveId) = 0;
    // Local mode serves groups from the device: no validation, compaction or
    // write batching behind queued requests.
    virtual bool IsLocalMode() const = 0;

protected:
    ~Xr4DiskCacheOwner() = default;
};

} // namespace zun
