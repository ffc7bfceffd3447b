// The world view: the 3D picture of the world inside its component. Runs
// the map flag's arrival trigger, fits the viewport into the component
// with the field of view, builds the visibility maps for a new size, shakes
// the camera for one draw only, draws the scene, moves the animated
// textures on, keeps the chat-clearing flag of the local player's area and
// shows the loading box.
//
// Sizes and field-of-view limits come from content and the server: the
// products are worked in 64 bits and every divisor is at least 1.

#include "libs/math/Random.h"
#include "libs/tidemark/etrendercore/KVRPixToolkit.h"
#include "libs/tidemark/quorl3/dash3d/World.h"
#include "libs/tidemark/quorl3/graphics/Pix2D.h"
#include "libs/tidemark/quorl3/graphics/SoftwareRasteriser3D.h"
#include "libs/tidemark/quorl3/graphics/SoftwareSceneDrawer.h"
#include "libs/tidemark/quorl3/graphics/TextureSet.h"
#include "libs/tidemark/quorl3/graphics/Trig.h"
#include "libs/tidemark/quorl3/xr4/Xr4RemoteLoader.h"
#include "projects/etclient/Client.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace zun {

namespace {

constexpr uint32_t BAR_COLOUR = 0xFF000000;
constexpr int32_t MIN_PITCH = 128;
constexpr int32_t MAX_PITCH = 383;

int32_t ClampToInt32(int64_t value)
{
    return int32_t(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

int64_t AtLeastOne(int64_t value)
{
    return std::max<int64_t>(1, value);
}

} // namespace

bool Client::IsChatClearingTile(int32_t worldX, int32_t worldZ)
{
    const bool inside = (worldX >= 3053 && worldX <= 3156 && worldZ >= 3056 && worldZ <= 3136) ||
                        (worldX >= 3072 && worldX <= 3118 && worldZ >= 9492 && worldZ <= 9535);
    const bool excluded = worldX >= 3139 && worldX <= 3199 && worldZ >= 3008 && worldZ <= 3062;
    return inside && !excluded;
}

void Client::SetViewportShape(int32_t x, int32_t y, int32_t width, int32_t height, bool drawBars)
{
    WorldViewState& view = m_worldView;
    int64_t vx = x;
    int64_t vy = y;
    int64_t w = std::max(width, 1);
    int64_t h = std::max(height, 1);
    const int64_t reference = WorldViewState::REFERENCE_HEIGHT;
    int64_t zoom = 0;
    if (h <= 333) {
        zoom = view.m_fovZoomShort;
    } else if (h >= 434) {
        zoom = view.m_fovZoomTall;
    } else {
        zoom = view.m_fovZoomShort + int64_t(view.m_fovZoomTall - view.m_fovZoomShort) * (h - 334) / 100;
    }
    // Limits of 0 or below from outside count as 1.
    const int64_t ratioMin = AtLeastOne(view.m_fovRatioMin);
    const int64_t ratioMax = AtLeastOne(view.m_fovRatioMax);
    const int64_t zoomMaxWide = AtLeastOne(view.m_fovZoomMaxWide);
    const int64_t zoomMinTall = AtLeastOne(view.m_fovZoomMinTall);
    const int64_t ratio = h * 512 * zoom / (w * reference);
    const float scale = m_pToolkit != nullptr && m_pToolkit->GetUIScale() > 0.0f ? m_pToolkit->GetUIScale() : 1.0f;
    tidemark::Pix2D* pSurface = GetInterfaceSurface();
    const auto fillBar = [&](int64_t bx, int64_t by, int64_t bw, int64_t bh) {
        if (pSurface == nullptr) {
            return;
        }
        pSurface->FillRect(ClampToInt32(int64_t(double(bx) / scale)), ClampToInt32(int64_t(double(by) / scale)),
                           ClampToInt32(int64_t(double(bw) / scale)), ClampToInt32(int64_t(double(bh) / scale)),
                           BAR_COLOUR);
    };
    if (ratio < ratioMin) {
        const int64_t needed = w * reference * ratioMin / (h * 512);
        if (needed <= zoomMaxWide) {
            zoom = needed;
        } else {
            const int64_t bar = (w - h * 512 * zoomMaxWide / (ratioMin * reference)) / 2;
            if (drawBars && pSurface != nullptr) {
                pSurface->ResetClip();
                fillBar(vx, vy, bar, h);
                fillBar(vx + w - bar, vy, bar, h);
            }
            zoom = zoomMaxWide;
            vx += bar;
            w -= 2 * bar;
        }
    } else if (ratio > ratioMax) {
        const int64_t needed = w * reference * ratioMax / (h * 512);
        if (needed >= zoomMinTall) {
            zoom = needed;
        } else {
            const int64_t bar = (h - w * reference * ratioMax / (zoomMinTall * 512)) / 2;
            if (drawBars && pSurface != nullptr) {
                pSurface->ResetClip();
                fillBar(vx, vy, w, bar);
                fillBar(vx, vy + h - bar, w, bar);
            }
            zoom = zoomMinTall;
            vy += bar;
            h -= 2 * bar;
        }
    }
    view.m_viewportZoom = ClampToInt32(h * zoom / reference);
    if (drawBars && (w != view.m_visibilityWidth || h != view.m_visibilityHeight)) {
        BuildVisibilityMaps(ClampToInt32(w), ClampToInt32(h));
        view.m_visibilityWidth = ClampToInt32(w);
        view.m_visibilityHeight = ClampToInt32(h);
    }
    view.m_viewportX = ClampToInt32(vx);
    view.m_viewportY = ClampToInt32(vy);
    view.m_viewportWidth = ClampToInt32(w);
    view.m_viewportHeight = ClampToInt32(h);
}

void Client::BuildVisibilityMaps(int32_t width, int32_t height)
{
    const WorldViewState& view = m_worldView;
    const int64_t t = height < 334 ? 0 : height > 434 ? 100 : height - 334;
    const int64_t zoom = view.m_cameraZoomShort + int64_t(view.m_cameraZoomTall - view.m_cameraZoomShort) * t / 100;
    const int32_t* pSine = tidemark::Trig::GetSinTable();
    int32_t values[9];
    for (int32_t i = 0; i < 9; ++i) {
        const int32_t angle = 143 + 32 * i;
        values[i] = ClampToInt32((int64_t(pSine[angle]) * ((zoom * (1029 + 96 * i)) / 256)) >> 16);
    }
    const int64_t w = int64_t(std::max(width, 1)) * WorldViewState::REFERENCE_HEIGHT / std::max(height, 1);
    tidemark::World::InitVisibility(values, 9, WorldViewState::VISIBILITY_NEAR, WorldViewState::VISIBILITY_FAR,
                                    ClampToInt32(w), WorldViewState::REFERENCE_HEIGHT);
}

bool Client::ClaimSharedTile(int32_t fineX, int32_t fineZ, int32_t owner, int32_t& sharedCode)
{
    if ((fineX & 127) != 64 || (fineZ & 127) != 64 || fineX < 0 || fineZ < 0 ||
        fineX >= WorldViewState::AREA_TILES * 128 || fineZ >= WorldViewState::AREA_TILES * 128) {
        return true;
    }
    WorldViewState& view = m_worldView;
    const size_t tile = size_t(fineX >> 7) * WorldViewState::AREA_TILES + size_t(fineZ >> 7);
    if (view.m_tileStamp[tile] == view.m_drawCount) {
        sharedCode = view.m_tileOwner[tile];
        return false;
    }
    view.m_tileStamp[tile] = view.m_drawCount;
    view.m_tileOwner[tile] = owner;
    return true;
}

Client::DrawnCamera Client::ApplyCameraShake()
{
    const DrawnCamera saved{m_cameraX, m_cameraY, m_cameraZ, m_cameraPitch, m_cameraYaw};
    for (int32_t i = 0; i < CAMERA_SHAKE_AXES; ++i) {
        const CameraShake& shake = m_cameraShakes[i];
        if (!shake.m_active) {
            continue;
        }
        const float jitter = Random::NextFloat(float(2 * int64_t(shake.m_jitter) + 1));
        const double wave = std::sin(double(shake.m_phase) * 0.01 * double(shake.m_frequency)) * shake.m_amplitude;
        const int32_t offset = ClampToInt32(int64_t(wave + double(jitter - float(shake.m_jitter))));
        switch (i) {
        case 0:
            m_cameraX = ClampToInt32(int64_t(m_cameraX) + offset);
            break;
        case 1:
            m_cameraY = ClampToInt32(int64_t(m_cameraY) + offset);
            break;
        case 2:
            m_cameraZ = ClampToInt32(int64_t(m_cameraZ) + offset);
            break;
        case 3:
            m_cameraYaw = int32_t((int64_t(m_cameraYaw) + offset) & 2047);
            break;
        default:
            m_cameraPitch = int32_t(std::clamp<int64_t>(int64_t(m_cameraPitch) + offset, MIN_PITCH, MAX_PITCH));
            break;
        }
    }
    return saved;
}

void Client::RestoreCamera(const DrawnCamera& camera)
{
    m_cameraX = camera.m_x;
    m_cameraY = camera.m_y;
    m_cameraZ = camera.m_z;
    m_cameraPitch = camera.m_pitch;
    m_cameraYaw = camera.m_yaw;
}

void Client::DrawWorldView(int32_t x, int32_t y, int32_t width, int32_t height, int32_t rectIndex)
{
    (void)rectIndex;
    const auto start = std::chrono::steady_clock::now();
    WorldViewState& view = m_worldView;
    ++view.m_drawCount;
    CheckDestinationReached();
    SetViewportShape(x, y, width, height, true);

    tidemark::Rasteriser3D* pRasteriser = m_pSoftwareRasteriser.get();
    if (pRasteriser != nullptr) {
        pRasteriser->SetViewport(0, 0, view.m_viewportX, view.m_viewportY, view.m_viewportX + view.m_viewportWidth,
                                 view.m_viewportY + view.m_viewportHeight);
        pRasteriser->SetClipRect(x, y, ClampToInt32(int64_t(x) + width), ClampToInt32(int64_t(y) + height));
        pRasteriser->ApplyClipRect();
    }
    PlaceOrbitCamera(view.m_viewportHeight);
    const DrawnCamera saved = ApplyCameraShake();
    if (pRasteriser != nullptr && m_pSoftwareSceneDrawer != nullptr) {
        const int32_t zoom = pRasteriser->GetZoom();
        pRasteriser->SetZoom(view.m_viewportZoom);
        m_pWorld->Draw(*m_pSoftwareSceneDrawer, m_cameraX, m_cameraY, m_cameraZ, m_cameraPitch, m_cameraYaw,
                       m_currentLevel);
        pRasteriser->SetZoom(zoom);
    }
    // The animated textures move on by the cycles since the last frame.
    if (m_pTextureSet != nullptr && m_elapsedCycles > 0) {
        m_pTextureSet->Animate(m_elapsedCycles);
    }
    if (GetLocalPlayer() != nullptr) {
        const int32_t worldX = m_mapBaseX + (GetLocalPlayer()->m_fineX >> 7);
        const int32_t worldZ = m_mapBaseZ + (GetLocalPlayer()->m_fineZ >> 7);
        view.m_clearChatOnLogout = IsChatClearingTile(worldX, worldZ) ? 1 : 0;
    }
    RestoreCamera(saved);
    if (view.m_loadingMessage) {
        const bool urgent = m_pArchiveLoader != nullptr && m_pArchiveLoader->IsUrgentInProgress();
        if (!urgent) {
            view.m_loadingMessage = false;
        } else if (tidemark::Pix2D* pSurface = GetInterfaceSurface()) {
            pSurface->FillRect(x, y, width, height, 0);
            DrawMessageBox("Loading - please wait.", false);
        }
    }
    view.m_lastDrawNanoseconds =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count();
}

} // namespace zun
