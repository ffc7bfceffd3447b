// Decodes the input as an archive index payload (in a stored container) and,
// when it decodes, walks the tables it produced. The decoder may refuse the
// input but never read outside it, never stop, and never size its tables
// beyond what the payload could describe.

#include "libs/tidemark/quorl3/xr4/Xr4Loader.h"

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
    CheckedPacket container(size + 5);
    uint8_t* pContainer = container.GetData();
    pContainer[0] = 0;
    pContainer[1] = uint8_t(size >> 24);
    pContainer[2] = uint8_t(size >> 16);
    pContainer[3] = uint8_t(size >> 8);
    pContainer[4] = uint8_t(size);
    if (size > 0) {
        memcpy(pContainer + 5, pData, size);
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
    if (archive.GetGroupTableSize() > size * Xr4Loader::INDEX_SLOTS_PER_BYTE + Xr4Loader::INDEX_SLOT_ALLOWANCE) {
        abort();
    }
    vmk::vector<int32_t> groups;
    if (archive.GetGroupIds(groups) != DataStatus::READY) {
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
