#include "libs/console/ConsoleParticleEffect.h"

#include "libs/framework/frametiming/FrameClock.h"
#include "libs/math/FloatToInt.h"
#include "libs/math/Random.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace zun {

namespace {

uint64_t EffectNowMs()
{
    return static_cast<uint64_t>(std::max<int64_t>(FrameClock::Get().GetFrameTimeMs(), 0));
}

// Milliseconds from `earlier` to `now`, at most MAX_STEP_MS; 0 when the clock
// went back.
uint64_t EffectStepMs(uint64_t now, uint64_t earlier)
{
    return now > earlier ? std::min(now - earlier, ConsoleParticleEffect::MAX_STEP_MS) : 0;
}

} // namespace

ConsoleParticleEffect::ConsoleParticleEffect()
{
    m_particles.SetUp(MAX_PARTICLES, 16);
    m_nextGustMs = EffectNowMs() + static_cast<uint64_t>(Random::NextInt(10000));
}

ConsoleParticleEffect::~ConsoleParticleEffect()
{
    m_particles.Release();
}

const ConsoleParticle& ConsoleParticleEffect::GetParticle(int32_t i) const
{
    ZUN_ASSERT(i >= 0 && i < m_particles.GetNumAllocated());
    return *m_particles.GetEntity(m_particles.GetAllocatedSlot(i));
}

void ConsoleParticleEffect::ResizePiles(int32_t width)
{
    m_pileHeights.resize(static_cast<size_t>(std::max(width, 0)), 0);
}

void ConsoleParticleEffect::Step(const ConsoleEffectArea& area)
{
    ResizePiles(area.width);
    Move(area);
    Spawn(area);
}

void ConsoleParticleEffect::Free(int32_t i)
{
    ConsoleParticle& particle = ParticleAt(i);
    particle.~ConsoleParticle();
    // The last live particle takes this place in the order.
    m_particles.deallocate(&particle);
}

void ConsoleParticleEffect::Move(const ConsoleEffectArea& area)
{
    const uint64_t now = EffectNowMs();
    if (m_lastMoveMs != 0 && GetParticleCount() > 0) {
        const float dt = static_cast<float>(EffectStepMs(now, m_lastMoveMs)) * 0.001f;
        const int32_t columns = std::min(area.width, static_cast<int32_t>(m_pileHeights.size()));
        int32_t i = 0;
        while (i < GetParticleCount()) {
            ConsoleParticle& particle = ParticleAt(i);
            particle.m_y += particle.m_fallSpeed * dt;
            if (particle.m_driftSpeed > 0.0f) {
                particle.m_baseX += particle.m_driftSpeed * dt;
            }
            particle.m_x = particle.m_baseX + 20.0f * std::sin((particle.m_phase + particle.m_y) * 0.05f);
            const int32_t column = TruncateToInt32(particle.m_x);
            if (column < 0 || column >= columns) {
                Free(i);
                continue;
            }
            if (area.height - TruncateToInt32(particle.m_y) <= m_pileHeights[static_cast<size_t>(column)]) {
                Free(i);
                AddToPile(column);
                continue;
            }
            ++i;
        }
    }
    m_lastMoveMs = now;
}

ConsoleParticle& ConsoleParticleEffect::SpawnAt(float x, float y, float drift)
{
    auto* pParticle = new (m_particles.allocate()) ConsoleParticle();
    pParticle->m_x = x;
    pParticle->m_baseX = x;
    pParticle->m_y = y;
    pParticle->m_driftSpeed = drift;
    pParticle->m_phase = Random::NextFloat(90.0f);
    pParticle->m_fallSpeed = Random::NextFloat(10.0f) + 50.0f;
    pParticle->m_alpha = static_cast<uint8_t>(Random::NextInt(120));
    return *pParticle;
}

void ConsoleParticleEffect::Spawn(const ConsoleEffectArea& area)
{
    const uint64_t now = EffectNowMs();
    const int32_t width = area.width;
    // A column is drawn from [0, width - 1): a narrower area has none, a
    // wider one is beyond the random draw.
    if (width < 2 || width > MAX_SPAWN_WIDTH) {
        m_lastSpawnMs = now;
        return;
    }
    const uint64_t stepMs = EffectStepMs(now, m_lastSpawnMs);
    m_spawnCredit += m_lastSpawnMs == 0 ? 1.0f : static_cast<float>(stepMs) * 0.1f;

    if (now > m_nextGustMs) {
        m_nextGustMs = now + static_cast<uint64_t>(TruncateToInt32(Random::NextFloat(30000.0f))) + 15000;
        m_gustActive = true;
        m_gustPosition = -(width / 2);
    } else if (m_gustActive) {
        m_gustPosition += std::max(1, TruncateToInt32(static_cast<float>(stepMs) * 0.12f));
        if (m_gustPosition > width) {
            m_gustPosition = -1;
            m_gustActive = false;
        } else {
            // Capped before the conversion: the credit grows without bound
            // while the pool is full.
            const int32_t count = TruncateToInt32(
                std::min(Random::NextFloat(m_spawnCredit * 2.5f), static_cast<float>(MAX_PARTICLES)));
            for (int32_t n = 0; n < count && !IsFull(); ++n) {
                const int32_t x = m_gustPosition + Random::NextInt(width / 10);
                const float drift = Random::NextFloat(100.0f) + 200.0f;
                SpawnAt(static_cast<float>(x), 0.0f, drift).m_fallSpeed *= 1.5f;
            }
        }
    }

    while (m_spawnCredit >= 1.0f && !IsFull()) {
        SpawnAt(static_cast<float>(Random::NextInt(width - 1)), 0.0f, 0.0f);
        m_spawnCredit -= 1.0f;
    }
    m_lastSpawnMs = now;
}

void ConsoleParticleEffect::AddToPile(int32_t column)
{
    const int32_t count = static_cast<int32_t>(m_pileHeights.size());
    if (column < 0 || column >= count) {
        return;
    }
    uint16_t* pHeights = m_pileHeights.data();
    int32_t c = column;
    for (;;) {
        if (pHeights[c] == UINT16_MAX) {
            // A full column takes no more; the grain is lost.
            return;
        }
        const int32_t height = pHeights[c] + 1;
        if (c > 0 && height - 1 > pHeights[c - 1]) {
            --c;
        } else if (c < count - 1 && height - 1 > pHeights[c + 1]) {
            ++c;
        } else {
            pHeights[c] = static_cast<uint16_t>(height);
            return;
        }
    }
}

} // namespace zun
