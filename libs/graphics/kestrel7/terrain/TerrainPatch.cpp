#include "libs/graphics/kestrel7/terrain/TerrainPatch.h"

#include "libs/vmk/Assert.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>

namespace zun::graphics {

TerrainPatch::TerrainPatch(int32_t level, std::shared_ptr<const TerrainMaterialTable> materials,
                           std::span<TerrainTileRecord> tiles, int32_t tilesPerSide, int32_t tileSize)
    : Drawable(DEFAULT_DRAW_FLAGS), m_level(level), m_tilesPerSide(tilesPerSide), m_tileSize(tileSize), m_materials(std::move(materials)),
      m_tiles(tiles) {
    ZUN_ASSERT(tilesPerSide >= 0);
    ZUN_ASSERT(tiles.size() == static_cast<size_t>(tilesPerSide + 2) * static_cast<size_t>(tilesPerSide + 2));
    Build();
}

namespace {

// A float as a clamped integer of type T; NaN gives 0. Written as selects,
// which compile without branches.
template <typename T>
T ClampTo(float value) {
    const float low = static_cast<float>(std::numeric_limits<T>::min());
    const float high = static_cast<float>(std::numeric_limits<T>::max());
    float clamped = value == value ? value : 0.0f;
    clamped = clamped < low ? low : clamped;
    clamped = clamped > high ? high : clamped;
    return static_cast<T>(clamped);
}

// floor() without the library call it compiles to on the base instruction
// set. Floats of magnitude 2^23 and more are whole already; NaN stays NaN.
float Floor(float value) {
    if (!(std::fabs(value) < 8388608.0f))
        return value;
    const float truncated = static_cast<float>(static_cast<int32_t>(value));
    return truncated > value ? truncated - 1.0f : truncated;
}

uint8_t TextureScaleByte(float scale) { return ClampTo<uint8_t>(scale * 8.0f); }

template <typename Material>
uint8_t PropertyByte(const Material& material) {
    return static_cast<uint8_t>((material.property1 & 0xF0) | (material.property2 >> 4));
}

// What every vertex of a triangle carries about all three materials. Inlined
// into its three callers: as a call it took its materials' fields apart
// into a dozen arguments.
// `Material` is a TerrainOverlayMaterial or a VertexMaterial.
template <typename Material>
[[gnu::always_inline]] inline TerrainVertex TriangleSummary(const Material& a, const Material& b, const Material& c) {
    TerrainVertex summary{};
    summary.settingsSlots[0] = static_cast<uint16_t>(a.settingsSlot);
    summary.settingsSlots[1] = static_cast<uint16_t>(b.settingsSlot);
    const uint16_t slot3 = static_cast<uint16_t>(c.settingsSlot);
    summary.settingsSlot3[0] = static_cast<uint16_t>(slot3 & 0xFF);
    summary.settingsSlot3[1] = static_cast<uint16_t>(slot3 >> 8);
    summary.textureScales[0] = TextureScaleByte(a.textureScale);
    summary.textureScales[1] = TextureScaleByte(b.textureScale);
    summary.textureScales[2] = TextureScaleByte(c.textureScale);
    summary.properties[0] = PropertyByte(a);
    summary.properties[1] = PropertyByte(b);
    summary.properties[2] = PropertyByte(c);
    const unsigned flags = ((a.flag1 | b.flag1 | c.flag1) != 0 ? 1u : 0u) | (a.flag2 != 0 ? 2u : 0u) |
                           (b.flag2 != 0 ? 4u : 0u) | (c.flag2 != 0 ? 8u : 0u);
    summary.properties[3] = static_cast<uint8_t>(flags);
    return summary;
}

// What a stored vertex takes from its material (TakeMaterial's fields that
// the triangle summary, the fog and the colour read), with the table
// entry's settings and flags.
struct VertexMaterial {
    int32_t materialId = -1;
    int16_t settingsSlot = 0;
    float textureScale = 1.0f;
    uint32_t vertexColour = 0;
    float fogProportion = 0.0f;
    uint8_t flag1 = 0;
    uint8_t flag2 = 0;
    uint8_t property1 = 0;
    uint8_t property2 = 0;
};

} // namespace

[[gnu::always_inline]] inline void TerrainPatch::GrowBounds(const PackedPoint& packed) {
    ZUN_ASSERT(packed.bounds[0] >= 0 && packed.bounds[2] >= 0);
    m_localBounds.Grow(packed.bounds[0], packed.bounds[1], packed.bounds[2]);
}

template <typename Material>
[[gnu::always_inline]] inline void TerrainPatch::EmitVertex(const PackedPoint& packed, const Material& material,
                                                            const TerrainVertex& summary, int32_t weight) {
    // Built whole in a local and appended: the byte stores into the array
    // would make the compiler load the arrays' ends again.
    TerrainVertex vertex = summary;
    std::memcpy(&vertex.x, &packed.position, sizeof(packed.position));
    vertex.normalFog[0] = packed.normal[0];
    vertex.normalFog[1] = packed.normal[1];
    vertex.normalFog[2] = packed.normal[2];
    vertex.normalFog[3] = ClampTo<int8_t>(material.fogProportion * 127.0f);
    const uint32_t colour = material.vertexColour;
    vertex.colour[0] = static_cast<uint8_t>(colour >> 24);
    vertex.colour[1] = static_cast<uint8_t>(colour >> 16);
    vertex.colour[2] = static_cast<uint8_t>(colour >> 8);
    vertex.colour[3] = static_cast<uint8_t>(colour);
    vertex.weights[weight] = 1;
    m_vertices.push_back(vertex);
    m_positionVertices.push_back(packed.position);
}

void TerrainPatch::Build() {
    const int32_t n = m_tilesPerSide;
    m_localBounds = TerrainBounds{};
    m_vertices.clear();
    m_positionVertices.clear();
    const size_t reserve = static_cast<size_t>(n) * static_cast<size_t>(n) * 12;
    m_vertices.reserve(reserve);
    m_positionVertices.reserve(reserve);
    m_chunks.clear();
    m_chunks[0] = TerrainChunk{};
    m_triangleCount = 0;
    for (PackedInnerPoint& kept : m_innerPoints)
        kept.valid = false;

    // Every corner of every tile asks for its normal and for what the tiles
    // around it show there several times.
    const int32_t side = n + 2;
    m_buildCachesValid = false;
    const size_t points = static_cast<size_t>(side) * static_cast<size_t>(side);
    m_normals.resize(points);
    m_cornerBlends.resize(points);
    m_packedPoints.resize(points);
    m_pointUsed.assign(points, 0);
    const float tileSize = static_cast<float>(m_tileSize);
    for (int32_t r = 0; r < side; ++r) {
        for (int32_t c = 0; c < side; ++c) {
            const size_t index = static_cast<size_t>(r) * static_cast<size_t>(side) + static_cast<size_t>(c);
            m_normals[index] = ComputeNormal(r, c);
            m_cornerBlends[index] = TerrainOverlayShape::ScanCornerBlend(r, c, *this);
            // The position and normal TerrainOverlayShape::MakeCornerVertex
            // gives the point.
            const Vector3f position{static_cast<float>(r) * tileSize, static_cast<float>(GetHeight(r, c)),
                                    static_cast<float>(c) * tileSize};
            m_packedPoints[index] = PackPoint(position, m_normals[index], true);
        }
    }
    m_buildCachesValid = true;

    // Chunk ids: -1 (and any other negative id) draws with chunk 0; an
    // override replaces the tile's id.
    for (int32_t c = 1; c <= n; ++c) {
        for (int32_t r = 1; r <= n; ++r) {
            TerrainTileRecord& tile = *FindTile(r, c);
            if (tile.present == 0)
                continue;
            if (tile.chunkOverride != -1)
                tile.chunkId = tile.chunkOverride;
            if (tile.chunkId < 0)
                tile.chunkId = 0;
            ++m_chunks[tile.chunkId].tileCount;
        }
    }

    // Chunks in ascending id order, each a contiguous run of vertices, its
    // tiles column by column. The present tiles are sorted into their chunks
    // once (a counting sort on the chunk's rank): scanning every tile again
    // for each chunk cost chunks x tiles on a level with many roof chunks.
    std::vector<std::pair<int32_t, TerrainChunk*>> chunks;
    chunks.reserve(m_chunks.size());
    for (auto& [chunkId, chunk] : m_chunks)
        chunks.emplace_back(chunkId, &chunk);
    const auto rankOf = [&chunks](int32_t chunkId) {
        const auto found = std::lower_bound(chunks.begin(), chunks.end(), chunkId,
                                            [](const auto& entry, int32_t id) { return entry.first < id; });
        return static_cast<size_t>(found - chunks.begin());
    };
    std::vector<uint32_t> starts(chunks.size() + 1, 0);
    std::vector<std::pair<int32_t, int32_t>> order(static_cast<size_t>(n > 0 ? n : 0) * static_cast<size_t>(n > 0 ? n : 0));
    std::vector<uint32_t> ranks(order.size());
    size_t present = 0;
    for (int32_t c = 1; c <= n; ++c) {
        for (int32_t r = 1; r <= n; ++r) {
            const TerrainTileRecord& tile = *FindTile(r, c);
            if (tile.present == 0)
                continue;
            const size_t rank = chunks.size() == 1 ? 0 : rankOf(tile.chunkId);
            ranks[present++] = static_cast<uint32_t>(rank);
            ++starts[rank + 1];
        }
    }
    for (size_t k = 1; k < starts.size(); ++k)
        starts[k] += starts[k - 1];
    {
        std::vector<uint32_t> next(starts.begin(), starts.end() - 1);
        size_t i = 0;
        for (int32_t c = 1; c <= n; ++c) {
            for (int32_t r = 1; r <= n; ++r) {
                if (FindTile(r, c)->present == 0)
                    continue;
                order[next[ranks[i++]]++] = {r, c};
            }
        }
    }
    for (size_t k = 0; k < chunks.size(); ++k) {
        TerrainChunk& chunk = *chunks[k].second;
        chunk.firstVertex = static_cast<int32_t>(m_vertices.size());
        for (uint32_t i = starts[k]; i < starts[k + 1]; ++i) {
            const auto [r, c] = order[i];
            if (AddTile(r, c, *FindTile(r, c), chunk)) {
                chunk.firstRow = std::min(chunk.firstRow, r - 1);
                chunk.lastRow = std::max(chunk.lastRow, r - 1);
                chunk.firstColumn = std::min(chunk.firstColumn, c - 1);
                chunk.lastColumn = std::max(chunk.lastColumn, c - 1);
            }
        }
    }
    // The bounds of the grid points the vertices stand on.
    for (size_t point = 0; point < points; ++point) {
        if (m_pointUsed[point] != 0)
            GrowBounds(m_packedPoints[point]);
    }
    // Heights and tiles may change before the next build.
    m_buildCachesValid = false;
}

class TerrainPatch::TileSink final : public TerrainTriangleSink {
public:
    TileSink(TerrainPatch& patch, TerrainChunk& chunk, int32_t row, int32_t column)
        : m_patch(patch), m_chunk(chunk), m_row(row), m_column(column) {}

    // Each material gets its table entry's settings and flags (a material
    // missing from the table is drawn untextured), then the triangle goes
    // in. While the patch builds, each vertex is made straight into the
    // stored one from its grid point's packing (or its inner point's) and
    // its material: what MakeCornerVertex or MakeInnerVertex would make of
    // it, stored as AddTriangle stores that.
    void AddTriangle(const TerrainShapeVertex& a, const TerrainShapeVertex& b, const TerrainShapeVertex& c) override {
        m_added = true;
        Resolved r[3];
        if (m_patch.m_buildCachesValid && Resolve(a, r[0]) && Resolve(b, r[1]) && Resolve(c, r[2])) {
            if (m_patch.m_materials != nullptr) {
                LookUp(r[0].material);
                LookUp(r[1].material);
                LookUp(r[2].material);
            }
            const TerrainVertex summary = TriangleSummary(r[0].material, r[1].material, r[2].material);
            Emit(r[2], summary, 2);
            Emit(r[1], summary, 1);
            Emit(r[0], summary, 0);
            ++m_patch.m_triangleCount;
            ++m_chunk.triangleCount;
            return;
        }
        TerrainOverlayVertex v[3] = {a.Make(m_patch), b.Make(m_patch), c.Make(m_patch)};
        if (m_patch.m_materials != nullptr) {
            LookUp(v[0].material);
            LookUp(v[1].material);
            LookUp(v[2].material);
        }
        m_patch.AddTriangle(v[0], v[1], v[2], m_chunk);
    }

    bool Added() const { return m_added; }

private:
    // A vertex to store: its grid point (or -1 and its inner point) and
    // material.
    struct Resolved {
        int32_t point = -1;
        const TerrainOverlayShape::InnerPoint* inner = nullptr;
        VertexMaterial material;
    };

    // False for a corner outside the grid (the general path makes it).
    [[gnu::always_inline]] bool Resolve(const TerrainShapeVertex& vertex, Resolved& out) const {
        const TerrainOverlayMaterial* from = vertex.material;
        float fog = 0.0f;
        if (vertex.inner != nullptr) {
            out.inner = vertex.inner;
            fog = vertex.inner->fogProportion;
        } else {
            const int32_t point = m_patch.GridPointIndex(vertex.row, vertex.column);
            if (point < 0)
                return false;
            out.point = point;
            if (from->blend != 0)
                from = &PickTerrainCornerMaterial(*from, m_patch.m_cornerBlends[static_cast<size_t>(point)]);
            fog = from->fogProportion;
        }
        VertexMaterial& material = out.material;
        material.materialId = from->materialId;
        material.textureScale = from->textureScale;
        material.vertexColour = from->vertexColour;
        material.fogProportion = fog;
        material.property1 = from->property1;
        material.property2 = from->property2;
        return true;
    }

    // A grid point's packing is the build's; an inner point is packed here,
    // as it is emitted (the packing keeps the last two).
    [[gnu::always_inline]] void Emit(const Resolved& vertex, const TerrainVertex& summary, int32_t weight) {
        const TerrainPatch::PackedPoint* packed = nullptr;
        if (vertex.point >= 0) {
            packed = &m_patch.m_packedPoints[static_cast<size_t>(vertex.point)];
            m_patch.m_pointUsed[static_cast<size_t>(vertex.point)] = 1;
        } else
            packed = &m_patch.PackInnerPoint(vertex.inner->position, vertex.inner->normal);
        m_patch.EmitVertex(*packed, vertex.material, summary, weight);
    }

    template <typename Material>
    void LookUp(Material& material) {
        if (material.materialId == -1)
            return;
        const TerrainMaterialTableEntry* entry = m_patch.FindMaterial(material.materialId, m_lastId, m_lastEntry);
        if (entry == nullptr) {
            g_terrainWarnings.Warn("tile (%d, %d): material %d is not in the level's table: drawn untextured",
                                   static_cast<int>(m_row), static_cast<int>(m_column),
                                   static_cast<int>(material.materialId));
            material.materialId = -1;
            material.settingsSlot = 0;
            material.flag1 = 0;
            material.flag2 = 0;
            return;
        }
        material.settingsSlot = entry->settingsSlot;
        material.flag1 = entry->flag1;
        material.flag2 = entry->flag2;
    }

    TerrainPatch& m_patch;
    TerrainChunk& m_chunk;
    int32_t m_row;
    int32_t m_column;
    // Neighbouring vertices mostly share their material: the last id looked
    // up is kept.
    int32_t m_lastId = -1;
    const TerrainMaterialTableEntry* m_lastEntry = nullptr;
    bool m_added = false;
};

bool TerrainPatch::AddTile(int32_t row, int32_t column, TerrainTileRecord& tile, TerrainChunk& chunk) {
    TerrainOverlayShape* shape = tile.shape != nullptr ? tile.shape : TerrainOverlayShape::Get(0);
    if (shape->GetShapeType() == TERRAIN_OVERLAY_SHAPE_SQUARE && m_buildCachesValid) {
        // What the plain shape cuts: nothing without the base material.
        if (!IsMaterialPresent(&tile.baseMaterial))
            return false;
        if (AddPlainTile(row, column, tile, chunk))
            return true;
    }
    TileSink sink(*this, chunk, row, column);
    shape->CutTriangles(tile, tile.firstMaterialValid != 0 ? &tile.firstMaterial : nullptr,
                        tile.secondMaterialValid != 0 ? &tile.secondMaterial : nullptr, row, column, *this, sink);
    return sink.Added();
}

const TerrainMaterialTableEntry* TerrainPatch::FindMaterial(int32_t id, int32_t& lastId,
                                                            const TerrainMaterialTableEntry*& lastEntry) const {
    if (lastEntry != nullptr && id == lastId)
        return lastEntry;
    const auto entry = m_materials->find(id);
    if (entry == m_materials->end())
        return nullptr;
    lastId = id;
    lastEntry = &entry->second;
    return lastEntry;
}

bool TerrainPatch::AddPlainTile(int32_t row, int32_t column, const TerrainTileRecord& tile, TerrainChunk& chunk) {
    // The plain shape's two triangles, (k0, k0 - 1, k0 + 1) and (k0 - 1,
    // k0 - 2, k0 + 1) from corner k0 = the rotation, in the base material;
    // each corner as TerrainOverlayShape::MakeCornerVertex makes it: the
    // material it takes, then its table entry.
    struct Corner {
        TerrainOverlayMaterial material;
        const TerrainOverlayMaterial* chosen;
        const PackedPoint* packed;
        size_t point;
    };
    const int32_t k0 = TerrainWrap(tile.rotation);
    const int32_t order[4] = {k0, k0 + 3, k0 + 1, k0 + 2};
    Corner corners[4];
    int32_t lastId = -1;
    const TerrainMaterialTableEntry* lastEntry = nullptr;
    for (int i = 0; i < 4; ++i) {
        const int32_t* offset = kTerrainCornerOffsets[TerrainWrap(order[i])];
        const int32_t r = row + offset[0];
        const int32_t c = column + offset[1];
        const int32_t point = GridPointIndex(r, c);
        if (point < 0)
            return false;
        corners[i].point = static_cast<size_t>(point);
        corners[i].packed = &m_packedPoints[static_cast<size_t>(point)];
        TerrainOverlayMaterial& material = corners[i].material;
        // ChooseCornerMaterial's pick, from the point's blend by its index.
        const TerrainOverlayMaterial& base = tile.baseMaterial;
        corners[i].chosen =
            base.blend == 0 ? &base : &PickTerrainCornerMaterial(base, m_cornerBlends[static_cast<size_t>(point)]);
        material = *corners[i].chosen;
        // A vertex does not take these from its material; the table gives them.
        material.settingsSlot = 0;
        material.flag1 = 0;
        material.flag2 = 0;
        if (m_materials == nullptr || material.materialId == -1)
            continue;
        const TerrainMaterialTableEntry* entry = FindMaterial(material.materialId, lastId, lastEntry);
        if (entry == nullptr)
            return false;
        material.settingsSlot = entry->settingsSlot;
        material.flag1 = entry->flag1;
        material.flag2 = entry->flag2;
    }
    for (const Corner& corner : corners)
        m_pointUsed[corner.point] = 1;
    // Where no corner takes another material from its neighbours (most
    // plain tiles), the two triangles have the same three materials, looked
    // up alike, and so the same summary.
    const TerrainVertex first = TriangleSummary(corners[0].material, corners[1].material, corners[2].material);
    EmitVertex(*corners[2].packed, corners[2].material, first, 2);
    EmitVertex(*corners[1].packed, corners[1].material, first, 1);
    EmitVertex(*corners[0].packed, corners[0].material, first, 0);
    const bool same = corners[3].chosen == corners[0].chosen && corners[1].chosen == corners[0].chosen;
    const TerrainVertex second =
        same ? first : TriangleSummary(corners[1].material, corners[3].material, corners[2].material);
    EmitVertex(*corners[2].packed, corners[2].material, second, 2);
    EmitVertex(*corners[3].packed, corners[3].material, second, 1);
    EmitVertex(*corners[1].packed, corners[1].material, second, 0);
    m_triangleCount += 2;
    chunk.triangleCount += 2;
    return true;
}

TerrainPatch::PackedPoint TerrainPatch::PackPoint(const Vector3f& position, const Vector3f& normal, bool whole) const {
    const float tileSize = static_cast<float>(m_tileSize);
    PackedPoint packed;
    packed.bounds[0] = position.x - tileSize;
    packed.bounds[1] = position.y;
    packed.bounds[2] = position.z - tileSize;
    if (!whole) {
        packed.bounds[0] = Floor(packed.bounds[0]);
        packed.bounds[1] = Floor(packed.bounds[1]);
        packed.bounds[2] = Floor(packed.bounds[2]);
    }
    packed.position.x = ClampTo<int16_t>(packed.bounds[0] - static_cast<float>(kTerrainPositionOffset));
    packed.position.y = ClampTo<int16_t>(packed.bounds[1]);
    packed.position.z = ClampTo<int16_t>(packed.bounds[2] - static_cast<float>(kTerrainPositionOffset));
    packed.position.padding = 0;
    packed.normal[0] = ClampTo<int8_t>(normal.x * 127.0f);
    packed.normal[1] = ClampTo<int8_t>(normal.y * 127.0f);
    packed.normal[2] = ClampTo<int8_t>(normal.z * 127.0f);
    return packed;
}

const TerrainPatch::PackedPoint& TerrainPatch::PackInnerPoint(const Vector3f& position, const Vector3f& normal) {
    // The same bits in give the same packing out.
    for (const PackedInnerPoint& kept : m_innerPoints) {
        if (kept.valid && std::memcmp(&kept.position, &position, sizeof(position)) == 0 &&
            std::memcmp(&kept.normal, &normal, sizeof(normal)) == 0)
            return kept.packed;
    }
    PackedInnerPoint& slot = m_innerPoints[m_nextInnerPoint];
    m_nextInnerPoint ^= 1;
    slot.position = position;
    slot.normal = normal;
    slot.packed = PackPoint(position, normal);
    slot.valid = true;
    GrowBounds(slot.packed);
    return slot.packed;
}

[[gnu::always_inline]] inline void TerrainPatch::AddVertex(const TerrainOverlayVertex& source, const TerrainVertex& summary,
                                                           int32_t weight) {
    // A corner vertex takes its grid point's packing from the build's cache.
    const PackedPoint* packed = nullptr;
    if (source.gridPoint >= 0 && m_buildCachesValid && static_cast<size_t>(source.gridPoint) < m_packedPoints.size()) {
        packed = &m_packedPoints[static_cast<size_t>(source.gridPoint)];
        m_pointUsed[static_cast<size_t>(source.gridPoint)] = 1;
    } else
        packed = &PackInnerPoint(source.position, source.normal);
    EmitVertex(*packed, source.material, summary, weight);
}

[[gnu::always_inline]] inline void TerrainPatch::AddTriangle(const TerrainOverlayVertex& a,
                                                             const TerrainOverlayVertex& b,
                                                             const TerrainOverlayVertex& c, TerrainChunk& chunk) {
    const TerrainVertex summary = TriangleSummary(a.material, b.material, c.material);
    AddVertex(c, summary, 2);
    AddVertex(b, summary, 1);
    AddVertex(a, summary, 0);

    ++m_triangleCount;
    ++chunk.triangleCount;
}

int32_t TerrainPatch::FirstDefinedMaterialValue() const {
    if (m_materials == nullptr)
        return -1;
    for (const auto& [id, entry] : *m_materials) {
        if (entry.extraValue != -1)
            return entry.extraValue;
    }
    return -1;
}

Vector3f TerrainPatch::ComputeNormal(int32_t row, int32_t column) const {
    // The height difference of two neighbours; 0 when either is missing or
    // not present.
    auto difference = [](const TerrainTileRecord& a, const TerrainTileRecord& b) -> float {
        if (a.present == 0 || b.present == 0)
            return 0.0f;
        return static_cast<float>(a.height) - static_cast<float>(b.height);
    };
    auto differenceAt = [this, &difference](int32_t r0, int32_t c0, int32_t r1, int32_t c1) -> float {
        const TerrainTileRecord* a = FindTile(r0, c0);
        const TerrainTileRecord* b = FindTile(r1, c1);
        return a != nullptr && b != nullptr ? difference(*a, *b) : 0.0f;
    };
    float dx;
    float dz;
    const int32_t side = m_tilesPerSide + 2;
    if (row >= 1 && column >= 1 && row < side - 1 && column < side - 1) {
        // All four neighbours are in the grid (every point but the outer
        // rows and columns').
        const TerrainTileRecord* tile =
            &m_tiles[static_cast<size_t>(row) * static_cast<size_t>(side) + static_cast<size_t>(column)];
        const size_t below = static_cast<size_t>(side);
        dx = difference(*(tile - below), *(tile + below));
        dz = difference(*(tile - 1), *(tile + 1));
    } else {
        dx = differenceAt(row - 1, column, row + 1, column);
        dz = differenceAt(row, column - 1, row, column + 1);
    }
    if (row == 1 || row == m_tilesPerSide + 1)
        dx = 0.0f;
    if (column == 1 || column == m_tilesPerSide + 1)
        dz = 0.0f;
    const float dy = 2.0f * static_cast<float>(m_tileSize);
    const float length = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (length == 0.0f)
        return {0.0f, 0.0f, 0.0f};
    return {dx / length, dy / length, dz / length};
}

} // namespace zun::graphics
