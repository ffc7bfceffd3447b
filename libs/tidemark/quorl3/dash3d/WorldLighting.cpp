// Lighting of the scene's unlit models with the normals of the neighbours
// they touch, so that seams between pieces light smoothly and the faces
// buried between them are dropped.

#include "libs/tidemark/quorl3/dash3d/ModelLit.h"
#include "libs/tidemark/quorl3/dash3d/ModelUnlit.h"
#include "libs/tidemark/quorl3/dash3d/World.h"

namespace zun::tidemark {

namespace {

bool IsUnlitModel(const vmk::shared_ptr<ModelSource>& model)
{
    return model && model->IsUnlit();
}

ModelUnlit& AsUnlit(ModelSource& model)
{
    return static_cast<ModelUnlit&>(model);
}

// The model's lit copy in place of the unlit one.
void LightInPlace(vmk::shared_ptr<ModelSource>& model, int32_t lx, int32_t ly, int32_t lz)
{
    ModelUnlit& unlit = AsUnlit(*model);
    vmk::shared_ptr<ModelLit> lit = unlit.Light(unlit.m_ambient, unlit.m_contrast, lx, ly, lz);
    model = vmk::static_pointer_cast<ModelSource>(lit);
}

// The average of a square's four corner heights, truncated toward zero.
int32_t AverageCornerHeight(const World& world, int32_t level, int32_t x, int32_t z)
{
    const int32_t sum = world.GetCornerHeight(level, x, z) + world.GetCornerHeight(level, x + 1, z) +
                        world.GetCornerHeight(level, x + 1, z + 1) + world.GetCornerHeight(level, x, z + 1);
    return sum / 4;
}

} // namespace

void World::LightModels(int32_t lx, int32_t ly, int32_t lz)
{
    // In index order: a model lit earlier no longer merges with the next.
    // Lighting changes models, never squares.
    ForEachSquare([&](int32_t level, int32_t x, int32_t z, Square& square) {
        if (square.m_wall && IsUnlitModel(square.m_wall->m_modelA)) {
            Wall& wall = *square.m_wall;
            MergeLocNormals(*wall.m_modelA, level, x, z, 1, 1);
            if (IsUnlitModel(wall.m_modelB)) {
                MergeLocNormals(*wall.m_modelB, level, x, z, 1, 1);
                AsUnlit(*wall.m_modelA).MergeNormals(AsUnlit(*wall.m_modelB), 0, 0, 0, false);
                LightInPlace(wall.m_modelB, lx, ly, lz);
            }
            LightInPlace(wall.m_modelA, lx, ly, lz);
        }
        for (int32_t i = 0; i < square.m_locCount; ++i) {
            Loc& entry = *square.m_locs[i];
            if (IsUnlitModel(entry.m_model)) {
                MergeLocNormals(*entry.m_model, level, x, z, entry.m_maxX - entry.m_minX + 1,
                                entry.m_maxZ - entry.m_minZ + 1);
                LightInPlace(entry.m_model, lx, ly, lz);
            }
        }
        if (square.m_groundDecor && IsUnlitModel(square.m_groundDecor->m_model)) {
            GroundDecor& decor = *square.m_groundDecor;
            MergeGroundDecorNormals(*decor.m_model, level, x, z);
            LightInPlace(decor.m_model, lx, ly, lz);
        }
    });
}

void World::MergeLocNormals(ModelSource& model, int32_t level, int32_t tileX, int32_t tileZ, int32_t sizeX,
                            int32_t sizeZ)
{
    if (!model.IsUnlit()) {
        return;
    }
    ModelUnlit& self = AsUnlit(model);
    const int32_t ownHeight = AverageCornerHeight(*this, level, tileX, tileZ);
    for (int32_t pass = 0; pass < 2; ++pass) {
        const bool hide = pass == 0;
        const int32_t passLevel = level + pass;
        if (passLevel < 0 || passLevel >= m_levels) {
            continue;
        }
        const int32_t firstX = hide ? tileX : tileX - 1;
        for (int32_t x = firstX; x <= tileX + sizeX; ++x) {
            if (x < 0 || x >= m_width) {
                continue;
            }
            for (int32_t z = tileZ - 1; z <= tileZ + sizeZ; ++z) {
                if (z < 0 || z >= m_height) {
                    continue;
                }
                // Its own squares and the square south of its first column.
                if (hide && x < tileX + sizeX && z < tileZ + sizeZ && (z >= tileZ || x == tileX)) {
                    continue;
                }
                const Square* pSquare = SquareAt(passLevel, x, z);
                if (pSquare == nullptr) {
                    continue;
                }
                const int32_t dy = AverageCornerHeight(*this, passLevel, x, z) - ownHeight;
                if (pSquare->m_wall) {
                    const Wall& wall = *pSquare->m_wall;
                    const int32_t dx = (x - tileX) * 128 + (1 - sizeX) * 64;
                    const int32_t dz = (z - tileZ) * 128 + (1 - sizeZ) * 64;
                    if (IsUnlitModel(wall.m_modelA)) {
                        self.MergeNormals(AsUnlit(*wall.m_modelA), dx, dy, dz, hide);
                    }
                    if (IsUnlitModel(wall.m_modelB)) {
                        self.MergeNormals(AsUnlit(*wall.m_modelB), dx, dy, dz, hide);
                    }
                }
                for (int32_t i = 0; i < pSquare->m_locCount; ++i) {
                    const Loc& entry = *pSquare->m_locs[i];
                    if (!IsUnlitModel(entry.m_model) || entry.m_model.get() == &model) {
                        continue;
                    }
                    const int32_t ex = entry.m_maxX - entry.m_minX + 1;
                    const int32_t ez = entry.m_maxZ - entry.m_minZ + 1;
                    self.MergeNormals(AsUnlit(*entry.m_model), (entry.m_minX - tileX) * 128 + (ex - sizeX) * 64, dy,
                                      (entry.m_minZ - tileZ) * 128 + (ez - sizeZ) * 64, hide);
                }
            }
        }
    }
}

void World::MergeGroundDecorNormals(ModelSource& model, int32_t level, int32_t x, int32_t z)
{
    if (!model.IsUnlit() || level < 0 || level >= m_levels) {
        return;
    }
    static constexpr int32_t NEIGHBOURS[4][2] = {{1, 0}, {0, 1}, {1, 1}, {1, -1}};
    for (const auto& step : NEIGHBOURS) {
        const int32_t nx = x + step[0];
        const int32_t nz = z + step[1];
        if (nx < 0 || nz < 0 || nx >= m_width || nz >= m_height) {
            continue;
        }
        const Square* pSquare = SquareAt(level, nx, nz);
        if (pSquare == nullptr || !pSquare->m_groundDecor || !IsUnlitModel(pSquare->m_groundDecor->m_model)) {
            continue;
        }
        AsUnlit(model).MergeNormals(AsUnlit(*pSquare->m_groundDecor->m_model), step[0] * 128, 0, step[1] * 128,
                                    true);
    }
}

} // namespace zun::tidemark
