#pragma once
// The application delegate: the native shell around the engine. It creates
// the one application object, fills the start-up record, starts the
// application, and then drives it: one call of the application's frame per
// display refresh from a display link, the activation changes, and
// termination in order (running flag cleared, MainShutdown,
// MainWindowShutdown, the object destroyed). Main thread only, except the
// termination request, which a signal handler may make.

#include "libs/framework/sysinitparams/AppInitParams.h"
#include "libs/vmk/Containers.h"
#include "platform/uikit/app/ApplicationDelegate.h"

#include <cstdint>
#include <memory>

namespace zun {

class ClientApp;
namespace platform {
class DisplayLink;
}

class AppDelegate final : public platform::ApplicationDelegate {
public:
    // Copies of the process's arguments (argv[0] first).
    AppDelegate(int32_t argumentCount, const char* const* pArguments);
    ~AppDelegate() override;
    AppDelegate(const AppDelegate&) = delete;
    AppDelegate& operator=(const AppDelegate&) = delete;

    bool ApplicationDidFinishLaunching() override { return Launch(nullptr); }
    // Launched to open `pLaunchUrl` (null: none): the argument list is then
    // the first process argument and the URL.
    bool Launch(const char* pLaunchUrl);
    // One display refresh: up to ten frames while the application keeps
    // asking for extra ones; only the first is the display-link frame.
    void DisplayLinkRenderCallback();
    void ApplicationWillResignActive() override;
    void ApplicationDidBecomeActive() override;
    void ApplicationWillTerminate() override { Shutdown(); }
    // Runs once; later calls find no application object.
    void Shutdown();

    // Async-signal-safe: the next display refresh asks the application to
    // quit (SIGTERM).
    static void RequestTermination();

    ClientApp* GetApplication() const { return m_pApplication; }
    const AppInitParams& GetInitParams() const { return m_initParams; }
    const vmk::vector<vmk::string>& GetLaunchArguments() const { return m_launchArguments; }
    uint32_t GetFramesRun() const { return m_framesRun; }

private:
    vmk::vector<vmk::string> m_processArguments;
    vmk::vector<vmk::string> m_launchArguments;
    ClientApp* m_pApplication = nullptr;
    AppInitParams m_initParams;
    std::unique_ptr<platform::DisplayLink> m_displayLink;
    int64_t m_currentFrameNs;
    int64_t m_previousFrameNs;
    uint32_t m_framesRun = 0;
};

} // namespace zun
