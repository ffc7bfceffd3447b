// The client's scene over its World: the zone messages place and remove
// ground-object stacks and animate locations in it, the frame's effects
// stand in it until the draw, and a logout empties it.

#include "libs/tidemark/quorl3/dash3d/World.h"
#include "libs/tidemark/quorl3/graphics/TypeCode.h"
#include "projects/etclient/buildarea/WorldScene.h"
#include "projects/etclient/clientbuild/ClientBuildHost.h"
#include "projects/etclient/state/CollisionMap.h"
#include "projects/etclient/tests/ZoneTestSupport.h"

namespace zun::zonetest {
namespace {

using tidemark::TypeCode;
using tidemark::World;

constexpr int32_t OBJ_SCENE_BONES = 526;
constexpr int32_t LOC_SCENE_DOOR = 1530;
constexpr int32_t LOC_SCENE_TREE = 1276;
constexpr int32_t SEQ_SCENE_OPEN = 44;
constexpr int32_t LOC_SCENE_CRATE = 1531; // 2 x 1, blocks

// An entity that only answers what it is.
class SceneEntity final : public tidemark::ModelSource {
public:
    vmk::shared_ptr<tidemark::ModelLit> GetModel() override { return nullptr; }
    bool IsLit() const override { return false; }
    bool IsUnlit() const override { return false; }
    bool IsLocEntity() const override { return true; }
};

vmk::shared_ptr<tidemark::ModelSource> MakeEntity()
{
    return vmk::static_pointer_cast<tidemark::ModelSource>(vmk::make_shared<SceneEntity>());
}

class WorldSceneTest : public ZoneFixture {
protected:
    void SetUp() override
    {
        ZoneFixture::SetUp();
        m_recordingScene = false;
        m_records.Obj(OBJ_SCENE_BONES, {});
        testcontent::LocFields crate;
        crate.sizeX = 2;
        crate.sizeZ = 1;
        // Animated: its entity stands in the scene without model files.
        crate.animId = 7;
        m_records.Loc(LOC_SCENE_CRATE, crate);
        Start();
        m_pScene = dynamic_cast<WorldScene*>(C().GetServices().m_pScene.get());
        ASSERT_NE(m_pScene, nullptr);
    }

    World& W() { return C().GetWorld(); }

    WorldScene* m_pScene = nullptr;
};

TEST_F(WorldSceneTest, ZoneMessagesPlaceAndRemoveGroundObjectStacks)
{
    SetBase(40, 16);
    ApplyZone(test::PeerZoneObjAdd({2, 5}, OBJ_SCENE_BONES, 1));
    const vmk::shared_ptr<tidemark::GroundObjects> stack = W().GetGroundObjects(0, 42, 21);
    ASSERT_TRUE(stack);
    EXPECT_EQ(TypeCode::GetKind(stack->m_typecode), TypeCode::KIND_OBJECT);
    EXPECT_EQ(TypeCode::GetX(stack->m_typecode), 42);
    EXPECT_EQ(TypeCode::GetZ(stack->m_typecode), 21);
    ApplyZone(test::PeerZoneObjDel({2, 5}, OBJ_SCENE_BONES));
    EXPECT_FALSE(W().GetGroundObjects(0, 42, 21));
}

TEST_F(WorldSceneTest, LocationsAreReadAndAnimatedInTheWorld)
{
    // A tree (scenery, shape 10, turned once) and a straight wall door.
    const auto tree = MakeEntity();
    ASSERT_TRUE(W().AddLoc(0, 44, 22, 0, 1, 1, tree, 0, TypeCode::MakeLoc(44, 22, 0, false, LOC_SCENE_TREE, 2), 10 + 64));
    const auto door = MakeEntity();
    ASSERT_TRUE(
        W().AddWall(0, 45, 22, 0, door, {}, 1, 0, TypeCode::MakeLoc(45, 22, 0, false, LOC_SCENE_DOOR, 0), 0 + 3 * 64));

    LocSlot slot;
    ASSERT_TRUE(m_pScene->GetLocAt(0, 44, 22, 2, slot));
    EXPECT_EQ(std::tie(slot.m_id, slot.m_shape, slot.m_rotation), std::make_tuple(LOC_SCENE_TREE, 10, 1));
    ASSERT_TRUE(m_pScene->GetLocAt(0, 45, 22, 0, slot));
    EXPECT_EQ(std::tie(slot.m_id, slot.m_shape, slot.m_rotation), std::make_tuple(LOC_SCENE_DOOR, 0, 3));
    EXPECT_FALSE(m_pScene->GetLocAt(0, 45, 22, 2, slot));
    EXPECT_FALSE(m_pScene->GetLocAt(0, 200, 22, 2, slot));

    struct Made {
        int32_t locId, shape, rotation, level, x, z, seqId;
    };
    std::vector<Made> made;
    vmk::shared_ptr<tidemark::ModelSource> animated = MakeEntity();
    m_pScene->SetLocEntityFactory([&](int32_t locId, int32_t shape, int32_t rotation, int32_t level, int32_t x,
                                      int32_t z, int32_t seqId) {
        made.push_back({locId, shape, rotation, level, x, z, seqId});
        return animated;
    });
    SetBase(40, 16);
    ApplyZone(test::PeerZoneLocAnim({4, 6}, SEQ_SCENE_OPEN, 10, 1));
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(std::tie(made[0].locId, made[0].shape, made[0].rotation, made[0].x, made[0].z, made[0].seqId),
              std::make_tuple(LOC_SCENE_TREE, 10, 1, 44, 22, int32_t(SEQ_SCENE_OPEN)));
    EXPECT_EQ(W().GetLoc(0, 44, 22)->m_model, animated);

    // The wall has no second model: only its first part changes.
    ApplyZone(test::PeerZoneLocAnim({5, 6}, SEQ_SCENE_OPEN, 0, 3));
    EXPECT_EQ(W().GetWall(0, 45, 22)->m_modelA, animated);
    EXPECT_FALSE(W().GetWall(0, 45, 22)->m_modelB);
}

TEST_F(WorldSceneTest, TileHeightsComeFromTheWorld)
{
    EXPECT_EQ(m_pScene->GetTileHeight(0, 104, 104), 0);
    EXPECT_EQ(m_pScene->GetTileHeight(0, 105, 0), 0);
    EXPECT_EQ(m_pScene->GetTileHeight(-1, 0, 0), 0);
}

TEST_F(WorldSceneTest, EffectsStandInTheSceneForOneFrameAndLogoutEmptiesIt)
{
    auto spot = vmk::make_shared<SpotAnimEntity>(7, -1, 0, 30 * 128 + 64, 31 * 128 + 64, 0, 0, CYCLE);
    m_pScene->AddSpotAnimToScene(spot);
    auto projectile = vmk::make_shared<Projectile>(8, -1, 0, 20 * 128 + 64, 20 * 128 + 64, 0, CYCLE, CYCLE + 30, 16,
                                                   64, 0, 0);
    projectile->m_currentX = 25 * 128 + 64;
    projectile->m_currentZ = 26 * 128 + 64;
    m_pScene->AddProjectileToScene(projectile);
    EXPECT_EQ(W().GetDynamicCount(), 2);
    const vmk::shared_ptr<tidemark::Square> square = W().GetSquare(0, 30, 31);
    ASSERT_TRUE(square);
    ASSERT_EQ(square->m_locCount, 1);
    EXPECT_EQ(square->m_locs[0]->m_model.get(), spot.get());
    EXPECT_FALSE(TypeCode::IsInteractive(square->m_locs[0]->m_typecode));
    W().ClearDynamicEntities();
    EXPECT_EQ(W().GetSquare(0, 30, 31)->m_locCount, 0);

    ASSERT_TRUE(W().AddLoc(0, 44, 22, 0, 1, 1, MakeEntity(), 0, TypeCode::MakeLoc(44, 22, 0, false, LOC_SCENE_TREE, 2), 10));
    C().GetSwitches().m_minimapGroupIndex = 12;
    C().Logout();
    EXPECT_FALSE(W().GetSquare(0, 44, 22));
    // The minimap draws no script-chosen group for the next login.
    EXPECT_EQ(C().GetSwitches().m_minimapGroupIndex, -1);
}

// A change queued by the server goes through the map build's placement into
// the World and the collision map; its end takes it out again.
TEST_F(WorldSceneTest, LocationChangesPlaceIntoTheWorldAndTheCollisionMap)
{
    CollisionMap& collision = *C().GetCollisionMap(0);
    const int32_t freeFlags = collision.GetFlags(50, 60);
    C().QueueLocChange(0, 50, 60, 2, LOC_SCENE_CRATE, 10, 1, 0, 2);
    C().UpdateLocChanges();
    const auto placed = W().GetLoc(0, 50, 60);
    ASSERT_TRUE(placed);
    EXPECT_EQ(TypeCode::GetId(placed->m_typecode), LOC_SCENE_CRATE);
    LocSlot slot;
    ASSERT_TRUE(m_pScene->GetLocAt(0, 50, 60, 2, slot));
    EXPECT_EQ(std::tie(slot.m_id, slot.m_shape, slot.m_rotation), std::make_tuple(LOC_SCENE_CRATE, 10, 1));
    // 2 x 1 turned once: it blocks (50, 60) and (50, 61), not (51, 60).
    EXPECT_NE(collision.GetFlags(50, 60), freeFlags);
    EXPECT_NE(collision.GetFlags(50, 61), freeFlags);
    EXPECT_EQ(collision.GetFlags(51, 60), freeFlags);

    C().UpdateLocChanges();
    EXPECT_FALSE(W().GetLoc(0, 50, 60));
    EXPECT_EQ(collision.GetFlags(50, 60), freeFlags);
    EXPECT_EQ(collision.GetFlags(50, 61), freeFlags);
    EXPECT_TRUE(C().GetBuildArea().GetLocChanges().empty());
}

} // namespace
} // namespace zun::zonetest

namespace zun::zonetest {
namespace {

constexpr int32_t LOC_SOUND_WIDE = 1701;

class MapBuildHostTest : public ZoneFixture {
protected:
    void SetUp() override
    {
        ZoneFixture::SetUp();
        testcontent::LocFields wide;
        wide.sizeX = 3;
        wide.sizeZ = 1;
        wide.sound = testcontent::LocFields::Sound{77, 4};
        m_records.Loc(LOC_SOUND_WIDE, wide);
        Start();
    }
};

TEST_F(MapBuildHostTest, PlacedSoundingLocsRegisterTheirTurnedRectangle)
{
    ClientBuildHost& host = C().GetMapBuildHost();
    EXPECT_EQ(host.IsLowDetail(), C().IsLowMemory());
    const vmk::shared_ptr<tidemark::LocType> type = tidemark::LocType::Get(LOC_SOUND_WIDE);
    ASSERT_TRUE(type);
    host.AddLocSoundEmitter(1, 10, 20, *type, 0);
    host.AddLocSoundEmitter(2, 10, 20, *type, 3);
    const vmk::vector<LocSoundEmitter>& emitters = C().GetLocSoundEmitters();
    ASSERT_EQ(emitters.size(), 2u);
    EXPECT_EQ(emitters[0].level, 1);
    EXPECT_EQ(emitters[0].maxX, 13 * 128);
    EXPECT_EQ(emitters[0].maxZ, 21 * 128);
    EXPECT_EQ(emitters[0].soundId, 77);
    EXPECT_EQ(emitters[0].range, 4 * 128);
    // Turned: 1 wide and 3 long.
    EXPECT_EQ(emitters[1].maxX, 11 * 128);
    EXPECT_EQ(emitters[1].maxZ, 23 * 128);

    const int32_t missing = C().GetMissingModelCount();
    host.CountMissingModel();
    EXPECT_EQ(C().GetMissingModelCount(), missing + 1);
}

} // namespace
} // namespace zun::zonetest
