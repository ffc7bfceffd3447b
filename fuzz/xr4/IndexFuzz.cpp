// Decodes the input as an archive index and, when it decodes, walks the
// tables it produced. An input whose first byte is a container type (0 to
// 3, none of them an index protocol) is taken as the container itself, so
// that compressed seeds reach payloads far larger than the input; any other
// input is the payload of a stored container. The decoder may refuse the
// input but never read outside it, never stop, and never size its tables
// beyond the ids they list.

#include "libs/tidemark/quorl3/xr4/Xr4Loader.h"
#include "libs/xr4/Xr4IndexBudget.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

using zun::CheckedPacket;
using zun::DataStatus;
using zun::tidemark::Xr4;
using zun::tidemark::Xr4Loader;

class NullLoader final : public Xr4Loader {
public:
    void Update() override {}
    vmk::shared_ptr<Xr4>* OpenArchive(int32_t, bool, bool, bool, int32_t*) override { return nullptr; }
    void Stop() override {}
    int32_t GetGroupPercent(int32_t, int32_t) override { return 0; }
    int32_t GetIndexPercent(int32_t) override { return 0; }
    const DataStatus* FetchNow(const zun::tidemark::Xr4RequestKey&, const zun::tidemark::Xr4RequestRecord&) override
    {
        return DataStatus::NOTLOADED;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t size)
{
    CheckedPacket container;
    if (size > 0 && pData[0] <= 3) {
        container = CheckedPacket(pData, size);
    } else {
        container = CheckedPacket(size + 5);
        uint8_t* pContainer = container.GetData();
        pContainer[0] = 0;
        pContainer[1] = uint8_t(size >> 24);
        pContainer[2] = uint8_t(size >> 16);
        pContainer[3] = uint8_t(size >> 8);
        pContainer[4] = uint8_t(size);
        if (size > 0) {
            memcpy(pContainer + 5, pData, size);
        }
    }
    NullLoader loader;
    Xr4 archive(&loader, 3, false, false, false);
    const bool decoded = Xr4Loader::DecodeIndex(archive, container);
    if (decoded != archive.HasIndex()) {
        abort();
    }
    if (!decoded) {
        if (archive.GetGroupTableSize() != 0) {
            abort();
        }
        return 0;
    }
    vmk::vector<int32_t> groups;
    if (archive.GetGroupIds(groups) != DataStatus::READY) {
        abort();
    }
    // The table is bounded by every group the index lists; a group listed
    // without a version still holds its slot but is not among the ids.
    const uint64_t listed = archive.GetListedGroupCount();
    if (groups.size() > listed ||
        archive.GetGroupTableSize() >
            zun::Xr4IndexBudget::SLOTS_PER_ID * (listed + 1) + zun::Xr4IndexBudget::SLOT_ALLOWANCE) {
        abort();
    }
    vmk::vector<int32_t> files;
    for (uint64_t i = 0; i < groups.size() && i < 64; ++i) {
        if (archive.GetFileIds(files, groups[i]) != DataStatus::READY) {
            abort();
        }
        vmk::shared_ptr<CheckedPacket> bytes;
        if (!files.empty() && archive.GetFile(bytes, groups[i], files.back()) != DataStatus::NOTLOADED) {
            abort();
        }
        archive.GetFileId(groups[i], "name");
    }
    archive.GetGroupId("name");
    archive.GetArchivePercent();
    return 0;
}
