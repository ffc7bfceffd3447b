// The game server's message stream against the connection's frame reader:
// the first 16 bytes seed the inbound cipher (as four words), the rest is
// the stream. Frames are read until the stream ends or a kind cannot be
// framed; every frame delivered must have a server kind and a payload of the
// size its kind allows, and the reader must never take more bytes than the
// stream holds.

#include "libs/crypto/IsaacRandom.h"
#include "libs/tidemark/quorl3/shared/prot/ServerProt.h"
#include "projects/etclient/session/ServerFrameReader.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// Reads exactly the bytes asked for, or fails as a closed socket does.
class StreamSource {
public:
    StreamSource(const uint8_t* pData, size_t size) : m_pData(pData), m_size(size) {}
    bool Read(void* pDestination, uint32_t length, int* pError)
    {
        *pError = 0;
        if (length > m_size - m_pos) {
            m_pos = m_size;
            return false;
        }
        memcpy(pDestination, m_pData + m_pos, length);
        m_pos += length;
        return true;
    }

private:
    const uint8_t* m_pData;
    size_t m_size;
    size_t m_pos = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t size)
{
    using namespace zun::tidemark;
    constexpr size_t SEED_BYTES = 16;
    if (size < SEED_BYTES) {
        return 0;
    }
    uint32_t seed[4];
    memcpy(seed, pData, SEED_BYTES);
    zun::IsaacRandom inbound(seed);
    StreamSource source(pData + SEED_BYTES, size - SEED_BYTES);
    for (;;) {
        int32_t kind = -1;
        uint32_t length = 0;
        // Storage of exactly the size asked for, so that a write past it
        // shows under the address sanitizer.
        std::unique_ptr<uint8_t[]> payload;
        int asked = 0;
        uint32_t askedLength = 0;
        const FrameResult result = ReadServerFrame(source, inbound, kind, length, [&](uint32_t size) {
            ++asked;
            askedLength = size;
            payload.reset(size == 0 ? nullptr : new uint8_t[size]);
            return payload.get();
        });
        if (result == FrameResult::ENDED) {
            break;
        }
        if (result == FrameResult::BAD_KIND) {
            if (kind < ServerProt::NUM_PROT_IDS || asked != 0) {
                abort();
            }
            break;
        }
        if (kind < 0 || kind >= ServerProt::NUM_PROT_IDS || asked != 1 || askedLength != length) {
            abort();
        }
        const int8_t declared = ServerProt::GetSize(kind);
        const bool fits = declared >= 0 ? length == uint32_t(declared)
                                        : length <= (declared == ServerProt::VAR_BYTE ? 0xFFu : 0xFFFFu);
        if (!fits) {
            abort();
        }
    }
    return 0;
}
