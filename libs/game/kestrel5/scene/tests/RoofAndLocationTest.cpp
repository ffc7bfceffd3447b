// Roof removal (the removed-area map, the hidden rule, the visited-set grid),
// the highlight state's rules and tint, the near-water test and the pick
// candidates.

#include "libs/game/kestrel5/scene/RemoveRoof.h"

#include "libs/game/kestrel5/scene/HighlightState.h"
#include "libs/game/kestrel5/scene/entities/LocationBase.h"
#include "libs/game/kestrel5/scene/tests/SceneBuilders.h"
#include "libs/graphics/kestrel7/water/WaterPatch.h"

#include <gtest/gtest.h>

#include <memory>

namespace zun::game {
namespace {

using testing_scene::NewNode;
using testing_scene::SceneHolder;

TEST(RemoveRoofTest, HiddenRule)
{
    struct Case {
        int32_t m_level, m_roofLevel, m_visible;
        bool m_hidden;
    };
    const Case cases[] = {{2, 1, 1, true}, {1, 1, 1, false}, {2, -1, 0, false}, {3, 2, 1, true}, {2, 0, 1, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(IsRoofHidden(c.m_level, c.m_roofLevel, c.m_visible), c.m_hidden)
            << c.m_level << " " << c.m_roofLevel << " " << c.m_visible;
    }
}

TEST(RemoveRoofTest, RemovedAreaFollowsTheStampAndTheLowerLevelFlag)
{
    SceneHolder holder(0, 0, 0, 0);
    MapSquare& square = holder.AddSquare(0, 0);
    auto level1 = vmk::make_shared<Terrain::TileFlagGrid>(size_t(Terrain::GRID_SIZE),
                                                          vmk::vector<uint8_t>(size_t(Terrain::GRID_SIZE), 0));
    testing_scene::SetTileFlags(level1, 5, 5, 8);
    square.GetTerrain()->SetTileFlagGrid(1, level1);
    RemoveRoof& roof = holder.m_scene->m_removeRoof;
    roof.SetRectangle(0, 0, 10, 10);
    roof.SetTileStamp(0, 5, 5, 3);
    roof.SetTileStamp(1, 6, 6, 3);
    roof.SetAreaCount(1);

    // Stamp 0: nothing is removed, whatever the stamps hold.
    EXPECT_FALSE(roof.IsRoofRemoved(0, 5, 5));
    roof.SetStamp(3);
    EXPECT_TRUE(roof.IsRoofRemoved(0, 5, 5));
    // Level 1 of a tile with flag 8 reads level 0's stamps.
    EXPECT_TRUE(roof.IsRoofRemoved(1, 5, 5));
    EXPECT_TRUE(roof.IsRoofRemoved(1, 6, 6));
    EXPECT_FALSE(roof.IsRoofRemoved(0, 6, 6));
    EXPECT_FALSE(roof.IsRoofRemoved(-1, 5, 5));
    EXPECT_FALSE(roof.IsRoofRemoved(0, 10, 5));
    EXPECT_FALSE(roof.IsRoofRemoved(0, -1, 5));
    // Levels outside the map have no roof.
    EXPECT_FALSE(roof.IsRoofRemoved(4, 5, 5));
    roof.SetAreaCount(0);
    EXPECT_FALSE(roof.IsRoofRemoved(0, 5, 5));
}

TEST(RemoveRoofTest, GridCountsOutsidePositionsAsSet)
{
    auto grid = std::make_unique<RemoveRoofGrid>(10, 20, 266, 30);
    EXPECT_FALSE(grid->IsSet(0, 10, 20));
    grid->Set(3, 10, 20);
    EXPECT_TRUE(grid->IsSet(3, 10, 20));
    EXPECT_FALSE(grid->IsSet(0, 10, 20));
    EXPECT_TRUE(grid->IsSet(0, 9, 20));
    EXPECT_TRUE(grid->IsSet(0, 266, 20));
    EXPECT_TRUE(grid->IsSet(0, 10, 30));
    grid->Set(1, 266, 25);
    grid->Set(1, 265, 25);
    EXPECT_TRUE(grid->IsSet(1, 265, 25));
    EXPECT_FALSE(grid->IsSet(1, 264, 25));
}

constexpr float D = 1.0f / 64;

TEST(HighlightStateTest, SteadyMarkLastsTwoCyclesUnlessRenewed)
{
    HighlightSettings settings;
    settings.m_proximitySwitch = 1;
    HighlightState state;
    HighlightState::Mark(state, settings, 10, true, 500, false);
    EXPECT_EQ(state.m_cycle, 10u);
    EXPECT_EQ(state.m_proximity, 500.0f);
    HighlightState::Update(state, settings, 10, 0.025f);
    EXPECT_FLOAT_EQ(state.m_intensity, 0.5f);
    HighlightState::Update(state, settings, 11, 0.025f);
    EXPECT_FLOAT_EQ(state.m_intensity, 1.0f);
    HighlightState::Update(state, settings, 12, 0.0625f);
    EXPECT_FLOAT_EQ(state.m_intensity, 0.5f);
    // A gap (11 -> 13) is ignored unless forced; the next cycle renews.
    HighlightState::Mark(state, settings, 13, false, -1, false);
    EXPECT_EQ(state.m_cycle, 10u);
    HighlightState::Mark(state, settings, 11, false, -1, false);
    EXPECT_EQ(state.m_cycle, 11u);
    EXPECT_EQ(state.m_proximity, 500.0f);
    HighlightState::Mark(state, settings, 13, true, 7, false);
    EXPECT_EQ(state.m_cycle, 13u);
    EXPECT_EQ(state.m_proximity, 7.0f);
    // Without the proximity switch (style 5 is a proximity style), or for a
    // type that is never highlighted, marks are ignored.
    settings.m_proximitySwitch = 0;
    HighlightState::Mark(state, settings, 20, true, 1, false);
    EXPECT_EQ(state.m_cycle, 13u);
    settings.m_proximitySwitch = 1;
    HighlightState::Mark(state, settings, 20, true, 1, true);
    EXPECT_EQ(state.m_cycle, 13u);
}

TEST(HighlightStateTest, FlashFadesInHoldsAndFadesOut)
{
    HighlightSettings settings;
    HighlightState state;
    state.m_intensity = 0.4f;
    EXPECT_FLOAT_EQ(HighlightState::StartFlash(state, 3), -0.6f);
    EXPECT_EQ(state.m_cycle, 3u);
    // Steps in binary fractions so that the phases land exactly.
    state.m_intensity = 0.375f;
    HighlightState::StartFlash(state, 3);
    HighlightState::Update(state, settings, 100, 1.0f / 32);
    EXPECT_EQ(state.m_phase, -0.3125f);
    EXPECT_EQ(state.m_intensity, 0.6875f);
    HighlightState::Update(state, settings, 100, 1.0f / 32);
    EXPECT_EQ(state.m_phase, 0.0f);
    EXPECT_EQ(state.m_intensity, 1.0f);
    // Full strength until the phase reaches 1.
    for (int i = 0; i < 3; ++i) {
        HighlightState::Update(state, settings, 100, 1.0f / 32);
        EXPECT_EQ(state.m_intensity, 1.0f);
    }
    EXPECT_EQ(state.m_phase, 0.9375f);
    HighlightState::Update(state, settings, 100, 1.0f / 32);
    EXPECT_EQ(state.m_phase, 1.0f);
    // Fading out: the unmarked fade never goes below the envelope 2 - phase.
    HighlightState::Update(state, settings, 100, 0.125f);
    EXPECT_EQ(state.m_phase, 1.5f);
    EXPECT_EQ(state.m_intensity, 0.5f);
    HighlightState::Update(state, settings, 100, 0.0625f);
    EXPECT_EQ(state.m_phase, 1.75f);
    EXPECT_EQ(state.m_intensity, 0.25f);
    // Past 2 the flash ends; the intensity stays for this step.
    HighlightState::Update(state, settings, 100, 0.125f);
    EXPECT_EQ(state.m_phase, HighlightState::STEADY);
    EXPECT_EQ(state.m_intensity, 0.25f);
    // Then the steady fade.
    HighlightState::Update(state, settings, 100, 0.1f);
    EXPECT_EQ(state.m_intensity, 0.0f);
}

TEST(HighlightStateTest, MarkedFlashFadesOutAtFullStrength)
{
    HighlightSettings settings;
    HighlightState state;
    state.m_intensity = 1.0f;
    state.m_phase = 1.0f;
    state.m_cycle = 50;
    HighlightState::Update(state, settings, 51, 0.125f);
    EXPECT_EQ(state.m_phase, 1.5f);
    EXPECT_EQ(state.m_intensity, 1.0f);
}

TEST(HighlightStateTest, HoldFlashKeepsFullStrength)
{
    HighlightSettings settings;
    settings.m_holdFlash = 1;
    HighlightState state;
    state.m_intensity = 1.0f;
    HighlightState::StartFlash(state, 1);
    for (int i = 0; i < 30; ++i) {
        HighlightState::Update(state, settings, 100, D);
    }
    EXPECT_NEAR(state.m_phase, 1.0f, 1e-5f);
    EXPECT_EQ(state.m_intensity, 1.0f);
    HighlightState::Update(state, settings, 100, 1.0f);
    EXPECT_NEAR(state.m_phase, 1.0f, 1e-5f);
    EXPECT_EQ(state.m_intensity, 1.0f);
}

TEST(HighlightStateTest, ProximityCurveAndTint)
{
    HighlightSettings settings;
    settings.m_outerLimit = 4000000.0f;
    settings.m_radius = 500.0f;
    settings.m_innerLimit = 250000.0f;
    settings.m_amountBias = 0.5f;
    EXPECT_EQ(HighlightProximityCurve(settings, 0.0f), 0.0f);
    EXPECT_EQ(HighlightProximityCurve(settings, 4000000.0f), 0.0f);
    EXPECT_FLOAT_EQ(HighlightProximityCurve(settings, 62500.0f), 0.4f * 250.0f / 500.0f + 0.6f);
    EXPECT_FLOAT_EQ(HighlightProximityCurve(settings, 1000000.0f), 0.5f);
    settings.m_radius = 0.0f;
    EXPECT_EQ(HighlightProximityCurve(settings, 100.0f), 1.0f);
    settings.m_radius = 500.0f;

    const HighlightStyle& style = GetHighlightStyle(HighlightState::LOCATION_STYLE);
    EXPECT_EQ(&GetHighlightStyle(8), &GetHighlightStyle(0));
    HighlightState state;
    HighlightTint tint;
    EXPECT_FALSE(HighlightState::ComputeTint(style, state, settings, tint, 1.0f));
    // A steady proximity style takes the curve of the last mark.
    state.m_proximity = 1000000.0f;
    ASSERT_TRUE(HighlightState::ComputeTint(style, state, settings, tint, 1.0f));
    EXPECT_FLOAT_EQ(tint.m_amount, 4.5f);
    EXPECT_FLOAT_EQ(tint.m_alpha, (0.63f + 0.2f) * 0.5f);
    EXPECT_FLOAT_EQ(tint.m_green, 0.91f);
    // At full flash the colour lightens toward 0.85 and the amount doubles.
    state.m_phase = 1.0f;
    state.m_intensity = 1.0f;
    ASSERT_TRUE(HighlightState::ComputeTint(style, state, settings, tint, 1.0f));
    EXPECT_FLOAT_EQ(tint.m_amount, 9.0f);
    EXPECT_GT(tint.m_red, 0.075f);
    EXPECT_FLOAT_EQ(HighlightState::GetIntensity(style, state, settings, 0.5f), 1.0f);
    const HighlightStyle none{3, 1.0f, {}, {}};
    EXPECT_FALSE(HighlightState::ComputeTint(none, state, settings, tint, 1.0f));
    EXPECT_EQ(HighlightState::GetIntensity(none, state, settings, 1.0f), 0.0f);
}

// A location standing alone, for the shared tests.
class TestLocation final : public LocationBase {
public:
    TestLocation(const vmk::shared_ptr<MapScene>& scene, int32_t level)
        : LocationBase(NewNode(0), scene, level, LocationClass::LOCATION)
    {
    }
    int32_t GetLocationTypeId() const override { return 42; }
    bool IsStandalone() const override { return true; }
    LocationTransform GetTransform() const override { return {}; }
};

// Water at fine position (x, z), a tile wide.
vmk::shared_ptr<Water> MakeWater(const vmk::shared_ptr<MapScene>& scene, float x, float z, bool withPatch)
{
    auto water = Water::Create(NewNode(0), scene, 0);
    water->GetNode()->SetLocalAABB(AABB(Vector3(x, 0.0f, z), Vector3(x + 512.0f, 0.0f, z + 512.0f)));
    if (withPatch) {
        water->SetPatch(vmk::make_shared<graphics::WaterPatch>(graphics::WaterDefinition{}));
    }
    return water;
}

TEST(LocationBaseTest, NearWaterWaitsForContainersThenDecides)
{
    SceneHolder holder(0, 0, 3, 3);
    MapSquare& own = holder.AddSquare(1, 1);
    MapSquare& east = holder.AddSquare(2, 1);
    holder.AddSquare(3, 1);
    auto location = vmk::make_shared<TestLocation>(holder.m_scene, 0);
    EXPECT_EQ(location->shared_from_this().get(), location.get());
    location->GetNode()->SetLocalAABB(
        AABB(Vector3(32768.0f + 100.0f, 0.0f, 32768.0f + 100.0f), Vector3(32768.0f + 600.0f, 10.0f, 32768.0f + 600.0f)));

    // No water anywhere: decided, not near.
    EXPECT_TRUE(LocationBase::IsNearWater(*holder.m_scene, *location));
    EXPECT_EQ(location->GetNearWaterFlag(), 0);

    // A container next door that is not ready: undecided, nothing stored.
    own.SetWaterContainer(WaterContainer::Create(NewNode(0), holder.m_scene));
    east.SetWaterContainer(WaterContainer::Create(NewNode(0), holder.m_scene));
    location->SetNearWaterFlag(7);
    EXPECT_FALSE(LocationBase::IsNearWater(*holder.m_scene, *location));
    EXPECT_EQ(location->GetNearWaterFlag(), 7);

    // Ready; its water is far (thirty tiles east) or still without its
    // build record: decided, not near.
    WaterContainer& container = *own.GetWaterContainer();
    container.m_ready[0] = container.m_ready[1] = 1;
    EXPECT_FALSE(LocationBase::IsNearWater(*holder.m_scene, *location));
    WaterContainer& eastContainer = *east.GetWaterContainer();
    eastContainer.m_ready[0] = eastContainer.m_ready[1] = 1;
    container.m_waters.push_back(MakeWater(holder.m_scene, 32768.0f + 600.0f + 30 * 512.0f, 32768.0f, true));
    container.m_waters.push_back(MakeWater(holder.m_scene, 32768.0f + 700.0f, 32768.0f, false));
    EXPECT_TRUE(LocationBase::IsNearWater(*holder.m_scene, *location));
    EXPECT_EQ(location->GetNearWaterFlag(), 0);

    // Water of the square to the east within twenty tiles: near.
    eastContainer.m_waters.push_back(MakeWater(holder.m_scene, 32768.0f + 600.0f + 19 * 512.0f, 32768.0f, true));
    EXPECT_TRUE(LocationBase::IsNearWater(*holder.m_scene, *location));
    EXPECT_EQ(location->GetNearWaterFlag(), 1);
}

TEST(LocationBaseTest, LocationDefaults)
{
    SceneHolder holder(0, 0, 0, 0);
    auto location = vmk::make_shared<TestLocation>(holder.m_scene, 0);
    EXPECT_EQ(location->GetKind(), SceneEntityType::LOCATION);
    EXPECT_EQ(location->GetLocationClass(), LocationClass::LOCATION);
    EXPECT_EQ(location->GetLocationType(), nullptr);
    EXPECT_EQ(location->GetDecorOffset(), -1);
    EXPECT_EQ(location->GetLastUpdateTime(), 0u);
    EXPECT_EQ(location->GetTransform().m_rotation[3], 1.0f);
    EXPECT_EQ(location->GetTransform().m_scale[3], 0.0f);
}

TEST(LocationBaseTest, PickCandidatesKeepToTheLevelAndTheRoom)
{
    SceneHolder holder(0, 0, 0, 0);
    holder.m_scene->m_pickLevel = 1;
    auto other = vmk::make_shared<TestLocation>(holder.m_scene, 0);
    holder.m_scene->AddPickCandidate(other);
    EXPECT_TRUE(holder.m_scene->m_pickCandidates.empty());
    auto onLevel = vmk::make_shared<TestLocation>(holder.m_scene, 1);
    for (size_t i = 0; i < MapScene::PICK_CANDIDATES + 3; ++i) {
        holder.m_scene->AddPickCandidate(onLevel);
    }
    EXPECT_EQ(holder.m_scene->m_pickCandidates.size(), MapScene::PICK_CANDIDATES);
    EXPECT_EQ(holder.m_scene->m_pickCandidates.capacity(), MapScene::PICK_CANDIDATES);
    // The candidates hold the scene: let them go before it.
    holder.m_scene->m_pickCandidates.clear();
}

} // namespace
} // namespace zun::game
