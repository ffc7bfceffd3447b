// Hands the input to an archive as a group's container and asks for every
// file: the first byte sets the number of files (and whether a key is
// used), the rest is the container. Unpacking, deciphering and splitting
// may refuse it, but never read outside it or stop, and the files they make
// never hold more than the group unpacked to.

#include "libs/bytepacking/SharedPacket.h"
#include "libs/tidemark/quorl3/xr4/Xr4Loader.h"
#include "libs/xr4/Xr4Compression.h"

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
    NullLoader() { m_archives[0] = vmk::make_shared<Xr4>(this, 0, false, false, false); }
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

// A protocol-5 index of one group (id 0) with `files` files, ids 0, 2, 4...
CheckedPacket IndexOf(uint32_t files)
{
    uint8_t payload[64 + 2 * 16] = {5, 0, 0, 1, 0, 0};
    uint32_t length = 6;
    for (int i = 0; i < 8; ++i) {
        payload[length++] = 0; // CRC and version
    }
    payload[length++] = 0;
    payload[length++] = uint8_t(files);
    for (uint32_t i = 0; i < files; ++i) {
        payload[length++] = 0;
        payload[length++] = i == 0 ? 0 : 2;
    }
    CheckedPacket container(length + 5);
    container.GetData()[4] = uint8_t(length);
    memcpy(container.GetData() + 5, payload, length);
    return container;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t size)
{
    if (size < 1) {
        return 0;
    }
    const uint32_t files = pData[0] & 15;
    const bool keyed = (pData[0] & 0x10) != 0;
    NullLoader loader;
    Xr4* pArchive = loader.GetArchive(0);
    CheckedPacket index = IndexOf(files);
    if (!Xr4Loader::DecodeIndex(*pArchive, index)) {
        abort();
    }
    loader.StoreGroup(0, 0, zun::MakeSharedPacket(CheckedPacket(pData + 1, size - 1)));
    const zun::tidemark::Xr4Key key = {0x9E3779B9, 1, 2, 3};
    uint64_t total = 0;
    for (uint32_t i = 0; i < files; ++i) {
        vmk::shared_ptr<CheckedPacket> bytes;
        const DataStatus* pStatus = pArchive->GetFile(bytes, 0, int32_t(i * 2), keyed ? &key : nullptr);
        if (pStatus == DataStatus::READY) {
            total += bytes->GetSize();
        } else if (pStatus != DataStatus::NOTLOADED && pStatus != DataStatus::MISSING) {
            abort();
        }
    }
    if (total > zun::Xr4Compression::MAX_UNPACKED_SIZE + size) {
        abort();
    }
    return 0;
}
