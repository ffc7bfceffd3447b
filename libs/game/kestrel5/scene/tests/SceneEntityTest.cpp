// The entity base: its update counters and the mark that travels to the
// containing entity, the kind table, the level on bridge tiles, the bounds
// height, the kind weights and the sound callback without a manager; the
// water entity's update and its hold on its patch.

#include "libs/game/kestrel5/scene/entities/SceneEntity.h"

#include "libs/game/kestrel5/audio/SoundResourceManager.h"
#include "libs/game/kestrel5/scene/entities/Water.h"
#include "libs/game/kestrel5/scene/tests/SceneBuilders.h"
#include "libs/graphics/kestrel7/water/WaterPatch.h"
#include "libs/math/primitives/ScreenProjection.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace zun::game {
namespace {

using testing_scene::NewNode;
using testing_scene::SceneHolder;

// Counts the marks that reach it.
class MarkCounter final : public SceneEntity {
public:
    using SceneEntity::SceneEntity;
    void MarkDirty() override
    {
        ++m_marks;
        SceneEntity::MarkDirty();
    }
    int m_marks = 0;
};

TEST(SceneEntityTest, NewEntityHasItsDefaults)
{
    SceneEntity entity(NewNode(), nullptr, SceneEntityType::NPC, 2);
    EXPECT_EQ(entity.GetRequestedUpdate(), 6);
    EXPECT_EQ(entity.GetProcessedUpdate(), 6);
    EXPECT_EQ(entity.GetRoofLevel(), -1);
    EXPECT_FALSE(entity.IsBuilt());
    EXPECT_TRUE(entity.HasGeometry());
    EXPECT_TRUE(entity.IsRenderable());
    EXPECT_EQ(entity.GetNearWaterFlag(), 1);
    EXPECT_FALSE(entity.GetScreenCircle().m_valid);
    EXPECT_EQ(entity.QueryHookE(), -1);
    EXPECT_EQ(entity.GetAudioFilterKey(), 0x00FF0000u);
    EXPECT_EQ(entity.GetNode()->GetUserData(), &entity);
    // Without a scene the level is the entity's own.
    EXPECT_EQ(entity.GetEffectiveLevel(), 2);
}

TEST(SceneEntityTest, MarkDirtyCountsOnceAndReachesTheParentsOwner)
{
    MarkCounter parent(NewNode(), nullptr, SceneEntityType::MAPSQUARE, 0);
    auto child = std::make_unique<SceneEntity>(NewNode(0), nullptr, SceneEntityType::LOCATION, 0);
    parent.GetNode()->AddChild(child->GetNode());

    // Up to date at 6/6: the counters stay, the mark still goes up.
    child->MarkDirty();
    EXPECT_EQ(child->GetRequestedUpdate(), 6);
    EXPECT_EQ(child->GetProcessedUpdate(), 6);
    EXPECT_EQ(parent.m_marks, 1);

    // A builder applied new content: 0/0, then one mark gives 1/0.
    child->SetUpdateCounters(0, 0);
    child->MarkDirty();
    EXPECT_EQ(child->GetRequestedUpdate(), 1);
    EXPECT_EQ(child->GetProcessedUpdate(), 0);
    EXPECT_EQ(parent.m_marks, 2);

    // Already marked: nothing changes and nothing travels.
    child->MarkDirty();
    child->MarkDirty();
    EXPECT_EQ(child->GetRequestedUpdate(), 1);
    EXPECT_EQ(parent.m_marks, 2);

    // A processed counter of 255 wraps to 0.
    child->SetUpdateCounters(255, 255);
    child->MarkDirty();
    EXPECT_EQ(child->GetRequestedUpdate(), 0);

    // The child leaves with its node when it goes first.
    child.reset();
    EXPECT_EQ(parent.GetNode()->GetChildCount(), 0u);
}

TEST(SceneEntityTest, DebugTextNamesTheKind)
{
    struct Case {
        int32_t m_kind;
        const char* m_text;
    };
    const Case cases[] = {
        {0, "{ LOCATION }"},          {8, "{ COMBINEDLOCATION }"}, {18, "{ HINTARROWPOINTER }"},
        {19, "{ UNKNOWN }"},          {-1, "{ UNKNOWN }"},
    };
    for (const Case& c : cases) {
        SceneEntity entity(NewNode(0), nullptr, SceneEntityType(c.m_kind), 0);
        EXPECT_EQ(std::string(entity.GetDebugText()), c.m_text) << c.m_kind;
    }
}

TEST(SceneEntityTest, SoundIdsAndWeightsFollowTheKind)
{
    SceneHolder holder(0, 0, 0, 0);
    holder.m_scene->m_entityDisplayFlags = 2;
    struct Case {
        SceneEntityType m_kind;
        int32_t m_channel;
        int32_t m_type;
        float m_a;
        float m_b;
    };
    const Case cases[] = {
        {SceneEntityType::LOCATION, 11, 4, 0.0f, 1.0f},
        {SceneEntityType::NPC, 10, 5, 1.0f, 1.0f},
        {SceneEntityType::PLAYER, 9, 5, 0.0f, 1.0f},
        {SceneEntityType::SPOTANIM, 12, 7, 0.0f, 1.0f},
        {SceneEntityType::LOCATIONCONTAINER, 12, 5, 0.0f, 10.0f},
    };
    for (const Case& c : cases) {
        SceneEntity entity(NewNode(0), holder.m_scene, c.m_kind, 0);
        EXPECT_EQ(entity.GetSoundChannelId(), c.m_channel);
        EXPECT_EQ(entity.GetSoundTypeId(), c.m_type);
        float a = -1.0f;
        float b = -1.0f;
        entity.GetKindWeights(a, b);
        EXPECT_EQ(a, c.m_a);
        EXPECT_EQ(b, c.m_b);
    }
}

TEST(SceneEntityTest, LevelZeroOnABridgeTileIsLevelOne)
{
    SceneHolder holder(0, 0, 1, 1);
    MapSquare& square = holder.AddSquare(1, 0);
    // Level 1's flags carry the bridge bit at tile (64 + 3, 5).
    auto grid = vmk::make_shared<Terrain::TileFlagGrid>(size_t(Terrain::GRID_SIZE),
                                                        vmk::vector<uint8_t>(size_t(Terrain::GRID_SIZE), 0));
    testing_scene::SetTileFlags(grid, 3, 5, 2);
    square.GetTerrain()->SetTileFlagGrid(1, grid);

    SceneEntity onBridge(NewNode(0), holder.m_scene, SceneEntityType::LOCATION, 0);
    onBridge.SetPosition((64 + 3) * 512.0f + 100.0f, 0.0f, 5 * 512.0f + 511.0f);
    EXPECT_EQ(onBridge.GetEffectiveLevel(), 1);

    SceneEntity beside(NewNode(0), holder.m_scene, SceneEntityType::LOCATION, 0);
    beside.SetPosition((64 + 4) * 512.0f, 0.0f, 5 * 512.0f);
    EXPECT_EQ(beside.GetEffectiveLevel(), 0);
}

TEST(SceneEntityTest, BoundsHeightNeedsLocalBounds)
{
    SceneEntity entity(NewNode(0), nullptr, SceneEntityType::LOCATION, 0);
    entity.SetPosition(100.0f, 900.0f, 100.0f);
    EXPECT_EQ(entity.GetBoundsHeight(), 0);
    entity.GetNode()->SetLocalAABB(AABB(Vector3(0.0f, -5.0f, 0.0f), Vector3(1.0f, 37.9f, 1.0f)));
    EXPECT_EQ(entity.GetBoundsHeight(), 37);
}

// An entity whose stored circle the test sets.
class CircleEntity final : public SceneEntity {
public:
    using SceneEntity::SceneEntity;
    void StoreCircle(const ScreenCircle& circle) { m_screenCircle = circle; }
};

TEST(SceneEntityTest, CursorTestUsesTheStoredCircleInWholePixels)
{
    SceneHolder holder(0, 0, 0, 0);
    holder.m_view.m_width = 200;
    holder.m_view.m_height = 100;
    CircleEntity entity(NewNode(0), holder.m_scene, SceneEntityType::LOCATION, 0);
    entity.StoreCircle(ScreenCircle{100, 50, 10, true});
    struct Case {
        float m_x, m_y;
        bool m_over;
    };
    const Case cases[] = {{100.0f, 50.0f, true}, {110.9f, 50.0f, true}, {111.0f, 50.0f, false},
                          {100.0f, 39.5f, false}, {107.0f, 57.0f, true}, {108.0f, 58.0f, false}};
    for (const Case& c : cases) {
        holder.m_view.m_cursorX = c.m_x;
        holder.m_view.m_cursorY = c.m_y;
        EXPECT_EQ(entity.IsCursorOver(), c.m_over) << c.m_x << ", " << c.m_y;
    }
}

TEST(SceneEntityTest, CursorTestWithoutStoredCircleProjectsWithoutStoring)
{
    SceneHolder holder(0, 0, 0, 0);
    holder.m_view.m_width = 200;
    holder.m_view.m_height = 100;
    holder.m_view.m_cursorX = 100.0f;
    holder.m_view.m_cursorY = 50.0f;
    SceneEntity entity(NewNode(0), holder.m_scene, SceneEntityType::LOCATION, 0);
    // A small box ahead of an identity camera.
    entity.GetNode()->SetLocalAABB(AABB(Vector3(-0.1f, -0.1f, 0.4f), Vector3(0.1f, 0.1f, 0.6f)));
    ScreenCircle expected;
    ProjectBoundsToScreen(holder.m_scene->m_viewMatrix, holder.m_scene->m_projectionMatrix,
                          holder.m_scene->m_viewProjectionMatrix, 200, 100, entity.GetNode()->GetWorldAABB(),
                          expected);
    EXPECT_EQ(entity.IsCursorOver(), expected.m_valid && expected.Contains(100, 50, 0));
    EXPECT_FALSE(entity.GetScreenCircle().m_valid);
    // UpdateScreenBounds stores the same circle.
    EXPECT_EQ(entity.UpdateScreenBounds(*holder.m_scene), expected.m_valid);
    EXPECT_EQ(entity.GetScreenCircle().m_x, expected.m_x);
    EXPECT_EQ(entity.GetScreenCircle().m_radius, expected.m_radius);
}

TEST(SceneEntityTest, SoundCallbackDoesNothingWithoutAManager)
{
    ASSERT_EQ(SoundResourceManager::TryInstance(), nullptr);
    SceneEntity entity(NewNode(0), nullptr, SceneEntityType::LOCATION, 0);
    int32_t values[6] = {5, 1, 255, -1, 10, 256};
    entity.GetSoundCallback()(values[0], values[1], values[2], values[3], values[4], values[5]);
    for (uint32_t slot = 0; slot < SoundEmitter::SLOTS; ++slot) {
        EXPECT_EQ(entity.GetSlot(slot), nullptr);
    }
}

TEST(WaterEntityTest, UpdateTimesThePatchItHolds)
{
    auto water = Water::Create(NewNode(0), nullptr, 0);
    EXPECT_EQ(water->GetKind(), SceneEntityType::WATER);
    EXPECT_TRUE(water->HasGeometry());
    Matrix4x4 placed = Matrix4x4::Identity();
    placed.m[3][0] = 1024.0f;

    // Without a patch: only the transform, and nothing to draw.
    water->Update({}, 3.0f, placed);
    EXPECT_EQ(water->GetTransform().m[3][0], 1024.0f);
    EXPECT_FALSE(water->IsRenderable());
    water->Render(SceneRenderContext{});

    auto patch = vmk::make_shared<graphics::WaterPatch>(graphics::WaterDefinition{});
    graphics::WaterTextureSources& sources = patch->GetMaterial().GetTextureSources();
    sources.flowFadePeriod = 100;
    sources.flow2 = 1;
    water->SetPatch(patch);
    EXPECT_TRUE(water->IsRenderable());
    EXPECT_EQ(patch->GetModelMatrixPointer(), &water->GetTransform());

    // The time and its flow fade reach the material; the patch is placed by
    // the new transform.
    placed.m[3][2] = 2048.0f;
    water->Update({}, 1.0f, placed);
    EXPECT_EQ(patch->GetMaterial().GetParameters().tick, 1.0f);
    EXPECT_EQ(patch->GetMaterial().GetParameters().flowFade, 0.5f);
    EXPECT_EQ(patch->GetModelMatrix().m[3][2], 2048.0f);
    // A server time past 2^31 stays positive.
    water->Update({}, static_cast<float>(3000000000u), placed);
    EXPECT_EQ(patch->GetMaterial().GetParameters().tick, 3.0e9f);
    // Without the engine's queues nothing is queued, and nothing fails.
    water->Render(SceneRenderContext{});

    // The patch outlives the entity but no longer points at its transform.
    water = nullptr;
    EXPECT_EQ(patch->GetModelMatrixPointer(), nullptr);
    EXPECT_EQ(patch.use_count(), 1);

    // A patch handed to another entity is placed by that one only.
    auto first = Water::Create(NewNode(0), nullptr, 0);
    auto second = Water::Create(NewNode(0), nullptr, 0);
    first->SetPatch(patch);
    second->SetPatch(patch);
    first->SetPatch(nullptr);
    EXPECT_EQ(patch->GetModelMatrixPointer(), &second->GetTransform());
    EXPECT_FALSE(first->IsRenderable());
}

} // namespace
} // namespace zun::game
