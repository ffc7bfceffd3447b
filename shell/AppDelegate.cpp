#include "shell/AppDelegate.h"

#include "QuorlMobileLib/core/SecretText.h"
#include "QuorlMobileLib/facade/MobileAuth.h"
#include "libs/clientapp/ClientApp.h"
#include "libs/hal/input/InputHAL.h"
#include "libs/hal/render/RenderContext.h"
#include "libs/hal/render/RenderDevice.h"
#include "libs/vmk/Assert.h"
#include "platform/uikit/app/Application.h"
#include "platform/uikit/app/DisplayLink.h"
#include "platform/uikit/app/Screen.h"
#include "shell/NotificationUtils.h"

#include <atomic>
#include <csignal>
#include <utility>

namespace zun {

namespace {

constexpr uint32_t EXTRA_FRAME_BUDGET = 9;

volatile std::sig_atomic_t g_terminationRequested = 0;

} // namespace

AppDelegate::AppDelegate(int32_t argumentCount, const char* const* pArguments)
    : m_currentFrameNs(platform::Application::NowNs()), m_previousFrameNs(m_currentFrameNs)
{
    for (int32_t i = 0; i < argumentCount; ++i) {
        m_processArguments.emplace_back(pArguments[i]);
    }
}

AppDelegate::~AppDelegate()
{
    Shutdown();
    std::lock_guard<std::mutex> lock(m_ssoTokenMutex);
    SecretText::Wipe(m_ssoToken);
}

void AppDelegate::setMobileAuth(std::unique_ptr<MobileAuth> mobileAuth)
{
    // The new facade is in place before the old one goes.
    m_mobileAuth.swap(mobileAuth);
}

void AppDelegate::setSsoToken(std::string_view token)
{
    std::lock_guard<std::mutex> lock(m_ssoTokenMutex);
    SecretText::Wipe(m_ssoToken);
    m_ssoToken = token;
}

vmk::string AppDelegate::takeSsoToken()
{
    std::lock_guard<std::mutex> lock(m_ssoTokenMutex);
    vmk::string token = m_ssoToken;
    SecretText::Wipe(m_ssoToken);
    return token;
}

void AppDelegate::RequestTermination()
{
    g_terminationRequested = 1;
}

bool AppDelegate::Launch(const char* pLaunchUrl)
{
    m_pApplication = ClientApp::CreateApp();

    m_launchArguments.clear();
    if (pLaunchUrl != nullptr) {
        m_launchArguments.push_back(m_processArguments.empty() ? vmk::string() : m_processArguments[0]);
        m_launchArguments.emplace_back(pLaunchUrl);
    } else {
        m_launchArguments = m_processArguments;
    }
    vmk::vector<const char*> pointers;
    for (const vmk::string& argument : m_launchArguments) {
        pointers.push_back(argument.c_str());
    }

    const platform::Screen& screen = platform::Screen::Main();
    const platform::Rect bounds = screen.GetBounds();
    const float nativeScale = static_cast<float>(screen.GetNativeScale());

    m_initParams = AppInitParams();
    SystemInitParams system(static_cast<int32_t>(pointers.size()), pointers.data());
    swap(m_initParams.m_SystemInitParams, system);
    m_initParams.m_Width = static_cast<uint32_t>(bounds.size.width);
    m_initParams.m_Height = static_cast<uint32_t>(bounds.size.height);
    m_initParams.m_Scale = 1.0f / nativeScale;
    m_pApplication->ConfigureInitParams(m_initParams);
    if (m_initParams.m_ReferenceWidth != 0) {
        const auto pixelWidth = static_cast<uint32_t>(static_cast<float>(bounds.size.width) * nativeScale);
        const auto pixelHeight = static_cast<uint32_t>(static_cast<float>(bounds.size.height) * nativeScale);
        m_initParams.m_Scale = pixelHeight > pixelWidth
                                   ? static_cast<float>(bounds.size.width) /
                                         (static_cast<float>(m_initParams.m_ReferenceWidth) + 0.25f)
                                   : static_cast<float>(bounds.size.height) /
                                         (static_cast<float>(m_initParams.m_ReferenceHeight) + 0.25f);
    }
    platform::Application::Shared().SetIdleTimerDisabled(true);

    if (m_pApplication->MainInit(m_initParams) && !m_pApplication->IsQuitRequested()) {
        // The mobile parameters' fetch would start here on a background
        // thread; the application's fetch does nothing in this system.
        m_pApplication->SetRunning(true);
        m_displayLink = std::make_unique<platform::DisplayLink>([this](platform::DisplayLink&) {
            DisplayLinkRenderCallback();
        });
        m_displayLink->AddToRunLoop();
        return true;
    }
    return m_pApplication->GetExitCode() != 0;
}

void AppDelegate::DisplayLinkRenderCallback()
{
    if (m_pApplication == nullptr) {
        return;
    }
    if (g_terminationRequested != 0) {
        m_pApplication->RequestQuit();
    }
    uint32_t budget = m_pApplication->GetExtraFramesRequested() ? EXTRA_FRAME_BUDGET : 0;
    m_pApplication->SetInDisplayLinkFrame(true);
    if (m_pApplication->IsRunning()) {
        for (;;) {
            m_previousFrameNs = m_currentFrameNs;
            m_currentFrameNs = platform::Application::NowNs();
            const float deltaSeconds = static_cast<float>(m_currentFrameNs - m_previousFrameNs) * 1e-9f;
            if (InputHAL* pInput = m_pApplication->GetInput()) {
                pInput->Update(deltaSeconds);
            }
            m_pApplication->MainUpdate(deltaSeconds);
            ++m_framesRun;
            if (!m_pApplication->GetExtraFramesRequested()) {
                if (m_pApplication->IsRunning()) {
                    return;
                }
                break;
            }
            m_pApplication->SetInDisplayLinkFrame(false);
            if (!m_pApplication->IsRunning()) {
                break;
            }
            if (budget == 0) {
                return;
            }
            --budget;
        }
    }
    // Termination: the run loop ends, and its end runs Shutdown.
    if (m_displayLink != nullptr) {
        m_displayLink->Invalidate();
    }
    platform::Application::Shared().TerminateWithSuccess();
}

void AppDelegate::ApplicationWillResignActive()
{
    if (m_pApplication == nullptr) {
        return;
    }
    if (InputHAL* pInput = m_pApplication->GetInput()) {
        pInput->ReleaseAll();
    }
    m_pApplication->OnDeactivate();
    m_pApplication->OnPause();
    if (RenderDevice* pDevice = RenderDevice::InstancePtr()) {
        if (RenderContext* pContext = pDevice->GetRenderThreadRenderContext()) {
            pContext->Finish();
            pContext->RunOnContextThread([](RenderContext& context) {
                ZUN_ASSERT(context.IsContextThread());
                context.SetReadyState(RenderContextReadyState::STATE_LOST);
                context.WaitForGPU();
            });
        }
    }
}

void AppDelegate::ApplicationDidBecomeActive()
{
    if (m_pApplication == nullptr) {
        return;
    }
    m_pApplication->OnResume();
    if (RenderDevice* pDevice = RenderDevice::InstancePtr()) {
        if (RenderContext* pContext = pDevice->GetRenderThreadRenderContext()) {
            pContext->RunOnContextThread(
                [](RenderContext& context) {
                    ZUN_ASSERT(context.IsContextThread());
                    context.SetReadyState(RenderContextReadyState::STATE_READY);
                },
                true);
        }
    }
}

bool AppDelegate::ApplicationOpenURL(std::string_view url, const platform::OpenURLOptions& options)
{
    return m_doOpenURL ? m_doOpenURL(url, options) : false;
}

void AppDelegate::ApplicationDidRegisterForRemoteNotifications(const vmk::vector<uint8_t>& deviceToken)
{
    NotificationUtils::processDeviceToken(deviceToken);
}

void AppDelegate::ApplicationDidReceiveRemoteNotification(const Json::Value& payload,
                                                          const std::function<void(int32_t)>& completion)
{
    NotificationUtils::processRemoteNotification(payload);
    completion(NotificationUtils::BACKGROUND_FETCH_NEW_DATA);
}

int32_t AppDelegate::getLocalNotificationScheduled() const
{
    return static_cast<int32_t>(m_localNotificationQuery->load(std::memory_order_acquire) & 0xFFFFFFFFu);
}

std::function<void(bool)> AppDelegate::BeginLocalNotificationQuery()
{
    const uint64_t generation = (m_localNotificationQuery->load(std::memory_order_relaxed) >> 32) + 1;
    const uint64_t pending = generation << 32;
    m_localNotificationQuery->store(pending, std::memory_order_release);
    return [query = m_localNotificationQuery, pending](bool scheduled) {
        uint64_t expected = pending;
        const uint64_t answer = pending | static_cast<uint64_t>(scheduled ? NOTIFICATION_QUERY_SCHEDULED
                                                                          : NOTIFICATION_QUERY_NOT_SCHEDULED);
        // Only while this query is the latest and unanswered.
        query->compare_exchange_strong(expected, answer, std::memory_order_acq_rel);
    };
}

void AppDelegate::Shutdown()
{
    if (m_pApplication == nullptr) {
        return;
    }
    m_displayLink = nullptr;
    m_pApplication->SetRunning(false);
    m_pApplication->MainShutdown();
    m_pApplication->MainWindowShutdown();
    ClientApp::DestroyApp(m_pApplication);
    m_pApplication = nullptr;
}

} // namespace zun
