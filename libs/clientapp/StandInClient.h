#pragma once
// What the client application hosts until the game client object exists: a
// client that accepts the launch arguments, ticks, shows the loading screen
// with a percentage that fills over five seconds and then stays full, keeps
// its canvas at the window's size and hands every frame over at the frame
// barrier.

#include "libs/framework/gameclient/GameClientInterface.h"

#include <atomic>
#include <cstdint>

namespace zun {

class StandInClient final : public GameClientInterface {
public:
    // Percent per tick: 100 % after 250 ticks of 20 ms.
    static constexpr float PROGRESS_PER_TICK = 0.4f;

    bool ParseCommandLine(const vmk::Array<vmk::string>& arguments) override;
    void Init(InputBase& input) override;
    void Tick() override;
    bool Draw(bool redraw, float fraction) override;
    void OnCanvasResize() override;
    void Quit() override;

    uint32_t GetTicks() const { return m_ticks.load(std::memory_order_relaxed); }
    uint32_t GetDraws() const { return m_draws.load(std::memory_order_relaxed); }
    bool HasQuit() const { return m_quit.load(std::memory_order_acquire); }

private:
    std::atomic<uint32_t> m_ticks{0};
    std::atomic<uint32_t> m_draws{0};
    std::atomic<bool> m_quit{false};
    float m_progress = 0.0f;
};

} // namespace zun
