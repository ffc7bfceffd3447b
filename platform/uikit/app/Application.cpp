#include "platform/uikit/app/Application.h"

#include "libs/hal/thread/ThisThread.h"
#include "libs/vmk/Assert.h"
#include "platform/dispatch/queue/MainQueue.h"
#include "platform/systemconfiguration/reachability/Reachability.h"
#include "platform/uikit/app/ApplicationDelegate.h"
#include "platform/uikit/app/DisplayLink.h"
#include "platform/uikit/app/NativeWindow.h"
#include "platform/uikit/app/Pasteboard.h"
#include "platform/uikit/app/TextField.h"
#include "platform/uikit/app/Video.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <utility>

namespace zun::platform {

namespace {

// Scancodes below this are the USB HID keyboard usages 0 to 231.
constexpr int32_t FIRST_NON_HID_SCANCODE = 232;
// Bounds one turn's delivery, so a flood of events cannot starve the frames.
constexpr int32_t MAX_EVENTS_PER_TURN = 1024;
// Bounds the wait for a watched event to reach the queue (an event a filter
// dropped never does).
constexpr int32_t MAX_ENTRY_YIELDS = 256;

using FingerKey = std::pair<int64_t, int64_t>;

// A user event that wakes the window system's wait when work reaches the
// main queue from another thread.
std::atomic<uint32_t> g_mainQueueWakeEvent{0};

void PushMainQueueWake()
{
    const uint32_t type = g_mainQueueWakeEvent.load(std::memory_order_acquire);
    if (type != 0) {
        SDL_Event event{};
        event.type = type;
        SDL_PushEvent(&event);
    }
}

void InstallMainQueueWake()
{
    if (g_mainQueueWakeEvent.load(std::memory_order_relaxed) != 0) {
        return;
    }
    const uint32_t type = SDL_RegisterEvents(1);
    if (type != static_cast<uint32_t>(-1)) {
        g_mainQueueWakeEvent.store(type, std::memory_order_release);
        SetMainQueueWakeHook(&PushMainQueueWake);
    }
}

// Window systems whose drivers cannot wait for events themselves (no
// window server: every event they see was pushed into the queue). SDL's
// wait polls them every millisecond; the run loop waits on a watch of the
// queue instead, which every pushed event wakes.
bool HasNoNativeEventWait()
{
    const char* pDriver = SDL_GetCurrentVideoDriver();
    return pDriver != nullptr && (std::strcmp(pDriver, "offscreen") == 0 || std::strcmp(pDriver, "dummy") == 0);
}

// Counts the events pushed into the window system's queue, from any thread.
class QueueWatch {
public:
    static QueueWatch& Shared()
    {
        // Never destroyed: SDL may call the watch until it shuts down.
        static QueueWatch* s_pWatch = new QueueWatch;
        return *s_pWatch;
    }

    uint64_t Pushed()
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_pushed;
    }

    // Until an event is pushed after `seen` was read, or `deadline`;
    // whether one was.
    bool WaitPast(uint64_t seen, std::chrono::steady_clock::time_point deadline)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_condition.wait_until(lock, deadline, [this, seen] { return m_pushed != seen; });
    }

private:
    QueueWatch() { SDL_AddEventWatch(&QueueWatch::OnEvent, this); }

    static int OnEvent(void* pUser, SDL_Event*)
    {
        QueueWatch& watch = *static_cast<QueueWatch*>(pUser);
        {
            const std::lock_guard<std::mutex> lock(watch.m_mutex);
            ++watch.m_pushed;
        }
        watch.m_condition.notify_one();
        return 1;
    }

    std::mutex m_mutex;
    std::condition_variable m_condition;
    uint64_t m_pushed = 0;
};

} // namespace

struct Application::EventState {
    vmk::map<FingerKey, vmk::shared_ptr<Touch>> m_fingers;
    vmk::shared_ptr<Touch> m_mouseTouch;
    // Keys whose down went to a root view (their up follows it there) and
    // keys a text field took (their up is swallowed).
    vmk::set<int32_t> m_viewKeys;
    vmk::set<int32_t> m_fieldKeys;
};

Application& Application::Shared()
{
    static Application s_application;
    return s_application;
}

int64_t Application::NowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

Application::Application() : m_pEvents(new EventState) {}

Application::~Application()
{
    delete m_pEvents;
}

int Application::Run(ApplicationDelegate& delegate)
{
    ZUN_ASSERT(this_thread::IsMainThread());
    m_pDelegate = &delegate;
    if (!StartVideo()) {
        return 1;
    }
    m_terminating = false;
    if (!delegate.ApplicationDidFinishLaunching()) {
        delegate.ApplicationWillTerminate();
        return 1;
    }
    while (!m_terminating) {
        RunOnce(100);
    }
    delegate.ApplicationWillTerminate();
    return 0;
}

void Application::RunOnce(int32_t maxWaitMs)
{
    ZUN_ASSERT(this_thread::IsMainThread());
    int64_t waitNs = static_cast<int64_t>(std::max(maxWaitMs, 0)) * 1000000;
    if (!m_deferred.empty() || WaitForMainQueue(0)) {
        waitNs = 0;
    }
    const int64_t now = NowNs();
    for (const DisplayLink* pLink : m_displayLinks) {
        waitNs = std::min(waitNs, std::max<int64_t>(pLink->GetNextFireNs() - now, 0));
    }
    DispatchEvents(waitNs);
    RunDeferred();
    DrainMainQueue();
    RunReachabilitySource();
    Pasteboard::General().SyncWithSystem();
    FireDisplayLinks();
}

void Application::SetIdleTimerDisabled(bool disabled)
{
    m_idleTimerDisabled = disabled;
    if (IsVideoStarted()) {
        if (disabled) {
            SDL_DisableScreenSaver();
        } else {
            SDL_EnableScreenSaver();
        }
    }
}

void Application::PerformOnNextTurn(std::function<void()> task)
{
    ZUN_ASSERT(task);
    m_deferred.push_back(std::move(task));
}

bool Application::OpenURLFromSystem(std::string_view url, const OpenURLOptions& options)
{
    ZUN_ASSERT(this_thread::IsMainThread());
    return m_pDelegate != nullptr && m_pDelegate->ApplicationOpenURL(url, options);
}

void Application::RegisterForRemoteNotifications()
{
    ZUN_ASSERT(this_thread::IsMainThread());
    ++m_remoteNotificationRegistrations;
    if (m_pDelegate != nullptr && !m_deviceToken.empty()) {
        m_pDelegate->ApplicationDidRegisterForRemoteNotifications(m_deviceToken);
    }
}

void Application::SetDeviceToken(vmk::vector<uint8_t> token)
{
    m_deviceToken = std::move(token);
}

void Application::ReceiveRemoteNotification(const Json::Value& payload)
{
    ZUN_ASSERT(this_thread::IsMainThread());
    if (m_pDelegate != nullptr) {
        m_pDelegate->ApplicationDidReceiveRemoteNotification(payload, [](int32_t) {});
    }
}

void Application::RegisterWindow(NativeWindow& window)
{
    m_windows.push_back(&window);
}

void Application::UnregisterWindow(NativeWindow& window)
{
    m_windows.erase(std::remove(m_windows.begin(), m_windows.end(), &window), m_windows.end());
    if (m_pKeyWindow == &window) {
        m_pKeyWindow = nullptr;
    }
    EventState& events = *m_pEvents;
    for (auto it = events.m_fingers.begin(); it != events.m_fingers.end();) {
        it = it->second->GetWindow() == &window ? events.m_fingers.erase(it) : std::next(it);
    }
    if (events.m_mouseTouch && events.m_mouseTouch->GetWindow() == &window) {
        events.m_mouseTouch.reset();
    }
}

void Application::AddDisplayLink(DisplayLink& link)
{
    m_displayLinks.push_back(&link);
}

void Application::RemoveDisplayLink(DisplayLink& link)
{
    m_displayLinks.erase(std::remove(m_displayLinks.begin(), m_displayLinks.end(), &link), m_displayLinks.end());
}

void Application::RunDeferred()
{
    // Work deferred by these tasks waits for the next turn.
    vmk::vector<std::function<void()>> tasks;
    tasks.swap(m_deferred);
    for (std::function<void()>& task : tasks) {
        task();
    }
}

void Application::FireDisplayLinks()
{
    const int64_t now = NowNs();
    // Targets may add and remove links.
    const vmk::vector<DisplayLink*> links = m_displayLinks;
    for (DisplayLink* pLink : links) {
        const bool stillThere = std::find(m_displayLinks.begin(), m_displayLinks.end(), pLink) != m_displayLinks.end();
        if (stillThere && pLink->GetNextFireNs() <= now) {
            pLink->Fire(now);
        }
    }
}

void Application::SetActive(bool active, bool background)
{
    if (!active) {
        if (m_active) {
            m_active = false;
            // The system takes the touches and keys away from a resigned
            // application: touches are cancelled, key presses forgotten.
            EventState& events = *m_pEvents;
            vmk::vector<vmk::shared_ptr<Touch>> cancelled;
            for (const auto& [key, touch] : events.m_fingers) {
                cancelled.push_back(touch);
            }
            if (events.m_mouseTouch) {
                cancelled.push_back(events.m_mouseTouch);
            }
            events.m_fingers.clear();
            events.m_mouseTouch.reset();
            events.m_viewKeys.clear();
            events.m_fieldKeys.clear();
            for (const vmk::shared_ptr<Touch>& touch : cancelled) {
                const vmk::vector<NativeWindow*> windows = m_windows;
                if (std::find(windows.begin(), windows.end(), touch->GetWindow()) != windows.end()) {
                    touch->GetWindow()->SendTouches(TouchPhase::CANCELLED, TouchSet{touch});
                }
            }
            if (m_pDelegate != nullptr) {
                m_pDelegate->ApplicationWillResignActive();
            }
        }
        if (background && !m_background) {
            m_background = true;
            if (m_pDelegate != nullptr) {
                m_pDelegate->ApplicationDidEnterBackground();
            }
        }
        return;
    }
    if (m_background) {
        m_background = false;
        if (m_pDelegate != nullptr) {
            m_pDelegate->ApplicationWillEnterForeground();
        }
    }
    if (!m_active) {
        m_active = true;
        if (m_pDelegate != nullptr) {
            m_pDelegate->ApplicationDidBecomeActive();
        }
    }
}

namespace {

class EventRouter {
public:
    EventRouter(Application& application, const vmk::vector<NativeWindow*>& windows)
        : m_application(application)
        , m_windows(windows)
    {
    }

    NativeWindow* Find(uint32_t windowId) const
    {
        if (windowId == 0) {
            return m_application.GetKeyWindow();
        }
        for (NativeWindow* pWindow : m_windows) {
            if (pWindow->GetSystemWindowId() == windowId) {
                return pWindow;
            }
        }
        return nullptr;
    }

private:
    Application& m_application;
    const vmk::vector<NativeWindow*>& m_windows;
};

// The window point, in points, of normalised finger coordinates.
Point FingerPoint(const NativeWindow& window, float x, float y)
{
    const Rect frame = window.GetFrame();
    return Point{static_cast<double>(x) * frame.size.width, static_cast<double>(y) * frame.size.height};
}

// The window point of mouse coordinates, which are in the system window's
// own units.
Point MousePoint(const NativeWindow& window, int32_t x, int32_t y)
{
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(window.GetSystemWindow(), &width, &height);
    const Rect frame = window.GetFrame();
    return Point{width > 0 ? x * frame.size.width / width : 0.0, height > 0 ? y * frame.size.height / height : 0.0};
}

} // namespace

void Application::DispatchEvents(int64_t waitNs)
{
    // Rounded up, so a link is never polled for just before it is due.
    const int32_t waitMs = static_cast<int32_t>(std::min<int64_t>((waitNs + 999999) / 1000000, INT32_MAX));
    if (!IsVideoStarted()) {
        // Work handed to the main queue ends the wait early.
        if (waitMs > 0) {
            WaitForMainQueue(waitMs);
        }
        return;
    }
    InstallMainQueueWake();
    if (waitNs > 0 && HasNoNativeEventWait()) {
        // Read before the queue is looked at: an event pushed after that
        // ends the wait at once.
        QueueWatch& watch = QueueWatch::Shared();
        const uint64_t seen = watch.Pushed();
        SDL_PumpEvents();
        if (SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 0) {
            if (watch.WaitPast(seen, std::chrono::steady_clock::now() + std::chrono::nanoseconds(waitNs))) {
                // SDL shows the watch an event just before the event enters
                // the queue: give the pushing thread those few instructions.
                for (int32_t tries = 0; tries < MAX_ENTRY_YIELDS &&
                                        SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 0;
                     ++tries) {
                    std::this_thread::yield();
                }
            }
            SDL_PumpEvents();
        }
    } else {
        SDL_PumpEvents();
        if (waitMs > 0 && SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 0) {
            SDL_WaitEventTimeout(nullptr, waitMs);
        }
    }
    EventState& events = *m_pEvents;
    const EventRouter router(*this, m_windows);
    for (int32_t count = 0; count < MAX_EVENTS_PER_TURN; ++count) {
        SDL_Event event;
        if (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) <= 0) {
            break;
        }
        switch (event.type) {
        case SDL_QUIT:
            TerminateWithSuccess();
            break;
        case SDL_CLIPBOARDUPDATE:
            Pasteboard::General().NoteSystemChanged();
            break;
        case SDL_WINDOWEVENT: {
            NativeWindow* pWindow = router.Find(event.window.windowID);
            if (pWindow == nullptr) {
                break;
            }
            switch (event.window.event) {
            case SDL_WINDOWEVENT_CLOSE:
                pWindow->RequestClose();
                break;
            case SDL_WINDOWEVENT_SIZE_CHANGED: {
                int width = 0;
                int height = 0;
                SDL_GetWindowSizeInPixels(pWindow->GetSystemWindow(), &width, &height);
                pWindow->SystemWindowResized(width, height);
                break;
            }
            case SDL_WINDOWEVENT_EXPOSED:
                pWindow->SystemWindowExposed();
                break;
            case SDL_WINDOWEVENT_FOCUS_LOST:
                SetActive(false, false);
                break;
            case SDL_WINDOWEVENT_MINIMIZED:
                SetActive(false, true);
                break;
            case SDL_WINDOWEVENT_FOCUS_GAINED:
            case SDL_WINDOWEVENT_RESTORED:
                SetActive(true, false);
                break;
            default:
                break;
            }
            break;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            if (!m_active) {
                break;
            }
            NativeWindow* pWindow = router.Find(event.tfinger.windowID);
            const FingerKey key{event.tfinger.touchId, event.tfinger.fingerId};
            const auto found = events.m_fingers.find(key);
            if (event.type == SDL_FINGERDOWN) {
                if (pWindow == nullptr || found != events.m_fingers.end()) {
                    break;
                }
                auto touch = vmk::make_shared<Touch>(*pWindow, FingerPoint(*pWindow, event.tfinger.x, event.tfinger.y));
                events.m_fingers.emplace(key, touch);
                pWindow->SendTouches(TouchPhase::BEGAN, TouchSet{touch});
                break;
            }
            if (found == events.m_fingers.end()) {
                break;
            }
            const vmk::shared_ptr<Touch> touch = found->second;
            NativeWindow& window = *touch->GetWindow();
            touch->SetLocationInWindow(FingerPoint(window, event.tfinger.x, event.tfinger.y));
            if (event.type == SDL_FINGERMOTION) {
                window.SendTouches(TouchPhase::MOVED, TouchSet{touch});
            } else {
                events.m_fingers.erase(found);
                window.SendTouches(TouchPhase::ENDED, TouchSet{touch});
            }
            break;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            if (!m_active || event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT) {
                break;
            }
            if (event.type == SDL_MOUSEBUTTONDOWN) {
                NativeWindow* pWindow = router.Find(event.button.windowID);
                if (pWindow == nullptr || events.m_mouseTouch) {
                    break;
                }
                events.m_mouseTouch =
                    vmk::make_shared<Touch>(*pWindow, MousePoint(*pWindow, event.button.x, event.button.y));
                pWindow->SendTouches(TouchPhase::BEGAN, TouchSet{events.m_mouseTouch});
            } else if (events.m_mouseTouch) {
                const vmk::shared_ptr<Touch> touch = std::move(events.m_mouseTouch);
                NativeWindow& window = *touch->GetWindow();
                touch->SetLocationInWindow(MousePoint(window, event.button.x, event.button.y));
                window.SendTouches(TouchPhase::ENDED, TouchSet{touch});
            }
            break;
        }
        case SDL_MOUSEMOTION: {
            if (!m_active || event.motion.which == SDL_TOUCH_MOUSEID || !events.m_mouseTouch) {
                break;
            }
            const vmk::shared_ptr<Touch> touch = events.m_mouseTouch;
            NativeWindow& window = *touch->GetWindow();
            touch->SetLocationInWindow(MousePoint(window, event.motion.x, event.motion.y));
            if ((event.motion.state & SDL_BUTTON_LMASK) != 0) {
                window.SendTouches(TouchPhase::MOVED, TouchSet{touch});
            } else {
                // The release happened where we did not see it.
                events.m_mouseTouch.reset();
                window.SendTouches(TouchPhase::ENDED, TouchSet{touch});
            }
            break;
        }
        case SDL_KEYDOWN: {
            // The text the key typed follows as the next event.
            vmk::string characters;
            SDL_Event next;
            if (SDL_PeepEvents(&next, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1 &&
                next.type == SDL_TEXTINPUT && next.text.windowID == event.key.windowID) {
                SDL_PeepEvents(&next, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT);
                characters.assign(next.text.text);
            }
            NativeWindow* pWindow = router.Find(event.key.windowID);
            if (!m_active || pWindow == nullptr) {
                break;
            }
            const int32_t code = static_cast<int32_t>(event.key.keysym.scancode);
            if (TextField* pField = pWindow->GetFirstResponder()) {
                bool taken = true;
                if (!characters.empty()) {
                    pField->InsertText(characters);
                } else {
                    switch (event.key.keysym.scancode) {
                    case SDL_SCANCODE_BACKSPACE:
                        pField->DeleteBackward();
                        break;
                    case SDL_SCANCODE_DELETE:
                        pField->DeleteForward();
                        break;
                    case SDL_SCANCODE_RETURN:
                    case SDL_SCANCODE_KP_ENTER:
                        if (event.key.repeat == 0) {
                            pField->Return();
                        }
                        break;
                    case SDL_SCANCODE_LEFT:
                        pField->MoveInsertionPoint(-1);
                        break;
                    case SDL_SCANCODE_RIGHT:
                        pField->MoveInsertionPoint(1);
                        break;
                    case SDL_SCANCODE_HOME:
                        pField->MoveInsertionPointToStart();
                        break;
                    case SDL_SCANCODE_END:
                        pField->MoveInsertionPointToEnd();
                        break;
                    default:
                        taken = false;
                        break;
                    }
                }
                if (taken) {
                    events.m_fieldKeys.insert(code);
                    break;
                }
            }
            // Key presses do not repeat; keys outside the HID usages are not
            // delivered.
            if (event.key.repeat != 0 || code <= 0 || code >= FIRST_NON_HID_SCANCODE ||
                !events.m_viewKeys.insert(code).second) {
                break;
            }
            pWindow->SendPresses(true, PressSet{Press(code, characters)});
            break;
        }
        case SDL_KEYUP: {
            const int32_t code = static_cast<int32_t>(event.key.keysym.scancode);
            if (events.m_fieldKeys.erase(code) != 0 || events.m_viewKeys.erase(code) == 0) {
                break;
            }
            if (NativeWindow* pWindow = router.Find(event.key.windowID)) {
                pWindow->SendPresses(false, PressSet{Press(code, "")});
            }
            break;
        }
        case SDL_TEXTINPUT: {
            // Text without a key event of its own (an input method's
            // composition) goes only to a text field.
            NativeWindow* pWindow = router.Find(event.text.windowID);
            if (m_active && pWindow != nullptr && pWindow->GetFirstResponder() != nullptr) {
                pWindow->GetFirstResponder()->InsertText(event.text.text);
            }
            break;
        }
        default:
            break;
        }
    }
}

} // namespace zun::platform
