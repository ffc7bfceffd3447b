#pragma once
// The client's sound effects waiting to play: at most CAPACITY entries,
// packed from 0 in queue order, in parallel arrays (the in-game tick walks
// them once per 20 ms tick). Server messages, scripts and animation frames
// append; the tick loads, starts and drops them. Logic thread only.

#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <cstdint>

namespace zun::tidemark::sound {
class ZunFx;
}

namespace zun {

struct SoundEffectQueue {
    static constexpr int32_t CAPACITY = 50;
    // The delay of an entry that played or was dropped.
    static constexpr int32_t DONE_DELAY = -100;

    int32_t m_count = 0;
    // Group of the sound-effect archive.
    int32_t m_ids[CAPACITY] = {};
    // Times the effect plays.
    int32_t m_loops[CAPACITY] = {};
    // Ticks until it starts.
    int32_t m_delays[CAPACITY] = {};
    // The decoded effect; empty until loaded.
    vmk::shared_ptr<tidemark::sound::ZunFx> m_effects[CAPACITY];
    // 0: heard everywhere; else tile x << 16 | tile z << 8 | range in tiles.
    uint32_t m_positions[CAPACITY] = {};

    bool IsFull() const { return m_count >= CAPACITY; }
    // Appends an entry; false (nothing stored) when the queue is full. An
    // effect left in the slot from before goes.
    bool Append(int32_t id, int32_t loops, int32_t delay, uint32_t position)
    {
        if (IsFull()) {
            return false;
        }
        const auto i = static_cast<size_t>(m_count);
        m_ids[i] = id;
        m_loops[i] = loops;
        m_delays[i] = delay;
        m_effects[i] = nullptr;
        m_positions[i] = position;
        ++m_count;
        return true;
    }
    void Clear() { m_count = 0; }
};

} // namespace zun
