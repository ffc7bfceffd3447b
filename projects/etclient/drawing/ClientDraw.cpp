// The client's frame: once per pass of the logic loop, after the pass's
// ticks, Draw brings the audio players in step with the application, draws
// what the client state shows (the loading screen's progress, the title
// screen, a message box or the in-game frame), the build information and
// the console, and hands the frame to the render side. Also the canvas-size
// rules, the message box and the window status.

#include "libs/constants/ModeWhere.h"
#include "libs/tidemark/etrendercore/ETRenderCore.h"
#include "libs/tidemark/etrendercore/KVRPixToolkit.h"
#include "libs/tidemark/etrendercore/KVRRenderer.h"
#include "libs/tidemark/quorl3/client/platform/PlatformServices.h"
#include "libs/tidemark/quorl3/dash3d/World.h"
#include "libs/tidemark/quorl3/graphics/PixFont.h"
#include "libs/tidemark/quorl3/shared/prot/ClientMessage.h"
#include "libs/tidemark/sv2lib/constants/BuildEnvironment.h"
#include "libs/tidemark/sv2lib/constants/BuildType.h"
#include "libs/tidemark/sv2lib/text/ClientText.h"
#include "libs/vmk/Assert.h"
#include "libs/vmk/WarningChannel.h"
#include "projects/etclient/Client.h"
#include "projects/etclient/ClientGlobals.h"
#include "projects/etclient/session/ServerConnection.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace zun {

namespace {

constinit WarningChannel g_drawWarnings{"client draw"};

// Rounds half away from zero, saturating at the int range.
int32_t RoundToInt(double value)
{
    const double rounded = std::round(value);
    if (!(rounded > -2147483648.0)) {
        return INT32_MIN;
    }
    return rounded >= 2147483647.0 ? INT32_MAX : static_cast<int32_t>(rounded);
}

bool Overlaps(int32_t rx, int32_t ry, int32_t rw, int32_t rh, int32_t x, int32_t y, int32_t w, int32_t h)
{
    return rx < x + w && rx + rw > x && ry < y + h && ry + rh > y;
}

// "%s"-style formatting into a client string.
template <typename... Args>
vmk::string Format(const char* format, Args... args)
{
    const int length = std::snprintf(nullptr, 0, format, args...);
    if (length <= 0) {
        return {};
    }
    vmk::string text(static_cast<size_t>(length), '\0');
    std::snprintf(text.data(), text.size() + 1, format, args...);
    return text;
}

constexpr uint32_t TEXT_COLOUR = 0xffffff;
constexpr uint32_t BOX_COLOUR = 0x000000;
constexpr uint32_t BUILD_INFO_COLOUR = 0xffff00;
constexpr int32_t NO_SHADOW = -1;
// The build of this client, shown by the build-information overlay.
constexpr int32_t CLIENT_VERSION_MAJOR = 204;
constexpr int32_t CLIENT_VERSION_MINOR = 1;

} // namespace

bool Client::Draw(bool fullRedraw, float fraction)
{
    if (fullRedraw) {
        // The full-redraw flag (the loop clears it after the call as well).
        m_redraw = false;
    }
    m_drawing.BeginFrame(fraction, NowMs());

    const bool paused = tidemark::GetPlatformServices()->IsPaused();
    m_services.m_pAudio->UpdateOnDraw(paused);

    if ((m_state <= CLIENT_STATE_TITLE || m_state == CLIENT_STATE_LOGIN || m_state == CLIENT_STATE_GAME) &&
        m_drawing.GetCanvasUpdateDueMs() != 0 && m_drawing.GetCanvasUpdateDueMs() < NowMs()) {
        UpdateCanvasSize();
    }
    if (fullRedraw) {
        std::fill(std::begin(m_drawing.GetScreenRects().m_redrawRequested), std::end(m_drawing.GetScreenRects().m_redrawRequested), 1);
    }
    if (m_pToolkit == nullptr) {
        // Not initialised: nothing to draw into or hand over.
        return false;
    }
    tidemark::KVRPixToolkit& toolkit = *m_pToolkit;
    tidemark::Pix2D& surface = toolkit.GetPix2D();

    switch (m_state) {
    case CLIENT_STATE_CONFIG:
    case CLIENT_STATE_LOADING:
        // The main thread draws the loading screen from the published
        // progress.
        SetLoadingProgress(static_cast<float>(g_loadingPercent));
        m_showLoadingOverlay.store(true, std::memory_order_release);
        break;
    case CLIENT_STATE_TITLE_LOADING:
    case CLIENT_STATE_TITLE:
    case CLIENT_STATE_TITLE_2:
    case CLIENT_STATE_LOGIN:
        m_services.m_pTitleScreen->Draw(*this, surface);
        break;
    case CLIENT_STATE_MAP_BUILD:
        toolkit.SetUIOnlyFrame();
        DrawMessageBox(GetMapBuildText(), false);
        break;
    case CLIENT_STATE_GAME:
        DrawInGame();
        break;
    case CLIENT_STATE_RECONNECT:
        toolkit.SetUIOnlyFrame();
        DrawMessageBox(Format("%.*s<br>%.*s", static_cast<int>(tidemark::ConnectionLost.size()),
                              tidemark::ConnectionLost.data(),
                              static_cast<int>(tidemark::ConnectionLostReestablishing.size()),
                              tidemark::ConnectionLostReestablishing.data()),
                       false);
        break;
    case CLIENT_STATE_WORLD_HOP_WAIT:
        toolkit.SetUIOnlyFrame();
        DrawMessageBox(tidemark::PleaseWait, false);
        break;
    case CLIENT_STATE_WORLD_HOP:
        toolkit.SetUIOnlyFrame();
        DrawMessageBox(tidemark::CompletingWorldTransfer, false);
        break;
    default:
        break;
    }

    if (m_services.m_pDeviceOptions->GetValue("DisplayBuildInfo", 0) != 0) {
        DrawBuildInfo();
    }
    m_services.m_pConsole->Draw(surface);

    ScreenRects& rects = m_drawing.GetScreenRects();
    if (m_state == CLIENT_STATE_GAME && !fullRedraw && !m_drawing.IsCanvasResizable()) {
        for (int32_t i = 0; i < rects.m_count; ++i) {
            if (rects.m_drawnThisFrame[i] != 0) {
                toolkit.InvalidateRegion(rects.m_x[i], rects.m_y[i], rects.m_width[i], rects.m_height[i]);
                rects.m_drawnThisFrame[i] = 0;
            }
        }
    }
    toolkit.NextFrame();
    std::fill_n(rects.m_drawnThisFrame, rects.m_count, 0);
    // The world map's image cache ages here once the world map exists.
    return toolkit.WasFrameHandedOver();
}

vmk::string Client::GetMapBuildText()
{
    int32_t percent = 0;
    ClientLoadingState& loading = m_loading;
    if (loading.GetMapBuildPhase() == 1) {
        const int32_t remaining = loading.GetMapBuildRemaining1();
        const int32_t maximum = std::max(loading.GetMapBuildMaximum1(), remaining);
        loading.SetMapBuildMaximum1(maximum);
        percent = maximum != 0 ? static_cast<int32_t>(static_cast<int64_t>(maximum - remaining) * 50 / maximum) : 0;
    } else if (loading.GetMapBuildPhase() == 2) {
        const int32_t remaining = loading.GetMapBuildRemaining2();
        const int32_t maximum = std::max(loading.GetMapBuildMaximum2(), remaining);
        loading.SetMapBuildMaximum2(maximum);
        percent = (maximum != 0 ? static_cast<int32_t>(static_cast<int64_t>(maximum - remaining) * 50 / maximum) : 0) + 50;
    } else {
        return vmk::string(tidemark::LoadingPleaseWait);
    }
    return Format("%.*s<br> (%i%%)", static_cast<int>(tidemark::LoadingPleaseWait.size()),
                  tidemark::LoadingPleaseWait.data(), percent);
}

void Client::DrawMessageBox(std::string_view text, bool presentNow)
{
    m_drawing.SetLastMessageBoxText(text);
    if (!m_drawing.AreMessageBoxesEnabled() || m_pToolkit == nullptr) {
        return;
    }
    const tidemark::PixFont* pFont = m_drawing.GetFont(1).get();
    if (pFont == nullptr) {
        // The fonts come from the content: a missing one leaves the box out
        // rather than stopping the client.
        g_drawWarnings.Warn("message box without its font: %.*s", static_cast<int>(text.size()), text.data());
        return;
    }
    tidemark::KVRPixToolkit& toolkit = *m_pToolkit;
    tidemark::Pix2D& surface = toolkit.GetPix2D();
    const int32_t w = pFont->GetMaxLineWidth(text, MESSAGE_BOX_WIDTH);
    const int32_t h = pFont->GetLineCount(text, MESSAGE_BOX_WIDTH) * MESSAGE_LINE_HEIGHT;

    int32_t safeX = 0;
    int32_t safeY = 0;
    int32_t safeWidth = 0;
    int32_t safeHeight = 0;
    GetSafeRect(safeX, safeY, safeWidth, safeHeight);
    const float scale = toolkit.GetCanvasScale();
    const int32_t x = scale > 0.0f ? static_cast<int32_t>(static_cast<float>(safeX) / scale) : 0;
    const int32_t y = scale > 0.0f ? static_cast<int32_t>(static_cast<float>(safeY) / scale) : 0;

    surface.FillRect(x, y, w + 8, h + 8, BOX_COLOUR);
    surface.DrawRect(x, y, w + 8, h + 8, TEXT_COLOUR);
    pFont->DrawStringWrapped(text, x + 4, y + 4, w, h, TEXT_COLOUR, NO_SHADOW, 1, 1, 0, surface);

    ScreenRects& rects = m_drawing.GetScreenRects();
    for (int32_t i = 0; i < rects.m_count; ++i) {
        if (Overlaps(rects.m_x[i], rects.m_y[i], rects.m_width[i], rects.m_height[i], x, y, w + 8, h + 8)) {
            rects.m_redrawRequested[i] = 1;
        }
    }
    if (presentNow) {
        toolkit.SetUIOnlyFrame();
        toolkit.NextFrame();
        return;
    }
    for (int32_t i = 0; i < rects.m_count; ++i) {
        if (Overlaps(rects.m_x[i], rects.m_y[i], rects.m_width[i], rects.m_height[i], x + 4, y + 4, w, h)) {
            rects.m_drawnThisFrame[i] = 1;
        }
    }
}

void Client::DrawInGame()
{
    tidemark::KVRRenderer::Instance().EndLogicFrame();
    tidemark::Pix2D& surface = m_pToolkit->GetPix2D();
    surface.Clear();
    BindSoftwareRasteriser();

    ScreenRects& rects = m_drawing.GetScreenRects();
    for (int32_t i = 0; i < rects.m_count; ++i) {
        if (rects.m_redrawRequested[i] != 0) {
            rects.m_drawnThisFrame[i] = 1;
        }
        rects.m_previousRequest[i] = rects.m_redrawRequested[i];
        rects.m_redrawRequested[i] = 0;
    }
    if (GetRootInterface() != -1) {
        // The root interface registers again what it paints.
        rects.m_count = 0;
    }
    // The effects of the cycles since the last frame go into this frame's
    // scene.
    UpdateProjectiles(m_drawing.GetElapsedCycles());
    UpdateSpotAnims(m_drawing.GetElapsedCycles());
    m_services.m_pStages->DrawGame(*this, surface);
    // The moving entities stood in the scene for this frame's draw only.
    m_pWorld->ClearDynamicEntities();
    surface.ResetClip();
    m_drawing.SetElapsedCycles(0);
}

void Client::UpdateCanvasSize()
{
    m_drawing.SetCanvasUpdateDueMs(0);
    OptionStoreService& options = *m_services.m_pDeviceOptions;
    m_drawing.SetCanvasResizable(options.GetValue("WindowMode", DEFAULT_WINDOW_MODE) == WINDOW_MODE_RESIZABLE);

    tidemark::ETRenderCore* pCore = tidemark::ETRenderCore::GetInstance();
    float viewScale = 1.0f;
    float viewWidth = 0.0f;
    float viewHeight = 0.0f;
    if (pCore != nullptr) {
        viewScale = pCore->GetPublishedScale();
        pCore->GetPublishedWindowSize(viewWidth, viewHeight);
        // The options take any size up to the int range (a file, the
        // console, a script); the window asked for is never larger than
        // any display (docs/device-options.md).
        const int32_t wantedWidth =
            std::min(options.GetValue("WindowWidth", DEFAULT_WINDOW_WIDTH), int32_t(MAX_WINDOW_EXTENT));
        const int32_t wantedHeight =
            std::min(options.GetValue("WindowHeight", DEFAULT_WINDOW_HEIGHT), int32_t(MAX_WINDOW_EXTENT));
        pCore->RequestWindowSize(RoundToInt(static_cast<double>(viewScale) * wantedWidth),
                                 RoundToInt(static_cast<double>(viewScale) * wantedHeight));
        pCore->RequestWindowed();
        const tidemark::ETFrameData& frame = pCore->GetLogicFrame();
        if (frame.HasWindowSizeRequest()) {
            viewWidth = static_cast<float>(frame.m_requestedWidth);
            viewHeight = static_cast<float>(frame.m_requestedHeight);
        }
    }
    if (!(viewScale > 0.0f)) {
        viewScale = 1.0f;
    }

    int32_t width = 0;
    int32_t height = 0;
    ForcedCanvasSize& forced = GetForcedCanvasSize();
    if (m_drawing.IsCanvasResizable()) {
        width = std::min(std::max(m_sWidMin, RoundToInt(viewWidth / viewScale)), MAX_CANVAS_WIDTH);
        height = std::min(std::max(m_sHeiMin, RoundToInt(viewHeight / viewScale)), MAX_CANVAS_HEIGHT);
        // The canvas follows the window again.
        forced.m_flags &= ~1;
    } else {
        m_drawing.GetSkyboxFade().Clear();
        ZUN_ASSERT_MSG(m_sWidMin >= MIN_FIXED_WIDTH,
                       "The fixed canvas width should never be smaller than %i, it is currently set to: %i",
                       MIN_FIXED_WIDTH, m_sWidMin);
        const double scale = std::max(m_pToolkit != nullptr ? m_pToolkit->GetUIScale() : 1.0f, 1.0f);
        width = RoundToInt(scale * m_sWidMin);
        height = RoundToInt(scale * 503.0);
        forced.m_width = width;
        forced.m_height = height;
        forced.m_flags |= 1;
    }
    if (width != GameClientInterface::m_canvasWidth || height != GameClientInterface::m_canvasHeight) {
        m_forceResize.store(true, std::memory_order_release);
    }
    GameClientInterface::m_canvasWidth = width;
    GameClientInterface::m_canvasHeight = height;
    if (m_state >= CLIENT_STATE_MAP_BUILD) {
        SendWindowStatus();
    }
}

void Client::OnWindowResized(bool safeAreaChanged)
{
    (void)safeAreaChanged;
    m_drawing.SetCanvasUpdateDueMs(NowMs() + CANVAS_UPDATE_DELAY_MS);
    m_drawing.SetWindowChanged(true);
    if (m_pToolkit != nullptr) {
        LayoutRootInterface(m_pToolkit->GetCanvasWidth(), m_pToolkit->GetCanvasHeight());
    }
    OptionStoreService& options = *m_services.m_pDeviceOptions;
    options.SetValue("WindowWidth", std::max(GameShell::GetCanvasWidth(), MIN_CANVAS_WIDTH));
    options.SetValue("WindowHeight", std::max(GameShell::GetCanvasHeight(), MIN_CANVAS_HEIGHT));
}

void Client::LayoutRootInterface(int32_t width, int32_t height)
{
    const int32_t root = GetRootInterface();
    InterfaceService& interfaces = *m_services.m_pInterfaces;
    if (root != -1 && interfaces.LoadGroup(*this, root)) {
        interfaces.LayoutInterface(*this, root, width, height);
    }
}

void Client::SendWindowStatus()
{
    tidemark::ServerConnection* pConnection = GetServerConnection();
    if (pConnection == nullptr || pConnection->GetConnectionState() != tidemark::ConnectionState::CONNECTED) {
        return;
    }
    tidemark::ClientMessage message =
        tidemark::ClientMessage::Create(CLIENT_MESSAGE_WINDOW_STATUS, pConnection->GetOutboundCipher());
    message.p.PutUInt8(static_cast<uint8_t>(m_services.m_pDeviceOptions->GetValue("WindowMode", 0)));
    message.p.PutUInt16(static_cast<uint16_t>(m_config.GetGameAreaWidth()));
    message.p.PutUInt16(static_cast<uint16_t>(m_config.GetGameAreaHeight()));
    pConnection->Send(message);
}

void Client::DrawBuildInfo()
{
    const tidemark::PixFont* pFont = m_drawing.GetFont(3).get();
    if (pFont == nullptr || m_pToolkit == nullptr) {
        return;
    }
    tidemark::Pix2D& surface = m_pToolkit->GetPix2D();
    float viewScale = 1.0f;
    float viewWidth = 0.0f;
    float viewHeight = 0.0f;
    if (tidemark::ETRenderCore* pCore = tidemark::ETRenderCore::GetInstance()) {
        viewScale = pCore->GetPublishedScale();
        pCore->GetPublishedWindowSize(viewWidth, viewHeight);
    }
    if (!(viewScale > 0.0f)) {
        viewScale = 1.0f;
    }
    const int32_t width = std::max(m_sWidMin, RoundToInt(viewWidth / viewScale));
    const int32_t height = std::max(m_sHeiMin, RoundToInt(viewHeight / viewScale));
    const int32_t m = pFont->GetLineHeight();

    pFont->DrawString("server:", 0, m, BUILD_INFO_COLOUR, NO_SHADOW, surface);
    const ClientConfiguration& config = m_config;
    (void)ModeWhere::FromId(config.GetEnvironment());
    const vmk::string server =
        Format("content mode: %s<br>engine mode: %s<br>account type: %s<br>where: %s<br>version: %s<br>content dir: "
               "%s<br>branch: %s<br>commit hash: %s<br>node: %d",
               tidemark::BuildEnvironment::GetName(config.GetContentMode()),
               tidemark::BuildType::GetName(config.GetEngineMode()), config.IsMembers() ? "members" : "free", "",
               config.GetVersion().c_str(), config.GetContentFolder().c_str(), config.GetBranch().c_str(),
               config.GetCommitHash().c_str(), config.GetWorldId());
    const int32_t lines = pFont->DrawStringWrapped(server, 20, m, width - 20, height - m, BUILD_INFO_COLOUR, NO_SHADOW,
                                                   0, 0, m, surface);
    const int32_t clientY = m * (lines + 2);
    pFont->DrawString("client:", 0, clientY, BUILD_INFO_COLOUR, NO_SHADOW, surface);
    const vmk::string client = Format("version: %d.%d<br>branch: %s<br>commit hash: %s<br>build type: %s",
                                      CLIENT_VERSION_MAJOR, CLIENT_VERSION_MINOR, "unknown", "unknown", "RELEASE");
    pFont->DrawStringWrapped(client, 20, clientY, width - 20, height - clientY, BUILD_INFO_COLOUR, NO_SHADOW, 0, 0, m,
                             surface);
}

void Client::OnAppActiveChanged(bool)
{
    m_services.m_pAudio->SetOutputPaused(tidemark::GetPlatformServices()->IsPaused());
}

} // namespace zun
