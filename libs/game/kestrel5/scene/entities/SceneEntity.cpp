#include "libs/game/kestrel5/scene/entities/SceneEntity.h"

#include "libs/game/kestrel5/scene/MapScene.h"
#include "libs/graphics/kestrel7/scenegraph/GraphNode.h"
#include "libs/math/primitives/ScreenProjection.h"
#include "libs/vmk/Assert.h"

#include <cstdio>

namespace zun::game {

namespace {

constexpr const char* g_kindNames[] = {
    "LOCATION",    "NPC",         "PLAYER",    "OBJECT",
    "SPOTANIM",    "PROJANIM",    "TERRAIN",   "WATER",
    "COMBINEDLOCATION", "LOCATIONCONTAINER", "MAPSQUARE", "LIGHTSOURCE",
    "COMBINEDLOCATIONSECTION", "HINTARROW", "HINTTRAIL", "WATERCONTAINER",
    "TERRAINIMPOSTOR", "HINTTRAILPOINT", "HINTARROWPOINTER",
};

// The one buffer of GetDebugText: the debug text allocates nothing.
char g_debugText[256];

} // namespace

uint32_t SceneEntity::s_audioFilterKey = 0x00FF0000u;

const char* GetSceneEntityTypeName(SceneEntityType kind)
{
    const auto index = uint32_t(kind);
    if (index >= sizeof(g_kindNames) / sizeof(g_kindNames[0])) {
        return "UNKNOWN";
    }
    return g_kindNames[index];
}

SceneEntity::SceneEntity(graphics::GraphNode* pNode, const vmk::shared_ptr<MapScene>& scene, SceneEntityType kind,
                         int32_t level)
    : m_pNode(pNode), m_kind(kind), m_level(level), m_scene(scene)
{
    if (m_pNode != nullptr) {
        m_pNode->SetUserData(this);
    }
    m_soundCallback = [this](int32_t& soundId, int32_t& loops, int32_t& volume, int32_t& volumePercent,
                             int32_t& range, int32_t& pitch) {
        PlayCallbackSound(soundId, loops, volume, volumePercent, range, pitch);
    };
}

SceneEntity::~SceneEntity()
{
    if (m_pNode != nullptr) {
        m_pNode->Detach();
    }
    StopAllSounds();
    m_scene.reset();
    m_soundCallback = nullptr;
    delete m_pNode;
    m_pNode = nullptr;
}

void SceneEntity::MarkDirty()
{
    if (m_requestedUpdate != m_processedUpdate) {
        return;
    }
    const uint32_t next = uint32_t(uint8_t(m_processedUpdate + 1));
    m_requestedUpdate = uint8_t(next < UPDATE_COUNTER_MAX ? next : UPDATE_COUNTER_MAX);
    if (m_pNode == nullptr) {
        return;
    }
    const graphics::GraphNode* pParent = m_pNode->GetParent();
    if (pParent != nullptr && pParent->GetUserData() != nullptr) {
        static_cast<SceneEntity*>(pParent->GetUserData())->MarkDirty();
    }
}

void SceneEntity::GetKindWeights(float& a, float& b) const
{
    const uint8_t flags = m_scene ? m_scene->m_entityDisplayFlags : 0;
    switch (m_kind) {
    case SceneEntityType::NPC:
        a = (flags & 2) != 0 ? 1.0f : 0.0f;
        b = 1.0f;
        break;
    case SceneEntityType::PLAYER:
        a = (flags & 1) != 0 ? 1.0f : 0.0f;
        b = 1.0f;
        break;
    case SceneEntityType::LOCATIONCONTAINER:
        a = (flags & 4) != 0 ? 10.0f : 0.0f;
        b = 10.0f;
        break;
    default:
        a = 0.0f;
        b = 1.0f;
        break;
    }
}

void SceneEntity::SetPosition(float x, float y, float z)
{
    m_pNode->SetPosition(Vector3(x, y, z));
}

const Vector3& SceneEntity::GetPosition() const
{
    return m_pNode->GetPosition();
}

Vector3& SceneEntity::GetPositionMutable()
{
    // The node hands out its position read-only; writers go through
    // SetPosition, which marks the node dirty.
    return const_cast<Vector3&>(m_pNode->GetPosition());
}

void SceneEntity::SetHeight(float y)
{
    m_pNode->SetHeight(y);
}

void SceneEntity::GetPositionXYZ(float& x, float& y, float& z) const
{
    const Vector3& position = m_pNode->GetPosition();
    x = position.x;
    y = position.y;
    z = position.z;
}

const Vector3& SceneEntity::GetWorldPosition() const
{
    return m_pNode->GetWorldPosition();
}

void SceneEntity::Update(const SceneUpdateContext&, float, const Matrix4x4&)
{
    UpdateSounds();
}

int32_t SceneEntity::GetBoundsHeight() const
{
    if (m_pNode == nullptr || !m_pNode->HasLocalAABB()) {
        return 0;
    }
    return int32_t(m_pNode->GetLocalAABB().GetMax().y);
}

const char* SceneEntity::GetDebugText() const
{
    std::snprintf(g_debugText, sizeof(g_debugText), "{ %s }", GetSceneEntityTypeName(m_kind));
    return g_debugText;
}

int32_t SceneEntity::GetSoundChannelId() const
{
    switch (m_kind) {
    case SceneEntityType::LOCATION:
        return 11;
    case SceneEntityType::NPC:
        return 10;
    case SceneEntityType::PLAYER:
        return 9;
    default:
        return 12;
    }
}

int32_t SceneEntity::GetSoundTypeId() const
{
    switch (m_kind) {
    case SceneEntityType::LOCATION:
        return 4;
    case SceneEntityType::SPOTANIM:
        return 7;
    default:
        return 5;
    }
}

const float* SceneEntity::GetSoundPosition() const
{
    return &m_pNode->GetWorldPosition().x;
}

int32_t SceneEntity::GetEffectiveLevel() const
{
    if (!m_scene || m_pNode == nullptr) {
        return m_level;
    }
    const Vector3& world = m_pNode->GetWorldPosition();
    const auto tileX = int32_t(world.x / float(TILE_UNITS));
    const auto tileZ = int32_t(world.z / float(TILE_UNITS));
    return m_level + (m_scene->m_grid.IsBridgeTile(tileX, tileZ) ? 1 : 0);
}

bool SceneEntity::IsCursorOver() const
{
    const MapScene* pScene = m_scene.get();
    ZUN_ASSERT(pScene != nullptr);
    const SceneView* pView = pScene->m_pView;
    if (pView == nullptr) {
        return false;
    }
    ScreenCircle circle = m_screenCircle;
    if (!circle.m_valid) {
        circle.Reset();
        ProjectBoundsToScreen(pScene->m_viewMatrix, pScene->m_projectionMatrix, pScene->m_viewProjectionMatrix,
                              pView->m_width, pView->m_height, m_pNode->GetWorldAABB(), circle);
        if (!circle.m_valid) {
            return false;
        }
    }
    return circle.Contains(int32_t(pView->m_cursorX), int32_t(pView->m_cursorY), 0);
}

bool SceneEntity::UpdateScreenBounds(const MapScene& scene)
{
    const int32_t width = scene.m_pView != nullptr ? scene.m_pView->m_width : 0;
    const int32_t height = scene.m_pView != nullptr ? scene.m_pView->m_height : 0;
    const AABB& box = m_pNode->GetWorldAABB();
    m_screenSegment.Reset();
    ProjectBoxAxisToScreen(scene.m_projectionMatrix, scene.m_viewProjectionMatrix, width, height, box,
                           m_screenSegment);
    m_screenCircle.Reset();
    ProjectBoundsToScreen(scene.m_viewMatrix, scene.m_projectionMatrix, scene.m_viewProjectionMatrix, width, height,
                          box, m_screenCircle);
    return m_screenCircle.m_valid;
}

void SceneEntity::PlayCallbackSound(int32_t soundId, int32_t loops, int32_t volume, int32_t volumePercent,
                                    int32_t range, int32_t pitch)
{
    SoundResourceManager* pManager = SoundResourceManager::TryInstance();
    if (pManager == nullptr) {
        return;
    }
    pManager->PlayEntitySound(*this, soundId, loops, volume, volumePercent, GetSoundChannelId(), range,
                              GetSoundPosition(), GetSoundTypeId(), pitch);
}

} // namespace zun::game
