#pragma once
// What the application framework hands to the game client object and asks
// of it: the launch arguments during the application's initialisation; on
// the logic thread the input hub, the fixed ticks, the draw of each pass
// (which presents through the frame hand-off), canvas resizes and the quit;
// on the main thread the shutdown and the activation changes. The values
// below are the ones the logic loop and the application's render step read
// and write.

#include "libs/vmk/Array.h"
#include "libs/vmk/Containers.h"

#include <atomic>
#include <cstdint>

namespace zun {

class InputBase;

class GameClientInterface {
public:
    virtual ~GameClientInterface() = default;

    // The seven launch values at positions 0 to 6 ("worldid", "modewhere",
    // "contentmode", "mem", "members", "lang", "modegame"), then every
    // pass-through argument in order. False rejects them.
    virtual bool ParseCommandLine(const vmk::Array<vmk::string>& arguments) = 0;
    // Once on the logic thread before the first tick: the client connects
    // its input adapters to the hub.
    virtual void Init(InputBase& input) { (void)input; }
    // Logic thread: one fixed step of 20 ms.
    virtual void Tick() {}
    // Logic thread: draws the pass's frame with the fraction of the current
    // tick that had passed, and hands it to the main thread. True when the
    // main thread took it; false when the hand-off is shut down and nothing
    // waited (the loop then sleeps to the next tick instead of spinning).
    virtual bool Draw(bool redraw, float fraction)
    {
        (void)redraw;
        (void)fraction;
        return false;
    }
    // Logic thread: the canvas no longer matches the window (or a resize
    // was forced).
    virtual void OnCanvasResize() {}
    // Logic thread, when the loop ends.
    virtual void Quit() {}
    // Main thread, at the application's shutdown after the logic thread
    // ended.
    virtual void Shutdown() {}
    // Main thread: the application became inactive (false) or active.
    virtual void OnAppActiveChanged(bool active) { (void)active; }
    // Main thread: the application loses the focus; the client's touch
    // controller and key handlers return to idle.
    virtual void ResetInput() {}

    // Canvas sizes in canvas pixels; the logic thread's.
    int32_t m_sWidMin = 0;
    int32_t m_sHeiMin = 0;
    int32_t m_canvasWidth = 0;
    int32_t m_canvasHeight = 0;
    // Set by the window's safe-area callback on the main thread.
    std::atomic<bool> m_forceResize{false};
    bool m_redraw = false;
    // Nanoseconds spent in ticks and in draws, summed.
    int64_t m_tickTimeNs = 0;
    int64_t m_drawTimeNs = 0;

    // The loading screen: the logic thread raises the show flag and a new
    // percentage with the changed counter; the main thread's render step
    // takes the counter with an exchange.
    std::atomic<bool> m_showLoadingOverlay{false};
    std::atomic<float> m_loadingProgress{0.0f};
    std::atomic<int32_t> m_loadingProgressChanged{0};

    void SetLoadingProgress(float percent)
    {
        m_loadingProgress.store(percent, std::memory_order_relaxed);
        m_loadingProgressChanged.fetch_add(1, std::memory_order_release);
    }
};

} // namespace zun
