// The client's tick: bookkeeping, then one step of the client state machine;
// and the timer table it runs.

#include "libs/clientapp/LogicThreadLoop.h"
#include "libs/tidemark/etrendercore/KVRPixToolkit.h"
#include "libs/tidemark/quorl3/client/input/PointerInputAdapter.h"
#include "libs/tidemark/quorl3/xr4/Xr4RemoteLoader.h"
#include "libs/vmk/Assert.h"
#include "projects/etclient/Client.h"
#include "projects/etclient/script/ClientScripts.h"

namespace zun {

void Client::Tick()
{
    ++m_tickCount;
    if (m_state != CLIENT_STATE_CONFIG) {
        RunBookkeeping();
    }
    if (m_pToolkit != nullptr) {
        DispatchState(m_pToolkit->GetPix2D());
    }
    if (m_state != m_commandsState) {
        if (m_state == CLIENT_STATE_GAME || m_state == CLIENT_STATE_TITLE) {
            m_services.m_pConsole->RebuildCommands(m_session.GetRightsLevel());
        }
        m_commandsState = m_state;
    }
    // A lost connection found long after this (the application was away)
    // ends the session rather than reconnecting.
    m_session.SetLastLogicPassMs(NowMs());
}

void Client::RunBookkeeping()
{
    RunTimers();
    if (m_state != CLIENT_STATE_ERROR && m_pArchiveLoader != nullptr) {
        m_pArchiveLoader->Update();
    }
    m_services.m_pAudio->UpdateFade();
    // The in-game cycle takes the input itself; the map build and the
    // reconnect leave it queued for that cycle, and the touch controller's
    // per-tick tables as they are.
    if (m_state != CLIENT_STATE_MAP_BUILD && m_state != CLIENT_STATE_GAME && m_state != CLIENT_STATE_RECONNECT) {
        TakeInput();
    }
    m_services.m_pConsole->Update();
    m_services.m_pDeviceOptions->Update();
    m_services.m_pGameOptions->Update();
    PreferencesFileService& preferences = *m_services.m_pPreferences;
    if (preferences.IsDirty()) {
        preferences.ClearDirty();
        preferences.Save();
    }
}

void Client::DispatchState(tidemark::Pix2D& surface)
{
    ClientStages& stages = *m_services.m_pStages;
    TitleScreenService& title = *m_services.m_pTitleScreen;
    switch (m_state) {
    case CLIENT_STATE_CONFIG:
        UpdateConfig();
        break;
    case CLIENT_STATE_LOADING:
        stages.UpdateLoading(*this);
        ResetLoadingPace();
        break;
    case CLIENT_STATE_TITLE_LOADING:
        title.Update(*this, surface);
        stages.UpdateLoading(*this);
        ResetLoadingPace();
        break;
    case CLIENT_STATE_TITLE:
    case CLIENT_STATE_TITLE_2:
        title.Update(*this, surface);
        // No sky colour behind the title screen. The toolkit gets opaque
        // black at once (the colour it starts with), or the last world's sky
        // would stay in the frame after a logout; the cleared colour's own
        // alpha of 0 would leave the frame see-through.
        m_drawing.GetSkyboxFade().Clear();
        if (m_pToolkit != nullptr) {
            m_pToolkit->SetSkyboxColour(0, 0, 0, 255);
        }
        break;
    case CLIENT_STATE_LOGIN:
    case CLIENT_STATE_WORLD_HOP:
        title.Update(*this, surface);
        stages.UpdateLogin(*this);
        break;
    case CLIENT_STATE_MAP_BUILD:
        stages.BuildMap(*this);
        if (m_state == CLIENT_STATE_GAME) {
            // The build is done: the pending location changes meet the new
            // scene.
            RenewLocChanges();
        }
        break;
    default:
        break;
    }
    // A step above that moved to one of these has its successor run in the
    // same tick; the state is read once, so at most one of them runs.
    switch (m_state) {
    case CLIENT_STATE_WORLD_HOP_WAIT:
        title.Update(*this, surface);
        break;
    case CLIENT_STATE_RECONNECT:
        stages.UpdateLogin(*this);
        break;
    case CLIENT_STATE_GAME:
        stages.UpdateGame(*this);
        break;
    default:
        break;
    }
}

void Client::ResetLoadingPace()
{
    if (m_pLogicLoop != nullptr) {
        m_pLogicLoop->ResetPace();
    }
}

uint64_t Client::AddTimer(int64_t intervalMs, TimerFunction function, uint64_t id)
{
    ZUN_ASSERT(function != nullptr);
    if (id == 0) {
        id = m_nextTimerId++;
        // Ids given by callers may lie ahead of the counter, and a new
        // timer must never take a fixed id (the next fixed start would
        // replace it).
        while (m_timers.count(id) != 0 || id == 0 || id == TIMER_ID_PERFORMANCE_CAPTURE ||
               id == TIMER_ID_ACCOUNT_LINK) {
            id = m_nextTimerId++;
        }
    }
    TimerEntry& entry = m_timers[id];
    entry.m_dueMs = NowMs() + intervalMs;
    entry.m_intervalMs = intervalMs;
    entry.m_function = std::move(function);
    entry.m_generation = ++m_timerGeneration;
    return id;
}

bool Client::RemoveTimer(uint64_t id)
{
    return m_timers.erase(id) != 0;
}

void Client::RunTimers()
{
    const int64_t now = NowMs();
    // The entries due now are collected first: a callable may add, replace
    // or remove timers (itself included), and those changes must not
    // disturb the walk. An entry added or replaced during the walk waits
    // for the next one.
    struct Due {
        uint64_t m_id;
        uint64_t m_generation;
    };
    vmk::vector<Due> due;
    for (const auto& [id, entry] : m_timers) {
        if (entry.m_dueMs <= now) {
            due.push_back({id, entry.m_generation});
        }
    }
    for (const Due& item : due) {
        auto found = m_timers.find(item.m_id);
        if (found == m_timers.end() || found->second.m_generation != item.m_generation) {
            continue;
        }
        // Moved out while it runs, so that it may remove its own entry.
        TimerFunction function = std::move(found->second.m_function);
        const bool keep = function();
        found = m_timers.find(item.m_id);
        if (found == m_timers.end() || found->second.m_generation != item.m_generation) {
            continue;
        }
        if (keep) {
            found->second.m_function = std::move(function);
            found->second.m_dueMs = now + found->second.m_intervalMs;
        } else {
            m_timers.erase(found);
        }
    }
}

void Client::TakeInput()
{
    m_input.SetScrollDelta(0);
    m_touchHost.m_cameraZoomSteps = 0;
    m_touchHost.m_minimapZoomSteps = 0;
    if (m_pPointer != nullptr) {
        const int32_t wheel = m_pPointer->ConsumeWheelDelta();
        if (wheel != 0) {
            m_input.SetScrollDelta(wheel);
        }
    }
    m_touchInput.Reset();
    if (m_inputListener.DispatchEvents()) {
        m_input.SetLastInputTimeMs(NowMs());
    }
}

} // namespace zun
