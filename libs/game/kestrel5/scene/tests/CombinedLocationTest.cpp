// The combined location and its sections: a turned section's node and
// bounds, height offsets withdrawn and restored across four squares (and
// not removed twice at unload), roof removal over a centrepiece's
// footprint with its label, ground decorations hidden and shown twice, two
// sections flashing at once, the loop and random sounds with content past
// the generator's range, and the content offsets a section cannot take.

#include "libs/game/kestrel5/scene/entities/CombinedLocation.h"

#include "libs/bytepacking/Packet.h"
#include "libs/game/kestrel5/config/loctype/LocType.h"
#include "libs/game/kestrel5/scene/SceneWarnings.h"
#include "libs/game/kestrel5/scene/entities/CombinedLocationSection.h"
#include "libs/game/kestrel5/scene/tests/SceneBuilders.h"
#include "libs/graphics/kestrel7/model/Model.h"
#include "libs/graphics/kestrel7/model/ModelPickQuery.h"
#include "libs/graphics/kestrel7/scenegraph/GraphNode.h"
#include "tests/support/WarningRecorder.h"
#include "tests/support/content/ModelPacketWriter.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace zun::game {
namespace {

using testing_scene::NewNode;
using testing_scene::SceneHolder;
using SceneWarningRecorder = testsupport::WarningRecorder<g_sceneWarnings>;

constexpr uint8_t HIDE_ROOF = PartStateMap::HIDE_ROOF_OR_LEVEL;
constexpr uint8_t HIDE_GROUND = PartStateMap::HIDE_GROUND_DECORATION;

// Records what the location plays; its emitter step always may play.
class RecordingCombinedLocation final : public CombinedLocation {
public:
    struct Play {
        int32_t soundId, loops, soundType, pitch;
    };
    using CombinedLocation::CombinedLocation;
    void PlaySound(int32_t soundId, int32_t, int32_t, int32_t, int32_t, const float*, int32_t loops, int32_t,
                   int32_t soundType, int32_t, int32_t pitch) override
    {
        plays.push_back({soundId, loops, soundType, pitch});
    }
    bool Update() override { return true; }
    using CombinedLocation::Update;

    std::vector<Play> plays;
};

vmk::shared_ptr<LocType> MakeType(int32_t id, int32_t width = 1, int32_t length = 1)
{
    auto type = vmk::make_shared<LocType>(nullptr, id);
    type->m_width = width;
    type->m_length = length;
    return type;
}

CombinedLocationEntry MakeEntry(int32_t partId, int32_t tileX, int32_t tileZ, uint8_t shape = 10)
{
    CombinedLocationEntry entry;
    entry.m_partId = partId;
    entry.m_tileX = tileX;
    entry.m_tileZ = tileZ;
    entry.m_shape = shape;
    entry.m_widthTiles = 1;
    entry.m_lengthTiles = 1;
    entry.m_position[0] = float(tileX * 512 + 256);
    entry.m_position[2] = float(tileZ * 512 + 256);
    return entry;
}

// A section entry of `type`, its footprint the type's.
CombinedLocationEntry MakeSectionEntry(int32_t partId, int32_t tileX, int32_t tileZ, uint8_t shape,
                                       const vmk::shared_ptr<LocType>& type)
{
    CombinedLocationEntry entry = MakeEntry(partId, tileX, tileZ, shape);
    entry.m_hasSection = 1;
    entry.m_locType = type;
    entry.m_locId = type->GetMyID();
    entry.m_widthTiles = type->m_width;
    entry.m_lengthTiles = type->m_length;
    entry.m_heightMapFineOffsetGroundDecor = int16_t(type->GetRaiseObjectGroundDecor(shape));
    return entry;
}

SceneRenderContext Pass(uint32_t flags)
{
    SceneRenderContext context;
    context.m_passFlags = flags;
    return context;
}

class CombinedLocationTest : public ::testing::Test {
protected:
    // Four squares, (0, 0) to (1, 1), each with a terrain.
    CombinedLocationTest()
    {
        for (int32_t x = 0; x < 2; ++x) {
            for (int32_t z = 0; z < 2; ++z) {
                m_scene.AddSquare(x, z);
            }
        }
    }

    vmk::shared_ptr<RecordingCombinedLocation> Make(const vmk::vector<CombinedLocationEntry>& entries)
    {
        auto location = vmk::make_shared<RecordingCombinedLocation>(NewNode(), m_scene.m_scene, true, false, 1, 0,
                                                                    m_model, entries);
        location->SetSounds({});
        return location;
    }

    // The model offset of a tile of level 0 (absolute tile).
    int32_t ModelOffset(int32_t tileX, int32_t tileZ) const
    {
        const MapSquare* pSquare = m_scene.m_scene->m_grid.GetSquare(tileX >> 6, tileZ >> 6);
        return pSquare->GetTerrain()->GetHeightOffset(0, tileX & 63, tileZ & 63).m_offsetModel;
    }
    int32_t GroundOffset(int32_t tileX, int32_t tileZ) const
    {
        const MapSquare* pSquare = m_scene.m_scene->m_grid.GetSquare(tileX >> 6, tileZ >> 6);
        return pSquare->GetTerrain()->GetHeightOffset(0, tileX & 63, tileZ & 63).m_offsetGroundDecor;
    }

    SceneHolder m_scene{0, 0, 1, 1};
    vmk::shared_ptr<graphics::Model> m_model = vmk::make_shared<graphics::Model>();
};

TEST_F(CombinedLocationTest, ATurnedSectionSitsWhereItsLocationIs)
{
    auto type = MakeType(7);
    type->m_hasParticles = true;
    CombinedLocationEntry entry = MakeSectionEntry(1, 0, 0, 10, type);
    entry.m_rotation = 1;
    entry.m_position[0] = 100.0f;
    entry.m_position[1] = 0.0f;
    entry.m_position[2] = 200.0f;
    const AABB world(Vector3(90.0f, 0.0f, 190.0f), Vector3(130.0f, 10.0f, 205.0f));
    entry.m_bounds = world;
    CombinedLocationEntry plain = MakeEntry(2, 3, 3);
    plain.m_bounds = world;
    auto location = Make({entry, plain});

    const CombinedLocationEntry& made = location->GetEntries()[0];
    ASSERT_NE(made.m_section, nullptr);
    EXPECT_EQ(made.m_particlesEnabled, 1);
    EXPECT_EQ(made.m_section->GetKind(), SceneEntityType::COMBINEDLOCATIONSECTION);
    EXPECT_EQ(made.m_section->GetLocationTypeId(), 7);
    EXPECT_EQ(location->GetLocationTypeId(), -1);
    graphics::GraphNode& node = *made.m_section->GetNode();
    EXPECT_EQ(node.GetParent(), location->GetNode());
    EXPECT_EQ(node.GetUserData(), made.m_section.get());
    EXPECT_FLOAT_EQ(node.GetPosition().x, 100.0f);
    EXPECT_FLOAT_EQ(node.GetPosition().z, 200.0f);
    EXPECT_NEAR(node.GetRotation().y, 0.70710678f, 1e-6f);
    EXPECT_NEAR(node.GetRotation().w, 0.70710678f, 1e-6f);
    // Moved to the location and turned back a quarter.
    const AABB& local = node.GetLocalAABB();
    EXPECT_NEAR(local.GetMin().x, -5.0f, 1e-3f);
    EXPECT_NEAR(local.GetMax().x, 10.0f, 1e-3f);
    EXPECT_NEAR(local.GetMin().z, -10.0f, 1e-3f);
    EXPECT_NEAR(local.GetMax().z, 30.0f, 1e-3f);
    // The node's turn brings the box back where the location stands.
    const AABB& back = node.GetWorldAABB();
    for (int axis = 0; axis < 3; ++axis) {
        EXPECT_NEAR(back.GetMin()[axis], world.GetMin()[axis], 1e-3f) << axis;
        EXPECT_NEAR(back.GetMax()[axis], world.GetMax()[axis], 1e-3f) << axis;
    }
    // Particle types clear the node's owner bit.
    EXPECT_EQ(node.GetFlags() & graphics::GraphNode::OWNER_FLAG, 0);
    // Entries without a section keep world bounds and get no section.
    EXPECT_EQ(location->GetEntries()[1].m_section, nullptr);
    EXPECT_TRUE(location->IsBuilt());
}

TEST_F(CombinedLocationTest, HiddenSectionsWithdrawOffsetsAcrossFourSquaresAndUnloadTakesThemOnce)
{
    auto type = MakeType(3, 3, 3);
    type->m_raiseCentrepiece = 1;
    CombinedLocationEntry entry = MakeSectionEntry(9, 62, 62, 10, type);
    entry.m_heightMapFineOffset = 40;
    entry.m_widthTiles = 3;
    entry.m_lengthTiles = 3;
    MapSquareGrid& grid = m_scene.m_scene->m_grid;
    auto location = Make({entry});
    // The creator adds every member's offsets.
    grid.AddHeightOffsets(0, 62, 62, 3, 3, 0, 40);
    const std::vector<std::pair<int32_t, int32_t>> corners = {{62, 62}, {64, 62}, {62, 64}, {64, 64}};
    const auto expectAll = [&](int32_t value, const char* when) {
        for (const auto& [x, z] : corners) {
            EXPECT_EQ(ModelOffset(x, z), value) << when << " at " << x << "," << z;
        }
    };
    expectAll(40, "added");

    // Roof removal over the origin tile hides it in the forward pass.
    RemoveRoof& roof = m_scene.m_scene->m_removeRoof;
    roof.SetRectangle(0, 0, 128, 128);
    roof.SetTileStamp(0, 62, 62, 1);
    roof.SetStamp(1);
    roof.SetAreaCount(1);
    m_scene.m_scene->m_roofRemovalEnabled = 1;
    CombinedLocationSection& section = *location->GetEntries()[0].m_section;
    EXPECT_NE(location->SelectPassState(SceneRenderContext(), false, false, true, false), nullptr);
    EXPECT_EQ(location->GetEntries()[0].m_roofState, 1);
    EXPECT_EQ(section.IsRoofHidden(), 1);
    expectAll(0, "withdrawn");
    // Shown again: restored.
    roof.SetAreaCount(0);
    location->SelectPassState(SceneRenderContext(), false, false, true, false);
    EXPECT_EQ(section.IsRoofHidden(), 0);
    expectAll(40, "restored");

    // Hidden for two reasons: withdrawn once, and not restored while one
    // reason stays.
    roof.SetAreaCount(1);
    location->SelectPassState(SceneRenderContext(), false, false, true, false);
    location->HideInAllPasses(location->GetEntries()[0], PartStateMap::HIDE_INITIALLY_HIDDEN);
    EXPECT_EQ(section.IsHidden(), 1);
    expectAll(0, "hidden twice");
    roof.SetAreaCount(0);
    location->SelectPassState(SceneRenderContext(), false, false, true, false);
    EXPECT_EQ(section.IsRoofHidden(), 0);
    expectAll(0, "still initially hidden");

    // Hidden at unload: the offsets are not taken a second time.
    location->Unload();
    expectAll(0, "unloaded while hidden");
    EXPECT_TRUE(location->GetEntries().empty());
    EXPECT_EQ(location->GetModel(), nullptr);

    // Shown at unload: unload takes them.
    auto shown = Make({entry});
    grid.AddHeightOffsets(0, 62, 62, 3, 3, 0, 40);
    shown->Unload();
    expectAll(0, "unloaded while shown");
}

TEST_F(CombinedLocationTest, ACentrepieceUnderARemovedTileOfItsFootprintIsHiddenWithItsMark)
{
    auto type = MakeType(5, 3, 2);
    CombinedLocationEntry centre = MakeSectionEntry(4, 10, 20, 10, type);
    CombinedLocationEntry wall = MakeEntry(6, 12, 21, 0);
    auto location = Make({centre, wall});
    RemoveRoof& roof = m_scene.m_scene->m_removeRoof;
    roof.SetRectangle(0, 0, 64, 64);
    roof.SetTileStamp(0, 12, 21, 1);
    roof.SetStamp(1);
    roof.SetAreaCount(1);
    m_scene.m_scene->m_roofRemovalEnabled = 1;

    location->SelectPassState(SceneRenderContext(), false, false, true, false);
    CombinedLocationEntry& made = location->GetEntries()[0];
    EXPECT_EQ(made.m_roofState, 2);
    EXPECT_EQ(location->GetEntries()[1].m_roofState, 1);
    EXPECT_EQ(location->GetForward().parts.GetHideFlags(4), HIDE_ROOF);
    char label[CombinedLocation::LABEL_SIZE];
    location->FormatLabel(made, label, sizeof(label));
    EXPECT_NE(std::strstr(label, " [-ROOF CP]"), nullptr) << label;
    EXPECT_NE(std::strstr(label, "[0,10,20] 5?\nCENTREPIECE_STRAIGHT [eid:4]"), nullptr) << label;
    location->FormatLabel(location->GetEntries()[1], label, sizeof(label));
    EXPECT_NE(std::strstr(label, " [-ROOF]"), nullptr) << label;

    // The level step hides the centrepiece above the visible level unless
    // its whole footprint carries flag 8; a roof level of -1 never hides.
    roof.SetAreaCount(0);
    m_scene.m_scene->m_roofRemovalEnabled = 0;
    made.m_level = 1;
    made.m_roofLevel = 1;
    location->GetEntries()[1].m_roofLevel = -1;
    location->GetEntries()[1].m_level = 1;
    location->SelectPassState(SceneRenderContext(), false, false, true, false);
    EXPECT_EQ(made.m_roofState, 1);
    EXPECT_EQ(location->GetEntries()[1].m_roofState, 0);
    EXPECT_EQ(location->GetForward().parts.GetHideFlags(6), 0);
    // Water reflections have no limit: a hidden member comes back.
    EXPECT_EQ(location->SelectPassState(SceneRenderContext(), false, true, false, false), nullptr);
}

TEST_F(CombinedLocationTest, GroundDecorationsToggledTwice)
{
    auto type = MakeType(8);
    type->m_raiseGroundDecor = 20;
    CombinedLocationEntry decor = MakeSectionEntry(3, 5, 5, 22, type);
    decor.m_flatGroundDecor = 1;
    CombinedLocationEntry hiddenDecor = MakeSectionEntry(5, 7, 7, 22, type);
    hiddenDecor.m_flatGroundDecor = 1;
    hiddenDecor.m_initiallyHidden = 1;
    ASSERT_EQ(decor.m_heightMapFineOffsetGroundDecor, 20);
    auto location = Make({decor, hiddenDecor});
    MapSquareGrid& grid = m_scene.m_scene->m_grid;
    grid.AddHeightOffsets(0, 5, 5, 1, 1, 20, 0);
    grid.AddHeightOffsets(0, 7, 7, 1, 1, 20, 0);
    location->HideInitiallyHiddenParts();
    EXPECT_EQ(GroundOffset(7, 7), 0);
    EXPECT_EQ(location->GetMinimap().parts.GetHideFlags(5), PartStateMap::HIDE_INITIALLY_HIDDEN);

    MapScene& scene = *m_scene.m_scene;
    const auto forward = [&] { return location->SelectPassState(SceneRenderContext(), false, false, true, false); };
    for (int round = 0; round < 2; ++round) {
        scene.m_hideGroundDecorations = 1;
        EXPECT_NE(forward(), nullptr);
        EXPECT_EQ(location->GetForward().parts.GetHideFlags(3), HIDE_GROUND);
        EXPECT_EQ(location->GetEntries()[0].m_section->IsHidden(), 1);
        EXPECT_EQ(GroundOffset(5, 5), 0) << round;
        // The same input again changes nothing.
        EXPECT_NE(forward(), nullptr);
        EXPECT_EQ(GroundOffset(5, 5), 0) << round;

        scene.m_hideGroundDecorations = 0;
        forward();
        EXPECT_EQ(location->GetForward().parts.GetHideFlags(3), 0);
        EXPECT_EQ(location->GetEntries()[0].m_section->IsHidden(), 0);
        EXPECT_EQ(GroundOffset(5, 5), 20) << round;
        // The initially hidden one stays hidden and keeps its offsets out.
        EXPECT_EQ(location->GetForward().parts.GetHideFlags(5), PartStateMap::HIDE_INITIALLY_HIDDEN);
        EXPECT_EQ(location->GetEntries()[1].m_section->IsHidden(), 1);
        EXPECT_EQ(GroundOffset(7, 7), 0) << round;
    }
    // The minimap always hides flat ground decorations.
    location->SelectPassState(SceneRenderContext(), false, false, false, true);
    EXPECT_EQ(location->GetMinimap().parts.GetHideFlags(3), HIDE_GROUND);
    EXPECT_EQ(location->GetMinimap().groundDecorHidden, 1);
    location->Unload();
    EXPECT_EQ(GroundOffset(5, 5), 0);
    EXPECT_EQ(GroundOffset(7, 7), 0);
}

TEST_F(CombinedLocationTest, TwoFlashingSectionsTheEarlierPhaseDrivesTheFlash)
{
    auto type = MakeType(2);
    auto location = Make({MakeSectionEntry(11, 1, 1, 10, type), MakeSectionEntry(12, 2, 2, 10, type),
                          MakeEntry(13, 3, 3)});
    HighlightState& first = location->GetEntries()[0].m_section->GetHighlight();
    HighlightState& second = location->GetEntries()[1].m_section->GetHighlight();
    first.m_phase = 0.2f;
    first.m_intensity = 0.5f;
    second.m_phase = 0.6f;
    second.m_intensity = 0.9f;
    // The first update's elapsed time is 0: the phases stay.
    location->Update(SceneUpdateContext{1}, 1000.0f, Matrix4x4::Identity());

    const PartStateMap& parts = location->GetForward().parts;
    ASSERT_NE(parts.Find(11), nullptr);
    ASSERT_NE(parts.Find(12), nullptr);
    EXPECT_EQ(parts.Find(11)->highlight, PartStateMap::HIGHLIGHT_FLASH);
    EXPECT_EQ(parts.Find(12)->highlight, PartStateMap::HIGHLIGHT_STEADY);
    EXPECT_EQ(parts.Find(13), nullptr);
    const HighlightStyle& style = GetHighlightStyle(HighlightState::LOCATION_STYLE);
    const float base = style.m_amount == 0.0f ? 0.3f : 0.63f;
    // No steady highlight: the flash's intensity drives both tints.
    EXPECT_FLOAT_EQ(m_model->GetTintColour().w, (base + 0.2f) * 0.5f);
    EXPECT_FLOAT_EQ(m_model->GetSecondaryTintColour().w, (base + 0.2f) * 0.5f);
    EXPECT_FLOAT_EQ(m_model->GetSecondaryTintAmount(), style.m_amount * 1.2f);
    // Highlighted parts are handed to the model.
    EXPECT_EQ(location->SelectPassState(SceneRenderContext(), false, false, true, false), &parts);

    // Switched off: the tints clear and the map empties at unload.
    m_scene.m_view.m_highlight.m_enabled[1] = 0;
    location->Update(SceneUpdateContext{2}, 1100.0f, Matrix4x4::Identity());
    EXPECT_EQ(m_model->GetTintColour().w, 0.0f);
    EXPECT_EQ(m_model->GetSecondaryTintColour().w, 0.0f);
    location->Unload();
    EXPECT_TRUE(location->GetForward().parts.IsEmpty());
}

TEST_F(CombinedLocationTest, SoundsTakeContentPastTheGeneratorsRange)
{
    auto location = Make({MakeEntry(1, 1, 1)});
    vmk::vector<AmbientSoundEntry> sounds(3);
    sounds[0].m_loopSoundId = 44;
    sounds[0].m_minRate = 0;
    sounds[0].m_maxRate = 200000;
    // 70,000 ids and a rate range past 65535.
    sounds[1].m_randomSoundIds.resize(70000);
    for (size_t i = 0; i < sounds[1].m_randomSoundIds.size(); ++i) {
        sounds[1].m_randomSoundIds[i] = int32_t(i) + 1;
    }
    sounds[1].m_minRate = 10;
    sounds[1].m_maxRate = 100000;
    sounds[1].m_minDelay = 1000;
    sounds[1].m_maxDelay = 2000;
    // Two ids: both are drawn.
    sounds[2].m_randomSoundIds = {7, 8};
    sounds[2].m_minDelay = 10;
    sounds[2].m_maxDelay = 11;
    location->SetSounds(sounds);
    ASSERT_EQ(location->GetSoundDelays().size(), 3u);

    location->Update(SceneUpdateContext{1}, 1000.0f, Matrix4x4::Identity());
    ASSERT_EQ(location->plays.size(), 3u);
    EXPECT_EQ(location->plays[0].soundId, 44);
    EXPECT_EQ(location->plays[0].loops, -1);
    EXPECT_EQ(location->plays[0].soundType, 1);
    EXPECT_GE(location->plays[0].pitch, 0);
    EXPECT_LT(location->plays[0].pitch, 65535);
    EXPECT_GE(location->plays[1].soundId, 1);
    EXPECT_LE(location->plays[1].soundId, 70000);
    EXPECT_GE(location->plays[1].pitch, 10);
    EXPECT_LT(location->plays[1].pitch, 10 + 65535);
    EXPECT_GE(location->GetSoundDelays()[1], 1000);
    EXPECT_LT(location->GetSoundDelays()[1], 2000);

    std::map<int32_t, int> drawn;
    for (int step = 1; step <= 200; ++step) {
        location->plays.clear();
        location->Update(SceneUpdateContext{uint32_t(step + 1)}, 1000.0f + float(step) * 20.0f,
                         Matrix4x4::Identity());
        for (const auto& play : location->plays) {
            if (play.soundId == 7 || play.soundId == 8) {
                ++drawn[play.soundId];
            }
        }
    }
    EXPECT_GT(drawn[7], 0);
    EXPECT_GT(drawn[8], 0);
}

TEST_F(CombinedLocationTest, ContentOffsetsASectionCannotTakeAreClampedOrLeaveNoSection)
{
    SceneWarningRecorder warnings;
    auto type = MakeType(4);
    type->m_raiseGroundDecor = 20;
    CombinedLocationSection::Placement placement;
    placement.shape = 10;
    auto section = CombinedLocationSection::Create(NewNode(), m_scene.m_scene, 0, 1, 1, type, placement, 0, 40000, 0,
                                                   AABB(Vector3(0, 0, 0), Vector3(1, 1, 1)), -1);
    EXPECT_EQ(section->GetHeightMapFineOffset(), 32767);
    auto low = CombinedLocationSection::Create(NewNode(), m_scene.m_scene, 0, 1, 1, type, placement, 0, -40000, 0,
                                               AABB(Vector3(0, 0, 0), Vector3(1, 1, 1)), -1);
    EXPECT_EQ(low->GetHeightMapFineOffset(), -32768);
    EXPECT_EQ(warnings.Messages().size(), 2u);

    // A ground decoration whose offset disagrees with its type: no section.
    CombinedLocationEntry wrong = MakeSectionEntry(2, 3, 3, 22, type);
    wrong.m_heightMapFineOffsetGroundDecor = 5;
    CombinedLocationEntry right = MakeSectionEntry(3, 4, 4, 22, type);
    auto location = Make({wrong, right});
    EXPECT_EQ(location->GetEntries()[0].m_section, nullptr);
    EXPECT_NE(location->GetEntries()[1].m_section, nullptr);
    EXPECT_EQ(warnings.Messages().size(), 3u);

    // A section that does not raise, or has the no-terrain flag, changes
    // nothing.
    placement.shape = 22;
    auto still = CombinedLocationSection::Create(NewNode(), m_scene.m_scene, 0, 8, 8, type, placement, 1, 0, 20,
                                                 AABB(Vector3(0, 0, 0), Vector3(1, 1, 1)), -1);
    m_scene.m_scene->m_grid.AddHeightOffsets(0, 8, 8, 1, 1, 20, 0);
    EXPECT_TRUE(still->ApplyHeightOffsets(CombinedLocationSection::HEIGHT_OFFSETS_REMOVE));
    EXPECT_EQ(GroundOffset(8, 8), 20);
    EXPECT_FALSE(still->AreOffsetsWithdrawn());
}

TEST_F(CombinedLocationTest, PassesPickTheirMapAndFilter)
{
    CombinedLocationEntry hidden = MakeEntry(1, 1, 1);
    hidden.m_initiallyHidden = 1;
    auto location = Make({hidden, MakeEntry(2, 2, 2)});
    EXPECT_EQ(location->SelectPassState(SceneRenderContext(), false, false, true, false), nullptr);
    location->HideInitiallyHiddenParts();
    for (const auto& flags : {std::array<bool, 4>{true, false, false, false}, {false, true, false, false},
                              {false, false, true, false}, {false, false, false, true}, {true, true, true, false}}) {
        const PartStateMap* pParts = location->SelectPassState(SceneRenderContext(), flags[0], flags[1], flags[2],
                                                               flags[3]);
        ASSERT_NE(pParts, nullptr);
        EXPECT_EQ(pParts->GetHideFlags(1), PartStateMap::HIDE_INITIALLY_HIDDEN);
    }
    EXPECT_DEATH(location->SelectPassState(SceneRenderContext(), false, false, false, false), "");
    EXPECT_DEATH(location->SelectPassState(SceneRenderContext(), true, true, true, true), "");

    // Render hands the model the hidden parts; shadow passes skip a
    // location that casts none.
    location->Render(Pass(CombinedLocation::PASS_FORWARD & 16u));
    EXPECT_TRUE(location->GetLastVisibility().IsHidden(1));
    EXPECT_FALSE(location->GetLastVisibility().IsHidden(2));
    auto quiet = vmk::make_shared<RecordingCombinedLocation>(NewNode(), m_scene.m_scene, true, false, 0, 0, m_model,
                                                             vmk::vector<CombinedLocationEntry>{hidden});
    quiet->HideInitiallyHiddenParts();
    quiet->Render(Pass(CombinedLocation::PASS_SHADOW));
    EXPECT_TRUE(quiet->GetLastVisibility().GetEntries().empty());
}


// Records what the location asks of its particle systems.
class FakeParticles final : public CombinedLocationParticles {
public:
    void Update(graphics::Model&, const Matrix4x4&, const graphics::ModelVisibilityList& hidden) override
    {
        ++updates;
        lastHidden = hidden.GetEntries().size();
        firstHidden = hidden.IsHidden(1);
        secondHidden = hidden.IsHidden(2);
    }
    void Render(const SceneRenderContext&) override { ++renders; }
    void SetInstancesFlag(bool flag) override { instances = flag; }
    bool HasFlaggedInstances() const override { return instances; }
    bool IsEmpty() const override { return empty; }
    void Release() override { ++releases; }

    int updates = 0;
    size_t lastHidden = 0;
    bool firstHidden = false;
    bool secondHidden = false;
    int renders = 0;
    bool instances = false;
    bool empty = true;
    int releases = 0;
};

uint64_t g_now = 0;

TEST_F(CombinedLocationTest, UpdateBlendsTheSquaresLightAndMovesTheParticles)
{
    const auto previousClock = CombinedLocation::s_clockMs;
    CombinedLocation::s_clockMs = [] { return g_now; };
    g_now = 5000;
    m_scene.m_scene->m_fadeInEnabled = 1;
    // The first member's centre, tile (70, 3) + (1, 1) / 2, lies in square (1, 0).
    CombinedLocationEntry first = MakeEntry(1, 70, 3);
    auto particleType = MakeType(9);
    particleType->m_hasParticles = true;
    CombinedLocationEntry withParticles = MakeSectionEntry(2, 71, 3, 10, particleType);
    auto location = Make({first, withParticles});
    EXPECT_EQ(m_model->GetFadeRecord().startTime, 5000u);
    EXPECT_EQ(m_model->GetFadeRecord().endTime, 5300u);
    EXPECT_EQ(m_model->GetFade(), -1.0f);

    EnvironmentTransition& transition = m_scene.m_scene->m_grid.GetSquare(1, 0)->m_environment;
    transition.m_startMs = 6000;
    transition.m_endMs = 7000;
    graphics::IrradianceSHCoefs from;
    graphics::IrradianceSHCoefs to;
    for (auto& vector : from.m_vectors) {
        vector[0] = 0.0f;
    }
    for (auto& vector : to.m_vectors) {
        vector[0] = 1.0f;
    }
    transition.m_current = from;
    transition.m_next = to;
    const std::vector<std::pair<uint64_t, float>> times = {{5000, 0.0f}, {6250, 0.25f}, {7000, 1.0f}, {9000, 1.0f}};
    for (const auto& [now, expected] : times) {
        g_now = now;
        location->Update(SceneUpdateContext{1}, 1000.0f, Matrix4x4::Identity());
        EXPECT_NEAR(m_model->GetIrradiance().m_vectors[3][0], expected, 1e-5f) << now;
    }

    // Particles: only with particle sources in the model; members without
    // the type's particle flag are hidden from them.
    auto particles = std::make_unique<FakeParticles>();
    FakeParticles& fake = *particles;
    location->SetParticles(std::move(particles));
    location->Update(SceneUpdateContext{2}, 1100.0f, Matrix4x4::Identity());
    EXPECT_EQ(fake.updates, 0);
    EXPECT_NE(location->GetNode()->GetFlags() & graphics::GraphNode::OWNER_FLAG, 0);
    location->SetInstancesFlag(true);
    EXPECT_TRUE(location->HasFlaggedInstances());
    location->Render(Pass(16));
    EXPECT_EQ(fake.renders, 1);
    location->Unload();
    EXPECT_EQ(fake.releases, 1);
    CombinedLocation::s_clockMs = previousClock;
}

TEST_F(CombinedLocationTest, HiddenSectionsAreNotPickedAndAModellessParentHitsNothing)
{
    auto type = MakeType(6);
    auto location = Make({MakeSectionEntry(1, 2, 2, 10, type)});
    CombinedLocationSection& section = *location->GetEntries()[0].m_section;
    EXPECT_TRUE(section.UsesTrianglePicking());
    graphics::ModelPickQuery query;
    EXPECT_FALSE(section.PickModelTriangles(query)) << "the model has no geometry";
    m_scene.m_scene->m_pickLevel = 0;
    section.SetHidden(true);
    section.CollectForPicking(*m_scene.m_scene);
    EXPECT_TRUE(m_scene.m_scene->m_pickCandidates.empty());
    auto keep = location->GetEntries()[0].m_section;
    location->Unload();
    EXPECT_FALSE(keep->PickModelTriangles(query)) << "the parent let its model go";
}


TEST_F(CombinedLocationTest, ParticlesSkipMembersWithoutTheTypesFlagAndFollowTheForwardPass)
{
    // Particle sources alone: accepted without face flags.
    testcontent::ModelPacketDesc desc;
    desc.emitters.push_back(testcontent::ModelEmitterDesc{});
    const testcontent::Bytes bytes = testcontent::WriteModelPacket(desc);
    CheckedPacket packet(bytes.data(), bytes.size());
    auto model = vmk::make_shared<graphics::Model>();
    ASSERT_EQ(model->Decode(packet), graphics::ModelDecodeStatus::OK);
    ASSERT_FALSE(model->GetParticleEmitters().empty());
    ASSERT_TRUE(model->GetGeometryInstances().empty());

    auto type = MakeType(9);
    type->m_hasParticles = true;
    CombinedLocationEntry sparkling = MakeSectionEntry(1, 4, 4, 10, type);
    CombinedLocationEntry plain = MakeEntry(2, 5, 5);
    auto location = vmk::make_shared<RecordingCombinedLocation>(NewNode(), m_scene.m_scene, false, false, 1, 0, model,
                                                                vmk::vector<CombinedLocationEntry>{sparkling, plain});
    auto particles = std::make_unique<FakeParticles>();
    FakeParticles& fake = *particles;
    fake.empty = false;
    location->SetParticles(std::move(particles));

    location->Update(SceneUpdateContext{1}, 1000.0f, Matrix4x4::Identity());
    EXPECT_EQ(fake.updates, 1);
    EXPECT_FALSE(fake.firstHidden);
    EXPECT_TRUE(fake.secondHidden);
    EXPECT_EQ(location->GetForward().changed, 0);
    EXPECT_EQ(location->GetNode()->GetFlags() & graphics::GraphNode::OWNER_FLAG, 0);

    // A member hidden in the forward pass is hidden from the particles too.
    m_scene.m_scene->m_hideGroundDecorations = 1;
    location->GetEntries()[0].m_flatGroundDecor = 1;
    location->SelectPassState(SceneRenderContext(), false, false, true, false);
    EXPECT_EQ(location->GetForward().changed, 1);
    location->Update(SceneUpdateContext{2}, 1100.0f, Matrix4x4::Identity());
    EXPECT_EQ(fake.updates, 2);
    EXPECT_TRUE(fake.firstHidden);
    EXPECT_EQ(location->GetParticleParts().GetHideFlags(1), HIDE_GROUND);
}

} // namespace
} // namespace zun::game
