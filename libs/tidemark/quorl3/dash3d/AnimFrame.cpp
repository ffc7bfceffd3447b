#include "libs/tidemark/quorl3/dash3d/AnimFrame.h"

#include "libs/tidemark/quorl3/dash3d/MultiCursorPacket.h"
#include "libs/tidemark/quorl3/statics/SceneScratch.h"

#include <cstring>
#include <utility>

namespace zun::tidemark {

static_assert(AnimFrame::MAX_ENTRIES == FRAME_SCRATCH_SIZE);

AnimFrame::AnimFrame(const uint8_t* pBytes, uint64_t length, vmk::shared_ptr<AnimBase> base)
    : m_base(std::move(base))
{
    constexpr uint64_t FLAGS_START = 3;
    if (length < FLAGS_START) {
        m_refusal = "shorter than its header";
        return;
    }
    const uint8_t flagCount = pBytes[2];
    if (flagCount > m_base->m_count) {
        m_refusal = "more flags than its base has transforms";
        return;
    }
    if (length < FLAGS_START + flagCount) {
        m_refusal = "cut short";
        return;
    }
    ByteCursor flags(pBytes + FLAGS_START, flagCount);
    ByteCursor data(pBytes + FLAGS_START + flagCount, length - FLAGS_START - flagCount);
    vmk::Array<int32_t>* pScratch = GetSceneScratch().m_frameScratch;
    int32_t* pTransforms = pScratch[0].data();
    int32_t* pX = pScratch[1].data();
    int32_t* pY = pScratch[2].data();
    int32_t* pZ = pScratch[3].data();
    const vmk::vector<int32_t>& types = m_base->m_types;
    int32_t entries = 0;
    int32_t last = -1;
    for (int32_t i = 0; i < flagCount; ++i) {
        const uint8_t flag = flags.GetU8();
        if (flag == 0) {
            continue;
        }
        const int32_t type = types[uint32_t(i)];
        // Every transform acts about the origin most recently defined before
        // it, even when this frame does not set that origin itself.
        if (type != AnimBase::ORIGIN) {
            for (int32_t j = i - 1; j > last; --j) {
                if (types[uint32_t(j)] == AnimBase::ORIGIN) {
                    if (entries == MAX_ENTRIES) {
                        m_refusal = "more entries than a frame holds";
                        return;
                    }
                    pTransforms[entries] = j;
                    pX[entries] = 0;
                    pY[entries] = 0;
                    pZ[entries] = 0;
                    ++entries;
                    break;
                }
            }
        }
        if (entries == MAX_ENTRIES) {
            m_refusal = "more entries than a frame holds";
            return;
        }
        const int32_t fallback = type == AnimBase::SCALE ? 128 : 0;
        pTransforms[entries] = i;
        pX[entries] = (flag & 1) ? data.GetSignedSmart() : fallback;
        pY[entries] = (flag & 2) ? data.GetSignedSmart() : fallback;
        pZ[entries] = (flag & 4) ? data.GetSignedSmart() : fallback;
        ++entries;
        if (type == AnimBase::ALPHA) {
            m_hasAlpha = true;
        }
        last = i;
    }
    if (data.Failed()) {
        m_refusal = "its data runs past the file";
        return;
    }
    if (data.Remaining() != 0) {
        m_refusal = "bytes after its data";
        return;
    }
    m_count = entries;
    m_transforms.Resize(uint64_t(entries), vmk::Array<int32_t>::UNINITIALISED);
    m_argX.Resize(uint64_t(entries), vmk::Array<int32_t>::UNINITIALISED);
    m_argY.Resize(uint64_t(entries), vmk::Array<int32_t>::UNINITIALISED);
    m_argZ.Resize(uint64_t(entries), vmk::Array<int32_t>::UNINITIALISED);
    const uint64_t bytes = uint64_t(entries) * sizeof(int32_t);
    if (entries > 0) {
        std::memcpy(m_transforms.data(), pTransforms, bytes);
        std::memcpy(m_argX.data(), pX, bytes);
        std::memcpy(m_argY.data(), pY, bytes);
        std::memcpy(m_argZ.data(), pZ, bytes);
    }
}

} // namespace zun::tidemark
