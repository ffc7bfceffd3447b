// Particle systems: emitters and effectors following sources, grouping by
// material, the depth pass and sort, the material refresh, the renderer's
// vertex fill and batching, and the model's per-frame hand-over of its
// sources; then, on the headless device, the queueing into a view's passes,
// the renderer's pass setup through a queued item and its batched draws.

#include "libs/bytepacking/Packet.h"
#include "libs/graphics/kestrel7/animation/AnimationState.h"
#include "libs/graphics/kestrel7/effects/ScatteringEffect.h"
#include "libs/graphics/kestrel7/effects/SceneEffects.h"
#include "libs/graphics/kestrel7/effects/tests/EffectsGLFixture.h"
#include "libs/graphics/kestrel7/effects/tests/EffectsRendererFixture.h"
#include "libs/graphics/kestrel7/effects/tests/ViewTransformsEffect.h"
#include "libs/graphics/kestrel7/materials/shaders/ShaderCache.h"
#include "libs/graphics/kestrel7/materials/shaders/ShaderGeneratorRegistry.h"
#include "libs/graphics/kestrel7/materials/shaders/generators/EngineShaderGenerators.h"
#include "libs/graphics/kestrel7/materials/textureatlas/TextureAtlasManager.h"
#include "libs/graphics/kestrel7/materials/textureatlas/TextureAtlasOwner.h"
#include "libs/graphics/kestrel7/model/Model.h"
#include "libs/graphics/kestrel7/model/ModelParticleSource.h"
#include "libs/graphics/kestrel7/model/ModelVisibilityList.h"
#include "libs/graphics/kestrel7/model/RendererSet.h"
#include "libs/graphics/kestrel7/particles/ParticleManager.h"
#include "libs/graphics/kestrel7/particles/ParticleRenderItem.h"
#include "libs/graphics/kestrel7/particles/ParticleSystem.h"
#include "libs/graphics/kestrel7/particles/ParticleSystemRenderer.h"
#include "libs/graphics/kestrel7/particles/ParticleVertexFill.h"
#include "libs/graphics/kestrel7/renderer/SceneRenderPass.h"
#include "libs/graphics/kestrel7/renderer/SceneRenderQueues.h"
#include "libs/graphics/kestrel7/renderer/SceneViewData.h"
#include "libs/graphics/primitive/debugbasic/DebugPrimitiveCollector.h"
#include "libs/graphics/primitive/debugbasic/DebugPrimitiveCollectorBasic.h"
#include "libs/hal/render/DrawCallState.h"
#include "libs/hal/render/RasterState.h"
#include "libs/hal/render/RenderPipelineState.h"
#include "libs/hal/render/ShaderProgram.h"
#include "libs/hal/render/ShaderUtils.h"
#include "libs/hal/render/tests/RenderFixture.h"
#include "tests/support/WarningRecorder.h"
#include "tests/support/content/ModelPacketWriter.h"
#include "tests/support/golden/GoldenImage.h"

#include <gtest/gtest.h>

#include <array>

#include <cfloat>
#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

namespace zun::graphics {
namespace {

using SourceHandle = vmk::shared_ptr<ModelParticleSource>;
using SourcePoint = ModelParticleSource::Point;

using ParticleWarningRecorder = testsupport::WarningRecorder<g_particleWarnings>;

// Materials: 0 KS5, 1 and 2 KS7 without a viewport map, 3 KS7 with
// viewport map 4; definition i uses material i (definition 4: none).
struct ParticleScene {
    ParticleScene()
    {
        for (int32_t i = 0; i < 4; ++i) {
            records[i].m_valid = true;
            records[i].m_materialId = i;
            records[i].m_ks7 = i != 0;
        }
        records[3].m_viewportMapMode = 4;
        materials.m_pRecords = records.data();
        materials.m_count = uint32_t(records.size());
        std::vector<ParticleEmitterDefinition> emitters(5);
        for (uint32_t i = 0; i < emitters.size(); ++i) {
            emitters[i].m_id = 100 + i;
            emitters[i].m_materialIndex = i < 4 ? int32_t(i) : -1;
        }
        emitters[1].m_effectors = {0, 2};
        emitters[1].m_localEffectors = {1};
        emitters[1].m_affectors = {1};
        manager.SetEmitterDefinitions(emitters);
        std::vector<ParticleEffectorDefinition> effectors(3);
        effectors[0].m_vector = {1.0f, 0.0f, 0.0f};
        effectors[1].m_vector = {0.0f, 2.0f, 0.0f};
        manager.SetEffectorDefinitions(effectors);
    }

    std::array<MaterialSettings, 4> records{};
    MaterialSettingsTable materials;
    ParticleManager manager;
};

SourceHandle Emitter(uint32_t id, Vector3 p0 = {}, Vector3 p1 = {}, Vector3 p2 = {})
{
    return ModelParticleSource::CreateEmitter(id, SourcePoint{p0, -1}, SourcePoint{p1, -1}, SourcePoint{p2, -1});
}

SourceHandle Effector(uint32_t id, Vector3 p = {})
{
    return ModelParticleSource::CreateEffector(id, SourcePoint{p, -1});
}

Particle MakeParticle(Vector3 position, float size = 4.0f, float rotation = 0.0f, uint32_t colour = 0x11223344)
{
    Particle particle;
    particle.m_position = position;
    particle.m_size = size;
    particle.m_rotation = rotation;
    particle.m_colour = colour;
    return particle;
}

TEST(ParticleSystemTest, EmittersFollowTheirSourcesAndKeepTheDefinitionLists)
{
    ParticleScene scene;
    ParticleSystem system(scene.manager);
    EXPECT_EQ(system.GetDrawFlags(), 21);
    EXPECT_EQ(system.GetMaterialFlags(), ParticleSystem::MATERIAL_SOFT_PARTICLES);
    EXPECT_EQ(system.GetSoftParticleScale(), 200.0f);
    EXPECT_EQ(scene.manager.GetSystems(), std::vector<ParticleSystem*>{&system});

    const SourceHandle source = Emitter(1);
    scene.manager.SetEmitterValue(77);
    ASSERT_TRUE(system.UpdateEmitter(scene.materials, source, {1, 2, 3}, {1, 2, 3}, {1, 2, 3}, true, false));
    ASSERT_EQ(system.GetEmitters().size(), 1u);
    ParticleEmitter& emitter = system.GetEmitters()[0];
    EXPECT_TRUE(system.IsMaterialDirty());
    EXPECT_EQ(emitter.GetDefinition().m_id, 101u);
    EXPECT_EQ(emitter.GetManagerValue(), 77u);
    EXPECT_EQ(emitter.GetEffectorList(), (std::vector<int32_t>{1, 3, ~1}));
    EXPECT_EQ(emitter.GetAffectorList(), (std::vector<int32_t>{1}));
    EXPECT_GE(emitter.GetRandomValue(), 0.0f);
    EXPECT_LT(emitter.GetRandomValue(), 1.0f);
    EXPECT_TRUE(emitter.IsSticky());
    EXPECT_TRUE(emitter.IsSingle());
    EXPECT_TRUE(emitter.IsUpdated());
    EXPECT_FALSE(emitter.IsDisabled());

    // The same source again: the same emitter; the sticky flag stays.
    ASSERT_TRUE(system.UpdateEmitter(scene.materials, source, {1, 2, 3}, {4, 2, 3}, {1, 2, 3}, false, true));
    ASSERT_EQ(system.GetEmitters().size(), 1u);
    EXPECT_TRUE(emitter.IsSticky());
    EXPECT_TRUE(emitter.IsDisabled());
    EXPECT_FALSE(emitter.IsSingle());
    EXPECT_EQ(emitter.GetPoints()[1], (Vector3{4, 2, 3}));

    // An empty effector table: nothing at all.
    ParticleManager bare;
    bare.SetEmitterDefinitions({ParticleEmitterDefinition{}});
    ParticleSystem bareSystem(bare);
    EXPECT_FALSE(bareSystem.UpdateEmitter(scene.materials, Emitter(0), {}, {}, {}, false, false));
    EXPECT_TRUE(bareSystem.GetEmitters().empty());
}

TEST(ParticleSystemTest, SystemsLeaveTheManagerWhenDestroyed)
{
    ParticleScene scene;
    auto first = std::make_unique<ParticleSystem>(scene.manager);
    ParticleSystem second(scene.manager);
    ParticleSystem third(scene.manager);
    first.reset();
    EXPECT_EQ(scene.manager.GetSystems(), (std::vector<ParticleSystem*>{&third, &second}));
}

TEST(ParticleSystemTest, SourcesNamingNoDefinitionAreSkippedWithAWarning)
{
    ParticleWarningRecorder warnings;
    ParticleScene scene;
    ParticleSystem system(scene.manager);
    EXPECT_FALSE(system.UpdateEmitter(scene.materials, Emitter(5), {}, {}, {}, false, false));
    EXPECT_FALSE(system.UpdateEffector(Effector(3), {}, {}));
    EXPECT_TRUE(system.GetEmitters().empty());
    EXPECT_TRUE(system.GetEffectors().empty());
    ASSERT_EQ(ParticleWarningRecorder::Messages().size(), 2u);
    EXPECT_NE(ParticleWarningRecorder::Messages()[0].find("emitter source 5"), std::string::npos);
    EXPECT_NE(ParticleWarningRecorder::Messages()[1].find("effector source 3"), std::string::npos);
}

TEST(ParticleSystemTest, SourcesAreGroupedByMaterialKindAndViewportMap)
{
    ParticleWarningRecorder warnings;
    ParticleScene scene;
    ParticleSystem::SystemList systems;
    const SourceHandle ks7 = Emitter(1);
    const SourceHandle ks7Other = Emitter(2);
    const SourceHandle ks7Viewport = Emitter(3);
    const SourceHandle ks5 = Emitter(0);
    const SourceHandle none = Emitter(4);

    const auto place = [&](const SourceHandle& source) {
        const size_t index = ParticleSystem::FindOrCreate(scene.manager, scene.materials, systems, source);
        EXPECT_TRUE(systems[index]->UpdateEmitter(scene.materials, source, {}, {}, {}, false, false));
        return index;
    };
    EXPECT_EQ(place(ks7), 0u);
    EXPECT_EQ(place(ks7Other), 0u);
    EXPECT_EQ(place(ks7Viewport), 1u);
    EXPECT_EQ(place(ks5), 2u);
    // The default record (not valid: neither KS7 nor a viewport map) goes
    // with the KS5 one.
    EXPECT_EQ(place(none), 2u);
    // A source already held is found where it is.
    EXPECT_EQ(ParticleSystem::FindOrCreate(scene.manager, scene.materials, systems, ks7Viewport), 1u);
    EXPECT_EQ(scene.manager.GetSystems().size(), 3u);

    // A system refuses a source of another kind, with a warning.
    EXPECT_FALSE(systems[0]->UpdateEmitter(scene.materials, Emitter(0), {}, {}, {}, false, false));
    EXPECT_FALSE(systems[0]->UpdateEmitter(scene.materials, Emitter(3), {}, {}, {}, false, false));
    EXPECT_EQ(systems[0]->GetEmitters().size(), 2u);
    EXPECT_EQ(ParticleWarningRecorder::Messages().size(), 2u);
}

TEST(ParticleSystemTest, TheEmitterPastTheLimitIsIgnoredAndRemovalKeepsTheOrder)
{
    ParticleScene scene;
    ParticleSystem system(scene.manager);
    std::vector<SourceHandle> sources;
    for (int32_t i = 0; i < ParticleSystem::MAX_EMITTERS + 1; ++i) {
        sources.push_back(Emitter(1));
        system.UpdateEmitter(scene.materials, sources.back(), {float(i), 0, 0}, {}, {}, false, false);
    }
    ASSERT_EQ(system.GetEmitters().size(), size_t(ParticleSystem::MAX_EMITTERS));
    EXPECT_EQ(system.FindEmitter(sources.back().get()), nullptr);

    const SourceHandle effector = Effector(0);
    ASSERT_TRUE(system.UpdateEffector(effector, {}, {}));
    const std::vector<SourceHandle> kept{sources[7], sources[2], sources[4000]};
    system.RemoveEmittersNotIn(kept);
    ASSERT_EQ(system.GetEmitters().size(), 3u);
    EXPECT_EQ(system.GetEmitters()[0].GetSource(), sources[2].get());
    EXPECT_EQ(system.GetEmitters()[1].GetSource(), sources[7].get());
    EXPECT_EQ(system.GetEmitters()[2].GetSource(), sources[4000].get());
    system.RemoveEmittersNotIn({});
    EXPECT_TRUE(system.GetEmitters().empty());
    EXPECT_EQ(system.GetEffectors().size(), 1u);
}

TEST(ParticleSystemTest, EffectorsTurnTheirVectorIntoTheWorld)
{
    ParticleScene scene;
    ParticleSystem system(scene.manager);
    const SourceHandle source = Effector(1);
    // A quarter turn about y: rows of the world matrix.
    const std::array<Vector3, 3> rows{Vector3{0, 0, -1}, Vector3{0, 1, 0}, Vector3{1, 0, 0}};
    ASSERT_TRUE(system.UpdateEffector(source, {5, 6, 7}, rows));
    ASSERT_TRUE(system.UpdateEffector(source, {5, 6, 8}, rows));
    ASSERT_EQ(system.GetEffectors().size(), 1u);
    EXPECT_EQ(system.GetEffectors()[0].GetPosition(), (Vector3{5, 6, 8}));
    EXPECT_EQ(system.GetEffectors()[0].GetDirection(), (Vector3{0, 2, 0}));
    const SourceHandle along = Effector(0);
    ASSERT_TRUE(system.UpdateEffector(along, {}, rows));
    EXPECT_EQ(system.GetEffectors()[1].GetDirection(), (Vector3{0, 0, -1}));
}

TEST(ParticleSystemTest, TheDepthPassMeasuresFromTheViewPlaneAndSortsFarthestFirst)
{
    ParticleScene scene;
    ParticleSystem system(scene.manager);
    EXPECT_FALSE(system.PrepareParticles(Matrix4x4::Identity()));
    const SourceHandle a = Emitter(1);
    const SourceHandle b = Emitter(1);
    system.UpdateEmitter(scene.materials, a, {}, {}, {}, false, false);
    system.UpdateEmitter(scene.materials, b, {}, {}, {}, false, true);

    // The view plane: depth = z - 10.
    Matrix4x4 view = Matrix4x4::Identity();
    view.m[3][2] = -10.0f;
    auto& particles = system.GetEmitters()[0].GetParticles();
    // Depth 0 counts for neither bound; behind the camera counts by size.
    particles = {MakeParticle({0, 0, 12}), MakeParticle({0, 0, 10}), MakeParticle({0, 0, 3}),
                 MakeParticle({0, 0, 30})};
    system.GetEmitters()[1].GetParticles() = {MakeParticle({0, 0, 1000})};
    ASSERT_TRUE(system.PrepareParticles(view));
    EXPECT_EQ(system.GetNearestDepth(), 2.0f);
    EXPECT_EQ(system.GetFarthestDepth(), 20.0f);
    std::vector<float> depths;
    for (const Particle& particle : particles) {
        depths.push_back(particle.m_depth);
    }
    EXPECT_EQ(depths, (std::vector<float>{20, 7, 2, 0}));
    // The disabled emitter is neither measured nor sorted.
    EXPECT_EQ(system.GetEmitters()[1].GetParticles()[0].m_depth, 0.0f);

    particles = {MakeParticle({0, 0, 10}), MakeParticle({0, 0, 10})};
    EXPECT_FALSE(system.PrepareParticles(view));
    EXPECT_EQ(system.GetNearestDepth(), FLT_MAX);
}

TEST(ParticleSystemTest, TheMaterialRefreshTakesTheKindAndLeavesOutAConflictingEmitter)
{
    ParticleWarningRecorder warnings;
    ParticleScene scene;
    ParticleSystem system(scene.manager);
    system.UpdateMaterial(scene.materials, nullptr);
    EXPECT_EQ(system.GetMaterialFlags() & ParticleSystem::MATERIAL_KS7, 0u);

    system.UpdateEmitter(scene.materials, Emitter(1), {}, {}, {}, false, false);
    system.UpdateEmitter(scene.materials, Emitter(2), {}, {}, {}, false, false);
    system.UpdateMaterialIfDirty(scene.materials, nullptr);
    EXPECT_FALSE(system.IsMaterialDirty());
    EXPECT_NE(system.GetMaterialFlags() & ParticleSystem::MATERIAL_KS7, 0u);
    EXPECT_EQ(system.GetViewportMapID(), -1);

    // The table changes under the system: material 2 becomes KS5. Its
    // emitter is left out of the atlas and not drawn, with a warning.
    scene.records[2].m_ks7 = false;
    system.UpdateMaterial(scene.materials, nullptr);
    EXPECT_FALSE(system.GetEmitters()[0].HasMaterialConflict());
    EXPECT_TRUE(system.GetEmitters()[1].HasMaterialConflict());
    EXPECT_FALSE(system.GetEmitters()[1].IsDrawn());
    ASSERT_EQ(ParticleWarningRecorder::Messages().size(), 1u);
    EXPECT_NE(ParticleWarningRecorder::Messages()[0].find("KS5 materials with KS7 materials"), std::string::npos);

    // Another viewport map the same way.
    scene.records[2].m_ks7 = true;
    scene.records[1].m_viewportMapMode = 4;
    scene.records[2].m_viewportMapMode = 5;
    system.UpdateMaterial(scene.materials, nullptr);
    EXPECT_EQ(system.GetViewportMapID(), 4);
    EXPECT_TRUE(system.GetEmitters()[1].HasMaterialConflict());
    EXPECT_NE(ParticleWarningRecorder::Messages().back().find("viewport maps"), std::string::npos);
}

// The batches the fill hands on: particle counts and copies of the
// vertices.
struct BatchLog {
    std::vector<int32_t> counts;
    std::vector<std::vector<ParticleVertex>> vertices;

    ParticleVertexFill::BatchFn Fn()
    {
        return [this](int32_t count, const ParticleVertex* data) {
            counts.push_back(count);
            vertices.emplace_back(data, data + size_t(count) * 4);
        };
    }
};

TEST(ParticleVertexFillTest, BatchesKeepEmittersWholeAndSplitOnlyTooLargeOnes)
{
    struct Case {
        const char* name;
        std::vector<int32_t> emitterSizes;
        std::vector<int32_t> batches;
    };
    const std::vector<Case> cases = {
        {"nothing", {}, {}},
        {"2048 first", {2048}, {2048}},
        {"2048 after 1", {1, 2048}, {1, 2048}},
        {"two that fit", {1000, 1000}, {2000}},
        {"2047 after 1 starts anew", {1, 2047}, {1, 2047}},
        {"5000 in one emitter", {5000}, {2048, 2048, 904}},
        {"after a split the rest is shared", {3000, 10}, {2048, 962}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ParticleScene scene;
        ParticleSystem system(scene.manager);
        std::vector<SourceHandle> sources;
        for (const int32_t size : c.emitterSizes) {
            sources.push_back(Emitter(1));
            system.UpdateEmitter(scene.materials, sources.back(), {}, {}, {}, false, false);
            system.GetEmitters().back().GetParticles().assign(size_t(size), MakeParticle({1, 2, 3}));
        }
        ParticleVertexFill fill;
        BatchLog log;
        EXPECT_EQ(fill.Fill(system, log.Fn()), int32_t(c.batches.size()));
        EXPECT_EQ(log.counts, c.batches);
    }
}

TEST(ParticleVertexFillTest, SmallDisabledAndConflictingParticlesAreNotDrawn)
{
    ParticleScene scene;
    ParticleSystem system(scene.manager);
    const SourceHandle a = Emitter(1);
    const SourceHandle b = Emitter(1);
    system.UpdateEmitter(scene.materials, a, {}, {}, {}, false, false);
    system.UpdateEmitter(scene.materials, b, {}, {}, {}, false, true);
    system.GetEmitters()[0].GetParticles() = {MakeParticle({}, 1.0f), MakeParticle({}, 0.5f),
                                              MakeParticle({}, 1.5f)};
    system.GetEmitters()[1].GetParticles() = {MakeParticle({}, 8.0f)};
    ParticleVertexFill fill;
    BatchLog log;
    fill.Fill(system, log.Fn());
    EXPECT_EQ(log.counts, std::vector<int32_t>{1});

    system.GetEmitters()[0].SetMaterialConflict(true);
    BatchLog none;
    EXPECT_EQ(fill.Fill(system, none.Fn()), 0);
    EXPECT_TRUE(none.counts.empty());
}

TEST(ParticleVertexFillTest, CornersCarryPositionSizeColourSlotAngleAndUV)
{
    struct Case {
        float rotation;
        std::array<uint8_t, 4> angles;
    };
    const std::vector<Case> cases = {
        {0.0f, {160, 224, 32, 96}},
        {std::numbers::pi_v<float>, {32, 96, 160, 224}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rotation);
        std::array<ParticleVertex, 4> vertices{};
        ParticleVertexFill::WriteParticle(MakeParticle({1, 2, 3}, 2.0f, c.rotation, 0xAABBCCDD), 0x0203,
                                          vertices.data());
        const uint16_t uvs[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (int32_t corner = 0; corner < 4; ++corner) {
            const ParticleVertex& v = vertices[corner];
            EXPECT_EQ(v.m_position[0], 1.0f);
            EXPECT_EQ(v.m_position[2], 3.0f);
            EXPECT_FLOAT_EQ(v.m_size[0], 2.828427f);
            EXPECT_EQ(v.m_size[0], v.m_size[1]);
            EXPECT_EQ(v.m_colour[0], 0xAA);
            EXPECT_EQ(v.m_colour[3], 0xDD);
            EXPECT_EQ(v.m_slotAndAngle[0], 0x03);
            EXPECT_EQ(v.m_slotAndAngle[1], 0x02);
            EXPECT_EQ(v.m_slotAndAngle[2], c.angles[corner]);
            EXPECT_EQ(v.m_uv[0], uvs[corner][0]);
            EXPECT_EQ(v.m_uv[1], uvs[corner][1]);
        }
    }
}

// The model's hand-over, from a decoded packet: emitter 0 (definition 1,
// model id 3) and emitter 1 (definition 9, past the table), and one effector
// of definition 0.
class ModelParticleSourcesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testcontent::ModelPacketDesc desc;
        testcontent::ModelEmitterDesc emitter;
        emitter.id = 1;
        emitter.points = {testcontent::ModelPointDesc{1, 0, 0}, testcontent::ModelPointDesc{0, 1, 0},
                          testcontent::ModelPointDesc{0, 0, 1}};
        desc.emitters.push_back(emitter);
        emitter.id = 9;
        desc.emitters.push_back(emitter);
        testcontent::ModelEffectorDesc effector;
        effector.id = 0;
        effector.point = {2, 0, 0};
        desc.effectors.push_back(effector);
        effector.id = 7;
        desc.effectors.push_back(effector);
        const testcontent::Bytes bytes = testcontent::WriteModelPacket(desc);
        CheckedPacket packet(bytes.data(), bytes.size());
        ASSERT_EQ(model.Decode(packet), ModelDecodeStatus::OK);
        model.SetModelID(3, true);
        world = Matrix4x4::Identity();
        world.m[0][0] = 2.0f;
        world.m[3][0] = 10.0f;
        world.m[3][1] = 20.0f;
    }

    ParticleScene scene;
    Model model;
    Matrix4x4 world;
    ParticleSystem::SystemList systems;
};

TEST_F(ModelParticleSourcesTest, EmittersAndEffectorsReachTheSystemsInTheWorld)
{
    ParticleWarningRecorder warnings;
    model.UpdateParticleSources(scene.manager, scene.materials, systems, world, nullptr, nullptr, false);
    ASSERT_EQ(systems.size(), 1u);
    ASSERT_EQ(systems[0]->GetEmitters().size(), 1u);
    const ParticleEmitter& emitter = systems[0]->GetEmitters()[0];
    EXPECT_EQ(emitter.GetSource(), model.GetParticleEmitters()[0].get());
    EXPECT_EQ(emitter.GetPoints()[0], (Vector3{12, 20, 0}));
    EXPECT_EQ(emitter.GetPoints()[1], (Vector3{10, 21, 0}));
    EXPECT_EQ(emitter.GetPoints()[2], (Vector3{10, 20, 1}));
    EXPECT_FALSE(emitter.IsDisabled());
    // The sources naming no definition are skipped with a warning each.
    ASSERT_EQ(ParticleWarningRecorder::Messages().size(), 2u);
    EXPECT_NE(ParticleWarningRecorder::Messages()[0].find("emitter source 9"), std::string::npos);
    EXPECT_NE(ParticleWarningRecorder::Messages()[1].find("effector source 7"), std::string::npos);
    ASSERT_EQ(systems[0]->GetEffectors().size(), 1u);
    EXPECT_EQ(systems[0]->GetEffectors()[0].GetPosition(), (Vector3{14, 20, 0}));
    EXPECT_EQ(systems[0]->GetEffectors()[0].GetDirection(), (Vector3{2, 0, 0}));

    // Sources are updated every frame; their warnings are not repeated.
    for (int frame = 0; frame < 3; ++frame) {
        model.UpdateParticleSources(scene.manager, scene.materials, systems, world, nullptr, nullptr, false);
    }
    EXPECT_EQ(ParticleWarningRecorder::Messages().size(), 2u);
    EXPECT_EQ(systems.size(), 1u);
    EXPECT_EQ(systems[0]->GetEffectors().size(), 1u);
}

TEST_F(ModelParticleSourcesTest, OnlyAHiddenListedModelDisablesItsEmitters)
{
    ParticleWarningRecorder warnings;
    ModelVisibilityList visibility;
    visibility.Set(3, false);
    model.UpdateParticleSources(scene.manager, scene.materials, systems, world, nullptr, &visibility, true);
    ASSERT_EQ(systems.size(), 1u);
    EXPECT_FALSE(systems[0]->GetEmitters()[0].IsDisabled());
    EXPECT_TRUE(systems[0]->GetEmitters()[0].IsSticky());
    visibility.Set(3, true);
    model.UpdateParticleSources(scene.manager, scene.materials, systems, world, nullptr, &visibility, false);
    ASSERT_EQ(systems.size(), 1u);
    EXPECT_TRUE(systems[0]->GetEmitters()[0].IsDisabled());
}

// Labels read through an animation state that has no animation: no label
// point can be transformed, and label transforms stay the identity.
TEST(ModelParticleSourcesLabelTest, AnEmitterWithAnUntransformableLabelIsSkipped)
{
    struct Case {
        const char* name;
        std::array<uint16_t, 3> labels;
        bool kept;
    };
    const uint16_t none = 0xFFFF;
    const std::vector<Case> cases = {
        {"no labels", {none, none, none}, true},
        {"first label", {2, none, none}, false},
        {"only the third label", {none, none, 4}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testcontent::ModelPacketDesc desc;
        testcontent::ModelEmitterDesc emitter;
        emitter.id = 1;
        for (int32_t i = 0; i < 3; ++i) {
            emitter.points[i] = testcontent::ModelPointDesc{float(i), 1, 2, c.labels[i]};
        }
        desc.emitters.push_back(emitter);
        testcontent::ModelEffectorDesc effector;
        effector.id = 0;
        effector.point = {5, 6, 7, 3};
        desc.effectors.push_back(effector);
        const testcontent::Bytes bytes = testcontent::WriteModelPacket(desc);
        CheckedPacket packet(bytes.data(), bytes.size());
        Model model;
        ASSERT_EQ(model.Decode(packet), ModelDecodeStatus::OK);

        ParticleScene scene;
        ParticleSystem::SystemList systems;
        AnimationState animation;
        Matrix4x4 world = Matrix4x4::Identity();
        world.m[3][2] = 100.0f;
        model.UpdateParticleSources(scene.manager, scene.materials, systems, world, &animation, nullptr, false);
        EXPECT_EQ(systems.size(), c.kept ? 1u : 0u);
        if (c.kept) {
            EXPECT_EQ(systems[0]->GetEmitters()[0].GetPoints()[2], (Vector3{2, 1, 102}));
            // The effector's label gives the identity: its point as it is.
            ASSERT_EQ(systems[0]->GetEffectors().size(), 1u);
            EXPECT_EQ(systems[0]->GetEffectors()[0].GetPosition(), (Vector3{5, 6, 107}));
        }
    }
}

// Keeps the boxes, texts, markers and lines it is given.
class RecordingCollector final : public DebugPrimitiveCollector {
public:
    void AddTriangle(const Vector3*, const DebugPrimitiveStyle&) override {}
    void AddMarker(const Vector3& position, float, float, const DebugPrimitiveStyle&) override
    {
        markers.push_back(position);
    }
    void AddLine(const Vector3& from, const Vector3& to, const DebugPrimitiveStyle& style) override
    {
        lines.push_back({from, to});
        lineColours.push_back(style.m_colour);
    }
    void AddAABB(const AABB& box, const DebugPrimitiveStyle& style) override
    {
        boxes.push_back(box);
        boxColours.push_back(style.m_colour);
    }
    void AddOrientedBox(const OrientedBox&, const DebugPrimitiveStyle&) override {}
    void AddText(const Vector3&, const char* text, const DebugPrimitiveStyle& style) override
    {
        texts.emplace_back(text);
        textColours.push_back(style.m_colour);
    }
    void AddScreenRectangles(const int32_t*, uint32_t, const DebugPrimitiveStyle&) override {}
    void AddScreenCircles(const float*, uint32_t, const DebugPrimitiveStyle&, float) override {}

    std::vector<AABB> boxes;
    std::vector<uint32_t> boxColours;
    std::vector<std::string> texts;
    std::vector<uint32_t> textColours;
    std::vector<Vector3> markers;
    std::vector<std::array<Vector3, 2>> lines;
    std::vector<uint32_t> lineColours;
};

TEST(ParticleSystemTest, DebugDrawingShowsBoundsAndDescribesEachEmitter)
{
    ParticleScene scene;
    std::vector<ParticleEmitterDefinition> definitions(scene.manager.GetEmitterDefinitions().begin(),
                                                       scene.manager.GetEmitterDefinitions().end());
    definitions[1].m_azimuthRange[0] = 0.5f;
    definitions[1].m_azimuthRange[1] = 1.25f;
    definitions[1].m_above = ParticleEmitterDefinition::LINK_SELF;
    definitions[1].m_below = 3;
    // The second affector names no effector definition.
    definitions[1].m_affectors = {1, 5};
    definitions[2].m_zenithRange[1] = -2.0f;
    definitions[2].m_above = 0;
    scene.manager.SetEmitterDefinitions(definitions);
    ParticleSystem system(scene.manager);
    const SourceHandle linked = Emitter(1);
    const SourceHandle plain = Emitter(2);
    ASSERT_TRUE(system.UpdateEmitter(scene.materials, linked, {}, {}, {}, false, false));
    ASSERT_TRUE(system.UpdateEmitter(scene.materials, plain, {}, {}, {}, false, false));
    system.GetEmitters()[0].GetParticles().assign(2, MakeParticle({}));

    RecordingCollector collector;
    system.DebugDraw(RENDER_PASS_MAIN, SceneViewData());
    ASSERT_TRUE(DebugPrimitiveCollectorBasic::RegisterCollector("", &collector));
    system.DebugDraw(RENDER_PASS_MAIN, SceneViewData());
    EXPECT_TRUE(collector.boxes.empty() && collector.texts.empty()) << "every switch is off by default";

    ParticleDebugSettings& settings = ParticleDebugSettings::Get();
    settings.bounds = true;
    settings.info = true;
    AABB bounds(Vector3(-1, -2, -3), Vector3(4, 5, 6));
    system.SetBounds(bounds);
    system.DebugDraw(RENDER_PASS_MAIN, SceneViewData());
    settings = ParticleDebugSettings();
    EXPECT_TRUE(DebugPrimitiveCollectorBasic::UnregisterCollector(""));

    ASSERT_EQ(collector.boxes.size(), 1u);
    EXPECT_EQ(collector.boxes[0].GetMin(), bounds.GetMin());
    EXPECT_EQ(collector.boxes[0].GetMax(), bounds.GetMax());
    EXPECT_EQ(collector.boxColours[0], 0xFFFFFFFFu);
    ASSERT_EQ(collector.texts.size(), 2u);
    EXPECT_EQ(collector.texts[0], "Emitter 101 (2) [az:0.5 1.25] [above this] [below 3] "
                                  "[Aff:1 ({Vec3: 0, 2, 0} Accel), 5 (?)] [LocalEff:1] [H:0,0,0,0,0]");
    EXPECT_EQ(collector.textColours[0], 0xFF00FF00u);
    EXPECT_EQ(collector.texts[1], "Emitter 102 (0) [zen:0 -2] [above 0] [H:0,0,0,0,0]");
    EXPECT_EQ(collector.textColours[1], 0xFF00FFFFu);
    // Each text comes with the emitter's direction (zero until simulated)
    // and the three sides of its triangle, in the text's colour.
    ASSERT_EQ(collector.lines.size(), 8u);
    EXPECT_EQ(collector.lineColours[0], 0xFF00FF00u);
    EXPECT_EQ(collector.lineColours[4], 0xFF00FFFFu);
}

TEST(ParticleSystemTest, NormalsOfOneDefinitionAreKeptWhileTheSwitchIsOnAndDrawnNumbered)
{
    ParticleScene scene;
    ParticleSystem system(scene.manager);
    ParticleDebugSettings& settings = ParticleDebugSettings::Get();
    settings.normals = true;
    settings.emitterId = 101;
    const SourceHandle watched = Emitter(1);
    const SourceHandle other = Emitter(2);
    // A triangle in the z = 0 plane, wound counter-clockwise seen from +z.
    ASSERT_TRUE(system.UpdateEmitter(scene.materials, watched, {0, 0, 0}, {3, 0, 0}, {0, 3, 0}, false, false));
    ASSERT_TRUE(system.UpdateEmitter(scene.materials, other, {0, 0, 0}, {0, 0, 3}, {3, 0, 0}, false, false));
    // A degenerate triangle has no normal: the zero vector.
    ASSERT_TRUE(system.UpdateEmitter(scene.materials, watched, {1, 1, 1}, {2, 2, 2}, {3, 3, 3}, false, false));
    ASSERT_EQ(settings.normalCentres.size(), 2u) << "only the watched definition's triangles";
    EXPECT_EQ(settings.normalCentres[0], (Vector3{1, 1, 0}));
    EXPECT_EQ(settings.normalDirections[0], (Vector3{0, 0, 1}));
    EXPECT_EQ(settings.normalCentres[1], (Vector3{2, 2, 2}));
    EXPECT_EQ(settings.normalDirections[1], Vector3());

    RecordingCollector collector;
    ASSERT_TRUE(DebugPrimitiveCollectorBasic::RegisterCollector("", &collector));
    system.DebugDraw(RENDER_PASS_MAIN, SceneViewData());
    ASSERT_EQ(collector.markers.size(), 2u);
    EXPECT_EQ(collector.markers[0], (Vector3{1, 1, 0}));
    ASSERT_EQ(collector.lines.size(), 2u);
    EXPECT_EQ(collector.lines[0][1], (Vector3{1, 1, 32}));
    EXPECT_EQ(collector.lines[1][0], collector.lines[1][1]);
    EXPECT_EQ(collector.texts, (std::vector<std::string>{"0", "1"}));

    // Switched off, the next drawing empties the lists and draws nothing.
    settings.normals = false;
    system.DebugDraw(RENDER_PASS_MAIN, SceneViewData());
    EXPECT_TRUE(settings.normalCentres.empty() && settings.normalDirections.empty());
    EXPECT_EQ(collector.markers.size(), 2u);
    EXPECT_TRUE(DebugPrimitiveCollectorBasic::UnregisterCollector(""));

    // The lists have a ceiling however long the switch stays on.
    settings.normals = true;
    for (size_t i = 0; i <= ParticleDebugSettings::MAX_NORMALS; ++i) {
        const float z = float(i + 1);
        system.UpdateEmitter(scene.materials, watched, {0, 0, z}, {1, 0, z}, {0, 1, z}, false, false);
    }
    EXPECT_EQ(settings.normalCentres.size(), ParticleDebugSettings::MAX_NORMALS);
    settings = ParticleDebugSettings();
}

// A stand-in particle program: each corner lies at its angle (256ths of a
// turn) from the particle's position, half its size pair away, in units of
// 1/32 of the drawable's height; the colour fades along u.
constexpr const char* PARTICLE_VERTEX_BODY =
    "attribute vec3 aVertexPosition;\n"
    "attribute vec2 aParticleSize;\n"
    "attribute vec4 aVertexColour;\n"
    "attribute vec4 aMaterialSettingsSlotXY_Rotation;\n"
    "attribute vec2 aParticleUV;\n"
    "varying vec4 vColour;\n"
    "void main() {\n"
    "  float angle = aMaterialSettingsSlotXY_Rotation.z * (6.2831853 / 256.0);\n"
    "  vec2 corner = vec2(cos(angle), sin(angle)) * aParticleSize * 0.5;\n"
    "  vColour = vec4(aVertexColour.rgb * (0.4 + 0.6 * aParticleUV.x), 1.0);\n"
    "  gl_Position = vec4((aVertexPosition.x + corner.x) / 32.0, (aVertexPosition.y + corner.y) / 16.0, 0.0, 1.0);\n"
    "}\n";
constexpr const char* PARTICLE_PIXEL_BODY = "varying vec4 vColour;\n"
                                            "void main() { gl_FragColor = vColour; }\n";
// The shader stage kinds of the preamble.
constexpr uint32_t VERTEX_STAGE = 0x8B31;
constexpr uint32_t PIXEL_STAGE = 0x8B30;

class ParticleRendererGLTest : public effects_testing::EffectsGLTest {
protected:
    static void SetUpTestSuite()
    {
        EffectsGLTest::SetUpTestSuite();
        if (!HasDevice()) {
            return;
        }
        const std::string vertex =
            ShaderUtils::WriteShaderPreamble(VERTEX_STAGE, {}).c_str() + std::string(PARTICLE_VERTEX_BODY);
        const std::string pixel =
            ShaderUtils::WriteShaderPreamble(PIXEL_STAGE, {}).c_str() + std::string(PARTICLE_PIXEL_BODY);
        const auto elements = ParticleSystemRenderer::GetVertexElements();
        s_program = new ShaderProgram("particles");
        if (!s_program->Create(vertex.c_str(), pixel.c_str(), elements.data(), uint32_t(elements.size()), 0)) {
            delete s_program;
            s_program = nullptr;
        }
    }
    static void TearDownTestSuite()
    {
        delete s_program;
        s_program = nullptr;
        EffectsGLTest::TearDownTestSuite();
    }

    void SetUp() override
    {
        EffectsGLTest::SetUp();
        ASSERT_NE(s_program, nullptr) << "no particle program";
    }

    void BeginFrame()
    {
        RenderContext& context = s_fixture->Context();
        ASSERT_TRUE(context.BeginFrame());
        const Vector4 black(0.0f, 0.0f, 0.0f, 1.0f);
        context.SetRenderTargets(nullptr);
        context.ClearColour(&black, 1);
    }

    void SetUpDrawCall(DrawCallState& state)
    {
        RenderPipelineState& pipeline = state.GetRenderPipelineState();
        pipeline.m_pShaderProgram = s_program;
        pipeline.m_pRasterState = &m_noCulling;
        pipeline.m_pDepthStencilState =
            &s_fixture->m_states->GetDepthStencilState(CommonRenderStates::DEPTH_STENCIL_DISABLED);
        Viewport viewport;
        viewport.m_Width = int32_t(s_fixture->m_desc.m_Width);
        viewport.m_Height = int32_t(s_fixture->m_desc.m_Height);
        state.GetOutputMergerState().m_Viewports.assign(1, viewport);
    }

    static RasterStateDesc NoCullingDesc()
    {
        RasterStateDesc desc;
        desc.m_CullMode = 0;
        return desc;
    }

    static inline ShaderProgram* s_program = nullptr;
    RasterState m_noCulling{NoCullingDesc()};
    ParticleScene m_scene;
};

TEST_F(ParticleRendererGLTest, ALargeEmitterIsDrawnInBatchesAndNothingDrawnTakesNoBuffer)
{
    ParticleSystem system(m_scene.manager);
    const SourceHandle large = Emitter(1);
    const SourceHandle off = Emitter(1);
    system.UpdateEmitter(m_scene.materials, large, {}, {}, {}, false, false);
    system.UpdateEmitter(m_scene.materials, off, {}, {}, {}, false, true);
    system.GetEmitters()[0].GetParticles().assign(5000, MakeParticle({100, 100, 0}, 2.0f));
    system.GetEmitters()[1].GetParticles().assign(3, MakeParticle({0, 0, 0}, 8.0f));

    ParticleSystemRenderer renderer;
    RenderContext& context = s_fixture->Context();
    BeginFrame();
    DrawCallState state;
    SetUpDrawCall(state);
    system.GetEmitters()[0].SetDisabled(true);
    EXPECT_EQ(renderer.DrawParticles(context, state, system), 0);
    EXPECT_EQ(renderer.GetDynamicBufferCount(), 0u);

    system.GetEmitters()[0].SetDisabled(false);
    const uint32_t trianglesBefore = context.GetFrameStatistics().m_Triangles;
    const uint32_t drawsBefore = context.GetFrameStatistics().m_DrawCalls;
    EXPECT_EQ(renderer.DrawParticles(context, state, system), 3);
    EXPECT_EQ(context.GetFrameStatistics().m_DrawCalls - drawsBefore, 3u);
    EXPECT_EQ(context.GetFrameStatistics().m_Triangles - trianglesBefore, 10000u);
    EXPECT_EQ(renderer.GetDynamicBufferCount(), 3u);
    context.EndFrame();
    renderer.ReleaseDeviceResources();
}

TEST_F(ParticleRendererGLTest, AFewParticlesTurnedAndFaded)
{
    ParticleSystem system(m_scene.manager);
    const SourceHandle first = Emitter(1);
    const SourceHandle second = Emitter(1);
    system.UpdateEmitter(m_scene.materials, first, {}, {}, {}, false, false);
    system.UpdateEmitter(m_scene.materials, second, {}, {}, {}, false, false);
    const float quarter = std::numbers::pi_v<float> / 4.0f;
    system.GetEmitters()[0].GetParticles() = {MakeParticle({-20, 0, 0}, 12.0f, 0.0f, 0xFFE04020),
                                              MakeParticle({0, 4, 0}, 9.0f, quarter, 0xFF20E040),
                                              MakeParticle({10, -8, 0}, 1.0f, 0.0f, 0xFFFFFFFF)};
    system.GetEmitters()[1].GetParticles() = {MakeParticle({20, 2, 0}, 14.0f, -quarter, 0xFF4060FF)};

    ParticleSystemRenderer renderer;
    RenderContext& context = s_fixture->Context();
    BeginFrame();
    DrawCallState state;
    SetUpDrawCall(state);
    EXPECT_EQ(renderer.DrawParticles(context, state, system), 1);
    const golden::Image image = golden::ReadFramebuffer(0, 0, s_fixture->m_desc.m_Width, s_fixture->m_desc.m_Height);
    context.EndFrame();
    renderer.ReleaseDeviceResources();
    EXPECT_TRUE(golden::MatchesGolden("effects/particle-system", image, 3));
}

// Queueing into the passes of a view. The view matrix is the identity, so
// a particle's depth is |z|; shaders come from the engine's generators.
class ParticleQueueGLTest : public effects_testing::EffectsRendererGLTest {
protected:
    using D = EffectDefine;

    void SetUp() override
    {
        EffectsRendererGLTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        m_scene.manager.SetMaterialSources(&m_scene.materials, nullptr);
        for (uint32_t type = 0; type < SCENE_RENDER_PASS_NTYPES; ++type) {
            m_passes[type].type = type;
        }
        m_view.viewKindFlags = forwardLightingPass | shadowMapPass;
        m_viewport.width = int32_t(s_fixture->m_desc.m_Width);
        m_viewport.height = int32_t(s_fixture->m_desc.m_Height);
        m_view.pViewport = &m_viewport;
    }
    void TearDown() override
    {
        m_queues.ClearAll();
        EXPECT_EQ(ParticleRenderItem::GetPooledCount(), 0) << "every item went back to its pool";
    }

    void SetPasses(std::initializer_list<uint32_t> types)
    {
        m_view.renderPasses.clear();
        for (const uint32_t type : types) {
            m_view.renderPasses.push_back(&m_passes[type]);
        }
    }

    // A system with one emitter of material 1 (KS7, no viewport map)
    // holding particles at the given positions.
    std::unique_ptr<ParticleSystem> MakeSystem(const std::vector<Vector3>& positions, uint32_t definition = 1)
    {
        auto system = std::make_unique<ParticleSystem>(m_scene.manager);
        m_sources.push_back(Emitter(definition));
        EXPECT_TRUE(system->UpdateEmitter(m_scene.materials, m_sources.back(), {}, {}, {}, false, false));
        for (const Vector3& position : positions) {
            system->GetEmitters()[0].GetParticles().push_back(MakeParticle(position));
        }
        return system;
    }

    const RenderQueue& ParticleQueue(uint32_t pass) const
    {
        return m_queues.GetQueue(pass, ParticleSystem::QUEUE_INDEX);
    }

    SceneEffects m_effects;
    std::array<SceneRenderPass, SCENE_RENDER_PASS_NTYPES> m_passes;
    SceneViewport m_viewport;
    SceneViewData m_view;
    SceneRenderQueues m_queues;
    ParticleScene m_scene;
    std::vector<SourceHandle> m_sources;
};

TEST_F(ParticleQueueGLTest, PassesTakeOneItemEachWhenParticlesLieAtADepth)
{
    struct Case {
        const char* name;
        std::vector<Vector3> positions;
        std::initializer_list<uint32_t> passes;
        EffectDefines scene;
        std::vector<uint32_t> queued;
        // Midway between the nearest and the farthest depth.
        float depth;
        float nearest;
    };
    const EffectDefines translucent{D::TRANSLUCENT_SHADOWS};
    const std::vector<Vector3> nearAndFar{{0, 0, -10}, {1, 1, -30}};
    const Case cases[] = {
        {"no particles", {}, {0, 2, 4}, translucent, {}, 0, 0},
        {"all depths 0", {{1, 2, 0}, {3, 4, 0}}, {0, 2, 4}, translucent, {}, 0, 0},
        {"in front", nearAndFar, {2, 4}, {}, {2, 4}, 20, 10},
        {"behind the camera counts by absolute depth", {{0, 0, 10}, {0, 0, -50}}, {4}, {}, {4}, 30, 10},
        {"shadow map without translucent shadows", nearAndFar, {0, 4}, {}, {4}, 20, 10},
        {"shadow map with translucent shadows", nearAndFar, {0, 4}, translucent, {0, 4}, 20, 10},
        {"opaque and query depth take nothing", nearAndFar, {3, 9}, translucent, {}, 0, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto system = MakeSystem(c.positions);
        SetPasses(c.passes);
        EffectDefines scene = c.scene;
        scene.Set(D::VIEW_TRANSFORMS);
        m_effects.SetEnabledDefines(scene);
        system->AddToRenderPass(m_queues, *m_renderers, m_view, m_effects);
        EXPECT_EQ(m_queues.GetTotalSize(), c.queued.size());
        for (const uint32_t pass : c.queued) {
            SCOPED_TRACE(pass);
            ASSERT_EQ(ParticleQueue(pass).GetSize(), 1u);
            const RenderQueueEntry& entry = ParticleQueue(pass).GetEntries()[0];
            EXPECT_EQ(entry.pDrawable, system.get());
            auto* pItem = static_cast<ParticleRenderItem*>(entry.pItem);
            EXPECT_EQ(pItem->GetSystem(), system.get());
            EXPECT_EQ(pItem->GetDrawDepth(), c.depth);
            EXPECT_EQ(pItem->GetDrawFlags(), uint32_t(ParticleSystem::DEFAULT_DRAW_FLAGS));
            EXPECT_EQ(pItem->GetRenderer(*m_renderers), nullptr) << "no particle renderer registered";
            const ShaderSlot& slot = system->GetRenderMaterial().GetShaderSlot(pass);
            ASSERT_NE(slot.GetShader(), nullptr);
            const uint64_t shaderId = slot.GetShader()->GetId();
            const uint64_t depthField = uint64_t(c.depth);
            if (pass == RENDER_PASS_SHADOW_MAP) {
                // Tag, then the depth farthest first, sequence 0, the shader.
                EXPECT_EQ(entry.key, (2ull << 56) | ((0xFFFFFFFFull - depthField) << 24) | shaderId);
            } else {
                // The blended queue: depth farthest first across all kinds.
                EXPECT_EQ(entry.key, ((0xFFFFFFFFull - depthField) << 32) | (2ull << 24) | shaderId);
            }
        }
        EXPECT_EQ(system->GetNearestDepth(), c.nearest > 0.0f ? c.nearest : FLT_MAX);
        m_queues.ClearAll();
    }
}

TEST_F(ParticleQueueGLTest, HiddenSystemsAndOtherViewKindsQueueNothing)
{
    auto system = MakeSystem({{0, 0, -10}});
    SetPasses({2, 4});
    m_effects.SetEnabledDefines({D::VIEW_TRANSFORMS});
    system->SetHidden(true);
    system->AddToRenderPass(m_queues, *m_renderers, m_view, m_effects);
    EXPECT_EQ(m_queues.GetTotalSize(), 0u);
    system->SetHidden(false);
    m_view.viewKindFlags = minimapPass;
    system->AddToRenderPass(m_queues, *m_renderers, m_view, m_effects);
    EXPECT_EQ(m_queues.GetTotalSize(), 0u);
    m_view.viewKindFlags = waterReflectionPass;
    system->AddToRenderPass(m_queues, *m_renderers, m_view, m_effects);
    EXPECT_EQ(m_queues.GetTotalSize(), 2u);
}

TEST_F(ParticleQueueGLTest, PassesOutsideTheParticleContractAreFatal)
{
    auto system = MakeSystem({{0, 0, -10}});
    SetPasses({RENDER_PASS_MINIMAP});
    m_effects.SetEnabledDefines({D::VIEW_TRANSFORMS});
    EXPECT_DEATH(system->AddToRenderPass(m_queues, *m_renderers, m_view, m_effects), "Unsupported render pass");
}

TEST_F(ParticleQueueGLTest, ColourPassesAdjustTheirDefinesToTheSceneAndMaterial)
{
    const EffectDefines everything{D::GAMMA_CORRECT_INPUTS, D::LIGHT_SCATTERING, D::FOG_DISTANCE, D::HDR_SCALE,
                                   D::SOFT_PARTICLES, D::REFRACTION, D::VIEWPORTMAP, D::VOLUMETRIC_SCATTERING,
                                   D::SUNLIGHT_DIRECT_LIGHTING, D::SUNLIGHT_SHADOWS, D::VIEW_TRANSFORMS,
                                   D::CLIP_PLANE};
    ScatteringEffect scattering;
    for (size_t i = 0; i < ScatteringEffect::NUM_FADES; ++i) {
        scattering.GetFade(i) = {0, 1.0f, 0, 1.0f};
    }
    struct Case {
        const char* name;
        EffectDefines scene;
        bool scatteringEffect;
        bool hdr;
        int32_t viewportMap;
        EffectDefines main;
        EffectDefines reflection;
    };
    EffectDefines noRefraction = everything;
    noRefraction.Reset(D::REFRACTION);
    EffectDefines noLightScattering = everything;
    noLightScattering.Reset(D::LIGHT_SCATTERING);
    const Case cases[] = {
        {"everything, no scattering effect", everything, false, false, -1,
         {D::GAMMA_CORRECT_INPUTS, D::LIGHT_SCATTERING, D::FOG_DISTANCE, D::SOFT_PARTICLES, D::REFRACTION,
          D::VOLUMETRIC_SCATTERING, D::SUNLIGHT_DIRECT_LIGHTING, D::VIEW_TRANSFORMS},
         {D::GAMMA_CORRECT_INPUTS, D::LIGHT_SCATTERING, D::FOG_DISTANCE, D::SUNLIGHT_DIRECT_LIGHTING,
          D::VIEW_TRANSFORMS, D::CLIP_PLANE, D::SOFT_PARTICLES}},
        {"active scattering and an HDR target", everything, true, true, -1,
         {D::GAMMA_CORRECT_INPUTS, D::LIGHT_SCATTERING, D::FOG_DISTANCE, D::SOFT_PARTICLES, D::REFRACTION,
          D::VOLUMETRIC_SCATTERING, D::SUNLIGHT_DIRECT_LIGHTING, D::SUNLIGHT_SHADOWS, D::HDR_SCALE,
          D::VIEW_TRANSFORMS},
         {D::GAMMA_CORRECT_INPUTS, D::LIGHT_SCATTERING, D::FOG_DISTANCE, D::SUNLIGHT_DIRECT_LIGHTING,
          D::SUNLIGHT_SHADOWS, D::VIEW_TRANSFORMS, D::CLIP_PLANE, D::SOFT_PARTICLES}},
        {"no refraction: no soft particles", noRefraction, false, false, -1,
         {D::GAMMA_CORRECT_INPUTS, D::LIGHT_SCATTERING, D::FOG_DISTANCE, D::VOLUMETRIC_SCATTERING,
          D::SUNLIGHT_DIRECT_LIGHTING, D::VIEW_TRANSFORMS},
         {D::GAMMA_CORRECT_INPUTS, D::LIGHT_SCATTERING, D::FOG_DISTANCE, D::SUNLIGHT_DIRECT_LIGHTING,
          D::VIEW_TRANSFORMS, D::CLIP_PLANE}},
        {"no light scattering: no sunlight", noLightScattering, false, false, -1,
         {D::GAMMA_CORRECT_INPUTS, D::FOG_DISTANCE, D::SOFT_PARTICLES, D::REFRACTION, D::VOLUMETRIC_SCATTERING,
          D::VIEW_TRANSFORMS},
         {D::GAMMA_CORRECT_INPUTS, D::FOG_DISTANCE, D::VIEW_TRANSFORMS, D::CLIP_PLANE, D::SOFT_PARTICLES}},
        {"a viewport map", everything, false, false, 4,
         {D::GAMMA_CORRECT_INPUTS, D::LIGHT_SCATTERING, D::FOG_DISTANCE, D::SOFT_PARTICLES, D::REFRACTION,
          D::VOLUMETRIC_SCATTERING, D::SUNLIGHT_DIRECT_LIGHTING, D::VIEWPORTMAP, D::VIEW_TRANSFORMS},
         {D::GAMMA_CORRECT_INPUTS, D::LIGHT_SCATTERING, D::FOG_DISTANCE, D::SUNLIGHT_DIRECT_LIGHTING,
          D::VIEWPORTMAP, D::VIEW_TRANSFORMS, D::CLIP_PLANE, D::SOFT_PARTICLES}},
        {"a viewport map of its own: no atmosphere or fog", everything, false, false, -2,
         {D::GAMMA_CORRECT_INPUTS, D::SOFT_PARTICLES, D::REFRACTION, D::VOLUMETRIC_SCATTERING,
          D::SUNLIGHT_DIRECT_LIGHTING, D::VIEWPORTMAP, D::VIEW_TRANSFORMS},
         {D::GAMMA_CORRECT_INPUTS, D::SUNLIGHT_DIRECT_LIGHTING, D::VIEWPORTMAP, D::VIEW_TRANSFORMS, D::CLIP_PLANE,
          D::SOFT_PARTICLES}},
    };
    SetPasses({2, 4});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_scene.records[1].m_viewportMapMode = c.viewportMap;
        auto system = MakeSystem({{0, 0, -10}});
        m_effects.SetEnabledDefines(c.scene);
        m_effects.RegisterEffect(D::VOLUMETRIC_SCATTERING, c.scatteringEffect ? &scattering : nullptr, false);
        m_renderers->SetHdrScaleEnabled(c.hdr);
        system->AddToRenderPass(m_queues, *m_renderers, m_view, m_effects);
        EXPECT_EQ(system->GetViewportMapID(), c.viewportMap);
        EXPECT_EQ(system->GetRenderMaterial().GetShaderSlot(RENDER_PASS_MAIN).GetEffectiveDefines(), c.main);
        EXPECT_EQ(system->GetRenderMaterial().GetShaderSlot(RENDER_PASS_REFLECTION).GetEffectiveDefines(),
                  c.reflection);
        m_queues.ClearAll();
    }
    m_effects.UnregisterEffect(D::VOLUMETRIC_SCATTERING);

    // The atmosphere and fog come back once the map is no longer its own.
    m_scene.records[1].m_viewportMapMode = -2;
    auto system = MakeSystem({{0, 0, -10}});
    m_effects.SetEnabledDefines(everything);
    system->AddToRenderPass(m_queues, *m_renderers, m_view, m_effects);
    const EffectDefines& own = system->GetRenderMaterial().GetShaderSlot(RENDER_PASS_MAIN).GetEffectiveDefines();
    EXPECT_FALSE(own.Test(D::FOG_DISTANCE));
    m_scene.records[1].m_viewportMapMode = -1;
    system->UpdateMaterial(m_scene.materials, nullptr);
    system->AddToRenderPass(m_queues, *m_renderers, m_view, m_effects);
    const EffectDefines& main = system->GetRenderMaterial().GetShaderSlot(RENDER_PASS_MAIN).GetEffectiveDefines();
    EXPECT_TRUE(main.Test(D::FOG_DISTANCE));
    EXPECT_TRUE(main.Test(D::LIGHT_SCATTERING));
    EXPECT_FALSE(main.Test(D::VIEWPORTMAP));
    m_scene.records[1].m_viewportMapMode = 0;
}

// A queued item drawn through the particle renderer registered in the set,
// with the generated particle program.
TEST_F(ParticleQueueGLTest, AQueuedItemDrawsThroughTheRegisteredRenderer)
{
    ParticleSystemRenderer renderer;
    m_renderers->SetKindRenderer(RendererKind::PARTICLES, &renderer);
    auto system = MakeSystem({{0, 0, -10}, {1, 0, -12}, {2, 0, -14}});
    system->GetEmitters()[0].GetParticles()[1].m_size = 1.0f;
    SetPasses({RENDER_PASS_MAIN});
    m_effects.SetEnabledDefines({D::VIEW_TRANSFORMS, D::SOFT_PARTICLES, D::REFRACTION});
    system->AddToRenderPass(m_queues, *m_renderers, m_view, m_effects);
    ASSERT_EQ(ParticleQueue(RENDER_PASS_MAIN).GetSize(), 1u);
    const ShaderSlot& slot = system->GetRenderMaterial().GetShaderSlot(RENDER_PASS_MAIN);
    ASSERT_TRUE(slot.GetEffectiveDefines().Test(D::SOFT_PARTICLES));
    slot.GetShader()->WaitForCompile();
    slot.GetShader()->PollReady(m_effects);
    ASSERT_TRUE(slot.GetShader()->IsReady());

    RenderContext& context = Context();
    ASSERT_TRUE(context.BeginFrame());
    DrawCallState state;
    Viewport viewport;
    viewport.m_Width = m_viewport.width;
    viewport.m_Height = m_viewport.height;
    state.GetOutputMergerState().m_Viewports.assign(1, viewport);
    auto* pItem = const_cast<RenderItem*>(ParticleQueue(RENDER_PASS_MAIN).GetEntries()[0].pItem);
    EXPECT_EQ(pItem->GetRenderer(*m_renderers), &renderer);
    const uint32_t trianglesBefore = context.GetFrameStatistics().m_Triangles;
    pItem->Draw(*m_renderers, state, m_view, RENDER_PASS_MAIN, m_effects);
    // The particle of size 1 is left out.
    EXPECT_EQ(context.GetFrameStatistics().m_Triangles - trianglesBefore, 4u);
    EXPECT_EQ(renderer.GetDynamicBufferCount(), 1u);
    ShaderProgram& program = slot.GetShader()->GetProgram();
    const int32_t location = program.GetUniformLocation("uParticleInvSoftScale");
    ASSERT_GE(location, 0);
    const float expected = 1.0f / ParticleSystem::DEFAULT_SOFT_PARTICLE_SCALE;
    auto& cache = const_cast<ShaderProgramStateCache&>(program.GetStateCache());
    EXPECT_FALSE(cache.SetScalar(location, &expected)) << "the soft particle scale is set";
    EXPECT_DEATH(pItem->Draw(*m_renderers, state, m_view, RENDER_PASS_OPAQUE, m_effects),
                 "No shader program available for this render pass");
    context.EndFrame();
    renderer.ReleaseDeviceResources();
    m_renderers->SetKindRenderer(RendererKind::PARTICLES, nullptr);
}

// The scene's light for the particle picture: a dim ambient and a warm sun
// (particles take both in full, having no normal), in clear air: the
// scattering uniforms stay 0, which leaves colours as they are.
class ParticleSunlight final : public Effect {
public:
    void Apply(DrawCallState&, RenderContext&, ShaderProgram& program) override
    {
        alignas(16) static constexpr float toSun[4] = {0.0f, 1.0f, 0.0f, 0.0f};
        alignas(16) static constexpr float ambient[4] = {0.25f, 0.25f, 0.3f, 0.0f};
        alignas(16) static constexpr float sun[4] = {0.6f, 0.55f, 0.45f, 0.0f};
        program.SetVector3("uInvSunDirection", toSun);
        program.SetVector3("uAmbientColour", ambient);
        program.SetVector3("uSunColour", sun);
    }
    bool IsEnabled() const override { return true; }
};

// An atlas owner over the scene's material table, with no texture data:
// its materials take the atlas's built-in defaults, whose albedo is white.
class DefaultTexturesAtlasOwner final : public TextureAtlasOwner {
public:
    explicit DefaultTexturesAtlasOwner(const MaterialSettingsTable& materials) : m_materials(materials)
    {
        // Cell size 16, 32 cells per side, border 1.
        m_desc.m_values = {16, 32, 1, 1, 5, 5, 0, 0, 0};
    }
    const graphicutils::TextureAtlasDesc& GetAtlasDesc() const override { return m_desc; }
    const MaterialSettings& GetMaterialSettings(int32_t materialId) const override
    {
        return m_materials.Lookup(materialId);
    }
    vmk::shared_ptr<TextureData> GetTextureData(int32_t, uint32_t) override { return {}; }

    const MaterialSettingsTable& m_materials;
    graphicutils::TextureAtlasDesc m_desc;
};

// The whole path with the engine's programs: queued in the main pass, the
// item drawn through the registered renderer with the generated particle
// program, its view transforms, the atlas's white default texture and the
// sun. Seen from straight above, one world unit to a pixel: four particles
// at 0, +-45 degrees and one too small to draw.
TEST_F(ParticleQueueGLTest, AQueuedSystemMatchesItsPictureThroughTheEngineProgram)
{
    DefaultTexturesAtlasOwner owner(m_scene.materials);
    TextureAtlasManager atlases(owner);
    m_scene.manager.SetMaterialSources(&m_scene.materials, &atlases);
    ParticleSystemRenderer renderer;
    renderer.SetTextureUnits(0, 1);
    m_renderers->SetKindRenderer(RendererKind::PARTICLES, &renderer);
    effects_testing::ViewTransformsEffect viewTransforms;
    ParticleSunlight sunlight;
    viewTransforms.LookStraightDown(0.0f, 0.0f, 100.0f, 32.0f, 16.0f);
    m_view.viewMatrix = viewTransforms.m_view;
    m_view.projectionMatrix = viewTransforms.m_projection;
    m_effects.RegisterEffect(D::VIEW_TRANSFORMS, &viewTransforms);
    m_effects.RegisterEffect(D::SUNLIGHT_DIRECT_LIGHTING, &sunlight);
    m_effects.SetEnabledDefines({D::VIEW_TRANSFORMS, D::LIGHT_SCATTERING, D::SUNLIGHT_DIRECT_LIGHTING});

    // Material 1: KS7, no textures of its own.
    auto system = std::make_unique<ParticleSystem>(m_scene.manager);
    const SourceHandle first = Emitter(1);
    const SourceHandle second = Emitter(1);
    ASSERT_TRUE(system->UpdateEmitter(m_scene.materials, first, {}, {}, {}, false, false));
    ASSERT_TRUE(system->UpdateEmitter(m_scene.materials, second, {}, {}, {}, false, false));
    const float quarter = std::numbers::pi_v<float> / 4.0f;
    // Colours are red, green, blue, alpha from the most significant byte.
    system->GetEmitters()[0].GetParticles() = {MakeParticle({-20, 0, 0}, 12.0f, 0.0f, 0xE04020FF),
                                               MakeParticle({0, 0, 4}, 9.0f, quarter, 0x20E040FF),
                                               MakeParticle({10, 0, -8}, 1.0f, 0.0f, 0xFFFFFFFF)};
    system->GetEmitters()[1].GetParticles() = {MakeParticle({20, 0, 2}, 14.0f, -quarter, 0x4060FFFF)};
    SetPasses({RENDER_PASS_MAIN});
    system->AddToRenderPass(m_queues, *m_renderers, m_view, m_effects);
    ASSERT_EQ(ParticleQueue(RENDER_PASS_MAIN).GetSize(), 1u);
    EXPECT_EQ(system->GetNearestDepth(), 100.0f);
    ASSERT_NE(system->GetTextureAtlasReference(), nullptr);
    const ShaderSlot& slot = system->GetRenderMaterial().GetShaderSlot(RENDER_PASS_MAIN);
    EXPECT_EQ(slot.GetEffectiveDefines(),
              EffectDefines({D::VIEW_TRANSFORMS, D::LIGHT_SCATTERING, D::SUNLIGHT_DIRECT_LIGHTING}));
    slot.GetShader()->WaitForCompile();
    slot.GetShader()->PollReady(m_effects);
    ASSERT_TRUE(slot.GetShader()->IsReady());

    effects_testing::EffectsGLTest::DrawFrame frame;
    ASSERT_TRUE(OpenFrame(frame));
    RenderContext& context = Context();
    const uint32_t trianglesBefore = context.GetFrameStatistics().m_Triangles;
    auto* pItem = const_cast<RenderItem*>(ParticleQueue(RENDER_PASS_MAIN).GetEntries()[0].pItem);
    pItem->Draw(*m_renderers, frame.state, m_view, RENDER_PASS_MAIN, m_effects);
    EXPECT_EQ(context.GetFrameStatistics().m_Triangles - trianglesBefore, 6u);
    const golden::Image image = golden::ReadFramebuffer(0, 0, s_fixture->m_desc.m_Width, s_fixture->m_desc.m_Height);
    context.EndFrame();
    m_queues.ClearAll();
    renderer.ReleaseDeviceResources();
    m_renderers->SetKindRenderer(RendererKind::PARTICLES, nullptr);
    m_effects.UnregisterEffect(D::SUNLIGHT_DIRECT_LIGHTING);
    m_effects.UnregisterEffect(D::VIEW_TRANSFORMS);
    m_scene.manager.SetMaterialSources(&m_scene.materials, nullptr);
    system.reset();
    // Each particle in its colour at its place (world x + 32 across, 16 -
    // world z down), lit by ambient and sun (0.85, 0.8, 0.75); nothing where
    // the small one lies.
    struct Probe {
        int32_t x, y;
        std::array<int32_t, 3> rgb;
    };
    const auto lit = [](uint32_t colour) {
        return std::array<int32_t, 3>{int32_t(float(colour >> 24) * 0.85f), int32_t(float((colour >> 16) & 0xFF) * 0.8f),
                                      int32_t(float((colour >> 8) & 0xFF) * 0.75f)};
    };
    const Probe probes[] = {
        {12, 16, lit(0xE04020FF)},
        {32, 12, lit(0x20E040FF)},
        {52, 14, lit(0x4060FFFF)},
        {42, 24, {0, 0, 0}},
        {2, 2, {0, 0, 0}},
    };
    for (const Probe& probe : probes) {
        const size_t at = (size_t(probe.y) * image.m_width + size_t(probe.x)) * 4;
        for (size_t channel = 0; channel < 3; ++channel) {
            EXPECT_NEAR(image.m_rgba[at + channel], probe.rgb[channel], 3) << probe.x << "," << probe.y;
        }
    }
    EXPECT_TRUE(golden::MatchesGolden("effects/particle-system-lit", image, 3));
}

} // namespace
} // namespace zun::graphics
