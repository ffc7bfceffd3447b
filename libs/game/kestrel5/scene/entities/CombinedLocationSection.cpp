#include "libs/game/kestrel5/scene/entities/CombinedLocationSection.h"

#include "libs/game/kestrel5/config/loctype/LocShape.h"
#include "libs/game/kestrel5/config/loctype/LocType.h"
#include "libs/game/kestrel5/scene/MapScene.h"
#include "libs/game/kestrel5/scene/SceneWarnings.h"
#include "libs/game/kestrel5/scene/entities/CombinedLocation.h"
#include "libs/graphics/kestrel7/model/GeometryBatchInstance.h"
#include "libs/graphics/kestrel7/model/Model.h"
#include "libs/graphics/kestrel7/model/ModelPickQuery.h"
#include "libs/graphics/kestrel7/scenegraph/GraphNode.h"
#include "libs/graphics/primitive/debugbasic/DebugPrimitiveCollector.h"
#include "libs/graphics/primitive/debugbasic/DebugPrimitiveCollectorBasic.h"
#include "libs/vmk/Assert.h"
#include "libs/vmk/pool/MakeSharedPool.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <vector>

namespace zun::game {

bool CombinedLocationSection::s_pickDebug = false;

namespace {

constexpr uint8_t SHAPE_CENTREPIECE_STRAIGHT = 10;

int16_t ClampOffset(int32_t value, const char* name, int32_t tileX, int32_t tileZ)
{
    constexpr int32_t low = std::numeric_limits<int16_t>::min();
    constexpr int32_t high = std::numeric_limits<int16_t>::max();
    if (value < low || value > high) {
        g_sceneWarnings.Warn("Combined location section at tile %d,%d: %s %d is outside 16 bits; clamped", tileX,
                             tileZ, name, value);
    }
    return int16_t(std::clamp(value, low, high));
}

} // namespace

CombinedLocationSection::CombinedLocationSection(graphics::GraphNode* pNode, const vmk::shared_ptr<MapScene>& scene,
                                                 int32_t level, int32_t tileX, int32_t tileZ,
                                                 const vmk::shared_ptr<LocType>& locationType,
                                                 const Placement& placement, uint8_t noTerrainFlag,
                                                 int32_t heightMapFineOffset, int32_t heightMapFineOffsetGroundDecor,
                                                 const AABB& localBounds, int32_t decorOffset)
    : LocationBase(pNode, scene, level, LocationClass::COMBINED_LOCATION_SECTION)
    , m_tileX(tileX)
    , m_tileZ(tileZ)
    , m_locationType(locationType)
    , m_shape(placement.shape)
    , m_rotation(placement.rotation)
    , m_transform(placement.transform)
    , m_noTerrainFlag(noTerrainFlag)
    , m_heightMapFineOffset(ClampOffset(heightMapFineOffset, "heightMapFineOffset", tileX, tileZ))
    , m_heightMapFineOffsetGroundDecor(
          ClampOffset(heightMapFineOffsetGroundDecor, "heightMapFineOffsetGroundDecor", tileX, tileZ))
    , m_decorOffset(int16_t(decorOffset))
{
    m_kind = SceneEntityType::COMBINEDLOCATIONSECTION;
    ZUN_ASSERT_MSG(m_locationType != nullptr, "m_locationType != nullptr");
    ZUN_ASSERT_MSG(m_heightMapFineOffsetGroundDecor == m_locationType->GetRaiseObjectGroundDecor(m_shape),
                   "heightMapFineOffsetGroundDecor == m_locationType->GetRaiseObjectGroundDecor(m_shape)");
    if (m_pNode != nullptr) {
        // A member without geometry has no bounds to give.
        if (localBounds.IsValid()) {
            m_pNode->SetLocalAABB(localBounds);
        }
        m_pNode->SetOwnerFlag(!m_locationType->m_hasParticles);
    }
}

CombinedLocationSection::~CombinedLocationSection()
{
    m_locationType = nullptr;
}

vmk::shared_ptr<CombinedLocationSection>
CombinedLocationSection::Create(graphics::GraphNode* pNode, const vmk::shared_ptr<MapScene>& scene, int32_t level,
                                int32_t tileX, int32_t tileZ, const vmk::shared_ptr<LocType>& locationType,
                                const Placement& placement, uint8_t noTerrainFlag, int32_t heightMapFineOffset,
                                int32_t heightMapFineOffsetGroundDecor, const AABB& localBounds, int32_t decorOffset)
{
    return MakeSharedPool<CombinedLocationSection, POOL_CAPACITY>::Create(
        pNode, scene, level, tileX, tileZ, locationType, placement, noTerrainFlag, heightMapFineOffset,
        heightMapFineOffsetGroundDecor, localBounds, decorOffset);
}

bool CombinedLocationSection::ApplyHeightOffsets(int32_t mode)
{
    if (mode == 0) {
        return true;
    }
    ZUN_ASSERT_MSG(m_locationType != nullptr, "m_locationType != nullptr");
    if (m_noTerrainFlag != 0 || m_scene == nullptr) {
        return true;
    }
    const bool centrepiece = m_shape == SHAPE_CENTREPIECE_STRAIGHT || m_shape == LocShape::CENTREPIECE_DIAGONAL;
    const bool raises = (centrepiece && m_locationType->m_raiseCentrepiece == 1) ||
                        (m_shape == LocShape::GROUNDDECOR && m_locationType->m_raiseGroundDecor != 0);
    if (!raises) {
        return true;
    }
    const bool add = mode == HEIGHT_OFFSETS_ADD;
    if (add != (m_offsetsWithdrawn != 0)) {
        return true;
    }
    m_offsetsWithdrawn = add ? 0 : 1;
    const int32_t width = m_locationType->GetRotatedWidth(m_rotation);
    const int32_t length = m_locationType->GetRotatedLength(m_rotation);
    if (add) {
        m_scene->m_grid.AddHeightOffsets(GetEffectiveLevel(), m_tileX, m_tileZ, width, length,
                                         m_heightMapFineOffsetGroundDecor, m_heightMapFineOffset);
    } else {
        m_scene->m_grid.RemoveHeightOffsets(GetEffectiveLevel(), m_tileX, m_tileZ, width, length,
                                            m_heightMapFineOffsetGroundDecor, m_heightMapFineOffset);
    }
    return true;
}

bool CombinedLocationSection::PickModelTriangles(graphics::ModelPickQuery& query) const
{
    ZUN_ASSERT_MSG(UsesTrianglePicking(), "UsesTrianglePicking()");
    graphics::GraphNode* pParentNode = m_pNode != nullptr ? m_pNode->GetParent() : nullptr;
    auto* pParent = pParentNode != nullptr ? static_cast<SceneEntity*>(pParentNode->GetUserData()) : nullptr;
    if (pParent == nullptr || pParent->GetKind() != SceneEntityType::COMBINEDLOCATION) {
        return false;
    }
    const auto& parent = static_cast<const CombinedLocation&>(*pParent);
    const graphics::Model* pModel = parent.GetModel().get();
    if (pModel == nullptr) {
        return false;
    }
    std::vector<graphics::GeometryBatchInstance*> instances;
    instances.reserve(pModel->GetGeometryInstances().size());
    for (const auto& instance : pModel->GetGeometryInstances()) {
        instances.push_back(instance.get());
    }
    bool hit = false;
    for (const CombinedLocationEntry& entry : parent.GetEntries()) {
        if (entry.m_section.get() == this &&
            query.TestModel(pModel->GetWorldTransform(), instances, 0, entry.m_partId)) {
            hit = true;
        }
    }
    return hit;
}

bool CombinedLocationSection::UsesTrianglePicking() const
{
    return m_locationType != nullptr && m_locationType->m_pickingShape == 0;
}

void CombinedLocationSection::CollectForPicking(MapScene& scene)
{
    if (m_hidden != 0 || m_roofHidden != 0 || m_pNode == nullptr) {
        return;
    }
    ZUN_ASSERT_MSG(m_locationType != nullptr, "m_locationType != nullptr");
    if (m_locationType->m_interaction != 1 || !UpdateScreenBounds(scene)) {
        return;
    }
    if (s_pickDebug) {
        if (graphics::DebugPrimitiveCollector* pCollector = graphics::DebugPrimitiveCollectorBasic::GetCollector("")) {
            const float centre[2] = {float(m_screenCircle.m_x + scene.m_screenOffset[0]),
                                     float(m_screenCircle.m_y + scene.m_screenOffset[1])};
            pCollector->AddScreenCircles(centre, 1, {0x40FFFF00u, 0}, float(m_screenCircle.m_radius));
            char text[64];
            std::snprintf(text, sizeof(text), "Pick[CombinedLocationSection ID:%d]", m_locationType->GetMyID());
            pCollector->AddText(m_pNode->GetWorldAABB().GetCentre(), text, {0xFFFFFF00u, 0});
        }
    }
    vmk::shared_ptr<LocationBase> self = weak_from_this().lock();
    ZUN_ASSERT_MSG(self != nullptr, "self != nullptr");
    scene.AddPickCandidate(self);
}

void CombinedLocationSection::StartHighlightFlash(int32_t cycle)
{
    HighlightState::StartFlash(m_highlight, uint32_t(cycle));
}

void CombinedLocationSection::SetHighlightCycle(int32_t cycle)
{
    m_highlight.m_cycle = uint32_t(cycle);
}

void CombinedLocationSection::SetHighlight(int32_t cycle, bool force, int32_t value)
{
    if (m_scene == nullptr || m_locationType == nullptr) {
        return;
    }
    const HighlightSettings settings = m_scene->m_pView != nullptr ? m_scene->m_pView->m_highlight : HighlightSettings();
    HighlightState::Mark(m_highlight, settings, uint32_t(cycle), force, value, m_locationType->m_noHighlight);
}

int32_t CombinedLocationSection::GetLocationTypeId() const
{
    return m_locationType != nullptr ? m_locationType->GetMyID() : -1;
}

int32_t CombinedLocationSection::GetRotatedLength() const
{
    return m_locationType->GetRotatedLength(m_rotation);
}

int32_t CombinedLocationSection::GetRotatedWidth() const
{
    return m_locationType->GetRotatedWidth(m_rotation);
}

} // namespace zun::game
