// Unpacks the input as an archive container, through the reader and through
// the legacy archive's reader at the same bytes. Either may refuse the input,
// but never read outside it, never stop, and never report success with a
// size other than the declared one. The legacy reader copies a stored
// container itself but hands a compressed one, the same bytes, to the
// reader: so a stored container goes through both and they are compared,
// and a compressed one is unpacked once, through the legacy reader, whose
// result must then meet the reader's rules (unpacking it twice doubled an
// input's time and compared a decode with itself).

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

// What a reader gives for the input: success only at the declared size,
// nothing on failure.
void CheckResult(const uint8_t* pData, bool ok, const zun::CheckedPacket& result)
{
    if (!ok && result.GetSize() != 0) {
        abort();
    }
    if (ok) {
        const uint64_t declared = pData[0] == 0 ? ReadBig32(pData + 1) : ReadBig32(pData + 5);
        if (result.GetSize() != declared || result.GetPos() != 0) {
            abort();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t size)
{
    const bool stored = size > 0 && pData[0] == uint8_t(zun::Xr4ContainerType::STORED);
    int32_t failed = -1;
    zun::CheckedPacket result;
    if (stored || size == 0) {
        result = zun::Xr4Compression::Decompress(std::span<const uint8_t>(pData, size), failed);
        if (failed != 0 && failed != 1) {
            abort();
        }
        CheckResult(pData, failed == 0, result);
    }

    // The legacy reader, from a position inside a larger packet.
    zun::CheckedPacket container(size + 3);
    if (size > 0) {
        memcpy(container.GetData() + 3, pData, size);
    }
    container.SetPos(3);
    zun::CheckedPacket out;
    const zun::tidemark::Xr4UnpackResult legacy = zun::tidemark::Xr4::UnpackContainer(container, out);
    if (legacy.m_size != out.GetSize()) {
        abort();
    }
    CheckResult(pData, legacy.m_ok, out);
    if (stored || size == 0) {
        if (legacy.m_ok != (failed == 0) || legacy.m_size != result.GetSize()) {
            abort();
        }
        if (legacy.m_ok && result.GetSize() > 0 && memcmp(out.GetData(), result.GetData(), result.GetSize()) != 0) {
            abort();
        }
    }
    return 0;
}
