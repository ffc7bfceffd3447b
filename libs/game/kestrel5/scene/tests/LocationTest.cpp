// The stand-alone location entity: variant resolution through real
// variable and location lists (a negative or too large value, a -1 entry, a
// variant still loading), type switches that keep the model, the frame's
// active-model list, the pass filter, roof and level culling, the loop
// and ambient sounds through a recording emitter, the model's lighting from
// its square's environment transition, and the animation step through a
// fake animated model.

#include "libs/game/kestrel5/scene/entities/Location.h"

#include "libs/constants/Language.h"
#include "libs/constants/ModeGame.h"
#include "libs/game/kestrel5/config/ConfigProvider.h"
#include "libs/game/kestrel5/config/loctype/LocShape.h"
#include "libs/game/kestrel5/config/loctype/LocType.h"
#include "libs/game/kestrel5/config/tests/ConfigWarningsTest.h"
#include "libs/game/kestrel5/config/tests/ScriptedResourceProvider.h"
#include "libs/game/kestrel5/config/vartype/VarType.h"
#include "libs/game/kestrel5/config/vartype/VarValue.h"
#include "libs/game/kestrel5/config/vartype/VarValueSource.h"
#include "libs/game/kestrel5/config/vartype/bit/VarBitType.h"
#include "libs/game/kestrel5/scene/entities/ActiveModelList.h"
#include "libs/game/kestrel5/scene/entities/MapSquare.h"
#include "libs/game/kestrel5/scene/tests/SceneBuilders.h"
#include "libs/framework/frametiming/FrameClock.h"
#include "libs/graphics/kestrel7/animation/AnimationState.h"
#include "libs/graphics/kestrel7/model/GeometryBatchInstance.h"
#include "libs/graphics/kestrel7/model/Model.h"
#include "libs/graphics/kestrel7/model/tests/ModelTestAccess.h"
#include "libs/xr4/Xr4ArchiveSetSettings.h"
#include "tests/support/content/GeometryBodyWriter.h"
#include "tests/support/content/ModelPacketWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace zun::game {
namespace {

using testing_config::ScriptedResourceProvider;
using testing_scene::NewNode;
using testing_scene::SceneHolder;

class Values final : public VarValueSource {
public:
    const VarValue& GetValue(const vmk::shared_ptr<VarType>& type) const override
    {
        const auto found = values.find(type->GetMyID());
        return found != values.end() ? found->second : m_empty;
    }
    int32_t GetBitValue(const vmk::shared_ptr<VarBitType>&) const override { return bitValue; }

    std::map<int32_t, VarValue> values;
    int32_t bitValue = 0;

private:
    VarValue m_empty;
};

// Records what the location plays; its emitter step always may play.
class RecordingLocation final : public Location {
public:
    struct Play {
        int32_t soundId, loops, soundType;
    };
    using Location::Location;
    void PlaySound(int32_t soundId, int32_t, int32_t, int32_t, int32_t, const float*, int32_t loops, int32_t,
                   int32_t soundType, int32_t, int32_t) override
    {
        plays.push_back({soundId, loops, soundType});
    }
    bool Update() override { return true; }
    using Location::Update;

    std::vector<Play> plays;
};

// Records the location's calls; each role's slots are busy while it holds
// a sequence.
class FakeAnimatedModel final : public LocationAnimatedModel {
public:
    bool IsIdle(Role role) const override { return (role == Role::BASE ? base : override) == -1; }
    void PlayBase(int32_t sequence) override
    {
        base = sequence;
        played.push_back(sequence);
    }
    void QueueOverride(int32_t sequence) override
    {
        override = sequence;
        queued.push_back(sequence);
    }
    void Advance(uint32_t frame, uint32_t timeMs) override
    {
        ++advances;
        advancedFrame = frame;
        advancedTime = timeMs;
    }
    void UpdateTransforms(const Matrix4x4& transform, uint32_t) override { transformX = transform.m[3][0]; }
    void PlaceOnFootprint(const Vector3&, int32_t width, int32_t length) override
    {
        footprint = {width, length};
    }
    void SetWorldTransform(const Matrix4x4&, uint32_t frame) override { worldFrame = frame; }
    void Render(const SceneRenderContext&) override { ++renders; }
    bool IsReady(uint32_t, uint32_t) override { return ready; }
    void Reset() override
    {
        ++resets;
        override = -1;
    }
    void SetInstancesFlag(bool flag) override { instances = flag; }
    bool HasFlaggedInstances() const override { return instances; }
    const vmk::shared_ptr<graphics::Model>& GetModel() const override { return model; }
    SlotDescription Describe(Role role, uint32_t) override { return role == Role::BASE ? baseSlot : overrideSlot; }

    int32_t base = -1;
    int32_t override = -1;
    std::vector<int32_t> played;
    std::vector<int32_t> queued;
    int advances = 0;
    uint32_t advancedFrame = 0;
    uint32_t advancedTime = 0;
    float transformX = 0.0f;
    std::pair<int32_t, int32_t> footprint{0, 0};
    uint32_t worldFrame = 0;
    int renders = 0;
    bool ready = true;
    int resets = 0;
    bool instances = false;
    vmk::shared_ptr<graphics::Model> model;
    SlotDescription baseSlot;
    SlotDescription overrideSlot;
};

using VarList = ConfigTypeListWithLoader<VarType>;
using BitList = ConfigTypeListWithLoader<VarBitType>;
using LocList = ConfigTypeListWithLoader<LocType>;

// Variables 0 to 4 of domain 0, bit-field variable 0 (bits of variable 2)
// and location types 0 to 15 behind a ready provider; the location's base
// type is record 1000 of the location list.
class LocationTest : public testing_config::ConfigWarningsTest {
protected:
    void SetUp() override
    {
        ConfigWarningsTest::SetUp();
        m_varFiles.SetIndex({5});
        for (int32_t id = 0; id < 5; ++id) {
            m_varFiles.SetFile(0, id, {0});
        }
        m_bitFiles.SetIndex([] {
            std::vector<uint16_t> counts(70, 0);
            counts[69] = 2;
            return counts;
        }(), {{69, 1}});
        m_bitFiles.SetFile(69, 0, {1, 0, 0x00, 0x02, 2, 0, 3, 0});
        m_locFiles.SetIndex({16});
        for (int32_t id = 0; id < 16; ++id) {
            m_locFiles.SetFile(0, id, {0});
        }
        m_locs = vmk::make_shared<LocList>(ModeGame::TIDEMARK, Language::ENGLISH, &m_locFiles, &m_archive,
                                           ConfigTypeDescriptor::Get(LocType::CONFIG_TYPE_NUMBER), &LocType::Create);
        m_provider.SetVarTypeList(VarDomainType::FromId(0),
                                  vmk::make_shared<VarList>(ModeGame::TIDEMARK, Language::ENGLISH, &m_varFiles,
                                                            &m_archive, &m_varDescriptor, &MakeVarType));
        m_provider.SetVarBitTypeList(vmk::make_shared<BitList>(ModeGame::TIDEMARK, Language::ENGLISH, &m_bitFiles,
                                                               &m_archive, &m_bitDescriptor, &VarBitType::Create));
        m_provider.SetTypeList(m_locs);
        m_provider.SetLoadState(ConfigProvider::LOAD_STATE_READY);
        m_base = LocType::Create(m_locs.get(), 1000);
        m_base->m_multiVarpId = 1;
    }
    void TearDown() override
    {
        m_location = nullptr;
        ConfigWarningsTest::TearDown();
    }

    static vmk::shared_ptr<VarType> MakeVarType(ConfigTypeList* pList, int32_t id)
    {
        return vmk::make_shared<VarType>(pList, id);
    }

    const DataStatus* Load()
    {
        const DataStatus* status = DataStatus::NOTLOADED;
        for (int tick = 0; tick < 20 && status != DataStatus::READY; ++tick) {
            status = m_provider.Update();
        }
        return status;
    }

    vmk::shared_ptr<RecordingLocation> MakeLocation(uint8_t shape = 10, uint8_t noTerrain = 0, int32_t level = 0,
                                                    TilePosition tile = {5, 5})
    {
        LocationPlacement placement;
        placement.shape = shape;
        auto location = vmk::make_shared<RecordingLocation>(NewNode(), m_scene.m_scene, level, 1000, placement, 0,
                                                            noTerrain, tile, TilePosition{5, 5}, m_model);
        location->AttachTypes(m_base, &m_provider, &m_values);
        return location;
    }

    void Step(Location& location, uint32_t time = 1000)
    {
        location.Update(SceneUpdateContext{m_frame}, float(time), Matrix4x4::Identity());
    }

    ScriptedResourceProvider m_varFiles;
    ScriptedResourceProvider m_locFiles;
    ScriptedResourceProvider m_bitFiles;
    ConfigTypeDescriptor m_bitDescriptor{69, 0};
    Xr4Archive m_archive;
    ConfigTypeDescriptor m_varDescriptor{0, 0};
    vmk::shared_ptr<LocList> m_locs;
    ConfigProvider m_provider;
    Values m_values;
    vmk::shared_ptr<LocType> m_base;
    SceneHolder m_scene{0, 0, 0, 0};
    vmk::shared_ptr<graphics::Model> m_model = vmk::make_shared<graphics::Model>();
    vmk::shared_ptr<RecordingLocation> m_location;
    uint32_t m_frame = 1;
};

TEST_F(LocationTest, ResolvesTheShownVariantAndUnloadsWhenNoneIsSelected)
{
    ASSERT_EQ(Load(), DataStatus::READY);
    const struct {
        const char* what;
        std::vector<int32_t> variants;
        VarValue value;
        int32_t shown; // -1: unloaded
    } cases[] = {
        {"the variable's value", {10, 11, 12}, VarValue::OfInt(1), 11},
        {"a negative value: the last entry", {10, 11, 12}, VarValue::OfInt(-4), 12},
        {"a value beyond the list: the last entry", {10, 11, 12}, VarValue::OfInt(3), 12},
        {"a -1 entry", {10, -1, 12}, VarValue::OfInt(1), -1},
        {"beyond the list onto a last entry of -1", {10, 11, -1}, VarValue::OfInt(9), -1},
        {"a variant the list lacks", {10, 300}, VarValue::OfInt(1), -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        m_base->m_multiVariants.assign(c.variants.begin(), c.variants.end());
        m_values.values[1] = c.value;
        auto location = MakeLocation();
        EXPECT_EQ(location->GetLocationType(), nullptr) << "a type with variants waits for the first update";
        Step(*location);
        EXPECT_EQ(location->HasTypeChanged(), 1);
        if (c.shown == -1) {
            EXPECT_EQ(location->GetLocationType(), nullptr);
            EXPECT_EQ(location->GetShownTypeId(), -1);
            EXPECT_EQ(location->GetModelReference().GetAsset(), nullptr) << "unloaded";
            EXPECT_FALSE(location->IsRenderable());
            continue;
        }
        ASSERT_NE(location->GetLocationType(), nullptr);
        EXPECT_EQ(location->GetLocationType()->GetMyID(), c.shown);
        EXPECT_EQ(location->GetShownTypeId(), c.shown);
        EXPECT_EQ(location->GetModelReference().GetAsset(), m_model);
    }

}

TEST_F(LocationTest, AVariantStillLoadingLeavesTheLocationUnloadedUntilItComes)
{
    m_locFiles.SetFile(0, 13, {0}, {DataStatus::NOTLOADED});
    ASSERT_EQ(Load(), DataStatus::NOTLOADED);
    m_base->m_multiVariants = {10, 13};
    m_values.values[1] = VarValue::OfInt(1);
    auto waiting = MakeLocation();
    Step(*waiting);
    EXPECT_EQ(waiting->GetLocationType(), nullptr);
    EXPECT_EQ(waiting->GetShownTypeId(), -1);
    m_locFiles.SetFile(0, 13, {0});
    ASSERT_EQ(Load(), DataStatus::READY);
    Step(*waiting);
    ASSERT_NE(waiting->GetLocationType(), nullptr);
    EXPECT_EQ(waiting->GetShownTypeId(), 13);
}

TEST_F(LocationTest, ATypeSwitchKeepsTheModelAndATypeWithoutVariantsIsKept)
{
    ASSERT_EQ(Load(), DataStatus::READY);
    m_base->m_multiVariants = {10, 11};
    m_values.values[1] = VarValue::OfInt(0);
    auto location = MakeLocation();
    Step(*location);
    ASSERT_EQ(location->GetShownTypeId(), 10);
    location->ClearTypeChange();

    m_values.values[1] = VarValue::OfInt(1);
    Step(*location);
    EXPECT_EQ(location->GetShownTypeId(), 11);
    EXPECT_EQ(location->HasTypeChanged(), 1);
    EXPECT_EQ(location->IsModelStale(), 1);
    EXPECT_EQ(location->GetModelReference().GetAsset(), m_model) << "the model is kept";

    location->ClearTypeChange();
    Step(*location);
    EXPECT_EQ(location->HasTypeChanged(), 0) << "the same variant again changes nothing";
    EXPECT_EQ(location->IsModelStale(), 0);

    // Without variants the attached type stays, whatever the variable.
    m_base->m_multiVariants.clear();
    auto plain = MakeLocation();
    EXPECT_EQ(plain->GetLocationType(), m_base);
    Step(*plain);
    EXPECT_EQ(plain->GetLocationType(), m_base);
    EXPECT_EQ(plain->HasTypeChanged(), 0);
    EXPECT_EQ(plain->GetRotatedWidth(), 1);

    // The local transform applies below the parent's only when set.
    EXPECT_FALSE(plain->IsCombinedValid());
    Matrix4x4 local = Matrix4x4::Identity();
    local.m[3][0] = 5.0f;
    Matrix4x4 parent = Matrix4x4::Identity();
    parent.m[0][0] = 2.0f;
    plain->SetLocalTransform(local, true);
    plain->Update(SceneUpdateContext{m_frame}, 1000.0f, parent);
    EXPECT_TRUE(plain->IsCombinedValid());
    EXPECT_EQ(plain->GetCombinedTransform().m[0][0], 2.0f);
    EXPECT_EQ(plain->GetCombinedTransform().m[3][0], 5.0f);

    // Disabled, or without a base type: nothing happens.
    plain->SetDisabled(true);
    m_frame = 77;
    Step(*plain);
    EXPECT_NE(ActiveModelList::GetSingleton().GetFrame(), 77u);
    EXPECT_FALSE(plain->IsRenderable());
}

TEST_F(LocationTest, TheActiveModelListKeepsOneFrame)
{
    m_base->m_multiVariants.clear();
    ActiveModelList& list = ActiveModelList::GetSingleton();
    list.Clear();
    auto a = MakeLocation();
    auto b = MakeLocation();
    m_frame = 10;
    for (int repeat = 0; repeat < 3; ++repeat) {
        Step(*a);
        Step(*b);
    }
    EXPECT_EQ(list.GetModels().size(), 6u) << "one entry per update";
    m_frame = 11;
    Step(*a);
    ASSERT_EQ(list.GetModels().size(), 1u) << "a new frame empties the list";
    EXPECT_EQ(list.GetModels()[0].lock(), m_model);

    a->Unload();
    b->Unload();
    m_model = nullptr;
    EXPECT_TRUE(list.GetModels()[0].expired()) << "the list keeps no model alive";
    list.Clear();
}

TEST_F(LocationTest, PassFilterAndCulling)
{
    m_base->m_multiVariants.clear();
    // Water reflections and shadows never draw ground decorations.
    auto decor = MakeLocation(Location::SHAPE_GROUND_DECOR);
    EXPECT_FALSE(decor->PassesFilter(Location::PASS_WATER_REFLECTION));
    EXPECT_FALSE(decor->PassesFilter(Location::PASS_SHADOW));
    EXPECT_TRUE(decor->PassesFilter(Location::PASS_LEVEL_CULLING));
    auto noTerrain = MakeLocation(10, 1);
    EXPECT_FALSE(noTerrain->PassesFilter(Location::PASS_WATER_REFLECTION));
    auto wall = MakeLocation(10);
    EXPECT_TRUE(wall->PassesFilter(Location::PASS_SHADOW));
    m_base->m_castsShadows = false;
    EXPECT_FALSE(wall->PassesFilter(Location::PASS_SHADOW));
    EXPECT_TRUE(wall->PassesFilter(0));

    // Level culling: level 1 above a visible limit of 0 is culled unless
    // its footprint tiles carry flag 8 at its level.
    MapSquare& square = m_scene.AddSquare(0, 0);
    auto level1 = vmk::make_shared<Terrain::TileFlagGrid>(size_t(Terrain::GRID_SIZE),
                                                          vmk::vector<uint8_t>(size_t(Terrain::GRID_SIZE), 0));
    square.GetTerrain()->SetTileFlagGrid(1, level1);
    m_scene.m_scene->m_visibleLevel = 0;
    auto upper = MakeLocation(10, 0, 1);
    m_base->m_width = 2;
    const struct {
        const char* what;
        int32_t footprintLevel;
        int32_t visible;
        uint32_t flags;
        std::vector<std::pair<int, int>> flagged;
        bool culled;
    } cases[] = {
        {"no footprint level", -1, 0, 16, {}, false},
        {"above the limit", 1, 0, 16, {}, true},
        {"one footprint tile flagged", 1, 0, 16, {{5, 5}}, true},
        {"every footprint tile flagged", 1, 0, 16, {{5, 5}, {6, 5}}, false},
        {"at the limit", 1, 1, 16, {}, false},
        {"shadow pass: limit 4", 1, 0, 16 | 1, {}, false},
        {"shadow pass with the view's level", 1, 0, 16 | 1 | 32, {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (auto& column : *level1) {
            std::fill(column.begin(), column.end(), uint8_t(0));
        }
        for (const auto& [x, z] : c.flagged) {
            testing_scene::SetTileFlags(level1, x, z, 8);
        }
        square.GetTerrain()->SetTileFlagGrid(1, level1);
        upper->SetRoofLevel(c.footprintLevel);
        m_scene.m_scene->m_visibleLevel = c.visible;
        EXPECT_EQ(upper->IsCulled(c.flags), c.culled);
    }
    m_base->m_width = 1;
}

TEST_F(LocationTest, LoopAndAmbientSoundsOfTheShownType)
{
    m_base->m_multiVariants.clear();
    auto data = LocType::LocationSoundData::Create();
    data->m_loopSoundId = 44;
    data->m_minRate = 100;
    data->m_maxRate = 200;
    data->m_ambientSoundIds = {7};
    data->m_minDelay = 5000;
    data->m_maxDelay = 6000;
    m_base->m_soundData = data;
    auto location = MakeLocation();

    // The first update: elapsed 0, a countdown of 0 plays at once.
    Step(*location, 1000);
    ASSERT_EQ(location->plays.size(), 2u);
    EXPECT_EQ(location->plays[0].soundId, 44);
    EXPECT_EQ(location->plays[0].loops, -1);
    EXPECT_EQ(location->plays[0].soundType, 1);
    EXPECT_EQ(location->plays[1].soundId, 7) << "one id: always that id";
    EXPECT_EQ(location->plays[1].soundType, 2);
    const float countdown = location->GetAmbientSounds().m_countdown;
    EXPECT_GE(countdown, 5.0f);
    EXPECT_LT(countdown, 6.0f);

    // Not yet due: only the loop is asked again (no emitter slot holds it
    // here, so it starts again).
    location->plays.clear();
    Step(*location, 2000);
    ASSERT_EQ(location->plays.size(), 1u);
    EXPECT_EQ(location->plays[0].soundId, 44);

    // Several ids are drawn from the whole list.
    data->m_ambientSoundIds = {7, 8};
    std::map<int32_t, int> drawn;
    for (uint32_t t = 10000; t < 10000 + 400 * 7000; t += 7000) {
        location->plays.clear();
        Step(*location, t);
        for (const auto& play : location->plays) {
            if (play.soundType == 2) {
                ++drawn[play.soundId];
            }
        }
    }
    EXPECT_GT(drawn[7], 0);
    EXPECT_GT(drawn[8], 0);

    // Without a loop sound the loop stops and nothing starts; without a
    // shown type nothing is asked.
    location->plays.clear();
    data->m_loopSoundId = -1;
    EXPECT_TRUE(location->UpdateSounds());
    EXPECT_TRUE(location->plays.empty());
    data->m_loopSoundId = 44;
    location->Unload();
    EXPECT_FALSE(location->UpdateSounds());
    EXPECT_TRUE(location->plays.empty());
}

TEST_F(LocationTest, OnlyRenderablePickableLocationsArePickCandidates)
{
    ASSERT_EQ(Load(), DataStatus::READY);
    m_base->m_multiVariants.clear();
    m_scene.m_view.m_width = 100;
    m_scene.m_view.m_height = 100;
    auto location = MakeLocation();
    Step(*location);
    ASSERT_EQ(location->GetResolvedType(), m_base);
    // The model is not uploaded: not renderable, so never picked.
    EXPECT_FALSE(location->IsRenderable());
    location->CollectForPicking(*m_scene.m_scene);
    m_base->m_pickable = false;
    location->CollectForPicking(*m_scene.m_scene);
    EXPECT_TRUE(m_scene.m_scene->m_pickCandidates.empty());
}

TEST_F(LocationTest, HighlightTintsTheModel)
{
    m_base->m_multiVariants.clear();
    auto location = MakeLocation();
    // Style 7 marks itself every update and tints the model.
    location->SetForceHighlightStyle7(true);
    uint32_t time = 1000;
    for (int i = 0; i < 5; ++i, time += 20) {
        ++m_frame;
        Step(*location, time);
    }
    EXPECT_GT(m_model->GetTintAmount(), 0.0f);
    EXPECT_EQ(location->GetHighlight().m_cycle, m_frame);

    // A scene switch off clears the tint.
    m_scene.m_view.m_highlight.m_enabled[1] = 0;
    ++m_frame;
    Step(*location, time += 20);
    EXPECT_EQ(m_model->GetTintAmount(), 0.0f);
    m_scene.m_view.m_highlight.m_enabled[1] = 1;

    // Kind 8 shows nothing unless forced, and ignores marks.
    location->SetForceHighlightStyle7(false);
    m_base->m_highlightKind = 8;
    const uint32_t cycle = location->GetHighlight().m_cycle;
    location->SetHighlight(int32_t(cycle + 1), true, 5);
    EXPECT_EQ(location->GetHighlight().m_cycle, cycle);
    ++m_frame;
    Step(*location, time += 20);
    EXPECT_EQ(m_model->GetTintAmount(), 0.0f);
}

TEST_F(LocationTest, TheModelTakesItsSquaresLightingAtTheFrameClock)
{
    m_base->m_multiVariants.clear();
    const auto filled = [](float value) {
        graphics::IrradianceSHCoefs coefs;
        for (auto& vector : coefs.m_vectors) {
            for (float& component : vector) {
                component = value;
            }
        }
        return coefs;
    };
    MapSquare& square = m_scene.AddSquare(0, 0);
    square.m_environment.m_startMs = 1000;
    square.m_environment.m_endMs = 2000;
    square.m_environment.m_current = filled(0.0f);
    square.m_environment.m_next = filled(4.0f);
    auto location = MakeLocation();
    // A location in a square the grid does not hold keeps its model's own.
    auto away = MakeLocation(10, 0, 0, {70, 5});
    const struct {
        int64_t nowMs;
        float expected;
    } cases[] = {{500, 0.0f}, {1000, 0.0f}, {1500, 2.0f}, {1750, 3.0f}, {2000, 4.0f}, {9000, 4.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nowMs);
        FrameClock::Get().TickAt(c.nowMs * 1000000);
        m_model->SetIrradiance(filled(-1.0f));
        Step(*away);
        EXPECT_EQ(m_model->GetIrradiance().m_vectors[0][0], -1.0f);
        Step(*location);
        EXPECT_EQ(m_model->GetIrradiance().m_vectors[0][0], c.expected);
        EXPECT_EQ(m_model->GetIrradiance().m_vectors[6][3], c.expected);
    }
}

TEST_F(LocationTest, DebugText)
{
    ASSERT_EQ(Load(), DataStatus::READY);
    const std::string where = "\nNode Position:0,0,0,0,0 (+0,+0,Y=0)";
    const std::string wall = std::string("\n") + LocShape::GetName(10);
    const auto text = [](const Location& location) {
        char buffer[Location::DEBUG_TEXT_SIZE];
        const size_t length = location.FormatDebugText(buffer, sizeof(buffer));
        EXPECT_EQ(length, std::strlen(buffer));
        return std::string(buffer);
    };

    // A plain type with default settings: ends after the shape's name.
    auto plain = MakeLocation(10);
    EXPECT_EQ(text(*plain), "[LOC] [0,5,5] 1000" + where + wall);

    // A variable-bit variant: the closing parenthesis has no opening one.
    m_base->m_multiVariants = {10, 11, 12};
    m_base->m_multiVarBitId = 0;
    m_base->m_name = "gate";
    m_values.bitValue = 2;
    auto bits = MakeLocation(10);
    Step(*bits);
    EXPECT_EQ(text(*bits), "[LOC] [0,5,5] 12\nMulti Varbit 0[in 2]=2)\nParentType=1000(gate)" + where + wall);

    m_base->m_multiVarBitId = -1;
    m_values.values[1] = VarValue::OfInt(1);
    auto var = MakeLocation(22);
    Step(*var);
    EXPECT_EQ(text(*var), "[LOC] [0,5,5] 11\nMulti Var 1=1\nParentType=1000(gate)" + where + "\n" +
                              LocShape::GetName(22));

    // A wall's type settings and rotation.
    m_base->m_multiVariants.clear();
    m_base->m_name.clear();
    m_base->m_resize[0] = 2.0f;
    m_base->m_postOffset[2] = 0.5f;
    m_base->m_hillChange = 3;
    LocationPlacement placement;
    placement.shape = 11;
    placement.rotation = 1;
    auto turned = vmk::make_shared<RecordingLocation>(NewNode(), m_scene.m_scene, 0, 1000, placement, 0, 0,
                                                      TilePosition{70, 130}, TilePosition{6, 2}, m_model);
    turned->AttachTypes(m_base, &m_provider, &m_values);
    EXPECT_EQ(text(*turned), "[LOC] [0,6,2] 1000" + where + "\n" + LocShape::GetName(11) +
                                 "\n<colour=ffffff>LocType: Resize={Vec3: 2, 1, 1}, Post-Offset={Vec3: 0, 0, 0.5}, "
                                 "HillChange=Rotate (skip:no)\n<colour=ffff80>Location: Rotation90=90");
    m_base->m_hillChange = 9;
    EXPECT_NE(text(*turned).find(", HillChange= (skip:no)"), std::string::npos) << "no name above 5";

    // A short buffer is cut and terminated.
    char small[8];
    EXPECT_EQ(plain->FormatDebugText(small, sizeof(small)), 7u);
    EXPECT_STREQ(small, "[LOC] [");
}

// One triangle with a bone, decoded (its batch instance can carry an
// animation state) and marked uploaded.
vmk::shared_ptr<graphics::Model> UploadedModel()
{
    testcontent::GeometryBodyDesc body = testcontent::StripGeometryBody(1);
    body.boneIds = true;
    for (size_t i = 0; i < body.vertices.size(); ++i) {
        body.vertices[i].boneId = i == 0 ? 0 : 0xFFFF;
    }
    testcontent::ModelPacketDesc desc;
    desc.geometry.push_back(testcontent::GeometrySection(body));
    const testcontent::Bytes bytes = testcontent::WriteModelPacket(desc);
    CheckedPacket packet(bytes.data(), bytes.size());
    auto model = vmk::make_shared<graphics::Model>();
    EXPECT_EQ(model->Decode(packet), graphics::ModelDecodeStatus::OK);
    graphics::ModelTestAccess::SetState(*model, graphics::ModelConstructedState::DATA_MAT_ATLAS_AND_UPLOADED);
    return model;
}

TEST_F(LocationTest, AnimationStepPlaysTheDefaultAndQueuesTheOverride)
{
    ASSERT_EQ(Load(), DataStatus::READY);
    // The shown type is variant 11 of the base type.
    m_base->m_multiVariants = {10, 11, 12};
    m_values.values[1] = VarValue::OfInt(1);
    const struct {
        const char* what;
        int32_t setOverride; // through SetVarState; -1: none
        std::vector<int32_t> shown;
        std::vector<int32_t> base;
        int32_t baseBusy; // the sequence already on the role; -1: idle
        int32_t overrideBusy;
        int32_t played; // -1: none
        int32_t queued;
    } cases[] = {
        {"nothing to play", -1, {}, {}, -1, -1, -1, -1},
        {"a single animation is the default and not an override", -1, {5}, {}, -1, -1, 5, -1},
        {"the shown type's first of several is an override", -1, {5, 6}, {}, -1, -1, -1, 5},
        {"the shown type's -1 falls back to the base type's", -1, {-1}, {7, 8}, -1, -1, -1, 7},
        {"no shown animation: the base type's single one is both", -1, {}, {7}, -1, -1, 7, -1},
        {"a single -1 of the shown type: the base type's default", -1, {-1}, {3}, -1, -1, 3, -1},
        {"the shown type's single entry wins over the base type's", -1, {5}, {7}, -1, -1, 5, -1},
        {"a set override plays over the default", 9, {5}, {}, -1, -1, 5, 9},
        {"a set override equal to the default is not queued", 5, {5}, {}, -1, -1, 5, -1},
        {"a busy base role is left alone", -1, {5}, {}, 4, -1, -1, -1},
        {"a busy override role is left alone", 9, {5, 6}, {}, -1, 2, -1, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto location = MakeLocation();
        Step(*location);
        ASSERT_NE(location->GetLocationType(), nullptr);
        ASSERT_EQ(location->GetLocationType()->GetMyID(), 11);
        location->GetLocationType()->m_animations.assign(c.shown.begin(), c.shown.end());
        m_base->m_animations.assign(c.base.begin(), c.base.end());
        if (c.setOverride != -1) {
            location->SetVarState(c.setOverride, 0, 0, 0);
        }
        auto fake = std::make_unique<FakeAnimatedModel>();
        FakeAnimatedModel& animated = *fake;
        animated.base = c.baseBusy;
        animated.override = c.overrideBusy;
        location->SetAnimatedModel(std::move(fake));
        m_frame = 40;
        Matrix4x4 parent = Matrix4x4::Identity();
        parent.m[3][0] = 12.0f;
        location->Update(SceneUpdateContext{m_frame}, 2500.0f, parent);
        EXPECT_EQ(animated.played, c.played == -1 ? std::vector<int32_t>{} : std::vector<int32_t>{c.played});
        EXPECT_EQ(animated.queued, c.queued == -1 ? std::vector<int32_t>{} : std::vector<int32_t>{c.queued});
        EXPECT_EQ(animated.advances, 1);
        EXPECT_EQ(animated.advancedFrame, 40u);
        EXPECT_EQ(animated.advancedTime, 2500u);
        EXPECT_EQ(animated.transformX, 12.0f) << "the update's transform";
        location->GetLocationType()->m_animations.clear();
    }
    m_base->m_animations.clear();
}

TEST_F(LocationTest, AnIdleAnimatedModelDetachesTheModel)
{
    m_base->m_multiVariants.clear();
    m_model = UploadedModel();
    ASSERT_FALSE(m_model->GetGeometryInstances().empty());
    graphics::AnimationState state;
    auto location = MakeLocation();
    auto fake = std::make_unique<FakeAnimatedModel>();
    FakeAnimatedModel& animated = *fake;
    location->SetAnimatedModel(std::move(fake));

    // A busy role keeps the model's animation.
    m_model->AttachAnimation(state);
    animated.override = 6;
    Step(*location);
    EXPECT_EQ(m_model->GetGeometryInstances()[0]->GetAnimationState(), &state);
    // All four slots idle: detached.
    animated.override = -1;
    Step(*location);
    EXPECT_EQ(m_model->GetGeometryInstances()[0]->GetAnimationState(), nullptr);

    // The instances flag reaches both models.
    location->SetInstancesFlag(true);
    EXPECT_TRUE(animated.instances);
    EXPECT_TRUE(location->HasFlaggedInstances());

    // Unloading resets the animated model; destruction destroys it.
    location->Unload();
    EXPECT_EQ(animated.resets, 1);
    EXPECT_NE(location->GetAnimatedModel(), nullptr);
}

TEST_F(LocationTest, RenderabilityWithAnAnimatedModel)
{
    m_base->m_multiVariants.clear();
    // An uploaded model with nothing to draw.
    m_model = vmk::make_shared<graphics::Model>();
    graphics::ModelTestAccess::SetState(*m_model, graphics::ModelConstructedState::DATA_MAT_ATLAS_AND_UPLOADED);
    auto location = MakeLocation();
    EXPECT_FALSE(location->IsRenderable()) << "nothing to draw and no animated model";
    auto fake = std::make_unique<FakeAnimatedModel>();
    FakeAnimatedModel& animated = *fake;
    location->SetAnimatedModel(std::move(fake));
    EXPECT_TRUE(location->IsRenderable()) << "the animated model draws";

    // The needs-animated-model test.
    EXPECT_FALSE(location->NeedsAnimatedModel());
    m_base->m_needsAnimation = true;
    EXPECT_TRUE(location->NeedsAnimatedModel());
    m_base->m_needsAnimation = false;
    m_base->m_animations = {4, 5};
    EXPECT_TRUE(location->NeedsAnimatedModel());
    m_base->m_animations.clear();
    animated.base = 3;
    EXPECT_TRUE(location->NeedsAnimatedModel()) << "a busy slot";
    animated.base = -1;
    location->SetVarState(8, 0, 0, 0);
    EXPECT_TRUE(location->NeedsAnimatedModel());
    location->SetVarState(-1, 0, 0, 0);

    // With an animation source, a location that needs animation waits for
    // its animated model to be ready.
    location->SetAnimationSource(m_model);
    EXPECT_TRUE(location->IsRenderable()) << "needs no animation";
    m_base->m_needsAnimation = true;
    animated.ready = false;
    EXPECT_FALSE(location->IsRenderable());
    animated.ready = true;
    EXPECT_TRUE(location->IsRenderable());
    m_base->m_needsAnimation = false;

    // Render places and draws an animated model that shows a model.
    m_base->m_width = 2;
    m_base->m_length = 3;
    m_frame = 9;
    Step(*location);
    SceneRenderContext context;
    location->Render(context);
    EXPECT_EQ(animated.renders, 0) << "no model of its own";
    animated.model = m_model;
    location->Render(context);
    EXPECT_EQ(animated.renders, 1);
    EXPECT_EQ(animated.footprint, std::make_pair(2, 3));
    EXPECT_EQ(animated.worldFrame, 9u);
    m_base->m_width = 1;
    m_base->m_length = 1;
}

TEST_F(LocationTest, DebugTextDescribesTheAnimationSlots)
{
    m_base->m_multiVariants.clear();
    auto location = MakeLocation(10);
    auto fake = std::make_unique<FakeAnimatedModel>();
    FakeAnimatedModel& animated = *fake;
    location->SetAnimatedModel(std::move(fake));
    const auto text = [&] {
        char buffer[Location::DEBUG_TEXT_SIZE];
        location->FormatDebugText(buffer, sizeof(buffer));
        return std::string(buffer);
    };
    const std::string head = "[LOC] [0,5,5] 1000\nNode Position:0,0,0,0,0 (+0,+0,Y=0)\n" +
                             std::string(LocShape::GetName(10));
    EXPECT_EQ(text(), head) << "idle slots print nothing";

    int slotA = 0;
    int slotB = 0;
    animated.baseSlot = {4, true, 2, 8, 1, 160, 0, 37, &slotA};
    animated.overrideSlot = {9, false, 0, 0, 0, 0, 512, 40, &slotB};
    char expected[256];
    std::snprintf(expected, sizeof(expected), "\nanim[seq:4 2/8 (1 of 160) ON 0(37)] %p\noverride[seq:9 ON 512(40)] "
                                              "NOT READY %p",
                  static_cast<const void*>(&slotA), static_cast<const void*>(&slotB));
    EXPECT_EQ(text(), head + expected);
}

TEST_F(LocationTest, AChangeRequestHoldsItsLocationUntilDestroyed)
{
    m_base->m_multiVariants.clear();
    vmk::shared_ptr<LocationBase> location = MakeLocation();
    const long before = location.use_count();
    {
        vmk::shared_ptr<ChangeLocationRequest> request = ChangeLocationRequest::Create(location);
        ASSERT_NE(request, nullptr);
        EXPECT_EQ(request->GetLocation(), location);
        EXPECT_EQ(location.use_count(), before + 1);
    }
    EXPECT_EQ(location.use_count(), before);
}

} // namespace
} // namespace zun::game
