#pragma once
// The client's loading state: the loading stage's step, the map build's
// progress (the phase and each phase's remaining count with its running
// maximum, which the map build's message box shows as a percent) and the
// pause the content-server connection waits out between attempts.
//
// Owned by the client for its whole life. The loading stage
// (startup/ClientLoading.cpp) walks the step; the configuration apply step,
// the session messages and the server step set it back to 0. The map build
// (buildarea/ClientMapBuild.cpp) sets the phase and the remaining counts;
// the message box's text (drawing/ClientDraw.cpp) raises the maxima; the
// login, the title's sign-in and login reply and the server step reset the
// progress. The content loaders take a copy of the pause when they are
// started (startup/ClientConfig.cpp); tests set it to run on their own
// clock. Reached through `Client::GetLoading()`, on the logic thread only.

#include <cstdint>
#include <functional>
#include <utility>

namespace zun {

class ClientLoadingState {
public:
    // Waits the given time; empty: real time.
    using PauseFunction = std::function<void(int32_t milliseconds)>;

    ClientLoadingState() = default;
    ClientLoadingState(const ClientLoadingState&) = delete;
    ClientLoadingState& operator=(const ClientLoadingState&) = delete;

    // ---- The loading stage ----
    // The loading step's counter, reset by the apply step.
    int32_t GetStep() const { return m_step; }
    void SetStep(int32_t step) { m_step = step; }

    // ---- The map build's progress ----
    // Phase 1 or 2 (anything else: none).
    int32_t GetMapBuildPhase() const { return m_mapBuildPhase; }
    void SetMapBuildPhase(int32_t phase) { m_mapBuildPhase = phase; }
    // Each phase's remaining count and its running maximum (1 at a reset).
    int32_t GetMapBuildRemaining1() const { return m_mapBuildRemaining1; }
    void SetMapBuildRemaining1(int32_t remaining) { m_mapBuildRemaining1 = remaining; }
    int32_t GetMapBuildMaximum1() const { return m_mapBuildMaximum1; }
    void SetMapBuildMaximum1(int32_t maximum) { m_mapBuildMaximum1 = maximum; }
    int32_t GetMapBuildRemaining2() const { return m_mapBuildRemaining2; }
    void SetMapBuildRemaining2(int32_t remaining) { m_mapBuildRemaining2 = remaining; }
    int32_t GetMapBuildMaximum2() const { return m_mapBuildMaximum2; }
    void SetMapBuildMaximum2(int32_t maximum) { m_mapBuildMaximum2 = maximum; }

    // ---- Start-up ----
    // Waits out the content-server connection's pauses between attempts,
    // for the loaders started after it is set.
    const PauseFunction& GetContentServerPause() const { return m_contentServerPause; }
    void SetContentServerPause(PauseFunction pause) { m_contentServerPause = std::move(pause); }

private:
    int32_t m_step = 0;
    int32_t m_mapBuildPhase = 0;
    int32_t m_mapBuildRemaining1 = 0;
    int32_t m_mapBuildMaximum1 = 1;
    int32_t m_mapBuildRemaining2 = 0;
    int32_t m_mapBuildMaximum2 = 1;
    PauseFunction m_contentServerPause;
};

} // namespace zun
