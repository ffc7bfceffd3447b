// Decodes the input as an engine-side archive index payload and walks what
// it produced. An input whose first byte is a container type (0 to 3, never
// protocol 7) is unpacked first, so that compressed seeds reach payloads far
// larger than the input. The decoder may refuse the input but never read
// outside it, never stop, and never size its tables beyond the ids they
// list.

#include "libs/xr4/Xr4Compression.h"
#include "libs/xr4/Xr4IndexBudget.h"
#include "libs/xr4/index/Xr4Index.h"

#include <cstdint>
#include <cstdlib>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t size)
{
    zun::CheckedPacket payload;
    if (size > 0 && pData[0] <= 3) {
        int32_t failed = 0;
        payload = zun::Xr4Compression::Decompress(std::span<const uint8_t>(pData, size), failed);
        if (failed != 0) {
            return 0;
        }
    } else {
        payload = zun::CheckedPacket(pData, size);
    }
    const zun::Xr4Index index(0, {}, payload);
    const uint64_t budget = zun::Xr4IndexBudget::SLOTS_PER_ID * (uint64_t(index.GetGroupCount()) + 1) +
                            zun::Xr4IndexBudget::SLOT_ALLOWANCE;
    if (uint64_t(int64_t(index.GetMaxGroupId()) + 1) > budget) {
        abort();
    }
    vmk::vector<uint32_t> ids;
    uint64_t walked = 0;
    for (const uint32_t group : index.GetGroupIds()) {
        if (++walked > 64) {
            break;
        }
        const uint32_t slots = index.GetGroupFileCount(group);
        if (!index.IsFileListContiguous(group) && index.GetGroupVersion(group) != -1) {
            index.GetFileIds(group, ids);
            for (const uint32_t id : ids) {
                if (!index.HasFile(group, id) || index.GetFileIndex(group, id) >= slots) {
                    abort();
                }
            }
        }
        index.GetGroupCrc(group);
        index.GetGroupDigest(group);
    }
    int32_t found = 0;
    index.FindGroupByNameHash(zun::Xr4Index::CACHED_GROUP_NAME_HASH, found);
    index.FindGroupByNameHash(12345, found);
    return 0;
}
