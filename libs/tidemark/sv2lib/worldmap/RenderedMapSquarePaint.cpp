// The painting of a square's image: ground colours and overlays in a first
// pass over the tiles, walls and map scenes in a second, so that these lie
// over the ground of every neighbouring tile.
#include "libs/hal/system/callstack/ErrorInfo.h"
#include "libs/tidemark/quorl3/graphics/IndexedSprite.h"
#include "libs/tidemark/quorl3/graphics/Pix2D.h"
#include "libs/tidemark/quorl3/graphics/Sprite32.h"
#include "libs/tidemark/quorl3/xr4/Xr4.h"
#include "libs/tidemark/sv2lib/configdecoder/LocType.h"
#include "libs/tidemark/sv2lib/worldmap/MapGroundImages.h"
#include "libs/tidemark/sv2lib/worldmap/MapShapeMasks.h"
#include "libs/tidemark/sv2lib/worldmap/MapSquareData.h"
#include "libs/tidemark/sv2lib/worldmap/MapSquareImageCache.h"
#include "libs/tidemark/sv2lib/worldmap/MapZoneData.h"
#include "libs/tidemark/sv2lib/worldmap/RenderedMapSquare.h"
#include "libs/tidemark/sv2lib/worldmap/WorldMapFunctions.h"
#include "libs/tidemark/sv2lib/worldmap/WorldMapLog.h"
#include "libs/tidemark/sv2lib/worldmap/WorldMapToolkit.h"

#include <algorithm>
#include <array>

namespace zun::tidemark {

namespace {

constexpr uint32_t WALL_COLOUR = 0xffcccccc;
constexpr uint32_t INTERACTIVE_WALL_COLOUR = 0xffcc0000;
constexpr uint32_t OPAQUE_ALPHA = 0xff000000;

bool IsWallShape(int32_t shape)
{
    return shape == 0 || shape == 1 || shape == 2 || shape == 3 || shape == 9;
}

bool IsMapSceneShape(int32_t shape)
{
    return shape == 10 || shape == 11 || shape == 22;
}

} // namespace

// What one painting works with.
struct RenderedMapSquare::PaintState {
    int32_t scale;
    const MapShapeMasks& masks;
    const MapSceneSprites& scenes;
    TextureSet* pTextures;
    Pix2D& pix;
    SharedPixelArray ground;
    // The ground image's pixels when it covers the 64 x 64 tiles, else null.
    const uint32_t* pGround = nullptr;
    // The square image's pixels: every tile lies inside, so tiles are filled
    // without clipping.
    uint32_t* pPixels = nullptr;
    uint64_t stride = 0;
    // Whether the masks are of this scale and built, so tiles go through
    // MapShapeMasks::FillTile.
    bool tileMasks = false;
    // Whether a map scene with an alpha channel was drawn: blended pixels
    // may not be opaque.
    bool blendedScene = false;
    // Content the painting could not use as given, warned once per square.
    bool badShape = false;
    bool badScene = false;
    bool shortGround = false;
    // Map colours by overlay id (the tile byte), worked out at the first
    // tile that shows each.
    std::array<uint32_t, 256> overlayColours{};
    std::array<bool, 256> overlayKnown{};
    // The map scenes of the tile being painted, kept between tiles so that
    // they cost no allocation each.
    vmk::vector<int32_t> tileScenes{};

    int32_t Left(int32_t x) const { return x * scale; }
    int32_t Top(int32_t z) const { return (63 - z) * scale; }
    uint32_t* Tile(int32_t x, int32_t z) const { return pPixels + uint64_t(Top(z)) * stride + uint64_t(Left(x)); }
    // A whole tile in one opaque colour, as FillRect paints it.
    void FillTile(int32_t x, int32_t z, uint32_t colour) const
    {
        const uint32_t value = colour | OPAQUE_ALPHA;
        uint32_t* pOut = Tile(x, z);
        if (scale == 1) {
            *pOut = value;
            return;
        }
        for (int32_t row = 0; row < scale; ++row, pOut += stride) {
            std::fill_n(pOut, scale, value);
        }
    }
};

void RenderedMapSquare::Render(int32_t scale, const MapShapeMasks& masks, const MapSceneSprites& scenes,
                               Xr4& mapData, Xr4& groundImages, MapSquareImageCache& cache, TextureSet* pTextures,
                               MapGroundImages* pGrounds)
{
    m_scale = scale;
    const int32_t key = MapSquareImageCache::Key(scale, m_mapSquareX, m_mapSquareZ);
    m_imageOpaque = false;
    m_pImage = cache.Find(key, &m_imageOpaque);
    if (m_pImage || (!m_pSquareData && m_zoneData.empty())) {
        return;
    }
    zun::ErrorInfo error(true);
    const bool loaded = LoadAreaData(mapData, error);
    const int32_t group = m_pSquareData ? m_pSquareData->GetDataGroup() : m_zoneData.front()->GetDataGroup();
    // Asked on every attempt so that the archive fetches it while the tile
    // data arrive.
    const DataStatus* pStatus = groundImages.RequestGroup(group);
    if (pStatus != DataStatus::READY || !loaded) {
        return;
    }
    SharedPixelArray ground;
    if (pGrounds != nullptr) {
        ground = pGrounds->Get(groundImages, group);
    } else {
        vmk::shared_ptr<zun::CheckedPacket> pFile;
        if (groundImages.GetFileById(pFile, group) == DataStatus::READY && pFile) {
            ground = DecodePngPixels(pFile->GetData() + pFile->GetPos(), pFile->GetRemaining());
        }
    }

    const int32_t side = 64 * scale;
    vmk::shared_ptr<Sprite32> pImage = vmk::make_shared<Sprite32>(side, side);
    WorldMapToolkit& toolkit = WorldMapToolkit::Instance();
    toolkit.m_pix.SetBuffer(pImage->GetSharedPixels(), side, side);
    toolkit.m_rasteriser.SetTarget(pImage->GetSharedPixels(), side, side);
    PaintState state{scale, masks, scenes, pTextures, toolkit.m_pix, std::move(ground)};
    if (state.ground.m_pixels && state.ground.m_count >= 4096 && state.ground.m_pixels->size() >= 4096) {
        state.pGround = state.ground.m_pixels->data();
    }
    state.pPixels = pImage->GetPixels();
    state.stride = uint64_t(side);
    state.tileMasks = masks.IsBuilt() && masks.GetSize() == scale;
    if (m_pSquareData) {
        PaintSquare(state);
    } else {
        PaintZones(state);
    }
    if (state.badShape || state.badScene || state.shortGround) {
        WorldMapWarn("map square %d,%d:%s%s%s", m_mapSquareX, m_mapSquareZ,
                     state.badShape ? " overlay shapes past the masks painted whole;" : "",
                     state.badScene ? " map scenes past the sprite set left out;" : "",
                     state.shortGround ? " ground image under 64 x 64 pixels, background used" : "");
    }
    const uint64_t size = pImage->GetPixelCount() * 4;
    // Every pixel is opaque when the masks of the scale painted the
    // partial tiles (fills and masks put opaque colours, or leave the opaque
    // pixel below; walls are opaque) and no scene was blended.
    m_pImage = pImage;
    m_imageOpaque = state.tileMasks && !state.blendedScene;
    cache.Put(key, std::move(pImage), size, m_imageOpaque);
    // The image keeps nothing of the toolkit's binding alive.
    toolkit.m_pix.SetBuffer({}, 0, 0);
    toolkit.m_rasteriser.SetTarget({}, 0, 0);

    if (m_pSquareData) {
        m_pSquareData->ReleaseLayers();
    } else {
        for (const vmk::shared_ptr<MapZoneData>& pZone : m_zoneData) {
            pZone->ReleaseLayers();
        }
    }
}

void RenderedMapSquare::PaintSquare(PaintState& state)
{
    const MapData& data = *m_pSquareData;
    for (int32_t x = 0; x < 64; ++x) {
        for (int32_t z = 0; z < 64; ++z) {
            PaintTileBase(state, data, x, z);
            PaintTileUpper(state, data, x, z);
        }
    }
    if (!data.HasLocs()) {
        return;
    }
    for (int32_t x = 0; x < 64; ++x) {
        for (int32_t z = 0; z < 64; ++z) {
            PaintLocs(state, data, x, z);
        }
    }
}

void RenderedMapSquare::PaintZones(PaintState& state)
{
    vmk::vector<uint8_t> covered(64 * 64, 0);
    for (const vmk::shared_ptr<MapZoneData>& pZone : m_zoneData) {
        if (pZone->HasFailed()) {
            continue;
        }
        const int32_t x0 = pZone->GetMapZoneX() * 8;
        const int32_t z0 = pZone->GetMapZoneZ() * 8;
        for (int32_t x = x0; x < x0 + 8; ++x) {
            for (int32_t z = z0; z < z0 + 8; ++z) {
                covered[uint64_t(x * 64 + z)] = 1;
                PaintTileBase(state, *pZone, x, z);
                PaintTileUpper(state, *pZone, x, z);
            }
        }
    }
    for (int32_t x = 0; x < 64; ++x) {
        for (int32_t z = 0; z < 64; ++z) {
            if (covered[uint64_t(x * 64 + z)] == 0) {
                state.pix.FillRect(state.Left(x), state.Top(z), state.scale, state.scale, m_backgroundColour);
            }
        }
    }
    for (const vmk::shared_ptr<MapZoneData>& pZone : m_zoneData) {
        if (pZone->HasFailed() || !pZone->HasLocs()) {
            continue;
        }
        const int32_t x0 = pZone->GetMapZoneX() * 8;
        const int32_t z0 = pZone->GetMapZoneZ() * 8;
        for (int32_t x = x0; x < x0 + 8; ++x) {
            for (int32_t z = z0; z < z0 + 8; ++z) {
                PaintLocs(state, *pZone, x, z);
            }
        }
    }
}

uint32_t RenderedMapSquare::GetUnderlayColour(PaintState& state, const MapData& data, int32_t x, int32_t z) const
{
    if (data.GetUnderlay(x * 64 + z) == 0) {
        return m_backgroundColour;
    }
    if (state.pGround == nullptr) {
        state.shortGround = true;
        return m_backgroundColour;
    }
    return state.pGround[uint64_t(z) * 64 + uint64_t(x)] | OPAQUE_ALPHA;
}

uint32_t RenderedMapSquare::GetOverlayColour(PaintState& state, int32_t overlay) const
{
    const uint64_t index = uint64_t(overlay) & 0xff;
    if (!state.overlayKnown[index]) {
        state.overlayColours[index] = GetOverlayMapColour(overlay - 1, m_backgroundColour, state.pTextures);
        state.overlayKnown[index] = true;
    }
    return state.overlayColours[index];
}

void RenderedMapSquare::PaintTileBase(PaintState& state, const MapData& data, int32_t x, int32_t z)
{
    const int32_t pos = x * 64 + z;
    const uint32_t ground = GetUnderlayColour(state, data, x, z);
    const int32_t overlay = data.GetOverlay(0, pos);
    if (overlay == 0) {
        state.FillTile(x, z, ground);
        return;
    }
    const uint32_t colour = GetOverlayColour(state, overlay);
    const int32_t shape = data.GetShape(0, pos);
    const int32_t rotation = data.GetRotation(0, pos);
    const int32_t index = shape == 0 ? -1 : MapShapeMasks::MaskIndex(shape, rotation);
    if (index < 0) {
        state.badShape = state.badShape || shape != 0;
        state.FillTile(x, z, colour);
        return;
    }
    if (state.tileMasks) {
        state.masks.FillTile(index, state.Tile(x, z), state.stride, ground | OPAQUE_ALPHA, colour | OPAQUE_ALPHA,
                             false);
        return;
    }
    state.masks.Draw(state.Left(x), state.Top(z), state.scale, state.scale, ground | OPAQUE_ALPHA,
                     colour | OPAQUE_ALPHA, shape, rotation, state.pix);
}

void RenderedMapSquare::PaintTileUpper(PaintState& state, const MapData& data, int32_t x, int32_t z)
{
    const int32_t pos = x * 64 + z;
    const int32_t levels = std::min(data.GetLevelCount(), MapData::MAX_LEVELS);
    for (int32_t level = 1; level < levels; ++level) {
        const int32_t overlay = data.GetOverlay(level, pos);
        if (overlay == 0) {
            continue;
        }
        const uint32_t colour = GetOverlayColour(state, overlay);
        const int32_t shape = data.GetShape(level, pos);
        const int32_t rotation = data.GetRotation(level, pos);
        const int32_t index = shape == 0 ? -1 : MapShapeMasks::MaskIndex(shape, rotation);
        if (index < 0) {
            state.badShape = state.badShape || shape != 0;
            state.FillTile(x, z, colour);
            continue;
        }
        if (state.tileMasks) {
            state.masks.FillTile(index, state.Tile(x, z), state.stride, 0, colour | OPAQUE_ALPHA, true);
            continue;
        }
        state.masks.Draw(state.Left(x), state.Top(z), state.scale, state.scale, 0, colour | OPAQUE_ALPHA, shape,
                         rotation, state.pix);
    }
}

void RenderedMapSquare::PaintLocs(PaintState& state, const MapData& data, int32_t x, int32_t z)
{
    const int32_t pos = x * 64 + z;
    const int32_t s = state.scale;
    const int32_t left = state.Left(x);
    const int32_t top = state.Top(z);
    const int32_t right = left + s - 1;
    const int32_t bottom = top + s - 1;
    auto drawWall = [&](int32_t rotation, uint32_t colour) {
        if (rotation < 0) {
            return;
        }
        switch (rotation % 4) {
        case 0: state.pix.VLine(left, top, s, colour); break;
        case 1: state.pix.HLine(left, top, s, colour); break;
        case 2: state.pix.VLine(right, top, s, colour); break;
        default: state.pix.HLine(left, bottom, s, colour); break;
        }
    };
    // One walk over the tile's lists: walls are drawn as they come, map
    // scenes after every wall of the tile, in list order.
    vmk::vector<int32_t>& scenes = state.tileScenes;
    scenes.clear();
    const int32_t levels = std::min(data.GetLevelCount(), MapData::MAX_LEVELS);
    for (int32_t level = 0; level < levels; ++level) {
        for (const MapTileLoc& loc : data.GetLocs(level, pos)) {
            if (IsMapSceneShape(loc.shape)) {
                const vmk::shared_ptr<LocType> pType = LocType::Get(loc.id);
                const int32_t scene = pType ? pType->minimapSprite : -1;
                if (scene < 0) {
                    continue;
                }
                scenes.push_back(scene);
                continue;
            }
            if (!IsWallShape(loc.shape)) {
                continue;
            }
            const vmk::shared_ptr<LocType> pType = LocType::Get(loc.id);
            const uint32_t colour =
                pType && pType->interactive != 0 ? INTERACTIVE_WALL_COLOUR : WALL_COLOUR;
            const int32_t r = loc.rotation;
            switch (loc.shape) {
            case 0:
                drawWall(r, colour);
                break;
            case 2:
                drawWall(r, WALL_COLOUR);
                drawWall(r + 1, colour);
                break;
            case 3: {
                const int32_t turn = r & 3;
                const int32_t px = turn == 1 || turn == 2 ? right : left;
                const int32_t py = turn == 2 || turn == 3 ? bottom : top;
                state.pix.HLine(px, py, 1, colour);
                break;
            }
            case 9:
                for (int32_t k = 0; k < s; ++k) {
                    state.pix.HLine(left + k, (r & 1) != 0 ? top + k : bottom - k, 1, colour);
                }
                break;
            default:
                break;
            }
        }
    }
    for (const int32_t scene : scenes) {
        DrawMapScene(state, scene, x, z);
    }
}

void RenderedMapSquare::DrawMapScene(PaintState& state, int32_t scene, int32_t x, int32_t z)
{
    if (uint64_t(scene) >= state.scenes.size() || !state.scenes[uint64_t(scene)]) {
        state.badScene = true;
        return;
    }
    state.blendedScene = state.blendedScene || state.scenes[uint64_t(scene)]->GetAlpha() != nullptr;
    const int32_t size = scene == 46 || scene == 52 ? 2 * state.scale + 1 : 2 * state.scale;
    state.pix.DrawIndexedSpriteScaled(*state.scenes[uint64_t(scene)], state.Left(x), state.Top(z), size, size);
}

} // namespace zun::tidemark
