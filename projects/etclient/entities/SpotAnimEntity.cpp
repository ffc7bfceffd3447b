#include "projects/etclient/entities/SpotAnimEntity.h"

#include "libs/tidemark/sv2lib/configdecoder/EffectAnimType.h"
#include "libs/tidemark/sv2lib/configdecoder/SeqType.h"

#include <algorithm>

namespace zun {

SpotAnimEntity::SpotAnimEntity(int32_t effectId, int32_t seqId, int32_t level, int32_t x, int32_t z, int32_t height,
                               int32_t delay, int32_t cycle)
    : m_startCycle(cycle + delay)
    , m_level(level)
    , m_x(x)
    , m_z(z)
    , m_fineHeight(height)
    , m_effectId(effectId)
{
    if (seqId == -1) {
        m_finished = true;
        return;
    }
    m_pSeq = tidemark::SeqType::Get(seqId);
    // A sequence without frames (content, or a missing record) has nothing
    // to play: the frame walk would start past its end.
    if (m_pSeq == nullptr || (m_pSeq->UsesSkeleton() ? m_pSeq->GetSkeletalLength() <= 0 : m_pSeq->GetFrameCount() == 0)) {
        m_finished = true;
    }
}

void SpotAnimEntity::Advance(int32_t cycles)
{
    if (m_finished) {
        return;
    }
    m_frameCycle += cycles;
    const tidemark::SeqType& seq = *m_pSeq;
    if (seq.UsesSkeleton()) {
        m_frame += cycles;
        if (m_frame >= seq.GetSkeletalLength()) {
            m_finished = true;
        }
        return;
    }
    const int32_t frameCount = seq.GetFrameCount();
    for (;;) {
        // A frame of length 0 in content counts as one cycle.
        const int32_t length = std::max(seq.GetFrameDelay(m_frame), 1);
        if (m_frameCycle <= length) {
            break;
        }
        m_frameCycle -= length;
        if (m_frame + 1 >= frameCount) {
            m_finished = true;
            break;
        }
        ++m_frame;
    }
}

vmk::shared_ptr<tidemark::ModelLit> SpotAnimEntity::GetModel()
{
    return tidemark::EffectAnimType::Get(m_effectId)->GetModel(m_finished ? -1 : m_frame);
}

} // namespace zun
