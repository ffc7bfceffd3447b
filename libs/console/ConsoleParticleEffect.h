#pragma once
// The console's background effect: particles appear at the top of an area,
// fall with a sideways sway, are blown across in occasional gusts, and
// settle into piles along the bottom that slide like sand. The console owns
// it while it is open and steps it once per drawn frame; the deriving
// console only draws what it computes. Time is the frame clock's.
//
// No allocation per frame: particles live in a fixed pool of 1000, and the
// pile columns are resized only when the area's width changes.

#include "libs/console/ConsoleEffectArea.h"
#include "libs/console/ConsoleParticle.h"
#include "libs/vmk/Containers.h"
#include "libs/vmk/pool/FastPool.h"

#include <cstdint>

namespace zun {

class ConsoleParticleEffect {
public:
    static constexpr int32_t MAX_PARTICLES = 1000;
    // The widest area that particles spawn across: the random draw of a
    // column takes values below 65536.
    static constexpr int32_t MAX_SPAWN_WIDTH = 65536;
    // A longer gap between two steps (a stalled or suspended program) counts
    // as this long, so positions and counts stay in range.
    static constexpr uint64_t MAX_STEP_MS = 1000;

    ConsoleParticleEffect();
    ~ConsoleParticleEffect();
    ConsoleParticleEffect(const ConsoleParticleEffect&) = delete;
    ConsoleParticleEffect& operator=(const ConsoleParticleEffect&) = delete;

    // One frame: fits the piles to the area's width, moves, then spawns.
    void Step(const ConsoleEffectArea& area);
    // Moves every particle by the time since the last move; particles that
    // leave the area sideways or land on a pile are freed, landing ones
    // adding to the pile.
    void Move(const ConsoleEffectArea& area);
    // Adds particles: a steady 100 per second, and more during a gust.
    void Spawn(const ConsoleEffectArea& area);
    // A new particle at (x, y) with the given sideways drift; the caller
    // makes sure the pool is not full.
    ConsoleParticle& SpawnAt(float x, float y, float drift);
    // Adds one grain to the pile at `column`; it slides, left before right,
    // until neither neighbour is 2 or more lower.
    void AddToPile(int32_t column);

    int32_t GetParticleCount() const { return m_particles.GetNumAllocated(); }
    // The i-th live particle in allocation order.
    const ConsoleParticle& GetParticle(int32_t i) const;
    const vmk::vector<uint16_t>& GetPileHeights() const { return m_pileHeights; }
    void ResizePiles(int32_t width);
    bool IsGustActive() const { return m_gustActive; }
    int32_t GetGustPosition() const { return m_gustPosition; }
    uint64_t GetNextGustMs() const { return m_nextGustMs; }

private:
    bool IsFull() const { return m_particles.GetNumAllocated() >= MAX_PARTICLES; }
    ConsoleParticle& ParticleAt(int32_t i) { return *m_particles.GetEntity(m_particles.GetAllocatedSlot(i)); }
    void Free(int32_t i);

    vmk::vector<uint16_t> m_pileHeights;
    FastPool<ConsoleParticle> m_particles;
    uint64_t m_lastMoveMs = 0;
    uint64_t m_nextGustMs = 0;
    float m_spawnCredit = 0.0f;
    bool m_gustActive = false;
    int32_t m_gustPosition = -1;
    uint64_t m_lastSpawnMs = 0;
};

} // namespace zun
