#include "libs/tidemark/etrendercore/ETRenderCore.h"

#include "libs/hal/paths/SystemPaths.h"
#include "libs/hal/render/CaptureRequestList.h"
#include "libs/hal/render/RenderDevice.h"
#include "libs/hal/windowing/ios/Window.h"
#include "libs/image/EncodePNG.h"
#include "libs/image/RGBAImage.h"
#include "libs/tidemark/apphost/AppHost.h"
#include "libs/tidemark/etrendercore/KVRFrameCompositor.h"
#include "libs/tidemark/quorl3/graphics/GraphicsLog.h"
#include "libs/vmk/Assert.h"

#include <algorithm>
#include <atomic>
#include <cstdio>

namespace zun::tidemark {

namespace {

std::atomic<ETRenderCore*> g_pRenderCore{nullptr};

} // namespace

ETRenderCore::ETRenderCore() : m_frameBarrier([this] { SwapFrames(); }) {}

ETRenderCore::ETRenderCore(AppHost* pHost, int32_t) : ETRenderCore()
{
    m_pHost = pHost;
    ETRenderCore* pExpected = nullptr;
    ZUN_ASSERT_MSG(g_pRenderCore.compare_exchange_strong(pExpected, this, std::memory_order_acq_rel),
                   "a render core is already published");
    m_published = true;
    // Scripts append screenshot requests to the list from the start.
    if (!CaptureRequestList::Exists()) {
        m_pOwnedCaptureList = new CaptureRequestList();
    }
}

ETRenderCore::~ETRenderCore()
{
    StopMixer();
    delete m_pCompositor;
    delete m_pOwnedCaptureList;
    if (m_published) {
        g_pRenderCore.store(nullptr, std::memory_order_release);
    }
}

ETRenderCore* ETRenderCore::GetInstance()
{
    return g_pRenderCore.load(std::memory_order_acquire);
}

void ETRenderCore::CreateGPUResources()
{
    // Without a render device (tools, tests of the hand-off) frames are
    // handed over but not drawn.
    if (m_pCompositor == nullptr && RenderDevice::InstancePtr() != nullptr &&
        RenderDevice::Instance().GetRenderThreadRenderContext() != nullptr) {
        m_pCompositor = new KVRFrameCompositor();
        if (!m_pCompositor->Create()) {
            delete m_pCompositor;
            m_pCompositor = nullptr;
        }
    }
    m_gpuResourcesCreated = true;
    m_gpuResourceCreations.fetch_add(1, std::memory_order_acq_rel);
}

void ETRenderCore::ReleaseGPUResources()
{
    delete m_pCompositor;
    m_pCompositor = nullptr;
    m_gpuResourcesCreated = false;
}

void ETRenderCore::RequestWindowSize(int32_t width, int32_t height)
{
    ETFrameData& frame = GetLogicFrame();
    frame.m_requestedWidth = width;
    frame.m_requestedHeight = height;
    frame.m_windowRequests |= ETFrameData::REQUEST_WINDOW_SIZE;
}

void ETRenderCore::RequestWindowed()
{
    GetLogicFrame().m_windowRequests |= ETFrameData::REQUEST_WINDOWED;
}

void ETRenderCore::RequestTopmost(uint8_t topmost)
{
    ETFrameData& frame = GetLogicFrame();
    frame.m_windowTopmost = topmost;
    frame.m_windowRequests |= ETFrameData::REQUEST_TOPMOST;
}

void ETRenderCore::RequestCanvasSize(int32_t width, int32_t height)
{
    ETFrameData& frame = GetLogicFrame();
    frame.m_canvasWidth = width;
    frame.m_canvasHeight = height;
    frame.m_windowRequests |= ETFrameData::REQUEST_CANVAS_SIZE;
}

void ETRenderCore::RequestFullscreen(uint8_t fullscreen)
{
    ETFrameData& frame = GetLogicFrame();
    frame.m_fullscreen = fullscreen;
    frame.m_windowRequests |= ETFrameData::REQUEST_FULLSCREEN;
}

void ETRenderCore::ApplyWindowRequests()
{
    ETFrameData& frame = GetRenderFrame();
    Window* pWindow = m_pHost != nullptr ? m_pHost->GetHostWindow() : nullptr;
    for (uint32_t request = 1; request <= ETFrameData::REQUEST_FULLSCREEN; request <<= 1) {
        if ((frame.m_windowRequests & request) == 0) {
            continue;
        }
        switch (request) {
        case ETFrameData::REQUEST_WINDOW_SIZE:
            if (pWindow != nullptr && frame.m_requestedWidth > 0 && frame.m_requestedHeight > 0) {
                pWindow->SetSize(static_cast<float>(frame.m_requestedWidth),
                                 static_cast<float>(frame.m_requestedHeight));
            }
            break;
        case ETFrameData::REQUEST_WINDOWED:
            m_appliedFullscreen = 0;
            break;
        case ETFrameData::REQUEST_TOPMOST:
            if (pWindow != nullptr) {
                pWindow->SetTopmost(frame.m_windowTopmost);
            }
            break;
        case ETFrameData::REQUEST_CANVAS_SIZE:
            m_appliedCanvasWidth = std::max(frame.m_canvasWidth, 0);
            m_appliedCanvasHeight = std::max(frame.m_canvasHeight, 0);
            break;
        case ETFrameData::REQUEST_FULLSCREEN:
            m_appliedFullscreen = frame.m_fullscreen;
            break;
        default:
            break;
        }
        if (m_windowRequestListener) {
            m_windowRequestListener(request);
        }
    }
    frame.m_windowRequests = 0;
}

int32_t ETRenderCore::SetFrameRateCaps(int32_t value)
{
    // No limit is the display's rate, not the lowest cap: the main loop
    // would otherwise show one frame a second.
    const int32_t cap = value <= 0 ? DISPLAY_FRAME_RATE : std::clamp(value, MIN_FRAME_RATE_CAP, MAX_FRAME_RATE_CAP);
    if (m_pHost != nullptr) {
        m_pHost->SetHostFrameRateCaps(static_cast<uint32_t>(cap), static_cast<uint32_t>(cap));
    }
    return cap;
}

bool ETRenderCore::DrawRenderFrame(bool redraw)
{
    if (m_pCompositor == nullptr) {
        // Nothing to upload into: the updates would pile up.
        GetRenderContent().m_textureUpdates.clear();
        return false;
    }
    ETFrameData& frame = GetRenderFrame();
    ETFrameContent& content = GetRenderContent();
    // A capture reads the drawable, which holds the frame only once drawn.
    std::vector<std::string> captures = TakeCaptureRequests();
    const bool drawn = m_pCompositor->Draw(frame, content, redraw || !captures.empty());
    if (captures.empty()) {
        return drawn;
    }
    RGBAImage image;
    if (!m_pCompositor->Capture(image)) {
        g_graphicsWarnings.Warn("frame capture failed");
        return drawn;
    }
    for (const std::string& path : captures) {
        if (!WriteCapture(image, path)) {
            g_graphicsWarnings.Warn("capture \"%s\" not written", path.c_str());
        }
    }
    return drawn;
}

bool ETRenderCore::IsCapturePathAllowed(std::string_view path) const
{
    // The paths come from scripts: only a plain file name ending in ".png",
    // directly in the screenshot directory, may be written.
    const std::string folder = GetScreenshotDirectory();
    std::string_view directory = folder;
    while (directory.size() > 1 && (directory.back() == '/' || directory.back() == '\\')) {
        directory.remove_suffix(1);
    }
    if (directory.empty() || path.size() <= directory.size() + 1 || path.substr(0, directory.size()) != directory) {
        return false;
    }
    std::string_view name = path.substr(directory.size());
    if (name.front() == '/' || name.front() == '\\') {
        name.remove_prefix(1);
    } else if (directory.back() != '/') {
        return false;
    }
    constexpr std::string_view SUFFIX = ".png";
    if (name.size() <= SUFFIX.size() || name.substr(name.size() - SUFFIX.size()) != SUFFIX || name.front() == '.') {
        return false;
    }
    return std::none_of(name.begin(), name.end(), [](char c) {
        return c == '/' || c == '\\' || c == '\0' || static_cast<unsigned char>(c) < 0x20;
    });
}

std::vector<std::string> ETRenderCore::TakeCaptureRequests()
{
    std::vector<std::string> allowed;
    CaptureRequestList* pList = CaptureRequestList::InstancePtr();
    if (pList == nullptr) {
        return allowed;
    }
    for (const vmk::string& path : pList->TakeAll()) {
        const std::string_view view(path.data(), path.size());
        if (IsCapturePathAllowed(view)) {
            allowed.emplace_back(view);
        } else {
            g_graphicsWarnings.Warn("capture \"%.*s\" skipped: not a .png file in the screenshot directory",
                                    static_cast<int>(std::min<size_t>(view.size(), 256)), view.data());
        }
    }
    return allowed;
}

bool ETRenderCore::WriteCapture(const RGBAImage& image, const std::string& path)
{
    std::vector<uint8_t> png;
    if (!EncodePNG(image, png)) {
        return false;
    }
    FILE* pFile = std::fopen(path.c_str(), "wb");
    if (pFile == nullptr) {
        return false;
    }
    const bool written = std::fwrite(png.data(), 1, png.size(), pFile) == png.size();
    return std::fclose(pFile) == 0 && written;
}

std::string ETRenderCore::GetScreenshotDirectory() const
{
    // The system's folder is resolved at start-up, after the core is made.
    return m_screenshotDirectory.empty() ? std::string(SystemPaths::GetScreenshotFolder().c_str())
                                         : m_screenshotDirectory;
}

void ETRenderCore::SwapFrames()
{
    ETFrameData& oldRender = GetRenderFrame();
    ETFrameData& written = GetLogicFrame();
    // Requests of the previous frame that the main thread did not apply
    // (a frame that only passed the barrier) stay pending unless the logic
    // thread made newer ones.
    const uint32_t carried = oldRender.m_windowRequests & ~written.m_windowRequests;
    if ((carried & ETFrameData::REQUEST_WINDOW_SIZE) != 0) {
        written.m_requestedWidth = oldRender.m_requestedWidth;
        written.m_requestedHeight = oldRender.m_requestedHeight;
    }
    if ((carried & ETFrameData::REQUEST_TOPMOST) != 0) {
        written.m_windowTopmost = oldRender.m_windowTopmost;
    }
    if ((carried & ETFrameData::REQUEST_FULLSCREEN) != 0) {
        written.m_fullscreen = oldRender.m_fullscreen;
    }
    written.m_windowRequests |= carried;
    // Texture updates the main thread never drew stay queued, oldest first.
    ETFrameContent& oldContent = GetRenderContent();
    ETFrameContent& writtenContent = GetLogicContent();
    if (!oldContent.m_textureUpdates.empty()) {
        for (ETTextureUpdate& update : writtenContent.m_textureUpdates) {
            oldContent.m_textureUpdates.push_back(std::move(update));
        }
        writtenContent.m_textureUpdates.swap(oldContent.m_textureUpdates);
    }

    m_logicIndex ^= 1u;
    // The next logic frame starts from the frame just handed over, without
    // its one-frame requests and content.
    ETFrameData& next = GetLogicFrame();
    next = written;
    next.m_windowRequests = 0;
    next.m_frameNumber = written.m_frameNumber + 1;
    GetLogicContent().Clear();
}

} // namespace zun::tidemark
