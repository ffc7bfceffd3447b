// The animated model over real sequences and wrappers: the requested and
// override roles, promotion, the server-cycle wait, what ApplyAnimations
// writes for each combination of the two roles, delays and resumes, tints,
// particle systems and the ageing of the wrapper cache; and the location's
// adapter over it.

#include "libs/game/kestrel5/animation/AnimatedModel.h"
#include "libs/game/kestrel5/animation/LocationAnimatedModelAdapter.h"
#include "libs/game/kestrel5/assetbuilder/AssetBuilder.h"
#include "libs/game/kestrel5/config/seqtype/tests/SeqTypeFixture.h"
#include "libs/game/kestrel5/scene/ServerSyncing.h"
#include "libs/graphics/kestrel7/animation/AnimationParameters.h"
#include "libs/graphics/kestrel7/animation/AnimationState.h"
#include "libs/graphics/kestrel7/model/Model.h"
#include "libs/graphics/kestrel7/materials/textures/MaterialSettings.h"
#include "libs/graphics/kestrel7/materials/textures/MaterialSettingsTable.h"
#include "libs/graphics/kestrel7/model/tests/ModelTestAccess.h"
#include "libs/graphics/kestrel7/particles/ParticleManager.h"
#include "libs/graphics/kestrel7/particles/ParticleSystem.h"
#include "libs/hal/thread/ThreadPool.h"
#include "tests/support/content/ModelPacketWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using zun::Vector4;
using zun::game::AnimatedModel;
using zun::game::AnimationWrapper;
using zun::game::AssetBuilder;
using zun::game::SeqType;
using zun::graphics::AnimationState;
using zun::graphics::Model;
using ModelPtr = AnimatedModel::ModelPtr;

ModelPtr NewModel(uint32_t modelID)
{
    auto model = vmk::make_shared<Model>();
    model->StartTransform();
    model->EndTransform(false); // a serial number of its own
    zun::graphics::ModelTestAccess::SetState(*model, zun::graphics::ModelConstructedState::DATA_AND_MAT);
    model->SetModelID(modelID, false);
    return model;
}

class TestAnimatedModel final : public AnimatedModel {
public:
    using AnimatedModel::AnimatedModel;

    std::map<int32_t, Models> requestedModels;
    std::map<int32_t, Models> overrideModels;
    std::vector<int32_t> ended;
    bool keepFinished = false;

protected:
    void OnOverrideEnded(int32_t seqID) override { ended.push_back(seqID); }
    bool KeepFinishedOverride(int32_t) override { return keepFinished; }
    bool GetRequestedModels(Models& out, int32_t seqID) override { return Find(requestedModels, out, seqID); }
    bool GetOverrideModels(Models& out, int32_t seqID) override { return Find(overrideModels, out, seqID); }

private:
    static bool Find(const std::map<int32_t, Models>& models, Models& out, int32_t seqID)
    {
        const auto found = models.find(seqID);
        if (found == models.end()) {
            return false;
        }
        out = found->second;
        return true;
    }
};

class AnimatedModelTest : public zun::game::testing_seqtype::SeqTypeFixture {
protected:
    static constexpr int32_t BASE = 4;
    static constexpr int32_t OTHER = 6;
    static constexpr int32_t OVERRIDE = 8;
    static constexpr int32_t SECOND_OVERRIDE = 10;

    void SetUp() override
    {
        SeqTypeFixture::SetUp();
        m_pool = std::make_unique<zun::ThreadPool>(2, "animated-model-test");
        m_builder = std::make_unique<AssetBuilder>(m_pool.get());
        OpenAll();
        for (int32_t id : {BASE, OTHER, OVERRIDE, SECOND_OVERRIDE}) {
            EightFrames(id);
        }
        m_mask = vmk::Array<uint8_t>(800);
        m_mask[1] = 1;
        Record(OVERRIDE)->m_transformMask = &m_mask;
        m_animated = Make();
    }
    void TearDown() override
    {
        m_animated = nullptr;
        m_builder = nullptr;
        m_pool = nullptr;
        SeqTypeFixture::TearDown();
    }

    std::unique_ptr<TestAnimatedModel> Make(uint32_t budget = AnimatedModel::CACHE_NODES)
    {
        AnimatedModel::Config config;
        config.pBuilder = m_builder.get();
        config.pConfigProvider = m_configProvider.get();
        config.pAnimationState = &m_state;
        config.cacheBudget = budget;
        config.requestedPriority = 1;
        config.overridePriority = 2;
        auto animated = std::make_unique<TestAnimatedModel>(std::move(config));
        animated->requestedModels[-1] = {m_static, nullptr};
        animated->requestedModels[BASE] = {m_base, m_base};
        animated->requestedModels[OTHER] = {m_base, m_base};
        animated->overrideModels[OVERRIDE] = {m_override, m_override};
        animated->overrideModels[SECOND_OVERRIDE] = {m_override, m_override};
        return animated;
    }

    // Eight frames of one cycle each, loaded.
    void EightFrames(int32_t id)
    {
        auto sequence = Record(id);
        for (uint32_t i = 0; i < 8; ++i) {
            sequence->m_frameIds.push_back(int32_t(3u << 16 | (i % 3)));
            sequence->m_frameDurations.push_back(1);
        }
        ASSERT_TRUE(LoadUntil([&] { return sequence->IsDataReady(); }));
    }

    bool Update(int32_t cycle, int32_t interrupt = 0, bool defer = false)
    {
        return m_animated->Update(m_frame, cycle, defer, interrupt);
    }

    // Updates at `cycle` until `done` holds, letting the builds finish
    // between updates: a wait costs the same few updates however busy the
    // machine is, so the wrapper cache's ageing, which counts updates, sees
    // the same counts in every run.
    template <class F>
    bool UpdateUntil(int32_t cycle, F&& done, int32_t interrupt = 0)
    {
        for (int i = 0; i < 200000; ++i) {
            Update(cycle, interrupt);
            if (done()) {
                return true;
            }
            do {
                m_builder->Update();
                std::this_thread::yield();
            } while (!m_builder->IsIdle() && ++i < 200000);
        }
        return false;
    }

    const AnimatedModel::ModelSet& Requested() const { return m_animated->GetRequestedAnimation().m_active; }
    const AnimatedModel::ModelSet& Override() const { return m_animated->GetOverrideAnimation().m_active; }
    static const zun::graphics::AnimationParameters& Parameters(const AnimatedModel::ModelSet& entry)
    {
        return *entry.m_animation->GetParameters();
    }

    // Requests the base sequence and plays it from `cycle`.
    void PlayBase(int32_t cycle)
    {
        m_animated->RequestAnimation(BASE, false, false);
        ASSERT_TRUE(UpdateUntil(cycle, [&] { return Requested().m_seqID == BASE; }));
    }
    void PlayOverride(int32_t seqID, int32_t cycle, int32_t delay = 0)
    {
        ASSERT_TRUE(m_animated->SetOverrideAnimation(false, seqID, delay, false));
        ASSERT_TRUE(UpdateUntil(cycle, [&] { return Override().m_seqID == seqID; }));
    }

    std::unique_ptr<zun::ThreadPool> m_pool;
    std::unique_ptr<AssetBuilder> m_builder;
    AnimationState m_state;
    vmk::Array<uint8_t> m_mask;
    ModelPtr m_static = NewModel(1);
    ModelPtr m_base = NewModel(2);
    ModelPtr m_override = NewModel(3);
    uint32_t m_frame = 1;
    std::unique_ptr<TestAnimatedModel> m_animated;
};

TEST_F(AnimatedModelTest, WithNothingRequestedTheStaticModelShows)
{
    EXPECT_TRUE(Update(100));
    EXPECT_EQ(m_animated->GetModel(), m_static);
    EXPECT_EQ(m_animated->GetBaseModel(), m_static);
    EXPECT_FALSE(m_state.IsSlotSet(0));

    // A requested sequence whose model is null clears everything: no model.
    m_animated->requestedModels[OTHER] = {nullptr, nullptr};
    m_animated->RequestAnimation(OTHER, false, false);
    EXPECT_FALSE(Update(101));
    EXPECT_EQ(m_animated->GetModel(), nullptr);
    EXPECT_EQ(m_animated->GetRequestedAnimation().m_requested.m_seqID, -1);
}

TEST_F(AnimatedModelTest, RequestedAnimationPromotesPlaysAndRepeats)
{
    m_animated->RequestAnimation(-1, false, false);
    EXPECT_EQ(m_animated->GetRequestedAnimation().m_requested.m_seqID, -1) << "-1 asks for nothing";

    // While the build runs the request waits and nothing plays.
    m_animated->RequestAnimation(BASE, false, false);
    Update(100);
    EXPECT_EQ(Requested().m_seqID, -1);
    EXPECT_EQ(m_animated->GetRequestedAnimation().m_requested.m_seqID, BASE);
    ASSERT_TRUE(UpdateUntil(100, [&] { return Requested().m_seqID == BASE; }));
    EXPECT_EQ(m_animated->GetRequestedAnimation().m_requested.m_seqID, -1);
    EXPECT_EQ(m_animated->GetModel(), m_base);
    EXPECT_TRUE(m_state.IsSlotSet(AnimatedModel::REQUESTED_SLOT));
    EXPECT_FALSE(m_state.IsSlotSet(AnimatedModel::OVERRIDE_SLOT));

    Update(103);
    EXPECT_EQ(Parameters(Requested()).m_frame, 2u);
    // The same sequence on a model of the same id only takes the flag.
    const AnimationWrapper* pWrapper = Requested().m_animation.get();
    m_animated->RequestAnimation(BASE, true, false);
    EXPECT_EQ(m_animated->GetRequestedAnimation().m_requested.m_seqID, -1);
    EXPECT_TRUE(Requested().m_replaceByOverride);
    Update(103);
    EXPECT_EQ(Requested().m_animation.get(), pWrapper);
    EXPECT_EQ(Parameters(Requested()).m_frame, 2u) << "not restarted";

    // Past its eight frames it restarts on the same update.
    Update(109);
    EXPECT_FALSE(Parameters(Requested()).m_finished);
    EXPECT_EQ(Parameters(Requested()).m_frame, 0u);
    EXPECT_EQ(Parameters(Requested()).GetFrameStartCycle(), 109);
}

TEST_F(AnimatedModelTest, TheSameSequenceOnANewModelResumesWhereItWas)
{
    PlayBase(100);
    Update(105);
    ASSERT_EQ(Parameters(Requested()).GetElapsedCycles(), 5u);
    // Unforced, the active sequence is not asked for again.
    const ModelPtr bigger = NewModel(7);
    m_animated->requestedModels[BASE] = {bigger, bigger};
    m_animated->RequestAnimation(BASE, false, false);
    EXPECT_EQ(m_animated->GetRequestedAnimation().m_requested.m_seqID, -1);
    // Forced, it is, and on the new model it continues where it was.
    m_animated->RequestAnimation(BASE, false, true);
    EXPECT_EQ(m_animated->GetRequestedAnimation().m_requested.m_seqID, BASE);
    ASSERT_TRUE(UpdateUntil(105, [&] { return Requested().m_model == bigger; }));
    EXPECT_TRUE(Requested().m_resume);
    EXPECT_EQ(Requested().m_playedCycles, 5) << "the larger of 0 and the active wrapper's 5";
    EXPECT_EQ(Parameters(Requested()).GetElapsedCycles(), 5u);
    EXPECT_EQ(m_animated->GetModel(), bigger);
    EXPECT_EQ(m_animated->GetWrapperCache().GetCount(), 2u) << "one wrapper per model serial";
}

TEST_F(AnimatedModelTest, SetOverrideAnimationAnswersAndCarriesTheDelay)
{
    PlayBase(100);
    EXPECT_FALSE(m_animated->SetOverrideAnimation(false, -1, 0, false));
    EXPECT_TRUE(m_animated->SetOverrideAnimation(false, OVERRIDE, 7, false));
    EXPECT_TRUE(m_animated->SetOverrideAnimation(false, OVERRIDE, 3, false)) << "already pending";
    EXPECT_EQ(m_animated->GetOverrideAnimation().m_requested.m_delay, 7);
    EXPECT_TRUE(m_animated->SetOverrideAnimation(false, SECOND_OVERRIDE, 0, true));
    EXPECT_EQ(m_animated->GetOverrideAnimation().m_requested.m_delay, 7) << "0 keeps the pending delay";
    EXPECT_TRUE(m_animated->GetOverrideAnimation().m_requested.m_wrapToFirst);

    ASSERT_TRUE(UpdateUntil(100, [&] { return Override().m_seqID == SECOND_OVERRIDE; }));
    EXPECT_EQ(Parameters(Override()).m_delay, 7) << "waits the carried delay";
    EXPECT_FALSE(m_animated->SetOverrideAnimation(false, SECOND_OVERRIDE, 0, false)) << "already playing";
    // Cleared: the state is reset and the owner told.
    m_animated->ClearOverride();
    EXPECT_EQ(Override().m_seqID, -1);
    EXPECT_EQ(m_animated->ended, (std::vector<int32_t>{SECOND_OVERRIDE}));
    EXPECT_FALSE(m_state.IsSlotSet(0));
}

TEST_F(AnimatedModelTest, AnOverrideEndsUnlessKeptAndTheRequestedShowsAgain)
{
    PlayBase(100);
    PlayOverride(OVERRIDE, 100);
    Update(101);
    EXPECT_EQ(m_animated->GetModel(), m_override);
    Update(110);
    EXPECT_EQ(Override().m_seqID, -1) << "finished after eight frames";
    EXPECT_EQ(m_animated->ended, (std::vector<int32_t>{OVERRIDE}));
    EXPECT_EQ(m_animated->GetModel(), m_base);
    EXPECT_TRUE(m_state.IsSlotSet(AnimatedModel::REQUESTED_SLOT));

    m_animated->keepFinished = true;
    PlayOverride(OVERRIDE, 120);
    Update(130);
    EXPECT_EQ(Override().m_seqID, OVERRIDE) << "kept";
    EXPECT_TRUE(Parameters(Override()).m_finished);

    // A new override replaces the kept one once it can start.
    m_animated->ended.clear();
    PlayOverride(SECOND_OVERRIDE, 131);
    EXPECT_EQ(m_animated->ended, (std::vector<int32_t>{OVERRIDE}));
}

TEST_F(AnimatedModelTest, RequestedPromotionWaitsForTheOverride)
{
    PlayBase(100);
    // A pending override holds a new requested animation back...
    ASSERT_TRUE(m_animated->SetOverrideAnimation(false, OVERRIDE, 0, false));
    m_animated->overrideModels.erase(OVERRIDE); // its models never come
    m_animated->RequestAnimation(OTHER, false, false);
    // The new animation's build finishes while the override stays pending,
    // however long the build takes.
    for (int i = 0; i < 50; ++i) {
        Update(100);
        for (int wait = 0; wait < 200000 && !m_builder->IsIdle(); ++wait) {
            m_builder->Update();
            std::this_thread::yield();
        }
    }
    ASSERT_TRUE(m_builder->IsIdle());
    EXPECT_EQ(Requested().m_seqID, BASE);
    // ...unless interrupted and the override holds when interrupted.
    Record(OVERRIDE)->m_interruptMode = AnimationWrapper::INTERRUPT_HOLD;
    Update(100, 1);
    EXPECT_EQ(Requested().m_seqID, OTHER);

    // An active override that has not played a cycle yet holds it back.
    m_animated->overrideModels[OVERRIDE] = {m_override, m_override};
    Record(OVERRIDE)->m_interruptMode = 0;
    ASSERT_TRUE(UpdateUntil(110, [&] { return Override().m_seqID == OVERRIDE; }));
    m_animated->RequestAnimation(BASE, false, false);
    Update(110);
    Update(111);
    EXPECT_EQ(Requested().m_seqID, OTHER) << "the override played its first cycle in this update";
    Update(112);
    EXPECT_EQ(Requested().m_seqID, BASE);
}

TEST_F(AnimatedModelTest, ASynchronisedOverrideWaitsForItsServerCycle)
{
    zun::game::ServerSyncing syncing;
    syncing.SetCurrentCycle(20);
    PlayBase(100);
    m_animated->SetRequestTiming(true, 0, 20);
    ASSERT_TRUE(m_animated->SetOverrideAnimation(true, OVERRIDE, 0, false));
    const auto& pending = m_animated->GetOverrideAnimation().m_requested;
    EXPECT_TRUE(pending.m_syncWait);
    EXPECT_EQ(pending.m_sync.m_syncCycle, 20u);

    ASSERT_TRUE(UpdateUntil(100, [&] { return Override().m_seqID == OVERRIDE; }));
    for (int32_t cycle = 101; cycle < 104; ++cycle) {
        Update(cycle);
        EXPECT_EQ(m_animated->GetModel(), m_base) << "waiting for server cycle 20";
        EXPECT_FALSE(Override().m_started);
    }
    syncing.SetCurrentCycle(21);
    ++m_frame;
    Update(104);
    EXPECT_TRUE(Override().m_started);
    EXPECT_EQ(Override().m_sync.m_syncCycle, 0u) << "unregistered once started";
    EXPECT_EQ(m_animated->GetModel(), m_override);
    EXPECT_EQ(syncing.GetRecordCount(), 0u);
}

TEST_F(AnimatedModelTest, OverridePlayedCyclesCountFromItsRequest)
{
    PlayBase(100);
    m_animated->SetRequestTiming(true, 97, 0);
    PlayOverride(OVERRIDE, 100);
    EXPECT_TRUE(Override().m_resume);
    EXPECT_EQ(Override().m_playedCycles, 3);
    Update(100);
    EXPECT_EQ(Parameters(Override()).GetElapsedCycles(), 3u) << "as if started at cycle 97";

    // Without a stored cycle (0) the override starts from its beginning,
    // not as if it had played since cycle 0.
    m_animated->SetRequestTiming(true, 0, 0);
    PlayOverride(SECOND_OVERRIDE, 102);
    EXPECT_EQ(Override().m_playedCycles, 0);
    Update(102);
    EXPECT_EQ(Parameters(Override()).GetElapsedCycles(), 0u);
}

// What the state receives and which model shows, for each combination of
// the two roles.
TEST_F(AnimatedModelTest, ApplyAnimationsTable)
{
    enum class Shown { STATIC, BASE, OVERRIDE };
    struct Row {
        const char* name;
        bool requested;
        bool override;
        int32_t overrideDelay;
        bool replaceByOverride;
        int32_t interruptMode;
        int32_t interrupt;
        bool slot0;
        bool slot1;
        // -1: not looked at (a slot-0 write leaves slot 1's mask alone).
        int mask;
        Shown shown;
    };
    const Row rows[] = {
        {"no override, requested", true, false, 0, false, 0, 0, true, false, -1, Shown::BASE},
        {"no override, no requested", false, false, 0, false, 0, 0, false, false, 0, Shown::STATIC},
        {"interrupted override, requested", true, true, 0, false, 1, 1, true, false, -1, Shown::BASE},
        {"override in its delay, requested", true, true, 20, false, 0, 0, true, false, -1, Shown::BASE},
        {"override in its delay, no requested", false, true, 20, false, 0, 0, false, false, 0, Shown::STATIC},
        {"override playing, no requested", false, true, 0, false, 0, 0, false, true, 0, Shown::OVERRIDE},
        {"override playing, requested replaced", true, true, 0, true, 0, 0, false, true, 0, Shown::OVERRIDE},
        {"override playing, requested layered", true, true, 0, false, 0, 0, true, true, 1, Shown::OVERRIDE},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        m_animated = Make();
        m_state.Reset();
        Record(OVERRIDE)->m_interruptMode = row.interruptMode;
        Update(100);
        ASSERT_EQ(m_animated->GetModel(), m_static);
        if (row.requested) {
            m_animated->RequestAnimation(BASE, row.replaceByOverride, false);
            ASSERT_TRUE(UpdateUntil(100, [&] { return Requested().m_seqID == BASE; }));
        }
        if (row.override) {
            ASSERT_TRUE(m_animated->SetOverrideAnimation(false, OVERRIDE, row.overrideDelay, false));
            ASSERT_TRUE(UpdateUntil(100, [&] { return Override().m_seqID == OVERRIDE; }));
        }
        Update(102, row.interrupt);
        EXPECT_EQ(m_state.IsSlotSet(0), row.slot0);
        EXPECT_EQ(m_state.IsSlotSet(1), row.slot1);
        if (row.mask != -1) {
            EXPECT_EQ(m_state.GetTransformMask() == &m_mask, row.mask == 1);
        }
        const ModelPtr expected = row.shown == Shown::STATIC ? m_static : row.shown == Shown::BASE ? m_base : m_override;
        EXPECT_EQ(m_animated->GetModel(), expected);
    }
}

TEST_F(AnimatedModelTest, TintsCarryOverToTheNextModelUnlessHeld)
{
    const Vector4 red{1.0f, 0.0f, 0.0f, 1.0f};
    m_static->SetTint(red, 0.5f);
    Update(100);
    PlayBase(100);
    EXPECT_EQ(m_base->GetTintColour().x, 1.0f);
    EXPECT_EQ(m_base->GetTintAmount(), 0.5f);
    EXPECT_FALSE(m_state.IsActive());
    EXPECT_TRUE(m_state.IsDirty());

    // A held tint stays with its model: both end up untinted.
    m_base->SetTintHold(1.0f);
    m_override->SetTint(Vector4{0.0f, 1.0f, 0.0f, 1.0f}, 0.25f);
    PlayOverride(OVERRIDE, 101);
    Update(101);
    ASSERT_EQ(m_animated->GetModel(), m_override);
    EXPECT_EQ(m_base->GetTintAmount(), 0.0f);
    EXPECT_EQ(m_base->GetTintColour().x, 0.0f);
    EXPECT_EQ(m_override->GetTintAmount(), 0.0f);
    EXPECT_EQ(m_override->GetTintColour().y, 0.0f);
}

TEST_F(AnimatedModelTest, InstanceFlagsAndFootprintFollowTheShownModel)
{
    EXPECT_FALSE(m_animated->HasFlaggedInstances());
    m_animated->SetFootprint(zun::Vector3{1000.0f, 0.0f, 1000.0f}, 2, 2);
    Update(100);
    m_animated->SetInstancesFlag(true);
    EXPECT_FALSE(m_animated->HasFlaggedInstances()) << "a model without instances";
    m_animated->SetFootprint(zun::Vector3{1000.0f, 0.0f, 1000.0f}, 2, 2);
    // Tiles of 512 units: x from floor((1000 - 512) / 512) = tile 0.
    EXPECT_EQ(m_static->GetFootprint().x, 0.0f);
    EXPECT_EQ(m_static->GetFootprint().z, 1023.0f);
    // Without particle sources the model keeps no particle systems.
    EXPECT_TRUE(m_animated->GetParticleSystems().empty());
    zun::Matrix4x4 moved = zun::Matrix4x4::Identity();
    moved.m[3][0] = 64.0f;
    m_animated->SetWorldTransform(moved, m_frame);
    EXPECT_EQ(m_animated->GetWorldTransform().m[3][0], 64.0f);
}

TEST_F(AnimatedModelTest, ParticleSystemsFollowTheShownModelsSources)
{
    // One material and one emitter definition; a static model with an
    // emitter of it.
    std::array<zun::graphics::MaterialSettings, 1> records{};
    records[0].m_valid = true;
    zun::graphics::MaterialSettingsTable materials;
    materials.m_pRecords = records.data();
    materials.m_count = 1;
    zun::graphics::ParticleManager manager;
    std::vector<zun::graphics::ParticleEmitterDefinition> emitters(1);
    emitters[0].m_materialIndex = 0;
    manager.SetEmitterDefinitions(emitters);
    manager.SetEffectorDefinitions(std::vector<zun::graphics::ParticleEffectorDefinition>(1));
    zun::game::AnimatedModelParticleContext context{&manager, &materials};

    zun::testcontent::ModelPacketDesc desc;
    zun::testcontent::ModelEmitterDesc emitter;
    emitter.id = 0;
    emitter.points = {zun::testcontent::ModelPointDesc{1, 0, 0}, zun::testcontent::ModelPointDesc{0, 1, 0},
                      zun::testcontent::ModelPointDesc{0, 0, 1}};
    desc.emitters.push_back(emitter);
    const zun::testcontent::Bytes bytes = zun::testcontent::WriteModelPacket(desc);
    zun::CheckedPacket packet(bytes.data(), bytes.size());
    const ModelPtr sparkling = vmk::make_shared<Model>();
    ASSERT_EQ(sparkling->Decode(packet), zun::graphics::ModelDecodeStatus::OK);

    AnimatedModel::Config config;
    config.pBuilder = m_builder.get();
    config.pConfigProvider = m_configProvider.get();
    config.pAnimationState = &m_state;
    config.pParticleContext = &context;
    TestAnimatedModel animated(std::move(config));
    animated.requestedModels[-1] = {sparkling, nullptr};
    animated.requestedModels[BASE] = {m_base, m_base};
    animated.Update(m_frame, 100, false, 0);
    ASSERT_EQ(animated.GetModel(), sparkling);
    zun::Matrix4x4 world = zun::Matrix4x4::Identity();
    world.m[3][0] = 10.0f;
    animated.SetWorldTransform(world, m_frame);
    ASSERT_EQ(animated.GetParticleSystems().size(), 1u);
    ASSERT_EQ(animated.GetParticleSystems()[0]->GetEmitters().size(), 1u);
    EXPECT_EQ(animated.GetParticleSystems()[0]->GetEmitters()[0].GetPoints()[0], (zun::Vector3{11, 0, 0}));

    // The systems carry the instance flag (bit 3).
    animated.SetInstancesFlag(true);
    EXPECT_TRUE(animated.HasFlaggedInstances());
    EXPECT_NE(animated.GetParticleSystems()[0]->GetDrawFlags() & AnimatedModel::PARTICLE_INSTANCES_FLAG, 0);
    animated.SetInstancesFlag(false);
    EXPECT_FALSE(animated.HasFlaggedInstances());

    // While the model keeps its sources the systems stay across updates.
    animated.Update(m_frame, 101, false, 0);
    EXPECT_EQ(animated.GetParticleSystems().size(), 1u);
    // A shown model without sources gives the systems back.
    animated.RequestAnimation(BASE, false, false);
    for (int i = 0; i < 200000 && animated.GetModel() != m_base; ++i) {
        animated.Update(m_frame, 102, false, 0);
        m_builder->Update();
        std::this_thread::yield();
    }
    ASSERT_EQ(animated.GetModel(), m_base);
    EXPECT_TRUE(animated.GetParticleSystems().empty());
}

TEST_F(AnimatedModelTest, UnsharedWrappersAgeOutAfter1000Updates)
{
    const auto& cache = m_animated->GetWrapperCache();
    const auto holds = [&cache](uint64_t key) {
        const auto keys = cache.GetKeysByRecency();
        return std::find(keys.begin(), keys.end(), key) != keys.end();
    };
    PlayBase(100);
    // The other wrapper is made (and last used) in the next update.
    const uint64_t used = cache.GetStamp();
    m_animated->RequestAnimation(OTHER, false, false);
    ASSERT_TRUE(UpdateUntil(100, [&] { return Requested().m_seqID == OTHER; }));
    m_animated->RequestAnimation(BASE, false, false);
    ASSERT_TRUE(UpdateUntil(100, [&] { return Requested().m_seqID == BASE; }));
    const uint64_t otherKey = AnimatedModel::CacheKey(OTHER, m_base->GetSerialNumber());
    const uint64_t baseKey = AnimatedModel::CacheKey(BASE, m_base->GetSerialNumber());
    ASSERT_LT(cache.GetStamp(), used + AnimatedModel::AGE_UPDATES);
    while (cache.GetStamp() + 1 < used + AnimatedModel::AGE_UPDATES) {
        Update(100);
    }
    EXPECT_TRUE(holds(otherKey)) << "used 999 updates ago";
    Update(100);
    EXPECT_FALSE(holds(otherKey)) << "used 1000 updates ago, held by the cache alone";
    // The active wrapper is held by its entry, however old.
    for (int i = 0; i < 1500; ++i) {
        Update(100);
    }
    EXPECT_TRUE(holds(baseKey));
    EXPECT_EQ(cache.GetCount(), 1u);
}

TEST_F(AnimatedModelTest, ABudgetOfOneKeepsOnlyTheLatestWrapper)
{
    m_animated = Make(1);
    PlayBase(100);
    m_animated->RequestAnimation(OTHER, false, false);
    ASSERT_TRUE(UpdateUntil(100, [&] { return Requested().m_seqID == OTHER; }));
    EXPECT_EQ(m_animated->GetWrapperCache().GetCount(), 1u);
    EXPECT_EQ(m_animated->GetWrapperCache().GetKeysByRecency().front(),
              AnimatedModel::CacheKey(OTHER, m_base->GetSerialNumber()));
}

TEST_F(AnimatedModelTest, TheLocationAdapterDrivesTheAnimatedModel)
{
    using Role = zun::game::LocationAnimatedModel::Role;
    TestAnimatedModel& animated = *m_animated;
    zun::game::LocationAnimatedModelAdapter adapter(std::move(m_animated));
    const auto requested = [&]() -> const AnimatedModel::ModelSet& { return animated.GetRequestedAnimation().m_active; };
    const auto playing = [&]() -> const AnimatedModel::ModelSet& { return animated.GetOverrideAnimation().m_active; };
    EXPECT_TRUE(adapter.IsIdle(Role::BASE));
    EXPECT_TRUE(adapter.IsIdle(Role::OVERRIDE));
    EXPECT_TRUE(adapter.IsReady(m_frame, 2000)) << "nothing requested";
    EXPECT_EQ(adapter.Describe(Role::BASE, m_frame).sequence, -1);

    // Update times become cycles of 20 ms: 2000 ms is cycle 100.
    const auto advanceUntil = [&](uint32_t timeMs, auto done) {
        for (int i = 0; i < 200000; ++i) {
            adapter.Advance(m_frame, timeMs);
            if (done()) {
                return true;
            }
            do {
                m_builder->Update();
                std::this_thread::yield();
            } while (!m_builder->IsIdle() && ++i < 200000);
        }
        return false;
    };

    // The base role is the requested one: busy while it waits and plays.
    adapter.PlayBase(BASE);
    EXPECT_FALSE(adapter.IsIdle(Role::BASE));
    EXPECT_TRUE(adapter.IsIdle(Role::OVERRIDE));
    ASSERT_TRUE(advanceUntil(2000, [&] { return requested().m_seqID == BASE; }));
    EXPECT_EQ(adapter.GetModel(), m_base);
    EXPECT_TRUE(adapter.IsReady(m_frame, 2000));
    EXPECT_EQ(Parameters(requested()).GetFrameStartCycle(), 100);
    adapter.Advance(m_frame, 2079);
    const auto base = adapter.Describe(Role::BASE, m_frame);
    EXPECT_EQ(base.sequence, BASE);
    EXPECT_TRUE(base.ready);
    EXPECT_EQ(base.frame, int32_t(Parameters(requested()).m_frame));
    EXPECT_GT(base.frame, 0) << "cycle 103 moved the frame";
    EXPECT_EQ(base.frameCount, 8);
    EXPECT_EQ(base.pSlot, &requested());

    // The override queues on the override role and shows its model.
    adapter.QueueOverride(OVERRIDE);
    EXPECT_FALSE(adapter.IsIdle(Role::OVERRIDE));
    ASSERT_TRUE(advanceUntil(2100, [&] { return playing().m_seqID == OVERRIDE; }));
    EXPECT_EQ(adapter.GetModel(), m_override);
    EXPECT_TRUE(m_state.IsSlotSet(AnimatedModel::OVERRIDE_SLOT));

    // Reset clears the override slots and the state, then queues the
    // override that was playing again.
    adapter.Reset();
    EXPECT_EQ(playing().m_seqID, -1);
    EXPECT_EQ(animated.GetOverrideAnimation().m_requested.m_seqID, OVERRIDE);
    EXPECT_FALSE(m_state.IsSlotSet(AnimatedModel::OVERRIDE_SLOT));
    EXPECT_EQ(animated.ended, (std::vector<int32_t>{OVERRIDE}));
    EXPECT_FALSE(adapter.IsIdle(Role::OVERRIDE));

    // The world transform reaches the animated model.
    zun::Matrix4x4 world = zun::Matrix4x4::Identity();
    world.m[3][0] = 5.0f;
    adapter.SetWorldTransform(world, m_frame);
    EXPECT_EQ(animated.GetWorldTransform().m[3][0], 5.0f);
}

TEST(AnimatedModelKeyTest, KeysPackTheSequenceOverTheSignedSerial)
{
    EXPECT_EQ(AnimatedModel::CacheKey(3, 9), (uint64_t(3) << 32) + 9);
    // A serial with the top bit set counts as negative.
    EXPECT_EQ(AnimatedModel::CacheKey(3, 0xFFFFFFFFu), (uint64_t(3) << 32) - 1);
    EXPECT_EQ(AnimatedModel::CacheKey(-1, 0), uint64_t(0xFFFFFFFF00000000ull));
}

} // namespace
