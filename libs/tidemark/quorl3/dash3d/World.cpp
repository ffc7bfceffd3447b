#include "libs/tidemark/quorl3/dash3d/World.h"

#include "libs/tidemark/quorl3/dash3d/GroundTile.h"
#include "libs/tidemark/quorl3/dash3d/GroundTileModel.h"
#include "libs/tidemark/quorl3/dash3d/ModelLit.h"
#include "libs/tidemark/quorl3/dash3d/WorldShared.h"
#include "libs/tidemark/quorl3/graphics/Rasteriser3D.h"
#include "libs/tidemark/quorl3/graphics/TypeCode.h"
#include "libs/vmk/WarningChannel.h"

#include <algorithm>
#include <cmath>

namespace zun::tidemark {

constinit WarningChannel g_sceneWarnings{"scene"};

namespace {

bool IsLocKind(uint64_t typecode)
{
    return TypeCode::GetKind(typecode) == TypeCode::KIND_LOC;
}

} // namespace

World::World(int32_t levels, int32_t width, int32_t height, int32_t drawDistance, const int32_t* heightMap,
             Rasteriser3D* pRasteriser)
    : m_levels(std::max(levels, 0))
    , m_width(std::max(width, 0))
    , m_height(std::max(height, 0))
    , m_pHeightMap(heightMap)
{
    WorldShared& shared = GetWorldShared();
    // The visibility tables hold 90 tiles: a larger distance would read past
    // them.
    shared.m_drawDistance = std::clamp(drawDistance, MIN_DRAW_DISTANCE, MAX_DRAW_DISTANCE);
    shared.m_pRasteriser = pRasteriser;
    shared.m_pRasteriserOwner = this;
    if (pRasteriser != nullptr) {
        pRasteriser->SetDrawDistance(shared.m_drawDistance);
    }
    m_squares.resize(size_t(m_levels) * size_t(m_width) * size_t(m_height));
    m_slots.resize(m_squares.size());
    m_stored.reserve(m_squares.size());
    m_storedMarks.assign(m_squares.size(), 0);
    m_occlusionCycle.assign(size_t(m_levels) * size_t(m_width + 1) * size_t(m_height + 1), 0);
    m_occluders.resize(OCCLUDER_SLOTS);
    m_activeOccluders.resize(OCCLUDERS_PER_LEVEL, nullptr);
    m_dynamicList.reserve(DYNAMIC_CAPACITY);
    for (int32_t i = 0; i < DYNAMIC_CAPACITY; ++i) {
        m_dynamicList.push_back(vmk::make_shared<Loc>());
    }
    m_drawnTypecodes.reserve(DRAWN_TYPECODES_RESERVE);
    m_deferred.reserve(DEFERRED_INLINE);
    Reset();
}

World::~World()
{
    Reset();
    Unload();
    WorldShared& shared = GetWorldShared();
    if (shared.m_pRasteriserOwner == this) {
        shared.m_pRasteriser = nullptr;
        shared.m_pRasteriserOwner = nullptr;
    }
}

void World::Reset()
{
    if (IsDense()) {
        for (auto& square : m_squares) {
            square.reset();
        }
        for (SquareSlot& slot : m_slots) {
            slot = SquareSlot{};
        }
        std::fill(m_storedMarks.begin(), m_storedMarks.end(), uint8_t(0));
    } else {
        for (const uint32_t index : m_stored) {
            m_squares[index].reset();
            m_slots[index] = SquareSlot{};
            m_storedMarks[index] = 0;
        }
    }
    m_stored.clear();
    m_sortedCount = 0;
    for (int32_t level = 0; level < 4; ++level) {
        for (int32_t i = 0; i < m_occluderCount[level]; ++i) {
            m_occluders[size_t(level * OCCLUDERS_PER_LEVEL + i)] = Occluder{};
        }
        m_occluderCount[level] = 0;
    }
    m_activeCount = 0;
    for (int32_t i = 0; i < m_dynamicCount; ++i) {
        Loc& entry = *m_dynamicList[size_t(i)];
        entry.m_model.reset();
    }
    m_dynamicCount = 0;
    for (Loc*& pEntry : m_scratch) {
        pEntry = nullptr;
    }
    m_deferred.clear();
    m_occluderWarned = false;
    m_dynamicWarned = false;
    m_fillFailureWarned = false;
}

void World::Unload()
{
    for (Loc*& pEntry : m_scratch) {
        pEntry = nullptr;
    }
    while (QueuePop() != nullptr) {
    }
    for (int32_t& count : m_occluderCount) {
        count = 0;
    }
    for (auto& occluder : m_occluders) {
        occluder = Occluder{};
    }
    m_activeCount = 0;
    ClearWorldVisibility();
}

bool World::Check(const char* what, int32_t level, int32_t x, int32_t z) const
{
    if (IsInside(level, x, z)) {
        return true;
    }
    g_sceneWarnings.Warn("%s at level %d, square (%d, %d) lies outside the scene", what, level, x, z);
    return false;
}

vmk::shared_ptr<Square> World::GetSquare(int32_t level, int32_t x, int32_t z) const
{
    if (!Check("square query", level, x, z)) {
        return {};
    }
    return m_squares[size_t(SquareIndex(level, x, z))];
}

World::SquareSlot World::MakeSlot(const Square* pSquare)
{
    SquareSlot slot;
    if (pSquare == nullptr) {
        return slot;
    }
    const Square& s = *pSquare;
    if (s.m_ground) {
        const GroundTile& t = *s.m_ground;
        slot.m_contents |= SquareSlot::GROUND;
        slot.m_colours[0] = t.m_colourSW;
        slot.m_colours[1] = t.m_colourSE;
        slot.m_colours[2] = t.m_colourNE;
        slot.m_colours[3] = t.m_colourNW;
        slot.m_texture = t.m_texture;
    }
    if (s.m_groundModel) {
        slot.m_contents |= SquareSlot::GROUND_MODEL;
    }
    if (s.m_wall) {
        slot.m_contents |= SquareSlot::WALL;
        slot.m_wallTypeA = s.m_wall->m_typeA;
        slot.m_wallTypeB = s.m_wall->m_typeB;
    }
    if (s.m_decor) {
        slot.m_contents |= SquareSlot::DECOR;
    }
    if (s.m_groundDecor) {
        slot.m_contents |= SquareSlot::GROUND_DECOR;
    }
    if (s.m_groundObjects) {
        slot.m_contents |= SquareSlot::GROUND_OBJECTS;
    }
    if (s.m_bridge) {
        slot.m_contents |= SquareSlot::BRIDGE;
    }
    if (s.m_highlight.IsTileHighlight()) {
        slot.m_contents |= SquareSlot::TILE_HIGHLIGHT;
    }
    return slot;
}

void World::SetSquare(int32_t level, int32_t x, int32_t z, const vmk::shared_ptr<Square>& square)
{
    if (!Check("square", level, x, z)) {
        return;
    }
    // The draw finds a square's neighbours and slot from its own
    // coordinates.
    if (square && (square->m_level != level || square->m_x != x || square->m_z != z)) {
        g_sceneWarnings.Warn("square of level %d, (%d, %d) refused at level %d, (%d, %d)", square->m_level,
                             square->m_x, square->m_z, level, x, z);
        return;
    }
    const size_t index = size_t(SquareIndex(level, x, z));
    m_squares[index] = square;
    if (square) {
        NoteStored(index);
    }
    SyncSlot(level, x, z);
}

vmk::shared_ptr<Square> World::GetOrCreateSquare(int32_t level, int32_t x, int32_t z)
{
    if (!Check("square", level, x, z)) {
        return {};
    }
    const size_t index = size_t(SquareIndex(level, x, z));
    vmk::shared_ptr<Square>& slot = m_squares[index];
    if (!slot) {
        slot = vmk::make_shared<Square>(level, x, z);
        NoteStored(index);
    }
    return slot;
}

void World::SetMinLevel(int32_t level)
{
    if (level < 0 || level >= m_levels) {
        g_sceneWarnings.Warn("minimum level %d lies outside the scene", level);
        return;
    }
    for (int32_t x = 0; x < m_width; ++x) {
        for (int32_t z = 0; z < m_height; ++z) {
            const size_t index = size_t(SquareIndex(level, x, z));
            vmk::shared_ptr<Square>& slot = m_squares[index];
            if (!slot) {
                slot = vmk::make_shared<Square>(level, x, z);
                NoteStored(index);
            }
        }
    }
    m_minLevel = level;
}

void World::SetBridge(int32_t x, int32_t z)
{
    // The bridge moves exactly four levels.
    if (m_levels < 4 || !Check("bridge", 0, x, z)) {
        return;
    }
    vmk::shared_ptr<Square> below = m_squares[size_t(SquareIndex(0, x, z))];
    for (int32_t level = 0; level < 3; ++level) {
        const size_t index = size_t(SquareIndex(level, x, z));
        vmk::shared_ptr<Square>& slot = m_squares[index];
        slot = m_squares[size_t(SquareIndex(level + 1, x, z))];
        if (slot) {
            NoteStored(index);
            --slot->m_level;
            for (int32_t i = 0; i < slot->m_locCount; ++i) {
                Loc& entry = *slot->m_locs[i];
                if (IsLocKind(entry.m_typecode) && entry.m_minX == x && entry.m_minZ == z) {
                    --entry.m_level;
                }
            }
        }
    }
    GetOrCreateSquare(0, x, z)->m_bridge = below;
    m_squares[size_t(SquareIndex(3, x, z))].reset();
    for (int32_t level = 0; level < 4; ++level) {
        SyncSlot(level, x, z);
    }
}

void World::SetDrawLevel(int32_t level, int32_t x, int32_t z, int32_t drawLevel)
{
    if (Check("draw level", level, x, z)) {
        if (Square* pSquare = SquareAt(level, x, z)) {
            pSquare->m_drawLevel = drawLevel;
        }
    }
}

void World::SetSquareHighlight(int32_t level, int32_t x, int32_t z, const HighlightRecord& record)
{
    if (IsInside(level, x, z)) {
        if (Square* pSquare = SquareAt(level, x, z)) {
            pSquare->m_highlight = record;
            SyncSlot(level, x, z);
        }
    }
}

std::pair<size_t, size_t> World::StoredRange(int32_t firstLevel, int32_t endLevel)
{
    if (m_sortedCount < m_stored.size()) {
        const auto middle = m_stored.begin() + std::ptrdiff_t(m_sortedCount);
        std::sort(middle, m_stored.end());
        std::inplace_merge(m_stored.begin(), middle, m_stored.end());
        m_sortedCount = m_stored.size();
    }
    const size_t levelSize = size_t(m_width) * size_t(m_height);
    const auto first = std::lower_bound(m_stored.begin(), m_stored.end(), uint32_t(size_t(firstLevel) * levelSize));
    const auto end = std::lower_bound(first, m_stored.end(), uint32_t(size_t(endLevel) * levelSize));
    return {size_t(first - m_stored.begin()), size_t(end - m_stored.begin())};
}

void World::SetCurrentLevel(int32_t level)
{
    GetWorldShared().m_currentLevel = level;
}

int32_t World::GetCurrentLevel()
{
    return GetWorldShared().m_currentLevel;
}

// ---- Ground ----

void World::SetTile(int32_t level, int32_t x, int32_t z, int32_t shape, int32_t rotation, int32_t texture,
                    int32_t heightSW, int32_t heightSE, int32_t heightNE, int32_t heightNW, int32_t underlaySW,
                    int32_t underlaySE, int32_t underlayNE, int32_t underlayNW, int32_t overlaySW, int32_t overlaySE,
                    int32_t overlayNE, int32_t overlayNW, int32_t underlayMinimapColour, int32_t overlayMinimapColour)
{
    if (!Check("ground", level, x, z)) {
        return;
    }
    vmk::shared_ptr<GroundTile> tile;
    vmk::shared_ptr<GroundTileModel> model;
    if (shape == 0 || shape == 1) {
        tile = vmk::make_shared<GroundTile>();
        const bool overlay = shape == 1;
        tile->m_colourSW = overlay ? overlaySW : underlaySW;
        tile->m_colourSE = overlay ? overlaySE : underlaySE;
        tile->m_colourNE = overlay ? overlayNE : underlayNE;
        tile->m_colourNW = overlay ? overlayNW : underlayNW;
        tile->m_texture = overlay ? texture : -1;
        tile->m_minimapColour = overlay ? overlayMinimapColour : underlayMinimapColour;
        tile->m_flat = overlay && heightSW == heightSE && heightSW == heightNE && heightSW == heightNW;
    } else {
        model = vmk::make_shared<GroundTileModel>(shape, rotation, texture, x, z, heightSW, heightSE, heightNE,
                                                  heightNW, underlaySW, underlaySE, underlayNE, underlayNW, overlaySW,
                                                  overlaySE, overlayNE, overlayNW, underlayMinimapColour,
                                                  overlayMinimapColour);
    }
    for (int32_t below = level; below >= 0; --below) {
        GetOrCreateSquare(below, x, z);
    }
    Square& square = *SquareAt(level, x, z);
    if (tile) {
        square.m_ground = tile;
    } else {
        square.m_groundModel = model;
    }
    SyncSlot(level, x, z);
}

void World::DrawMinimapTile(int32_t* pixels, int64_t pixelCount, int64_t offset, int32_t step, int32_t scale,
                            int32_t level, int32_t x, int32_t z) const
{
    if (pixels == nullptr || scale <= 0 || step <= 0 || !Check("minimap", level, x, z)) {
        return;
    }
    const Square* pSquare = SquareAt(level, x, z);
    if (pSquare == nullptr) {
        return;
    }
    // Only pixels inside the image and inside the row of the block's first
    // pixel are written.
    const int64_t firstColumn = ((offset % step) + step) % step;
    auto put = [&](int32_t row, int32_t column, int32_t colour) {
        const int64_t index = offset + int64_t(row) * step + column;
        if (index >= 0 && index < pixelCount && firstColumn + column < step) {
            pixels[index] = colour;
        }
    };
    if (pSquare->m_ground) {
        const int32_t colour = pSquare->m_ground->m_minimapColour;
        if (colour == 0) {
            return;
        }
        for (int32_t i = 0; i < scale; ++i) {
            for (int32_t j = 0; j < scale; ++j) {
                put(i, j, colour);
            }
        }
        return;
    }
    const GroundTileModel* pModel = pSquare->m_groundModel.get();
    if (pModel == nullptr) {
        return;
    }
    const int32_t shape = pModel->m_shape;
    const int32_t rotation = pModel->m_rotation & 3;
    const int32_t background = pModel->m_underlayMinimapColour;
    const int32_t foreground = pModel->m_overlayMinimapColour;
    const bool overlayOnly = (background & 0xFFFFFF) == 0;
    const float h = 4.0f / float(scale);
    for (int32_t i = 0; i < scale; ++i) {
        float position = std::floor(h * float(i)) * 4.0f;
        for (int32_t j = 0; j < scale; ++j) {
            // Float rounding must not carry the cell past the mask.
            const int32_t cell = std::clamp(int32_t(position), 0, GroundTileModel::MINIMAP_CELLS - 1);
            position += h;
            if (GroundTileModel::IsMinimapOverlayCell(shape, rotation, cell)) {
                put(i, j, foreground);
            } else if (!overlayOnly) {
                put(i, j, background);
            }
        }
    }
}

int32_t World::GetCornerHeight(int32_t level, int32_t x, int32_t z) const
{
    if (m_pHeightMap == nullptr || level < 0 || level >= m_levels || x < 0 || x > m_width || z < 0 ||
        z > m_height) {
        return 0;
    }
    return m_pHeightMap[(int64_t(level) * (m_width + 1) + x) * (m_height + 1) + z];
}

// ---- Adding records ----

bool World::AddWall(int32_t level, int32_t x, int32_t z, int32_t height, const vmk::shared_ptr<ModelSource>& modelA,
                    const vmk::shared_ptr<ModelSource>& modelB, int32_t typeA, int32_t typeB, uint64_t typecode,
                    int32_t info)
{
    if ((!modelA && !modelB) || !Check("wall", level, x, z)) {
        return false;
    }
    auto wall = vmk::make_shared<Wall>();
    wall->m_height = height;
    wall->m_x = x * 128 + 64;
    wall->m_z = z * 128 + 64;
    wall->m_typeA = typeA;
    wall->m_typeB = typeB;
    wall->m_info = info;
    wall->m_modelA = modelA;
    wall->m_modelB = modelB;
    wall->m_typecode = typecode;
    for (int32_t below = level; below >= 0; --below) {
        GetOrCreateSquare(below, x, z);
    }
    SquareAt(level, x, z)->m_wall = std::move(wall);
    SyncSlot(level, x, z);
    return true;
}

bool World::AddDecor(int32_t level, int32_t x, int32_t z, int32_t height, const vmk::shared_ptr<ModelSource>& modelA,
                     const vmk::shared_ptr<ModelSource>& modelB, int32_t type, int32_t angle, int32_t offsetX,
                     int32_t offsetZ, uint64_t typecode, int32_t info)
{
    if (!modelA || !Check("wall decoration", level, x, z)) {
        return false;
    }
    auto decor = vmk::make_shared<WallDecor>();
    decor->m_height = height;
    decor->m_x = x * 128 + 64;
    decor->m_z = z * 128 + 64;
    decor->m_type = type;
    decor->m_angle = angle;
    decor->m_offsetX = offsetX;
    decor->m_offsetZ = offsetZ;
    decor->m_modelA = modelA;
    decor->m_modelB = modelB;
    decor->m_typecode = typecode;
    decor->m_info = info;
    for (int32_t below = level; below >= 0; --below) {
        GetOrCreateSquare(below, x, z);
    }
    SquareAt(level, x, z)->m_decor = std::move(decor);
    SyncSlot(level, x, z);
    return true;
}

bool World::AddGroundDecor(int32_t level, int32_t x, int32_t z, int32_t height,
                           const vmk::shared_ptr<ModelSource>& model, uint64_t typecode, int32_t info)
{
    if (!model || !Check("ground decoration", level, x, z)) {
        return false;
    }
    auto decor = vmk::make_shared<GroundDecor>();
    decor->m_height = height;
    decor->m_x = x * 128 + 64;
    decor->m_z = z * 128 + 64;
    decor->m_model = model;
    decor->m_typecode = typecode;
    decor->m_info = info;
    GetOrCreateSquare(level, x, z)->m_groundDecor = std::move(decor);
    SyncSlot(level, x, z);
    return true;
}

void World::AddGroundObject(int32_t level, int32_t x, int32_t z, int32_t height,
                            const vmk::shared_ptr<ModelSource>& model1, uint64_t typecode,
                            const vmk::shared_ptr<ModelSource>& model2, const vmk::shared_ptr<ModelSource>& model3,
                            const HighlightRecord& highlight)
{
    if (!Check("ground objects", level, x, z)) {
        return;
    }
    auto objects = vmk::make_shared<GroundObjects>();
    objects->m_height = height;
    objects->m_x = x * 128 + 64;
    objects->m_z = z * 128 + 64;
    objects->m_model1 = model1;
    objects->m_model2 = model2;
    objects->m_model3 = model3;
    objects->m_typecode = typecode;
    objects->m_raise = GetGroundObjectOffset(level, x, z);
    objects->m_highlight = highlight;
    GetOrCreateSquare(level, x, z)->m_groundObjects = std::move(objects);
    SyncSlot(level, x, z);
}

bool World::AddLoc(int32_t level, int32_t x, int32_t z, int32_t height, int32_t sizeX, int32_t sizeZ,
                   const vmk::shared_ptr<ModelSource>& model, int32_t angle, uint64_t typecode, int32_t info)
{
    if (!model) {
        return true;
    }
    const int32_t footprint[4] = {x, z, sizeX, sizeZ};
    // Sizes come from content: the centre is worked out wide, and an entry
    // that does not fit the grid is refused by the insertion anyway.
    auto centre = [](int32_t origin, int32_t size) {
        return int32_t(std::clamp<int64_t>(int64_t(origin) * 128 + int64_t(size) * 64, INT32_MIN, INT32_MAX));
    };
    return InsertLoc(level, x, z, sizeX, sizeZ, centre(x, sizeX), centre(z, sizeZ), height, model, angle, false,
                     typecode, info, HighlightRecord{}, footprint);
}

bool World::InsertLoc(int32_t level, int32_t minX, int32_t minZ, int32_t sizeX, int32_t sizeZ, int32_t fineX,
                      int32_t fineZ, int32_t height, const vmk::shared_ptr<ModelSource>& model, int32_t angle,
                      bool moving, uint64_t typecode, int32_t info, const HighlightRecord& highlight,
                      const int32_t (&footprint)[4])
{
    if (level < 0 || level >= m_levels || sizeX < 1 || sizeZ < 1) {
        g_sceneWarnings.Warn("entry of size %d x %d on level %d refused", sizeX, sizeZ, level);
        return false;
    }
    const int64_t maxX64 = int64_t(minX) + sizeX - 1;
    const int64_t maxZ64 = int64_t(minZ) + sizeZ - 1;
    if (minX < 0 || minZ < 0 || maxX64 >= m_width || maxZ64 >= m_height) {
        return false;
    }
    const int32_t maxX = int32_t(maxX64);
    const int32_t maxZ = int32_t(maxZ64);
    for (int32_t x = minX; x <= maxX; ++x) {
        for (int32_t z = minZ; z <= maxZ; ++z) {
            const Square* pSquare = SquareAt(level, x, z);
            if (pSquare != nullptr && pSquare->m_locCount >= Square::MAX_LOCS) {
                return false;
            }
        }
    }
    // The moving entry is referenced from its pool slot, so placing it
    // costs one count per square and no more.
    vmk::shared_ptr<Loc> madeEntry;
    const vmk::shared_ptr<Loc>* pEntry = &madeEntry;
    if (moving) {
        if (m_dynamicCount >= DYNAMIC_CAPACITY) {
            if (!m_dynamicWarned) {
                g_sceneWarnings.Warn("more than %d moving entities in one frame; the rest are not drawn",
                                     DYNAMIC_CAPACITY);
                m_dynamicWarned = true;
            }
            return false;
        }
        vmk::shared_ptr<Loc>& slot = m_dynamicList[size_t(m_dynamicCount)];
        // The pooled record is reused unless someone still holds it (a
        // query's answer kept past the frame).
        if (slot.use_count() != 1) {
            slot = vmk::make_shared<Loc>();
        }
        pEntry = &slot;
        ++m_dynamicCount;
    } else {
        madeEntry = vmk::make_shared<Loc>();
    }
    const vmk::shared_ptr<Loc>& entry = *pEntry;
    Loc& loc = *entry;
    loc.m_level = level;
    loc.m_height = height;
    loc.m_x = fineX;
    loc.m_z = fineZ;
    for (int32_t i = 0; i < 4; ++i) {
        loc.m_footprint[i] = footprint[i];
    }
    loc.m_model = model;
    loc.m_angle = angle;
    loc.m_minX = minX;
    loc.m_maxX = maxX;
    loc.m_minZ = minZ;
    loc.m_maxZ = maxZ;
    loc.m_drawPriority = 0;
    loc.m_lastDrawnCycle = 0;
    loc.m_typecode = typecode;
    loc.m_info = info;
    loc.m_highlight = highlight;
    for (int32_t x = minX; x <= maxX; ++x) {
        for (int32_t z = minZ; z <= maxZ; ++z) {
            for (int32_t below = level; below >= 0; --below) {
                const size_t index = size_t(SquareIndex(below, x, z));
                vmk::shared_ptr<Square>& slot = m_squares[index];
                if (!slot) {
                    slot = vmk::make_shared<Square>(below, x, z);
                    NoteStored(index);
                }
            }
            int32_t span = 0;
            if (x > minX) {
                span |= SPAN_WEST;
            }
            if (x < maxX) {
                span |= SPAN_EAST;
            }
            if (z > minZ) {
                span |= SPAN_SOUTH;
            }
            if (z < maxZ) {
                span |= SPAN_NORTH;
            }
            Square& square = *SquareAt(level, x, z);
            square.m_locs[square.m_locCount] = entry;
            square.m_locSpans[square.m_locCount] = span;
            square.m_locSpanFlags |= span;
            ++square.m_locCount;
        }
    }
    return true;
}

bool World::AddOccluder(int32_t level, int32_t type, int32_t minX, int32_t maxX, int32_t minZ, int32_t maxZ,
                        int32_t minY, int32_t maxY)
{
    if (level < 0 || level >= std::min(m_levels, 4)) {
        g_sceneWarnings.Warn("occluder on level %d refused", level);
        return false;
    }
    if (m_occluderCount[level] >= OCCLUDERS_PER_LEVEL) {
        if (!m_occluderWarned) {
            g_sceneWarnings.Warn("more than %d occluders on level %d; the rest are ignored", OCCLUDERS_PER_LEVEL,
                                 level);
            m_occluderWarned = true;
        }
        return false;
    }
    Occluder& occluder = m_occluders[size_t(level * OCCLUDERS_PER_LEVEL + m_occluderCount[level])];
    occluder = Occluder{};
    occluder.m_minTileX = minX / 128;
    occluder.m_maxTileX = maxX / 128;
    occluder.m_minTileZ = minZ / 128;
    occluder.m_maxTileZ = maxZ / 128;
    occluder.m_type = type;
    occluder.m_minX = minX;
    occluder.m_maxX = maxX;
    occluder.m_minZ = minZ;
    occluder.m_maxZ = maxZ;
    occluder.m_minY = minY;
    occluder.m_maxY = maxY;
    ++m_occluderCount[level];
    return true;
}

int32_t World::GetOccluderCount(int32_t level) const
{
    return level >= 0 && level < 4 ? m_occluderCount[level] : 0;
}

const Occluder* World::GetOccluder(int32_t level, int32_t index) const
{
    if (level < 0 || level >= 4 || index < 0 || index >= m_occluderCount[level]) {
        return nullptr;
    }
    return &m_occluders[size_t(level * OCCLUDERS_PER_LEVEL + index)];
}

void World::SetDecorOffset(int32_t level, int32_t x, int32_t z, int32_t scale)
{
    if (!Check("decoration offset", level, x, z)) {
        return;
    }
    const Square* pSquare = SquareAt(level, x, z);
    if (pSquare != nullptr && pSquare->m_decor) {
        WallDecor& decor = *pSquare->m_decor;
        decor.m_offsetX = int32_t(int64_t(decor.m_offsetX) * scale / 16);
        decor.m_offsetZ = int32_t(int64_t(decor.m_offsetZ) * scale / 16);
    }
}

// ---- Moving entities ----

bool World::AddDynamicEntity(int32_t level, int32_t fineX, int32_t fineZ, int32_t height, int32_t margin,
                             const vmk::shared_ptr<ModelSource>& model, int32_t angle, uint64_t typecode,
                             bool forwardMargin)
{
    static constexpr int32_t NO_FOOTPRINT[4] = {-1, -1, 0, 0};
    return AddDynamicEntityEx(level, fineX, fineZ, height, margin, model, angle, typecode, forwardMargin,
                              HighlightRecord{}, NO_FOOTPRINT);
}

bool World::AddDynamicEntityEx(int32_t level, int32_t fineX, int32_t fineZ, int32_t height, int32_t margin,
                               const vmk::shared_ptr<ModelSource>& model, int32_t angle, uint64_t typecode,
                               bool forwardMargin, const HighlightRecord& highlight, const int32_t (&footprint)[4])
{
    if (!model) {
        return true;
    }
    int64_t x0 = int64_t(fineX) - margin;
    int64_t z0 = int64_t(fineZ) - margin;
    int64_t x1 = int64_t(fineX) + margin;
    int64_t z1 = int64_t(fineZ) + margin;
    if (forwardMargin) {
        // One more tile on the side the entity faces.
        if (angle > 640 && angle < 1408) {
            z1 += 128;
        }
        if (angle > 1152 && angle < 1920) {
            x1 += 128;
        }
        if (angle < 384 || angle > 1664) {
            z0 -= 128;
        }
        if (angle > 128 && angle < 896) {
            x0 -= 128;
        }
    }
    auto tile = [](int64_t fine) { return int32_t(std::clamp<int64_t>(fine / 128, INT32_MIN / 2, INT32_MAX / 2)); };
    return AddDynamic(level, fineX, fineZ, height, tile(x0), tile(z0), tile(x1), tile(z1), model, angle, typecode,
                      highlight, footprint);
}

bool World::AddDynamicEntityRect(int32_t level, int32_t fineX, int32_t fineZ, int32_t height,
                                 const vmk::shared_ptr<ModelSource>& model, int32_t angle, uint64_t typecode,
                                 int32_t minX, int32_t minZ, int32_t maxX, int32_t maxZ,
                                 const HighlightRecord& highlight, const int32_t (&footprint)[4])
{
    if (!model) {
        return true;
    }
    return AddDynamic(level, fineX, fineZ, height, minX, minZ, maxX, maxZ, model, angle, typecode, highlight,
                      footprint);
}

bool World::AddDynamic(int32_t level, int32_t fineX, int32_t fineZ, int32_t height, int32_t x0, int32_t z0,
                       int32_t x1, int32_t z1, const vmk::shared_ptr<ModelSource>& model, int32_t angle,
                       uint64_t typecode, const HighlightRecord& highlight, const int32_t (&footprint)[4])
{
    const int64_t sizeX = int64_t(x1) - x0 + 1;
    const int64_t sizeZ = int64_t(z1) - z0 + 1;
    if (sizeX < 1 || sizeZ < 1 || sizeX > m_width || sizeZ > m_height) {
        return false;
    }
    return InsertLoc(level, x0, z0, int32_t(sizeX), int32_t(sizeZ), fineX, fineZ, height, model, angle, true,
                     typecode, 0, highlight, footprint);
}

void World::ClearDynamicEntities()
{
    // Newest first: each is then usually the last entry of its squares, so
    // nothing shifts. The squares end the same in any order.
    for (int32_t i = m_dynamicCount - 1; i >= 0; --i) {
        vmk::shared_ptr<Loc>& entry = m_dynamicList[size_t(i)];
        // The list's reference keeps the entry while the squares drop theirs.
        RemoveEntryFromSquares(*entry);
        // The record stays for the next frame; its model goes.
        entry->m_model.reset();
    }
    m_dynamicCount = 0;
}

// ---- Removing records ----

void World::RemoveWall(int32_t level, int32_t x, int32_t z)
{
    if (Check("wall removal", level, x, z)) {
        if (Square* pSquare = SquareAt(level, x, z)) {
            pSquare->m_wall.reset();
            SyncSlot(level, x, z);
        }
    }
}

void World::RemoveDecor(int32_t level, int32_t x, int32_t z)
{
    if (Check("wall decoration removal", level, x, z)) {
        if (Square* pSquare = SquareAt(level, x, z)) {
            pSquare->m_decor.reset();
            SyncSlot(level, x, z);
        }
    }
}

void World::RemoveGroundDecor(int32_t level, int32_t x, int32_t z)
{
    if (Check("ground decoration removal", level, x, z)) {
        if (Square* pSquare = SquareAt(level, x, z)) {
            pSquare->m_groundDecor.reset();
            SyncSlot(level, x, z);
        }
    }
}

void World::RemoveGroundObject(int32_t level, int32_t x, int32_t z)
{
    if (Check("ground objects removal", level, x, z)) {
        if (Square* pSquare = SquareAt(level, x, z)) {
            pSquare->m_groundObjects.reset();
            SyncSlot(level, x, z);
        }
    }
}

Loc* World::FindLocAt(const Square& square, int32_t x, int32_t z) const
{
    for (int32_t i = 0; i < square.m_locCount; ++i) {
        Loc* pEntry = square.m_locs[i].get();
        if (IsLocKind(pEntry->m_typecode) && pEntry->m_minX == x && pEntry->m_minZ == z) {
            return pEntry;
        }
    }
    return nullptr;
}

void World::RemoveLoc(int32_t level, int32_t x, int32_t z)
{
    if (!Check("loc removal", level, x, z)) {
        return;
    }
    const Square* pSquare = SquareAt(level, x, z);
    if (pSquare == nullptr) {
        return;
    }
    for (int32_t i = 0; i < pSquare->m_locCount; ++i) {
        const vmk::shared_ptr<Loc>& entry = pSquare->m_locs[i];
        if (IsLocKind(entry->m_typecode) && entry->m_minX == x && entry->m_minZ == z) {
            RemoveLocEntry(vmk::shared_ptr<Loc>(entry));
            return;
        }
    }
}

void World::RemoveLocEntry(const vmk::shared_ptr<Loc>& entryIn)
{
    if (!entryIn) {
        return;
    }
    // Our own reference: the squares may hold the last ones.
    const vmk::shared_ptr<Loc> entry = entryIn;
    RemoveEntryFromSquares(*entry);
}

void World::RemoveEntryFromSquares(const Loc& loc)
{
    if (loc.m_level < 0 || loc.m_level >= m_levels) {
        return;
    }
    const int32_t minX = std::max(loc.m_minX, 0);
    const int32_t maxX = std::min(loc.m_maxX, m_width - 1);
    const int32_t minZ = std::max(loc.m_minZ, 0);
    const int32_t maxZ = std::min(loc.m_maxZ, m_height - 1);
    for (int32_t x = minX; x <= maxX; ++x) {
        for (int32_t z = minZ; z <= maxZ; ++z) {
            Square* pSquare = SquareAt(loc.m_level, x, z);
            if (pSquare == nullptr) {
                continue;
            }
            for (int32_t i = pSquare->m_locCount - 1; i >= 0; --i) {
                if (pSquare->m_locs[i].get() != &loc) {
                    continue;
                }
                for (int32_t j = i; j + 1 < pSquare->m_locCount; ++j) {
                    pSquare->m_locs[j] = std::move(pSquare->m_locs[j + 1]);
                    pSquare->m_locSpans[j] = pSquare->m_locSpans[j + 1];
                }
                --pSquare->m_locCount;
                pSquare->m_locs[pSquare->m_locCount].reset();
                pSquare->m_locSpans[pSquare->m_locCount] = 0;
                break;
            }
            int32_t flags = 0;
            for (int32_t i = 0; i < pSquare->m_locCount; ++i) {
                flags |= pSquare->m_locSpans[i];
            }
            pSquare->m_locSpanFlags = flags;
        }
    }
}

// ---- Queries ----

vmk::shared_ptr<Wall> World::GetWall(int32_t level, int32_t x, int32_t z) const
{
    if (!Check("wall query", level, x, z)) {
        return {};
    }
    const Square* pSquare = SquareAt(level, x, z);
    return pSquare != nullptr ? pSquare->m_wall : vmk::shared_ptr<Wall>();
}

vmk::shared_ptr<WallDecor> World::GetDecor(int32_t level, int32_t x, int32_t z) const
{
    if (!Check("wall decoration query", level, x, z)) {
        return {};
    }
    const Square* pSquare = SquareAt(level, x, z);
    return pSquare != nullptr ? pSquare->m_decor : vmk::shared_ptr<WallDecor>();
}

vmk::shared_ptr<GroundDecor> World::GetGroundDecor(int32_t level, int32_t x, int32_t z) const
{
    if (!Check("ground decoration query", level, x, z)) {
        return {};
    }
    const Square* pSquare = SquareAt(level, x, z);
    return pSquare != nullptr ? pSquare->m_groundDecor : vmk::shared_ptr<GroundDecor>();
}

vmk::shared_ptr<GroundObjects> World::GetGroundObjects(int32_t level, int32_t x, int32_t z) const
{
    if (!Check("ground objects query", level, x, z)) {
        return {};
    }
    const Square* pSquare = SquareAt(level, x, z);
    return pSquare != nullptr ? pSquare->m_groundObjects : vmk::shared_ptr<GroundObjects>();
}

vmk::shared_ptr<Loc> World::GetLoc(int32_t level, int32_t x, int32_t z) const
{
    if (!Check("loc query", level, x, z)) {
        return {};
    }
    const Square* pSquare = SquareAt(level, x, z);
    if (pSquare == nullptr) {
        return {};
    }
    for (int32_t i = 0; i < pSquare->m_locCount; ++i) {
        const vmk::shared_ptr<Loc>& entry = pSquare->m_locs[i];
        if (IsLocKind(entry->m_typecode) && entry->m_minX == x && entry->m_minZ == z) {
            return entry;
        }
    }
    return {};
}

uint64_t World::GetWallTypecode(int32_t level, int32_t x, int32_t z) const
{
    const vmk::shared_ptr<Wall> wall = GetWall(level, x, z);
    return wall ? wall->m_typecode : 0;
}

uint64_t World::GetDecorTypecode(int32_t level, int32_t x, int32_t z) const
{
    const vmk::shared_ptr<WallDecor> decor = GetDecor(level, x, z);
    return decor ? decor->m_typecode : 0;
}

uint64_t World::GetGroundDecorTypecode(int32_t level, int32_t x, int32_t z) const
{
    const vmk::shared_ptr<GroundDecor> decor = GetGroundDecor(level, x, z);
    return decor ? decor->m_typecode : 0;
}

uint64_t World::GetLocTypecode(int32_t level, int32_t x, int32_t z) const
{
    const vmk::shared_ptr<Loc> loc = GetLoc(level, x, z);
    return loc ? loc->m_typecode : 0;
}

int32_t World::GetInfo(int32_t level, int32_t x, int32_t z, uint64_t typecode) const
{
    if (!Check("info query", level, x, z)) {
        return -1;
    }
    const Square* pSquare = SquareAt(level, x, z);
    if (pSquare == nullptr) {
        return -1;
    }
    if (pSquare->m_wall && pSquare->m_wall->m_typecode == typecode) {
        return pSquare->m_wall->m_info & 0xff;
    }
    if (pSquare->m_decor && pSquare->m_decor->m_typecode == typecode) {
        return pSquare->m_decor->m_info & 0xff;
    }
    if (pSquare->m_groundDecor && pSquare->m_groundDecor->m_typecode == typecode) {
        return pSquare->m_groundDecor->m_info & 0xff;
    }
    for (int32_t i = 0; i < pSquare->m_locCount; ++i) {
        if (pSquare->m_locs[i]->m_typecode == typecode) {
            return pSquare->m_locs[i]->m_info & 0xff;
        }
    }
    return -1;
}

std::optional<int32_t> World::FindLayerById(int32_t level, int32_t x, int32_t z, int32_t id) const
{
    if (!Check("layer query", level, x, z)) {
        return std::nullopt;
    }
    const Square* pSquare = SquareAt(level, x, z);
    if (pSquare == nullptr) {
        return std::nullopt;
    }
    if (pSquare->m_decor && TypeCode::GetId(pSquare->m_decor->m_typecode) == id) {
        return 1;
    }
    if (pSquare->m_wall && TypeCode::GetId(pSquare->m_wall->m_typecode) == id) {
        return 0;
    }
    if (pSquare->m_groundDecor && TypeCode::GetId(pSquare->m_groundDecor->m_typecode) == id) {
        return 3;
    }
    const Loc* pLoc = FindLocAt(*pSquare, x, z);
    if (pLoc != nullptr && TypeCode::GetId(pLoc->m_typecode) == id) {
        return 2;
    }
    return std::nullopt;
}

int32_t World::GetGroundObjectOffset(int32_t level, int32_t x, int32_t z) const
{
    if (!Check("ground object offset", level, x, z)) {
        return 0;
    }
    const Square* pSquare = SquareAt(level, x, z);
    if (pSquare == nullptr) {
        return 0;
    }
    int32_t offset = 0;
    for (int32_t i = 0; i < pSquare->m_locCount; ++i) {
        const Loc& entry = *pSquare->m_locs[i];
        if ((entry.m_info & INFO_SUPPORTS_OBJECTS) != 0 && entry.m_model && entry.m_model->IsLit()) {
            auto& model = static_cast<ModelLit&>(*entry.m_model);
            model.CalculateBounds();
            offset = std::max(offset, model.m_height);
        }
    }
    return offset;
}

const HighlightRecord* World::GetSquareHighlight(int32_t level, int32_t x, int32_t z) const
{
    if (!IsInside(level, x, z)) {
        return nullptr;
    }
    const Square* pSquare = SquareAt(level, x, z);
    return pSquare != nullptr ? pSquare->GetHighlight() : nullptr;
}

} // namespace zun::tidemark
