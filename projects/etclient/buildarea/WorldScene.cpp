#include "projects/etclient/buildarea/WorldScene.h"

#include "libs/tidemark/quorl3/dash3d/World.h"
#include "libs/tidemark/quorl3/graphics/TypeCode.h"
#include "libs/tidemark/sv2lib/configdecoder/LocType.h"
#include "projects/etclient/buildarea/MinimapIcons.h"
#include "projects/etclient/clientbuild/ClientBuild.h"
#include "projects/etclient/entities/Projectile.h"
#include "projects/etclient/entities/SpotAnimEntity.h"
#include "projects/etclient/highlighting/HighlightManager.h"

#include <algorithm>
#include <cmath>

namespace zun {

namespace {

// The code of an effect drawn in the scene: it is never picked.
uint64_t EffectTypecode(int32_t fineX, int32_t fineZ, int32_t level)
{
    return tidemark::TypeCode::Make(fineX / 128, fineZ / 128, level, tidemark::TypeCode::KIND_OBJECT, true, 0);
}

int32_t FineOf(double value)
{
    if (!std::isfinite(value)) {
        return 0;
    }
    return int32_t(std::clamp(value, -1.0e9, 1.0e9));
}

} // namespace

void WorldScene::SetGroundObjStack(int32_t level, int32_t x, int32_t z, int32_t height,
                                   const vmk::shared_ptr<GroundObject>& top, uint64_t typecode,
                                   const vmk::shared_ptr<GroundObject>& second,
                                   const vmk::shared_ptr<GroundObject>& third, const GroundObjHighlight* pHighlight)
{
    (void)top;
    (void)second;
    (void)third;
    // The objects' models come with the object models; the stack stands on
    // the tile meanwhile, so it is drawn, picked and lifted onto what it
    // rests on, with the highlight of its winning object.
    m_world.AddGroundObject(level, x, z, height, {}, typecode, {}, {},
                            pHighlight != nullptr ? HighlightManager::ToRecord(*pHighlight)
                                                  : tidemark::HighlightRecord{});
}

void WorldScene::RemoveGroundObjStack(int32_t level, int32_t x, int32_t z)
{
    m_world.RemoveGroundObject(level, x, z);
}

bool WorldScene::GetLocAt(int32_t level, int32_t x, int32_t z, int32_t layer, LocSlot& slot)
{
    uint64_t typecode = 0;
    int32_t info = 0;
    switch (layer) {
    case 0:
        if (const auto wall = m_world.GetWall(level, x, z)) {
            typecode = wall->m_typecode;
            info = wall->m_info;
        }
        break;
    case 1:
        if (const auto decor = m_world.GetDecor(level, x, z)) {
            typecode = decor->m_typecode;
            info = decor->m_info;
        }
        break;
    case 2:
        if (const auto loc = m_world.GetLoc(level, x, z)) {
            typecode = loc->m_typecode;
            info = loc->m_info;
        }
        break;
    case 3:
        if (const auto decor = m_world.GetGroundDecor(level, x, z)) {
            typecode = decor->m_typecode;
            info = decor->m_info;
        }
        break;
    default:
        break;
    }
    if (typecode == 0) {
        return false;
    }
    // The low byte of info is shape + rotation * 64.
    slot.m_id = tidemark::TypeCode::GetId(typecode);
    slot.m_shape = info & 0x3f;
    slot.m_rotation = (info >> 6) & 3;
    return true;
}

void WorldScene::AnimateLoc(int32_t level, int32_t x, int32_t z, int32_t layer, int32_t part, int32_t locId,
                            int32_t shape, int32_t rotation, int32_t seqId)
{
    if (!m_locEntities || !m_world.IsInside(level, x, z)) {
        return;
    }
    vmk::shared_ptr<tidemark::ModelSource>* pSlot = nullptr;
    vmk::shared_ptr<tidemark::Wall> wall;
    vmk::shared_ptr<tidemark::WallDecor> decor;
    vmk::shared_ptr<tidemark::Loc> loc;
    vmk::shared_ptr<tidemark::GroundDecor> groundDecor;
    switch (layer) {
    case 0:
        wall = m_world.GetWall(level, x, z);
        if (wall) {
            pSlot = part == 0 ? &wall->m_modelA : part == 1 ? &wall->m_modelB : nullptr;
        }
        break;
    case 1:
        decor = m_world.GetDecor(level, x, z);
        if (decor) {
            pSlot = part == 0 ? &decor->m_modelA : part == 1 ? &decor->m_modelB : nullptr;
        }
        break;
    case 2:
        loc = m_world.GetLoc(level, x, z);
        if (loc && part == 0) {
            pSlot = &loc->m_model;
        }
        break;
    case 3:
        groundDecor = m_world.GetGroundDecor(level, x, z);
        if (groundDecor && part == 0) {
            pSlot = &groundDecor->m_model;
        }
        break;
    default:
        break;
    }
    // Only a part the scene has is replaced: a wall without a second model
    // keeps none.
    if (pSlot == nullptr || !*pSlot) {
        return;
    }
    vmk::shared_ptr<tidemark::ModelSource> entity = m_locEntities(locId, shape, rotation, level, x, z, seqId);
    if (entity) {
        *pSlot = std::move(entity);
    }
}

int32_t WorldScene::GetTileHeight(int32_t level, int32_t x, int32_t z)
{
    return m_world.GetCornerHeight(level, x, z);
}

int32_t WorldScene::GetTileFlags(int32_t level, int32_t x, int32_t z)
{
    return ClientBuild::GetTileFlags(level, x, z);
}

int32_t WorldScene::GetGroundHeight(int32_t fineX, int32_t fineZ, int32_t level)
{
    const int32_t tileX = fineX >> 7;
    const int32_t tileZ = fineZ >> 7;
    if (tileX < 0 || tileZ < 0 || tileX > 103 || tileZ > 103 || level < 0 || level > 3) {
        return 0;
    }
    int32_t heightLevel = level;
    if (level < 3 && (ClientBuild::GetTileFlags(1, tileX, tileZ) & 2) != 0) {
        ++heightLevel;
    }
    // Products in 64 bits: corner heights come from content.
    const int64_t inX = fineX & 127;
    const int64_t inZ = fineZ & 127;
    const int64_t h00 = m_world.GetCornerHeight(heightLevel, tileX, tileZ);
    const int64_t h10 = m_world.GetCornerHeight(heightLevel, tileX + 1, tileZ);
    const int64_t h01 = m_world.GetCornerHeight(heightLevel, tileX, tileZ + 1);
    const int64_t h11 = m_world.GetCornerHeight(heightLevel, tileX + 1, tileZ + 1);
    const int64_t south = (h00 * (128 - inX) + h10 * inX) >> 7;
    const int64_t north = (h01 * (128 - inX) + h11 * inX) >> 7;
    return static_cast<int32_t>((south * (128 - inZ) + north * inZ) >> 7);
}

void WorldScene::AddSpotAnimToScene(const vmk::shared_ptr<SpotAnimEntity>& pSpotAnim)
{
    if (!pSpotAnim) {
        return;
    }
    const SpotAnimEntity& spotAnim = *pSpotAnim;
    m_world.AddDynamicEntity(spotAnim.m_level, spotAnim.m_x, spotAnim.m_z, spotAnim.m_fineHeight, EFFECT_MARGIN,
                             vmk::static_pointer_cast<tidemark::ModelSource>(pSpotAnim), 0,
                             EffectTypecode(spotAnim.m_x, spotAnim.m_z, spotAnim.m_level), false);
}

void WorldScene::AddProjectileToScene(const vmk::shared_ptr<Projectile>& pProjectile)
{
    if (!pProjectile) {
        return;
    }
    const Projectile& projectile = *pProjectile;
    const int32_t x = FineOf(projectile.m_currentX);
    const int32_t z = FineOf(projectile.m_currentZ);
    m_world.AddDynamicEntity(projectile.m_level, x, z, FineOf(projectile.m_currentHeight), EFFECT_MARGIN,
                             vmk::static_pointer_cast<tidemark::ModelSource>(pProjectile), projectile.m_yaw,
                             EffectTypecode(x, z, projectile.m_level), false);
}

bool WorldScene::AreLocModelsReady(int32_t locId, int32_t shape)
{
    return ClientBuild::IsLocShapeReady(locId, shape);
}

void WorldScene::RemoveLoc(int32_t level, int32_t x, int32_t z, int32_t layer)
{
    switch (layer) {
    case 0: m_world.RemoveWall(level, x, z); break;
    case 1: m_world.RemoveDecor(level, x, z); break;
    case 2: m_world.RemoveLoc(level, x, z); break;
    case 3: m_world.RemoveGroundDecor(level, x, z); break;
    default: break;
    }
}

bool WorldScene::PlaceLoc(int32_t level, int32_t renderLevel, int32_t x, int32_t z, int32_t locId, int32_t rotation,
                          int32_t shape, CollisionMap& collision, LocInfo& placed)
{
    if (m_pBuildHost == nullptr) {
        return false;
    }
    const PlacedLoc loc =
        ClientBuild::PlaceChangedLoc(level, renderLevel, x, z, locId, rotation, shape, m_world, collision, *m_pBuildHost);
    if (loc.type == nullptr) {
        return false;
    }
    placed = LocInfo{loc.level, loc.x, loc.z, loc.layer, loc.type};
    return true;
}

void WorldScene::AddMinimapIcon(int32_t level, int32_t x, int32_t z, int32_t elementId)
{
    if (m_pIcons != nullptr) {
        m_pIcons->Add(level, x, z, elementId);
    }
}

void WorldScene::RemoveMinimapIcon(int32_t level, int32_t x, int32_t z, int32_t elementId)
{
    if (m_pIcons != nullptr) {
        m_pIcons->Remove(level, x, z, elementId);
    }
}

} // namespace zun
