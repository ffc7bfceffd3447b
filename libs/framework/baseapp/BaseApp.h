#pragma once
// Root of the application class family. The platform shell drives the
// application through the virtual operations below; the object keeps the
// running flag and a copy of the start-up parameters, installs its assertion
// handler for its lifetime and owns the main-thread task queue, the one way
// for any thread to have work done on the main thread.

#include "libs/framework/baseapp/BaseAppAssertHandler.h"
#include "libs/framework/baseapp/MainThreadTask.h"
#include "libs/framework/baseapp/MainThreadTaskList.h"
#include "libs/framework/sysinitparams/AppInitParams.h"
#include "libs/vmk/managed_ptr/make_unique.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

namespace zun {

class InputHAL;
class Window;
class OpenGLView;

class BaseApp {
public:
    BaseApp();
    // Tasks still queued are destroyed without running; posters still
    // waiting are released first.
    virtual ~BaseApp();

    BaseApp(const BaseApp&) = delete;
    BaseApp& operator=(const BaseApp&) = delete;

    // Called by the delegate before MainInit.
    virtual void ConfigureInitParams(AppInitParams& params);
    virtual void MainWindowInit(const AppInitParams& params);
    virtual void MainWindowShutdown();
    // Copies the parameters, then returns Init.
    virtual bool MainInit(const AppInitParams& params);
    virtual void MainShutdown();
    // Registers the calling thread as the main thread (once per process),
    // runs the queued main-thread tasks, then Update.
    virtual void MainUpdate(float deltaSeconds);
    virtual void ResetFrameStats();
    virtual void SetRunning(bool running);
    virtual InputHAL* GetInput();
    virtual Window* GetWindow();
    // Only classes that own a window or view accept one; here it is fatal.
    virtual void SetWindow(vmk::unique_ptr<Window>&& window);
    virtual vmk::shared_ptr<OpenGLView> GetView();
    virtual void SetView(const vmk::shared_ptr<OpenGLView>& view);
    virtual void SetInitParams(const AppInitParams& params);
    virtual void OnDeactivate();
    virtual void OnPause();
    virtual void OnResume();
    virtual void SetUpdateContinueCallback(std::function<bool()> callback);
    virtual void FetchMobileParameters(AppInitParams& params);
    virtual void SetExtraFramesRequested(bool requested);
    virtual bool GetExtraFramesRequested() const;
    virtual void SetInDisplayLinkFrame(bool inFrame);
    virtual bool GetInDisplayLinkFrame() const;
    virtual bool Init(const AppInitParams& params);
    virtual void Update() = 0;

    // On the main thread the task runs before this returns; from any other
    // thread it is queued for the next drain (or destroyed unrun once the
    // queue has stopped).
    void PostMainThreadTask(MainThreadTask task);
    // As PostMainThreadTask, and a poster on another thread waits until the
    // task has run. Returns false when the queue stopped (StopMainThreadTasks
    // or destruction) before the task could run; it is then destroyed unrun.
    bool PostMainThreadTaskAndWait(MainThreadTask task);
    // Main thread only. Runs queued tasks in posting order, never under the
    // task mutex, until the queue is empty; tasks posted meanwhile run in the
    // same call.
    void RunMainThreadTasks();
    // Shutdown path of the queue: from now on tasks from other threads are
    // destroyed unrun, those already queued are discarded and waiting posters
    // return false. Call it before joining a thread that may post and wait.
    void StopMainThreadTasks();
    uint32_t GetQueuedMainThreadTaskCount() const;

    // Read by other threads (the logic loop, the display-link callback).
    bool IsRunning() const { return m_Running.load(std::memory_order_acquire); }
    bool IsQuitRequested() const { return m_QuitRequested.load(std::memory_order_acquire); }
    int32_t GetExitCode() const { return m_ExitCode; }
    const AppInitParams& GetInitParams() const { return m_InitParams; }

protected:
    std::atomic<bool> m_QuitRequested{false};
    std::atomic<bool> m_Running{false};
    AppInitParams m_InitParams;
    int32_t m_ExitCode = 0;

private:
    BaseAppAssertHandler m_assertHandler;
    AssertHandlerScope m_assertHandlerScope;

    mutable std::mutex m_taskMutex;
    // Wakes posters waiting for their task, and the destructor waiting for
    // released posters to leave.
    std::condition_variable m_taskDone;
    MainThreadTaskList m_tasks;
    uint32_t m_waitingPosters = 0;
    bool m_tasksStopped = false;
};

// The process-wide application object: set by whoever creates it (the
// application delegate) and cleared before it is destroyed; null while there
// is none. Any thread may read it.
BaseApp* GetApplication();
void SetApplication(BaseApp* pApplication);

} // namespace zun
