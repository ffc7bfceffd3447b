#include "libs/clientapp/LogicThreadLoop.h"

#include "libs/framework/gameclient/GameClientInterface.h"
#include "libs/hal/windowing/ios/Window.h"
#include "libs/tidemark/etrendercore/ETRenderCore.h"
#include "libs/tidemark/quorl3/core/Utils.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

namespace zun {

namespace {

int64_t SteadyNowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void SleepForMs(int64_t milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

int32_t RoundHalfAway(float value)
{
    const float rounded = value < 0.0f ? value - 0.5f : value + 0.5f;
    if (!(std::fabs(rounded) < 2.0e9f)) {
        return rounded < 0.0f ? INT32_MIN : INT32_MAX;
    }
    return static_cast<int32_t>(rounded);
}

} // namespace

LogicThreadLoop::LogicThreadLoop() : LogicThreadLoop(&tidemark::GetCurrentTimeMs, &SteadyNowNs, &SleepForMs) {}

LogicThreadLoop::LogicThreadLoop(NowMsFunction nowMs, NowNsFunction nowNs, SleepMsFunction sleepMs)
    : m_nowMs(nowMs), m_nowNs(nowNs), m_sleepMs(sleepMs)
{
}

LogicThreadLoop& LogicThreadLoop::Get()
{
    static LogicThreadLoop s_loop;
    return s_loop;
}

void LogicThreadLoop::Run(GameClientInterface& client, InputBase& input, Window* pWindow,
                          const Environment& environment)
{
    Start(client, input, pWindow);
    while (ShouldRun()) {
        RunPass(client, environment);
    }
    Finish(client);
}

void LogicThreadLoop::Start(GameClientInterface& client, InputBase& input, Window* pWindow)
{
    // The shutdown time is reset by the application before the thread
    // starts: resetting it here would lose a shutdown that came first.
    m_finished.store(false, std::memory_order_release);
    if (pWindow != nullptr) {
        pWindow->SetSafeAreaCallback([&client] { client.m_forceResize.store(true, std::memory_order_release); });
    }
    client.Init(input);
    m_now = m_nowMs();
    m_previousCycle = 0;
}

bool LogicThreadLoop::ShouldRun() const
{
    const int64_t shutdownTime = m_shutdownTime.load(std::memory_order_acquire);
    return shutdownTime == 0 || m_now < shutdownTime;
}

int32_t LogicThreadLoop::Record(Ring& ring, int64_t m, int32_t rate)
{
    ring.m_index = (ring.m_index + 1) % RING_SIZE;
    const int64_t replaced = ring.m_times[ring.m_index];
    ring.m_times[ring.m_index] = m;
    if (replaced != 0 && replaced < m) {
        const int32_t d = static_cast<int32_t>(m - replaced);
        return (32000 + d / 2) / d;
    }
    return rate;
}

void LogicThreadLoop::ResetPace()
{
    m_tickTimes = Ring();
    m_drawTimes = Ring();
    m_ticksThisPass = 0;
}

void LogicThreadLoop::RunPass(GameClientInterface& client, const Environment& environment)
{
    const int64_t now = m_now;
    const int64_t cycle = now / TICK_MS;
    m_ticksThisPass = std::min(static_cast<int32_t>(cycle - m_previousCycle), MAX_TICKS_PER_PASS);

    const int64_t t0 = m_nowNs();
    // Re-read after every tick: a tick may end the pass (ResetPace).
    for (int32_t i = 0; i < m_ticksThisPass; ++i) {
        m_ticksPerSecond = Record(m_tickTimes, m_nowMs(), m_ticksPerSecond);
        client.Tick();
    }
    m_lastPassTime = now;
    const int64_t t1 = m_nowNs();
    client.m_tickTimeNs += t1 - t0;

    m_drawsPerSecond = Record(m_drawTimes, m_nowMs(), m_drawsPerSecond);
    CheckCanvas(client, environment);

    const float fraction =
        static_cast<float>(static_cast<double>(now * 1000000 - cycle * 20000000)) * static_cast<float>(5e-8);
    const bool handedOver = client.Draw(client.m_redraw, fraction);
    client.m_redraw = false;

    m_now = m_nowMs();
    const int64_t t2 = m_nowNs();
    client.m_drawTimeNs += t2 - t1;
    m_previousCycle = cycle;

    // Without a frame hand-off nothing paces the loop: wait for the next
    // tick instead of spinning.
    if (!handedOver && m_now / TICK_MS == cycle) {
        m_sleepMs(TICK_MS - m_now % TICK_MS);
        m_now = m_nowMs();
    }
}

void LogicThreadLoop::CheckCanvas(GameClientInterface& client, const Environment& environment)
{
    float width = 0.0f;
    float height = 0.0f;
    if (environment.m_pRenderCore != nullptr) {
        const tidemark::ETFrameData& frame = environment.m_pRenderCore->GetLogicFrame();
        if (frame.HasWindowSizeRequest()) {
            width = static_cast<float>(frame.m_requestedWidth);
            height = static_cast<float>(frame.m_requestedHeight);
        } else {
            environment.m_pRenderCore->GetPublishedWindowSize(width, height);
        }
    }
    int32_t canvasWidth = 0;
    int32_t canvasHeight = 0;
    ComputeCanvasSize(width, height, environment.m_scale, client.m_sWidMin, client.m_sHeiMin,
                      canvasWidth, canvasHeight);
    const bool forced = client.m_forceResize.load(std::memory_order_acquire);
    if (canvasWidth != client.m_canvasWidth || canvasHeight != client.m_canvasHeight || forced) {
        client.m_forceResize.store(false, std::memory_order_release);
        client.OnCanvasResize();
    }
}

void LogicThreadLoop::ComputeCanvasSize(float width, float height, float scale, int32_t minWidth, int32_t minHeight,
                                        int32_t& canvasWidth, int32_t& canvasHeight)
{
    canvasWidth = std::max(RoundHalfAway(width / scale), minWidth);
    canvasHeight = std::max(RoundHalfAway(height / scale), minHeight);
}

void LogicThreadLoop::Finish(GameClientInterface& client)
{
    m_finished.store(true, std::memory_order_release);
    client.Quit();
}

} // namespace zun
