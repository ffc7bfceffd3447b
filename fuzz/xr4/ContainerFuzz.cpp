// Unpacks the input as an archive container, through the reader and through
// the legacy archive's reader at the same bytes. Either may refuse the input,
// but never read outside it, never stop, and never report success with a
// size other than the declared one.

#include "libs/tidemark/quorl3/xr4/Xr4.h"
#include "libs/xr4/Xr4Compression.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>

namespace {

uint32_t ReadBig32(const uint8_t* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t size)
{
    int32_t failed = -1;
    const zun::CheckedPacket result = zun::Xr4Compression::Decompress(std::span<const uint8_t>(pData, size), failed);
    if (failed != 0 && failed != 1) {
        abort();
    }
    if (failed == 1 && result.GetSize() != 0) {
        abort();
    }
    if (failed == 0) {
        const uint64_t declared = pData[0] == 0 ? ReadBig32(pData + 1) : ReadBig32(pData + 5);
        if (result.GetSize() != declared || result.GetPos() != 0) {
            abort();
        }
    }

    // The legacy reader, from a position inside a larger packet.
    zun::CheckedPacket container(size + 3);
    if (size > 0) {
        memcpy(container.GetData() + 3, pData, size);
    }
    container.SetPos(3);
    zun::CheckedPacket out;
    const zun::tidemark::Xr4UnpackResult legacy = zun::tidemark::Xr4::UnpackContainer(container, out);
    if (legacy.m_ok != (failed == 0) || legacy.m_size != result.GetSize()) {
        abort();
    }
    if (legacy.m_ok && result.GetSize() > 0 && memcmp(out.GetData(), result.GetData(), result.GetSize()) != 0) {
        abort();
    }
    return 0;
}
