#include "libs/tidemark/quorl3/dash3d/locentity/LocEntity.h"

#include "libs/math/Random.h"
#include "libs/tidemark/quorl3/statics/SceneScratch.h"
#include "libs/tidemark/sv2lib/configdecoder/LocType.h"
#include "libs/tidemark/sv2lib/configdecoder/SeqType.h"

#include <algorithm>

namespace zun::tidemark {

namespace {

const int32_t* g_pLocEntityTicks = nullptr;

// A draw below `max`, which content bounds: the generator takes 1..65535.
int32_t RandomBelow(int32_t max)
{
    return max <= 0 ? 0 : Random::NextInt(std::min(max, 65535));
}

int32_t CornerHeight(int32_t level, int32_t x, int32_t z)
{
    const int32_t cx = std::clamp(x, 0, SCENE_CORNERS - 1);
    const int32_t cz = std::clamp(z, 0, SCENE_CORNERS - 1);
    const int32_t l = std::clamp(level, 0, SCENE_LEVELS - 1);
    return GetSceneScratch().m_tileHeights[uint64_t((l * SCENE_CORNERS + cx) * SCENE_CORNERS + cz)];
}

} // namespace

void LocEntity::SetTickSource(const int32_t* pTicks)
{
    g_pLocEntityTicks = pTicks;
}

int32_t LocEntity::GetTickCount()
{
    return g_pLocEntityTicks != nullptr ? *g_pLocEntityTicks : 0;
}

LocEntity::LocEntity(int32_t locId, int32_t shape, int32_t rotation, int32_t level, int32_t x, int32_t z,
                     int32_t animId, bool randomStart)
    : m_locId(locId), m_shape(shape), m_rotation(rotation), m_level(level), m_x(x), m_z(z)
{
    m_height = 1000;
    if (animId == -1) {
        return;
    }
    m_seq = SeqType::Get(animId);
    // A frame sequence without frames would draw below frame 0.
    if (!m_seq->UsesSkeleton() && m_seq->GetFrameCount() == 0) {
        m_seq.reset();
        return;
    }
    m_frame = 0;
    m_lastTick = GetTickCount() - 1;
    if (!randomStart || m_seq->loopOffset == -1) {
        return;
    }
    if (m_seq->UsesSkeleton()) {
        m_frame = RandomBelow(m_seq->GetSkeletalLength());
        return;
    }
    m_frame = RandomBelow(m_seq->GetFrameCount());
    m_lastTick -= RandomBelow(m_seq->GetFrameDelay(m_frame));
}

vmk::shared_ptr<LocEntity> LocEntity::Create(int32_t locId, int32_t shape, int32_t rotation, int32_t level,
                                             int32_t x, int32_t z, int32_t animId, bool randomStart)
{
    return vmk::make_shared<LocEntity>(locId, shape, rotation, level, x, z, animId, randomStart);
}

void LocEntity::Advance()
{
    if (m_seq == nullptr) {
        return;
    }
    const int32_t now = GetTickCount();
    int32_t elapsed = now - m_lastTick;
    if (elapsed > MAX_CATCH_UP_TICKS && m_seq->loopOffset > 0) {
        elapsed = MAX_CATCH_UP_TICKS;
    }
    // Held here: the walk may release m_seq.
    const vmk::shared_ptr<SeqType> held = m_seq;
    const SeqType& seq = *held;
    if (seq.UsesSkeleton()) {
        const int32_t length = seq.GetSkeletalLength();
        m_frame += elapsed;
        elapsed = 0;
        if (m_frame >= length) {
            m_frame = length - seq.loopOffset;
            if (m_frame < 0 || seq.loopOffset < 0) {
                m_seq.reset();
            }
        }
    } else {
        const int32_t frames = seq.GetFrameCount();
        // Frames of no ticks pass at once; a run of them as long as the
        // sequence (all delays 0) ends the walk for this call, which would
        // otherwise loop for ever.
        int32_t instantRun = 0;
        while (elapsed > seq.GetFrameDelay(m_frame) && instantRun < frames) {
            const int32_t delay = seq.GetFrameDelay(m_frame);
            instantRun = delay == 0 ? instantRun + 1 : 0;
            elapsed -= delay;
            ++m_frame;
            if (m_frame >= frames) {
                m_frame -= seq.loopOffset;
                if (m_frame < 0 || m_frame >= frames) {
                    m_seq.reset();
                    break;
                }
            }
        }
    }
    m_lastTick = now - elapsed;
}

vmk::shared_ptr<ModelLit> LocEntity::GetModel()
{
    Advance();
    vmk::shared_ptr<LocType> loc = LocType::Get(m_locId);
    if (!loc->multiLocs.empty()) {
        loc = loc->GetMultiLoc();
        if (loc == nullptr) {
            return nullptr;
        }
    }
    int32_t sizeX = loc->sizeX;
    int32_t sizeZ = loc->sizeZ;
    if (m_rotation == 1 || m_rotation == 3) {
        std::swap(sizeX, sizeZ);
    }
    int32_t x0 = m_x + (sizeX >> 1);
    int32_t x1 = m_x + ((sizeX + 1) >> 1);
    int32_t z0 = m_z + (sizeZ >> 1);
    int32_t z1 = m_z + ((sizeZ + 1) >> 1);
    // As placement does: a footprint reaching past the last corner samples
    // the loc's own column (row) and the next.
    if (x1 >= SCENE_CORNERS) {
        x0 = m_x;
        x1 = m_x + 1;
    }
    if (z1 >= SCENE_CORNERS) {
        z0 = m_z;
        z1 = m_z + 1;
    }
    const int32_t y = (CornerHeight(m_level, x0, z0) + CornerHeight(m_level, x1, z0) + CornerHeight(m_level, x0, z1) +
                       CornerHeight(m_level, x1, z1)) >>
                      2;
    return loc->GetAnimatedModel(m_shape, m_rotation, m_level, m_x * 128 + sizeX * 64, y, m_z * 128 + sizeZ * 64,
                                 m_seq.get(), m_frame);
}

} // namespace zun::tidemark
