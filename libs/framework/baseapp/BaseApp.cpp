#include "libs/framework/baseapp/BaseApp.h"

#include "libs/framework/baseapp/LogConfig.h"
#include "libs/hal/thread/ThisThread.h"
#include "libs/vmk/Assert.h"

#include <utility>

namespace zun {

BaseApp::BaseApp() : m_assertHandler(&LogConfig::Get())
{
    PushAssertHandler(m_assertHandlerScope, &m_assertHandler);
}

BaseApp::~BaseApp()
{
    StopMainThreadTasks();
    {
        // Released posters still have to leave the mutex and condition.
        std::unique_lock lock(m_taskMutex);
        m_taskDone.wait(lock, [this] { return m_waitingPosters == 0; });
    }
    PopAssertHandler(m_assertHandlerScope);
}

void BaseApp::ConfigureInitParams(AppInitParams&) {}
void BaseApp::MainWindowInit(const AppInitParams&) {}
void BaseApp::MainWindowShutdown() {}

bool BaseApp::MainInit(const AppInitParams& params)
{
    SetInitParams(params);
    return Init(params);
}

void BaseApp::MainShutdown() {}

void BaseApp::MainUpdate(float)
{
    this_thread::RegisterMainThread(false);
    RunMainThreadTasks();
    Update();
}

void BaseApp::ResetFrameStats() {}

void BaseApp::SetRunning(bool running)
{
    m_Running.store(running, std::memory_order_release);
}

InputHAL* BaseApp::GetInput()
{
    return nullptr;
}

Window* BaseApp::GetWindow()
{
    return nullptr;
}

void BaseApp::SetWindow(vmk::unique_ptr<Window>&&)
{
    ZUN_FAIL_NO_MESSAGE();
}

vmk::shared_ptr<OpenGLView> BaseApp::GetView()
{
    return nullptr;
}

void BaseApp::SetView(const vmk::shared_ptr<OpenGLView>&)
{
    ZUN_FAIL_NO_MESSAGE();
}

void BaseApp::SetInitParams(const AppInitParams& params)
{
    m_InitParams = params;
}

void BaseApp::OnDeactivate() {}
void BaseApp::OnPause() {}
void BaseApp::OnResume() {}
void BaseApp::SetUpdateContinueCallback(std::function<bool()>) {}
void BaseApp::FetchMobileParameters(AppInitParams&) {}
void BaseApp::SetExtraFramesRequested(bool) {}

bool BaseApp::GetExtraFramesRequested() const
{
    return false;
}

void BaseApp::SetInDisplayLinkFrame(bool) {}

bool BaseApp::GetInDisplayLinkFrame() const
{
    return true;
}

bool BaseApp::Init(const AppInitParams&)
{
    return true;
}

void BaseApp::PostMainThreadTask(MainThreadTask task)
{
    ZUN_ASSERT(task != nullptr);
    if (this_thread::IsMainThread()) {
        task(*this);
        return;
    }
    std::lock_guard lock(m_taskMutex);
    if (m_tasksStopped) {
        return; // destroyed unrun with the argument
    }
    m_tasks.PushBack(std::move(task));
}

bool BaseApp::PostMainThreadTaskAndWait(MainThreadTask task)
{
    ZUN_ASSERT(task != nullptr);
    if (this_thread::IsMainThread()) {
        task(*this);
        return true;
    }
    MainThreadTaskWaiter waiter;
    std::unique_lock lock(m_taskMutex);
    if (m_tasksStopped) {
        return false;
    }
    m_tasks.PushBack(std::move(task), &waiter);
    ++m_waitingPosters;
    // Ends when the main thread has run the task, or when the queue stops.
    m_taskDone.wait(lock, [&waiter] { return waiter.m_finished; });
    --m_waitingPosters;
    if (m_waitingPosters == 0 && m_tasksStopped) {
        m_taskDone.notify_all();
    }
    return waiter.m_ran;
}

void BaseApp::RunMainThreadTasks()
{
    ZUN_ASSERT(zun::this_thread::IsMainThread());
    for (;;) {
        MainThreadTask task;
        MainThreadTaskWaiter* pWaiter = nullptr;
        {
            std::lock_guard lock(m_taskMutex);
            if (!m_tasks.PopFront(task, pWaiter)) {
                return;
            }
        }
        task(*this);
        // What the task captured from the poster's stack goes before the
        // poster may leave.
        task = nullptr;
        if (pWaiter != nullptr) {
            std::lock_guard lock(m_taskMutex);
            pWaiter->m_ran = true;
            pWaiter->m_finished = true;
            m_taskDone.notify_all();
        }
    }
}

void BaseApp::StopMainThreadTasks()
{
    for (;;) {
        MainThreadTask task;
        MainThreadTaskWaiter* pWaiter = nullptr;
        {
            std::lock_guard lock(m_taskMutex);
            m_tasksStopped = true;
            if (!m_tasks.PopFront(task, pWaiter)) {
                return;
            }
        }
        // Destroyed outside the mutex: a task's captures may post again.
        task = nullptr;
        if (pWaiter != nullptr) {
            std::lock_guard lock(m_taskMutex);
            pWaiter->m_finished = true;
            m_taskDone.notify_all();
        }
    }
}

uint32_t BaseApp::GetQueuedMainThreadTaskCount() const
{
    std::lock_guard lock(m_taskMutex);
    return m_tasks.GetCount();
}

namespace {

std::atomic<BaseApp*> s_pApplication{nullptr};

} // namespace

BaseApp* GetApplication()
{
    return s_pApplication.load(std::memory_order_acquire);
}

void SetApplication(BaseApp* pApplication)
{
    s_pApplication.store(pApplication, std::memory_order_release);
}

} // namespace zun
