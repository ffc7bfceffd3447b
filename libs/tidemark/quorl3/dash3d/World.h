#pragma once
// The scene graph of the ported client: levels x width x height squares,
// each holding what stands on one tile of the build area (ground, wall,
// wall decoration, ground decoration, ground objects and up to five
// spanning entries: scenery locs and the frame's moving entities), the
// occluders of each level, and the per-frame draw that walks the squares
// from the far side toward the camera.
//
// The client keeps exactly one World (4 x 104 x 104) for the whole run and
// resets it at every map build and at logout. The scene builder fills it,
// the server handlers and the scripts change and query single squares, the
// world view draws it every frame. Logic thread only.
//
// Coordinates reach it from the server and from scripts, so every operation
// checks level, x and z: out of range changes nothing and answers empty, 0
// or -1, with a warning. Capacities are fixed at construction (occluders,
// moving entries, the draw's scratch and deferred lists), so adding moving
// entities and drawing a frame allocate nothing.
//
// Some state is held once for the program (the draw distance, the
// rasteriser, the current level, the visibility map and its inputs, the tile
// click request): it outlives every World.

#include "libs/tidemark/quorl3/dash3d/Square.h"
#include "libs/tidemark/quorl3/graphics/SceneDrawer.h"
#include "libs/tidemark/quorl3/graphics/TileHighlight.h"
#include "libs/vmk/Containers.h"
#include "libs/vmk/WarningChannel.h"

#include <cstdint>
#include <optional>
#include <utility>

namespace zun::tidemark {

class GroundTile;
class GroundTileModel;
class ModelDrawer;
class ModelSource;
class Rasteriser3D;

extern WarningChannel g_sceneWarnings;

// A plane that hides what lies behind it from the camera (fine units).
struct Occluder {
    // Vertical plane at constant x, vertical plane at constant z, horizontal.
    static constexpr int32_t TYPE_X = 1;
    static constexpr int32_t TYPE_Z = 2;
    static constexpr int32_t TYPE_HORIZONTAL = 4;

    int32_t m_minTileX = 0;
    int32_t m_maxTileX = 0;
    int32_t m_minTileZ = 0;
    int32_t m_maxTileZ = 0;
    int32_t m_type = 0;
    int32_t m_minX = 0;
    int32_t m_maxX = 0;
    int32_t m_minZ = 0;
    int32_t m_maxZ = 0;
    int32_t m_minY = 0;
    int32_t m_maxY = 0;
    // Draw state: how the camera sees it this frame (0 never selected) and
    // the slopes of its bounds, (bound - camera) * 256 / distance.
    int32_t m_mode = 0;
    int32_t m_xMinSlope = 0;
    int32_t m_xMaxSlope = 0;
    int32_t m_zMinSlope = 0;
    int32_t m_zMaxSlope = 0;
    int32_t m_yMinSlope = 0;
    int32_t m_yMaxSlope = 0;
};

// A highlight drawn again over the finished scene. It keeps its own
// references and a copy of the record, so the scene may change (the moving
// entities are cleared right after the draw) before it runs.
struct DeferredHighlight {
    enum class Kind : uint8_t { MODEL, LOC_SQUARES, CENTRED_SQUARES };

    Kind m_kind = Kind::MODEL;
    vmk::shared_ptr<ModelSource> m_entity;
    int32_t m_angle = 0;
    int32_t m_relX = 0;
    int32_t m_relY = 0;
    int32_t m_relZ = 0;
    uint64_t m_typecode = 0;
    // Squares: the level, the origin square (or fine centre) and the size.
    int32_t m_level = 0;
    int32_t m_x = 0;
    int32_t m_z = 0;
    int32_t m_sizeX = 0;
    int32_t m_sizeZ = 0;
    HighlightRecord m_highlight;
};

class World final : public TileHeights {
public:
    static constexpr int32_t SCRATCH_CAPACITY = 100;
    static constexpr int32_t OCCLUDERS_PER_LEVEL = 500;
    static constexpr int32_t OCCLUDER_SLOTS = 2000;
    static constexpr int32_t DYNAMIC_CAPACITY = 5000;
    static constexpr int32_t DEFERRED_INLINE = 1024;
    static constexpr int32_t DRAWN_TYPECODES_RESERVE = 10000;
    static constexpr int32_t MIN_DRAW_DISTANCE = 25;
    static constexpr int32_t MAX_DRAW_DISTANCE = 90;
    // The visibility map's side: offsets -90..90.
    static constexpr int32_t VISIBILITY_SIDE = 181;
    static constexpr int32_t PITCH_STEPS = 8;
    static constexpr int32_t YAW_STEPS = 32;
    static constexpr int32_t BASE_Y_COUNT = 9;
    // Span flags of an entry on one of its squares: not in its first column,
    // not in its last row, not in its last column, not in its first row.
    static constexpr int32_t SPAN_WEST = 1;
    static constexpr int32_t SPAN_NORTH = 2;
    static constexpr int32_t SPAN_EAST = 4;
    static constexpr int32_t SPAN_SOUTH = 8;
    // Info bit of an entry that ground objects rest on.
    static constexpr int32_t INFO_SUPPORTS_OBJECTS = 256;
    // Highlight flags the draw reads beyond the four of HighlightRecord.
    static constexpr uint16_t FLAG_DEFERRED = 0x10;
    static constexpr uint16_t FLAG_EVERY_SQUARE = 0x20;
    static constexpr uint16_t FLAG_FROM_ORIGIN = 0x80;
    static constexpr uint16_t FLAG_ONE_SQUARE = 0x100;

    // `heightMap` holds levels * (width + 1) * (height + 1) corner heights,
    // index (level * (width + 1) + x) * (height + 1) + z; it is read, never
    // copied, and must outlive the World (null: every corner is 0). The
    // rasteriser (may be null) takes the draw distance; it is shared by the
    // program's Worlds until this World goes (a World made to replace this
    // one takes its own).
    World(int32_t levels, int32_t width, int32_t height, int32_t drawDistance, const int32_t* heightMap,
          Rasteriser3D* pRasteriser);
    ~World() override;
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    int32_t GetLevels() const { return m_levels; }
    int32_t GetWidth() const { return m_width; }
    int32_t GetHeight() const { return m_height; }
    bool IsInside(int32_t level, int32_t x, int32_t z) const
    {
        return level >= 0 && level < m_levels && x >= 0 && x < m_width && z >= 0 && z < m_height;
    }

    // Empties every square, the occluders, the moving entries and the
    // scratch list; the minimum level and the shared state stay. Only the
    // squares stored since the last reset are visited.
    void Reset();
    // Also takes every square off the draw queue and clears the shared
    // visibility map: nothing is visible until it is computed again.
    void Unload();

    // ---- Squares ----
    vmk::shared_ptr<Square> GetSquare(int32_t level, int32_t x, int32_t z) const;
    void SetSquare(int32_t level, int32_t x, int32_t z, const vmk::shared_ptr<Square>& square);
    vmk::shared_ptr<Square> GetOrCreateSquare(int32_t level, int32_t x, int32_t z);
    void SetMinLevel(int32_t level);
    int32_t GetMinLevel() const { return m_minLevel; }
    // A bridge: the squares of levels 1..3 move down one level and the old
    // level-0 square hangs under the new one.
    void SetBridge(int32_t x, int32_t z);
    void SetDrawLevel(int32_t level, int32_t x, int32_t z, int32_t drawLevel);
    void SetSquareHighlight(int32_t level, int32_t x, int32_t z, const HighlightRecord& record);
    // Calls fn(level, x, z, square) for every square of the grid, or of one
    // level, in index order (level, then x, then z). It visits the squares
    // stored since the last reset, so a pass costs what the grid holds, not
    // its size. fn may change a square's contents but must not store, move
    // or drop squares; a square made during the pass is not visited.
    template <typename Fn>
    void ForEachSquare(Fn&& fn)
    {
        VisitStored(0, m_levels, fn);
    }
    template <typename Fn>
    void ForEachSquare(int32_t level, Fn&& fn)
    {
        if (level >= 0 && level < m_levels) {
            VisitStored(level, level + 1, fn);
        }
    }
    static void SetCurrentLevel(int32_t level);
    static int32_t GetCurrentLevel();

    // ---- Ground ----
    // Shape 0 (underlay) and 1 (overlay) give a plain GroundTile, the other
    // shapes a GroundTileModel. Colours are ordered SW, SE, NE, NW.
    void SetTile(int32_t level, int32_t x, int32_t z, int32_t shape, int32_t rotation, int32_t texture,
                 int32_t heightSW, int32_t heightSE, int32_t heightNE, int32_t heightNW, int32_t underlaySW,
                 int32_t underlaySE, int32_t underlayNE, int32_t underlayNW, int32_t overlaySW, int32_t overlaySE,
                 int32_t overlayNE, int32_t overlayNW, int32_t underlayMinimapColour, int32_t overlayMinimapColour);
    // Paints the square's ground as scale x scale pixels from
    // pixels[offset], rows `step` pixels apart, into an image of
    // `pixelCount` pixels; pixels outside it (or past the row) are skipped.
    void DrawMinimapTile(int32_t* pixels, int64_t pixelCount, int64_t offset, int32_t step, int32_t scale,
                         int32_t level, int32_t x, int32_t z) const;

    // ---- Adding records (a record replaces the square's record of the same
    // layer) ----
    bool AddWall(int32_t level, int32_t x, int32_t z, int32_t height, const vmk::shared_ptr<ModelSource>& modelA,
                 const vmk::shared_ptr<ModelSource>& modelB, int32_t typeA, int32_t typeB, uint64_t typecode,
                 int32_t info);
    bool AddDecor(int32_t level, int32_t x, int32_t z, int32_t height, const vmk::shared_ptr<ModelSource>& modelA,
                  const vmk::shared_ptr<ModelSource>& modelB, int32_t type, int32_t angle, int32_t offsetX,
                  int32_t offsetZ, uint64_t typecode, int32_t info);
    bool AddGroundDecor(int32_t level, int32_t x, int32_t z, int32_t height, const vmk::shared_ptr<ModelSource>& model,
                        uint64_t typecode, int32_t info);
    void AddGroundObject(int32_t level, int32_t x, int32_t z, int32_t height,
                         const vmk::shared_ptr<ModelSource>& model1, uint64_t typecode,
                         const vmk::shared_ptr<ModelSource>& model2, const vmk::shared_ptr<ModelSource>& model3,
                         const HighlightRecord& highlight);
    bool AddLoc(int32_t level, int32_t x, int32_t z, int32_t height, int32_t sizeX, int32_t sizeZ,
                const vmk::shared_ptr<ModelSource>& model, int32_t angle, uint64_t typecode, int32_t info);
    // The common insertion of a spanning entry; refuses (false, nothing
    // changed) a level below 0, a size below 1, a square outside the grid or
    // a full square.
    bool InsertLoc(int32_t level, int32_t minX, int32_t minZ, int32_t sizeX, int32_t sizeZ, int32_t fineX,
                   int32_t fineZ, int32_t height, const vmk::shared_ptr<ModelSource>& model, int32_t angle,
                   bool moving, uint64_t typecode, int32_t info, const HighlightRecord& highlight,
                   const int32_t (&footprint)[4]);
    // Refused (false, warned once) past 500 on a level.
    bool AddOccluder(int32_t level, int32_t type, int32_t minX, int32_t maxX, int32_t minZ, int32_t maxZ,
                     int32_t minY, int32_t maxY);
    void SetDecorOffset(int32_t level, int32_t x, int32_t z, int32_t scale);
    int32_t GetOccluderCount(int32_t level) const;
    const Occluder* GetOccluder(int32_t level, int32_t index) const;

    // ---- Removing records ----
    void RemoveWall(int32_t level, int32_t x, int32_t z);
    void RemoveDecor(int32_t level, int32_t x, int32_t z);
    void RemoveGroundDecor(int32_t level, int32_t x, int32_t z);
    void RemoveGroundObject(int32_t level, int32_t x, int32_t z);
    void RemoveLoc(int32_t level, int32_t x, int32_t z);
    void RemoveLocEntry(const vmk::shared_ptr<Loc>& entry);

    // ---- Queries ----
    vmk::shared_ptr<Wall> GetWall(int32_t level, int32_t x, int32_t z) const;
    vmk::shared_ptr<WallDecor> GetDecor(int32_t level, int32_t x, int32_t z) const;
    vmk::shared_ptr<GroundDecor> GetGroundDecor(int32_t level, int32_t x, int32_t z) const;
    vmk::shared_ptr<GroundObjects> GetGroundObjects(int32_t level, int32_t x, int32_t z) const;
    // The first loc (kind 2) whose origin square is (x, z).
    vmk::shared_ptr<Loc> GetLoc(int32_t level, int32_t x, int32_t z) const;
    uint64_t GetWallTypecode(int32_t level, int32_t x, int32_t z) const;
    uint64_t GetDecorTypecode(int32_t level, int32_t x, int32_t z) const;
    uint64_t GetGroundDecorTypecode(int32_t level, int32_t x, int32_t z) const;
    uint64_t GetLocTypecode(int32_t level, int32_t x, int32_t z) const;
    // The low byte of the info of the first record carrying `typecode`, -1
    // when none.
    int32_t GetInfo(int32_t level, int32_t x, int32_t z, uint64_t typecode) const;
    // The scene layer (0 wall, 1 decoration, 2 loc, 3 ground decoration) of
    // a record of the square with this id.
    std::optional<int32_t> FindLayerById(int32_t level, int32_t x, int32_t z, int32_t id) const;
    int32_t GetGroundObjectOffset(int32_t level, int32_t x, int32_t z) const;
    // The highlight that applies to the square, null when none.
    const HighlightRecord* GetSquareHighlight(int32_t level, int32_t x, int32_t z) const;

    // The height map's corner (0 outside it).
    int32_t GetCornerHeight(int32_t level, int32_t x, int32_t z) const override;

    // ---- Lighting ----
    // Merges the normals of every unlit model with its still-unlit
    // neighbours, then replaces it by its lit model.
    void LightModels(int32_t lx, int32_t ly, int32_t lz);
    void MergeLocNormals(ModelSource& model, int32_t level, int32_t tileX, int32_t tileZ, int32_t sizeX,
                         int32_t sizeZ);
    void MergeGroundDecorNormals(ModelSource& model, int32_t level, int32_t x, int32_t z);

    // ---- Visibility and draw distance (shared) ----
    // Refused (false) unless `baseY` holds 9 values.
    static bool InitVisibility(const int32_t* baseY, int32_t count, int32_t minY, int32_t maxY, int32_t width,
                               int32_t height);
    static void SetDrawDistance(int32_t tiles);
    static int32_t GetDrawDistance();
    // The map's byte for pitch step 0..7, yaw step 0..31 and a camera
    // offset within +-90; 0 outside.
    static uint8_t GetVisibility(int32_t pitchStep, int32_t yawStep, int32_t dx, int32_t dz);
    // The shared rasteriser (set by the constructor).
    static Rasteriser3D* GetRasteriser();

    // ---- Moving entities and the tile click ----
    bool AddDynamicEntity(int32_t level, int32_t fineX, int32_t fineZ, int32_t height, int32_t margin,
                          const vmk::shared_ptr<ModelSource>& model, int32_t angle, uint64_t typecode,
                          bool forwardMargin);
    bool AddDynamicEntityEx(int32_t level, int32_t fineX, int32_t fineZ, int32_t height, int32_t margin,
                            const vmk::shared_ptr<ModelSource>& model, int32_t angle, uint64_t typecode,
                            bool forwardMargin, const HighlightRecord& highlight, const int32_t (&footprint)[4]);
    bool AddDynamicEntityRect(int32_t level, int32_t fineX, int32_t fineZ, int32_t height,
                              const vmk::shared_ptr<ModelSource>& model, int32_t angle, uint64_t typecode,
                              int32_t minX, int32_t minZ, int32_t maxX, int32_t maxZ, const HighlightRecord& highlight,
                              const int32_t (&footprint)[4]);
    void ClearDynamicEntities();
    int32_t GetDynamicCount() const { return m_dynamicCount; }

    static void RequestClick(int32_t x, int32_t y, bool walk);
    static bool IsClickResolved();
    static void SetClickWanted();
    static void ClearClick();
    static bool IsClickPending();
    static int32_t GetClickedX();
    static int32_t GetClickedZ();
    static int32_t GetClickedLevel();

    // ---- Drawing ----
    // One frame seen from (camX, camY, camZ) with the pitch and yaw (2048ths
    // of a turn), showing draw levels up to topLevel. Tile highlights go
    // through `tileHighlight` when given, else through one on the drawer.
    void Draw(SceneDrawer& drawer, int32_t camX, int32_t camY, int32_t camZ, int32_t pitch, int32_t yaw,
              int32_t topLevel, TileHighlight* pTileHighlight = nullptr);
    // Draws the highlights queued by the last Draw over the scene, then
    // empties the queue.
    void FlushDeferredHighlights();
    // The typecodes of what the last Draw drew, in draw order.
    const vmk::vector<uint64_t>& GetDrawnTypecodes() const { return m_drawnTypecodes; }
    int32_t GetDeferredCount() const { return int32_t(m_deferred.size()); }
    static int32_t GetDrawCycle();

    // Occlusion tests of the current frame (fine units; the level selects
    // the heights).
    void CullOccluders();
    int32_t GetActiveOccluderCount() const { return m_activeCount; }
    bool IsTileOccluded(int32_t level, int32_t x, int32_t z);
    bool IsWallOccluded(int32_t level, int32_t x, int32_t z, int32_t flags);
    bool IsDecorOccluded(int32_t level, int32_t x, int32_t z, int32_t height);
    bool IsAreaOccluded(int32_t level, int32_t minX, int32_t maxX, int32_t minZ, int32_t maxZ, int32_t height);
    bool IsPointOccluded(int32_t x, int32_t y, int32_t z) const;

private:
    // What the draw reads of a slot's square to decide what to draw, kept
    // beside the grid so the walk reads neither the ground tile nor the wall
    // record of a square it does not draw them for; neighbouring squares of
    // a column share cache lines. Every World operation that changes a
    // square's ground, wall, decoration, ground decoration, ground objects,
    // bridge or own highlight, or puts a square in a slot, writes its slot
    // again (SyncSlot); an empty slot is all zero.
    struct SquareSlot {
        static constexpr uint32_t GROUND = 1;
        static constexpr uint32_t GROUND_MODEL = 2;
        static constexpr uint32_t WALL = 4;
        static constexpr uint32_t DECOR = 8;
        static constexpr uint32_t GROUND_DECOR = 16;
        static constexpr uint32_t GROUND_OBJECTS = 32;
        static constexpr uint32_t BRIDGE = 64;
        // The square's own highlight is a tile highlight.
        static constexpr uint32_t TILE_HIGHLIGHT = 128;

        // The plain ground's corner colours (SW, SE, NE, NW) and texture.
        int32_t m_colours[4] = {};
        int32_t m_texture = 0;
        int32_t m_wallTypeA = 0;
        int32_t m_wallTypeB = 0;
        uint32_t m_contents = 0;
    };
    static_assert(sizeof(SquareSlot) == 32);
    static SquareSlot MakeSlot(const Square* pSquare);
    // Unchecked: callers have checked the coordinates.
    void SyncSlot(int32_t level, int32_t x, int32_t z)
    {
        const size_t index = size_t(SquareIndex(level, x, z));
        m_slots[index] = MakeSlot(m_squares[index].get());
    }

    int64_t SquareIndex(int32_t level, int32_t x, int32_t z) const
    {
        return (int64_t(level) * m_width + x) * m_height + z;
    }
    // Unchecked: callers have checked the coordinates.
    Square* SquareAt(int32_t level, int32_t x, int32_t z) const
    {
        return m_squares[size_t(SquareIndex(level, x, z))].get();
    }
    // Notes that a square is stored at `index` (unchecked): a reset and the
    // passes over the grid visit the noted indices only.
    void NoteStored(size_t index)
    {
        if (m_storedMarks[index] == 0) {
            m_storedMarks[index] = 1;
            if (m_sortedCount == m_stored.size() && (m_stored.empty() || m_stored.back() < uint32_t(index))) {
                ++m_sortedCount;
            }
            m_stored.push_back(uint32_t(index));
        }
    }
    // Whether the noted squares are so many that walking the whole grid
    // costs less than the list (a full region): then the passes and the
    // reset walk the grid as they did before the list.
    bool IsDense() const { return m_stored.size() > m_squares.size() / 8; }
    // Sorts the noted indices (the ones noted since the last sort, then
    // merged) and gives the range of those on levels [firstLevel, endLevel).
    std::pair<size_t, size_t> StoredRange(int32_t firstLevel, int32_t endLevel);
    template <typename Fn>
    void VisitStored(int32_t firstLevel, int32_t endLevel, Fn& fn)
    {
        const size_t levelSize = size_t(m_width) * size_t(m_height);
        if (IsDense()) {
            for (size_t index = size_t(firstLevel) * levelSize; index < size_t(endLevel) * levelSize; ++index) {
                if (Square* pSquare = m_squares[index].get()) {
                    const size_t column = index % levelSize;
                    fn(int32_t(index / levelSize), int32_t(column / size_t(m_height)),
                       int32_t(column % size_t(m_height)), *pSquare);
                }
            }
            return;
        }
        const auto [first, end] = StoredRange(firstLevel, endLevel);
        for (size_t i = first; i < end; ++i) {
            const size_t index = m_stored[i];
            if (Square* pSquare = m_squares[index].get()) {
                const size_t column = index % levelSize;
                fn(int32_t(index / levelSize), int32_t(column / size_t(m_height)), int32_t(column % size_t(m_height)),
                   *pSquare);
            }
        }
    }
    void RemoveEntryFromSquares(const Loc& loc);
    // Checks the coordinates, warning about `what` when outside.
    bool Check(const char* what, int32_t level, int32_t x, int32_t z) const;
    Loc* FindLocAt(const Square& square, int32_t x, int32_t z) const;
    bool AddDynamic(int32_t level, int32_t fineX, int32_t fineZ, int32_t height, int32_t x0, int32_t z0, int32_t x1,
                    int32_t z1, const vmk::shared_ptr<ModelSource>& model, int32_t angle, uint64_t typecode,
                    const HighlightRecord& highlight, const int32_t (&footprint)[4]);

    // Drawing.
    // The typecode of a drawn record, in line: a compare and a store (a
    // push_back was an out-of-line call of ~37 instructions, ~6% of the
    // frame). The frame writes over the last frame's list, grows it only
    // past that list's size and trims it to the count when it ends, so a
    // steady frame neither clears nor allocates.
    void EmitTypecode(uint64_t typecode)
    {
        if (m_drawnCount == m_drawnTypecodes.size()) [[unlikely]] {
            GrowDrawnTypecodes();
        }
        m_drawnTypecodes[m_drawnCount++] = typecode;
    }
    void GrowDrawnTypecodes();
    void QueuePush(Square& square);
    Square* QueuePop();
    void DrawSquare(Square& start, bool firstPass);
    void DrawFirstPart(Square& s, const SquareSlot& slot);
    bool DrawLocs(Square& s);
    void DrawFinalPart(Square& s, size_t index, const SquareSlot& slot);
    void DrawEntityModel(const vmk::shared_ptr<ModelSource>& entity, int32_t angle, int32_t relX, int32_t relY,
                         int32_t relZ, uint64_t typecode, const HighlightRecord& highlight);
    void DrawGroundObjects(const GroundObjects& objects, int32_t height);
    void DrawLocHighlight(const Loc& loc, int32_t level);
    void DrawSquareHighlight(const Square& s, const SquareSlot& slot, int32_t level);
    Square* Neighbour(int32_t level, int32_t x, int32_t z) const
    {
        return IsInside(level, x, z) ? SquareAt(level, x, z) : nullptr;
    }
    bool IsUnfinished(int32_t level, int32_t x, int32_t z) const
    {
        const Square* pSquare = Neighbour(level, x, z);
        return pSquare != nullptr && pSquare->m_unfinished != 0;
    }
    bool IsCornerOccluded(int32_t level, int32_t x, int32_t z, int32_t h);
    bool AreHidden(const int32_t (*points)[3], int32_t count) const;

    int32_t m_levels;
    int32_t m_width;
    int32_t m_height;
    const int32_t* m_pHeightMap;
    int32_t m_minLevel = 0;

    vmk::vector<vmk::shared_ptr<Square>> m_squares;
    // One per entry of m_squares, at the same index.
    vmk::vector<SquareSlot> m_slots;
    // The indices at which a square was stored since the last Reset, each
    // once (m_storedMarks); the first m_sortedCount are in increasing order.
    // Elsewhere every square is null and every slot empty, so a reset (each
    // map build and logout) and the build's passes visit what a region
    // holds, not the 43,264 squares. Reserved for every square at
    // construction: noting allocates nothing.
    vmk::vector<uint32_t> m_stored;
    vmk::vector<uint8_t> m_storedMarks;
    size_t m_sortedCount = 0;
    vmk::vector<int32_t> m_occlusionCycle;
    int32_t m_occluderCount[4] = {};
    vmk::vector<Occluder> m_occluders;
    vmk::vector<Occluder*> m_activeOccluders;
    int32_t m_activeCount = 0;
    bool m_occluderWarned = false;

    // The frame's moving entries: the first m_dynamicCount are in the scene.
    // The records are made at construction and reused, so a frame allocates
    // nothing.
    vmk::vector<vmk::shared_ptr<Loc>> m_dynamicList;
    int32_t m_dynamicCount = 0;
    bool m_dynamicWarned = false;

    // Draw state.
    // The locs of one square ready to draw; the squares hold them meanwhile.
    Loc* m_scratch[SCRATCH_CAPACITY] = {};
    SquareQueueNode m_queue;
    vmk::vector<uint64_t> m_drawnTypecodes;
    size_t m_drawnCount = 0;
    vmk::vector<DeferredHighlight> m_deferred;
    bool m_fillFailureWarned = false;
    SceneDrawer* m_pDrawer = nullptr;
    ModelDrawer* m_pModelDrawer = nullptr;
    TileHighlight* m_pTileHighlight = nullptr;
    std::optional<TileHighlight> m_ownTileHighlight;
};

} // namespace zun::tidemark
