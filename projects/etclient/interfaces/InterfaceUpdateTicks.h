#pragma once
// The ticks since each of five server updates that the interfaces watch.
// The client owns one and hands it out through Client::GetInterfaceUpdates;
// the in-game tick (session/ClientServerMessages.cpp) counts every tick on
// all of them. Logic thread only.

#include <array>
#include <cstdint>

namespace zun {

class InterfaceUpdateTicks {
public:
    static constexpr int32_t UPDATE_KINDS = 5;
    using Counts = std::array<int32_t, UPDATE_KINDS>;

    const Counts& GetCounts() const { return m_ticks; }
    // One more tick since every update.
    void CountTick()
    {
        for (int32_t& ticks : m_ticks) {
            ++ticks;
        }
    }

private:
    Counts m_ticks{};
};

} // namespace zun
