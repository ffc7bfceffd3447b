#include "libs/graphics/kestrel7/terrain/TerrainOverlayShape.h"

#include "libs/graphics/kestrel7/terrain/BasicTerrainOverlayShape.h"
#include "libs/graphics/kestrel7/terrain/CornerTriTerrainOverlayShape.h"
#include "libs/graphics/kestrel7/terrain/HalfSquareTerrainOverlayShape.h"
#include "libs/graphics/kestrel7/terrain/TerrainPatch.h"
#include "libs/vmk/Assert.h"

#include <algorithm>
#include <array>
#include <memory>

namespace zun::graphics {

constinit WarningChannel g_terrainWarnings{"terrain"};

TerrainOverlayMaterial DefaultBlendMaterial() {
    TerrainOverlayMaterial material;
    material.materialId = -1;
    material.textureScale = 512.0f;
    material.colour = 0;
    material.vertexColour = 0;
    material.blend = 1;
    material.priority = -1;
    return material;
}


namespace {

// The fields a vertex takes from its material; the rest keep the defaults.
void TakeMaterial(TerrainOverlayMaterial& to, const TerrainOverlayMaterial& from) {
    to.materialId = from.materialId;
    to.textureScale = from.textureScale;
    to.colour = from.colour;
    to.vertexColour = from.vertexColour;
    to.tileValue = from.tileValue;
    to.fogProportion = from.fogProportion;
    to.property1 = from.property1;
    to.property2 = from.property2;
}

// The twelve shapes of one thread, made together on its first request and
// destroyed with the thread.
struct ThreadShapes {
    std::array<std::unique_ptr<TerrainOverlayShape>, TERRAIN_OVERLAY_SHAPE_COUNT> shapes;

    ThreadShapes() {
        shapes[0] = std::make_unique<SquareTerrainOverlayShape>(0);
        shapes[1] = std::make_unique<SquareTerrainOverlayShape>(1);
        shapes[2] = std::make_unique<BasicTerrainOverlayShape>(2, BasicTerrainOverlayShape::Selectors{1, 1, 0, 2}, 0.0f, 1.0f);
        shapes[3] = std::make_unique<BasicTerrainOverlayShape>(3, BasicTerrainOverlayShape::Selectors{1, 2, 0, 1}, 0.0f, 1.0f);
        shapes[4] = std::make_unique<BasicTerrainOverlayShape>(4, BasicTerrainOverlayShape::Selectors{2, 2, 0, 1}, 0.0f, 1.0f);
        shapes[5] = std::make_unique<BasicTerrainOverlayShape>(5, BasicTerrainOverlayShape::Selectors{2, 1, 0, 2}, 0.0f, 1.0f);
        shapes[6] = std::make_unique<HalfSquareTerrainOverlayShape>(6);
        shapes[7] = std::make_unique<CornerTriTerrainOverlayShape>(7, true);
        shapes[8] = std::make_unique<CornerTriTerrainOverlayShape>(8, false);
        shapes[9] = std::make_unique<BasicTerrainOverlayShape>(9, BasicTerrainOverlayShape::Selectors{1, 1, 2, 2}, -0.5f, 0.5f);
        shapes[10] = std::make_unique<BasicTerrainOverlayShape>(10, BasicTerrainOverlayShape::Selectors{2, 2, 1, 1}, -0.5f, 0.5f);
        shapes[11] = std::make_unique<BasicTerrainOverlayShape>(11, BasicTerrainOverlayShape::Selectors{2, 1, 1, 1}, 0.0f, 0.0f);
    }
};

} // namespace

TerrainOverlayShape* TerrainOverlayShape::Get(int32_t type) {
    thread_local ThreadShapes threadShapes;
    if (type < 0 || type >= TERRAIN_OVERLAY_SHAPE_COUNT) [[unlikely]] {
        g_terrainWarnings.Warn("overlay shape type %d is unknown: the tile is drawn plain", static_cast<int>(type));
        type = TERRAIN_OVERLAY_SHAPE_SQUARE;
    }
    return threadShapes.shapes[static_cast<size_t>(type)].get();
}

TerrainOverlayMaterial TerrainOverlayShape::GetBlendMaterial(const TerrainOverlayMaterial* first,
                                                             const TerrainOverlayMaterial* second) {
    TerrainOverlayMaterial blend = DefaultBlendMaterial();
    if (IsMaterialBlendable(first) && first->priority > blend.priority)
        blend = *first;
    if (IsMaterialBlendable(second) && second->priority > blend.priority)
        blend = *second;
    return blend;
}


TerrainOverlayVertex TerrainOverlayShape::MakeCornerVertex(int32_t row, int32_t column,
                                                           const TerrainOverlayMaterial& material,
                                                           const TerrainPatch& patch) {
    TerrainOverlayVertex vertex;
    const float tileSize = static_cast<float>(patch.GetTileSize());
    const int32_t point = patch.GridPointIndex(row, column);
    const Vector3f* normals = patch.FindBuildNormals();
    const TerrainCornerBlend* blends = patch.FindBuildCornerBlends();
    if (point >= 0 && normals != nullptr && blends != nullptr) {
        // While the patch builds: the point's record, normal and blend by
        // its index.
        const TerrainTileRecord& tile = patch.GetGridPointTile(point);
        vertex.position = {static_cast<float>(row) * tileSize,
                           tile.present != 0 ? static_cast<float>(tile.height) : 0.0f,
                           static_cast<float>(column) * tileSize};
        vertex.normal = normals[point];
        vertex.gridPoint = point;
        TakeMaterial(vertex.material, material.blend == 0 ? material : PickTerrainCornerMaterial(material, blends[point]));
        return vertex;
    }
    vertex.position = {static_cast<float>(row) * tileSize, static_cast<float>(patch.GetHeight(row, column)),
                       static_cast<float>(column) * tileSize};
    vertex.normal = patch.CalculateNormal(row, column);
    vertex.gridPoint = point;
    TakeMaterial(vertex.material, ChooseCornerMaterial(row, column, material, patch));
    return vertex;
}

const TerrainOverlayMaterial& TerrainOverlayShape::ChooseCornerMaterial(int32_t row, int32_t column,
                                                                        const TerrainOverlayMaterial& material,
                                                                        const TerrainPatch& patch) {
    if (material.blend == 0)
        return material;
    const TerrainCornerBlend* cached = patch.FindCornerBlend(row, column);
    return PickTerrainCornerMaterial(material, cached != nullptr ? *cached : ScanCornerBlend(row, column, patch));
}

namespace {

// One tile of a corner blend's scan (null: missing): its answer at
// `corner` replaces the holder at a higher priority.
[[gnu::always_inline]] inline void ScanCornerTile(TerrainCornerBlend& blend, bool& earlierPresent,
                                                  const TerrainTileRecord* tile, int32_t corner,
                                                  const TerrainPatch& patch) {
    if (tile == nullptr || tile->present == 0)
        return;
    if (tile->shape != nullptr) {
        // The plain shape (most tiles) shows its base material at every
        // corner.
        const TerrainOverlayMaterial* answer =
            tile->shape->GetShapeType() == TERRAIN_OVERLAY_SHAPE_SQUARE
                ? &tile->baseMaterial
                : tile->shape->GetCornerMaterial(*tile, tile->firstMaterialValid != 0 ? &tile->firstMaterial : nullptr,
                                                 tile->secondMaterialValid != 0 ? &tile->secondMaterial : nullptr,
                                                 corner, patch);
        if (IsMaterialBlendable(answer) && (blend.material == nullptr || answer->priority > blend.material->priority)) {
            blend.material = answer;
            blend.fromFirstPresent = !earlierPresent;
        }
    }
    earlierPresent = true;
}

} // namespace

TerrainCornerBlend TerrainOverlayShape::ScanCornerBlend(int32_t row, int32_t column, const TerrainPatch& patch) {
    // The four tiles sharing the point, each with the corner the point is of
    // that tile, in this order.
    TerrainCornerBlend blend;
    bool earlierPresent = false;
    const int32_t side = patch.GetTilesPerSide() + 2;
    if (row >= 1 && column >= 1 && row < side && column < side) {
        // All four are in the grid (every point but the first row's and
        // column's): read by offset.
        const TerrainTileRecord* tile = patch.FindTile(row, column);
        const size_t above = static_cast<size_t>(side);
        ScanCornerTile(blend, earlierPresent, tile, TERRAIN_CORNER_FIRST + 0, patch);
        ScanCornerTile(blend, earlierPresent, tile - above - 1, TERRAIN_CORNER_FIRST + 2, patch);
        ScanCornerTile(blend, earlierPresent, tile - 1, TERRAIN_CORNER_FIRST + 1, patch);
        ScanCornerTile(blend, earlierPresent, tile - above, TERRAIN_CORNER_FIRST + 3, patch);
        return blend;
    }
    const int32_t neighbours[4][3] = {
        {row, column, TERRAIN_CORNER_FIRST + 0},
        {row - 1, column - 1, TERRAIN_CORNER_FIRST + 2},
        {row, column - 1, TERRAIN_CORNER_FIRST + 1},
        {row - 1, column, TERRAIN_CORNER_FIRST + 3},
    };
    for (const auto& [r, c, corner] : neighbours)
        ScanCornerTile(blend, earlierPresent, patch.FindTile(r, c), corner, patch);
    return blend;
}

TerrainOverlayVertex TerrainOverlayShape::MakeInnerVertex(int32_t row, int32_t column, float a, float b,
                                                          const TerrainOverlayMaterial& material,
                                                          const TerrainPatch& patch) {
    return MakeInnerVertex(ComputeInnerPoint(row, column, a, b, patch), material);
}

namespace {

// The weighted sums of an inner point over its tile's four corner points.
struct CornerSums {
    bool allBelow = true;
    float heights = 0.0f;
    float raised = 0.0f;
    float fog = 0.0f;
    Vector3f normal;
};

// Adds one corner point (null: missing) with its weight and normal. An
// absent corner point counts with height 0 and no fog.
[[gnu::always_inline]] inline void AddCorner(CornerSums& sums, float weight, const TerrainTileRecord* tile,
                                             const Vector3f& n) {
    const bool present = tile != nullptr && tile->present != 0;
    const float height = present ? static_cast<float>(tile->height) : 0.0f;
    const float second = present ? static_cast<float>(tile->secondHeight) : 0.0f;
    if (weight > 0.0f && !(height < second))
        sums.allBelow = false;
    sums.heights += weight * height;
    sums.raised += weight * std::max(height, second);
    if (tile != nullptr)
        sums.fog += weight * tile->baseMaterial.fogProportion;
    sums.normal.x += weight * n.x;
    sums.normal.y += weight * n.y;
    sums.normal.z += weight * n.z;
}

} // namespace

TerrainOverlayShape::InnerPoint TerrainOverlayShape::ComputeInnerPoint(int32_t row, int32_t column, float a, float b,
                                                                       const TerrainPatch& patch) {
    // Corner points (r, c), (r + 1, c), (r + 1, c + 1), (r, c + 1), summed
    // in that order.
    const float weights[4] = {(1 - a) * (1 - b), (1 + a) * (1 - b), (1 + a) * (1 + b), (1 - a) * (1 + b)};

    // A missing corner point has its normal as the patch gives it. While the
    // patch builds, a tile inside the grid (all of them but its outer rows
    // and columns) reads its corner points' records and normals straight
    // from the grid and the build's normals.
    CornerSums sums;
    const int32_t side = patch.GetTilesPerSide() + 2;
    const Vector3f* buildNormals = patch.FindBuildNormals();
    if (buildNormals != nullptr && row >= 0 && column >= 0 && row + 1 < side && column + 1 < side) {
        const size_t below = static_cast<size_t>(side);
        const TerrainTileRecord* corner = patch.FindTile(row, column);
        const Vector3f* normals =
            buildNormals + static_cast<size_t>(row) * static_cast<size_t>(side) + static_cast<size_t>(column);
        AddCorner(sums, weights[0], corner, normals[0]);
        AddCorner(sums, weights[1], corner + below, normals[below]);
        AddCorner(sums, weights[2], corner + below + 1, normals[below + 1]);
        AddCorner(sums, weights[3], corner + 1, normals[1]);
    } else {
        const int32_t points[4][2] = {{row, column}, {row + 1, column}, {row + 1, column + 1}, {row, column + 1}};
        for (int i = 0; i < 4; ++i)
            AddCorner(sums, weights[i], patch.FindTile(points[i][0], points[i][1]),
                      patch.CalculateNormal(points[i][0], points[i][1]));
    }

    InnerPoint point;
    const float tileSize = static_cast<float>(patch.GetTileSize());
    point.position = {static_cast<float>(row) * tileSize + tileSize / 2.0f * (1.0f + a),
                      (sums.allBelow ? sums.heights : sums.raised) / 4.0f,
                      static_cast<float>(column) * tileSize + tileSize / 2.0f * (1.0f + b)};
    point.normal = {sums.normal.x / 4.0f, sums.normal.y / 4.0f, sums.normal.z / 4.0f};
    point.fogProportion = sums.fog / 4.0f;
    return point;
}

TerrainOverlayVertex TerrainOverlayShape::MakeInnerVertex(const InnerPoint& point,
                                                          const TerrainOverlayMaterial& material) {
    TerrainOverlayVertex vertex;
    vertex.position = point.position;
    vertex.normal = point.normal;
    TakeMaterial(vertex.material, material);
    vertex.material.fogProportion = point.fogProportion;
    return vertex;
}

TerrainOverlayVertex TerrainOverlayShape::MakeEdgeVertex(int32_t row, int32_t column, int32_t k,
                                                         const TerrainOverlayMaterial& material,
                                                         const TerrainPatch& patch) {
    return MakeInnerVertex(ComputeEdgePoint(row, column, k, patch), material);
}

TerrainOverlayShape::InnerPoint TerrainOverlayShape::ComputeEdgePoint(int32_t row, int32_t column, int32_t k,
                                                                      const TerrainPatch& patch) {
    const int32_t* offset = kTerrainDirectionOffsets[TerrainWrap(k)];
    return ComputeInnerPoint(row, column, static_cast<float>(offset[0]), static_cast<float>(offset[1]), patch);
}

namespace {

// Keeps the triangles in a list, three vertices each.
class TriangleListSink final : public TerrainTriangleSink {
public:
    TriangleListSink(TerrainOverlayShape::TriangleList& list, const TerrainPatch& patch)
        : m_list(list), m_patch(patch) {}
    void AddTriangle(const TerrainShapeVertex& a, const TerrainShapeVertex& b, const TerrainShapeVertex& c) override {
        m_list.push_back(a.Make(m_patch));
        m_list.push_back(b.Make(m_patch));
        m_list.push_back(c.Make(m_patch));
    }

private:
    TerrainOverlayShape::TriangleList& m_list;
    const TerrainPatch& m_patch;
};

} // namespace

const TerrainOverlayShape::TriangleList& TerrainOverlayShape::GetTriangles(TerrainTileRecord& tile,
                                                                           const TerrainOverlayMaterial* first,
                                                                           const TerrainOverlayMaterial* second,
                                                                           int32_t row, int32_t column,
                                                                           const TerrainPatch& patch) {
    m_triangles.clear();
    TriangleListSink sink(m_triangles, patch);
    CutTriangles(tile, first, second, row, column, patch, sink);
    return m_triangles;
}

void SquareTerrainOverlayShape::CutTriangles(TerrainTileRecord& tile, const TerrainOverlayMaterial* first,
                                             const TerrainOverlayMaterial* second, int32_t row, int32_t column,
                                             const TerrainPatch& /*patch*/, TerrainTriangleSink& sink) {
    const int32_t k0 = TerrainWrap(tile.rotation);
    if (m_shapeType == TERRAIN_OVERLAY_SHAPE_SQUARE) {
        if (!IsMaterialPresent(&tile.baseMaterial))
            return;
        const TerrainOverlayMaterial& material = tile.baseMaterial;
        const TerrainShapeVertex before = TerrainTileCorner(row, column, k0 - 1, material);
        const TerrainShapeVertex after = TerrainTileCorner(row, column, k0 + 1, material);
        sink.AddTriangle(TerrainTileCorner(row, column, k0, material), before, after);
        sink.AddTriangle(before, TerrainTileCorner(row, column, k0 - 2, material), after);
        return;
    }
    if (IsMaterialPresent(first)) {
        sink.AddTriangle(TerrainTileCorner(row, column, k0, *first), TerrainTileCorner(row, column, k0 - 1, *first),
                         TerrainTileCorner(row, column, k0 + 1, *first));
    }
    if (IsMaterialPresent(second)) {
        sink.AddTriangle(TerrainTileCorner(row, column, k0 - 1, *second), TerrainTileCorner(row, column, k0 - 2, *second),
                         TerrainTileCorner(row, column, k0 - 3, *second));
    }
}

const TerrainOverlayMaterial* SquareTerrainOverlayShape::GetCornerMaterial(const TerrainTileRecord& tile,
                                                                           const TerrainOverlayMaterial* first,
                                                                           const TerrainOverlayMaterial* second,
                                                                           int32_t corner,
                                                                           const TerrainPatch& /*patch*/) const {
    if (m_shapeType == TERRAIN_OVERLAY_SHAPE_SQUARE)
        return &tile.baseMaterial;
    switch (TerrainWrap(corner - TerrainWrap(tile.rotation))) {
    case 0:
        return first;
    case 2:
        return second;
    default:
        if (IsMaterialPresent(second) && (first == nullptr || (IsMaterialBlendable(second) && second->priority > first->priority)))
            return second;
        return first;
    }
}

} // namespace zun::graphics
