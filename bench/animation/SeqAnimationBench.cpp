// A sequence's animation for a model it has built it for.
//
// GetAnimationCached: SeqType::GetAnimation on a key whose animation is in
// the sequence's cache (the harvest of an empty pending list, the pending
// test, the cache lookup that makes the entry the most recent, the slot
// filled), 16 keys in turn, against what a user would write: a
// std::unordered_map find of the key and a std::list splice that moves its
// entry to the front, then the same shared pointer copied into a slot.
//
// AnimatedModelUpdate/.../<kind>: one logic update of 2,000 animated models
// with nothing to change (idle: the static model shown with nothing
// requested; playing: a requested sequence stepping once per cycle and
// written into the model's state), against a plain loop over records of the
// same fields that takes the same decisions and writes the same state and
// model fields (for playing: the parameters stepped by the same call).

#include "libs/constants/Language.h"
#include "libs/constants/ModeGame.h"
#include "libs/framework/frametiming/FrameClock.h"
#include "libs/game/kestrel5/animation/AnimatedModel.h"
#include "libs/game/kestrel5/assetbuilder/AssetBuilder.h"
#include "libs/game/kestrel5/config/ConfigProvider.h"
#include "libs/game/kestrel5/config/seqtype/SeqTypeList.h"
#include "libs/graphics/kestrel7/animation/Animation.h"
#include "libs/graphics/kestrel7/animation/AnimationModel.h"
#include "libs/graphics/kestrel7/animation/AnimationParameters.h"
#include "libs/graphics/kestrel7/animation/AnimationState.h"
#include "libs/graphics/kestrel7/model/Model.h"
#include "libs/graphics/kestrel7/model/tests/ModelTestAccess.h"
#include "libs/hal/thread/ThreadPool.h"
#include "libs/xr4/Xr4ArchiveSetSettings.h"
#include "projects/etclient/startup/TidemarkXr4ResourceProvider.h"
#include "tests/support/content/ArchiveBuilder.h"
#include "tests/support/content/EngineAnimWriter.h"
#include "tests/support/content/MemoryLoader.h"
#include "tests/support/content/RecordWriter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <list>
#include <memory>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

using namespace zun;

constexpr uint32_t KEYS = 16;

class BenchModel final : public graphics::AnimationModel {
public:
    explicit BenchModel(uint32_t serial) : m_serial(serial) {}
    uint32_t GetSerialNumber() const override { return m_serial; }
    graphics::ModelConstructedState GetConstructedState() const override
    {
        return graphics::ModelConstructedState::DATA_AND_MAT;
    }
    bool IsTransformed() const override { return false; }
    bool TransformStarted() const override { return false; }
    std::span<const graphics::LabelCentre> GetLabelTable() const override { return {}; }

private:
    uint32_t m_serial;
};

// One sequence over three frames with its 16 keys built and cached.
struct World {
    World()
    {
        m_config.m_archiveId = 2;
        m_frameArchive.m_archiveId = 0;
        m_baseArchive.m_archiveId = 1;
        m_keyFrameArchive.m_archiveId = 3;
        testcontent::AddRecord(m_configFiles, game::configtype::SEQ, 7, 1, testcontent::Bytes{0});
        testcontent::Ks5BaseDesc base;
        base.kinds = {1, 5};
        base.labels = {{0}, {0}};
        m_bases.AddFile(10, 0, testcontent::WriteKs5Base(base));
        for (uint8_t f = 0; f < 3; ++f) {
            testcontent::Ks5FrameDesc frame;
            frame.baseId = 10;
            frame.flags = {1};
            frame.values = {int32_t(f) + 1};
            m_frames.AddFile(3, f, testcontent::WriteKs5Frame(frame));
        }
        m_loader.AddArchive(2, m_configFiles);
        m_loader.AddArchive(0, m_frames);
        m_loader.AddArchive(1, m_bases);
        m_loader.AddArchive(3, m_keyFrames);
        m_loader.SetMasterIndexFromIndexes();
        for (int32_t archive : {2, 0, 1, 3}) {
            m_loader.Open(archive);
        }
        m_loader.Update();
        m_loader.Update();
        game::SeqTypeList::AnimationArchives archives{&m_baseArchive, &m_frameArchive, &m_keyFrameArchive};
        m_list = vmk::make_shared<game::SeqTypeList>(ModeGame::TIDEMARK, Language::ENGLISH, &m_client, &m_config,
                                                     archives);
        m_provider.SetTypeList<game::SeqType>(m_list);
        m_provider.SetLoadState(game::ConfigProvider::LOAD_STATE_READY);
        for (int i = 0; i < 200 && m_provider.Update() != DataStatus::READY; ++i) {
            m_loader.Update();
        }
        sequence = m_list->GetRecord(1);
        sequence->m_frameIds = {int32_t(3u << 16), int32_t(3u << 16 | 1u), int32_t(3u << 16 | 2u)};
        sequence->m_frameDurations = {1, 1, 1};
        for (int64_t ms = 1000; ms < 2000 && !sequence->IsDataReady(); ms += 6) {
            FrameClock::Get().TickAt(ms * 1000000);
            m_loader.Update();
        }
        for (uint32_t key = 0; key < KEYS; ++key) {
            models.push_back(vmk::make_shared<BenchModel>(key));
            game::AnimationBuildSlot slot;
            const DataStatus* status = DataStatus::NOTLOADED;
            for (int i = 0; i < 1000000 && status == DataStatus::NOTLOADED; ++i) {
                status = sequence->GetAnimation(&m_builder, slot, key, models.back());
                m_builder.Update();
                std::this_thread::yield();
            }
            if (status != DataStatus::READY || !slot.Update()) {
                std::fprintf(stderr, "SeqAnimationBench: key %u was not built\n", key);
                std::abort();
            }
            animations.push_back(slot.animation);
        }
    }

    testcontent::ArchiveBuilder m_configFiles;
    testcontent::ArchiveBuilder m_frames;
    testcontent::ArchiveBuilder m_bases;
    testcontent::ArchiveBuilder m_keyFrames;
    testcontent::MemoryLoader m_loader;
    TidemarkXr4ResourceProvider m_client{nullptr, &m_loader};
    Xr4Archive m_config;
    Xr4Archive m_frameArchive;
    Xr4Archive m_baseArchive;
    Xr4Archive m_keyFrameArchive;
    ThreadPool m_pool{2, "seq-bench"};
    game::AssetBuilder m_builder{&m_pool};
    vmk::shared_ptr<game::SeqTypeList> m_list;
    game::ConfigProvider m_provider;
    vmk::shared_ptr<game::SeqType> sequence;
    std::vector<vmk::shared_ptr<graphics::AnimationModel>> models;
    std::vector<vmk::shared_ptr<graphics::Animation>> animations;
};

World& TheWorld()
{
    static World s_world;
    return s_world;
}

void CachedOurs(benchmark::State& state)
{
    World& world = TheWorld();
    game::AnimationBuildSlot slot;
    uint32_t key = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(world.sequence->GetAnimation(&world.m_builder, slot, key, world.models[key]));
        benchmark::DoNotOptimize(slot.animation.get());
        key = (key + 1) % KEYS;
    }
}

void CachedUnorderedMap(benchmark::State& state)
{
    World& world = TheWorld();
    using Entry = std::pair<uint64_t, vmk::shared_ptr<graphics::Animation>>;
    std::list<Entry> recency;
    std::unordered_map<uint64_t, std::list<Entry>::iterator> index;
    for (uint32_t key = 0; key < KEYS; ++key) {
        recency.emplace_front(key, world.animations[key]);
        index.emplace(key, recency.begin());
    }
    vmk::shared_ptr<graphics::Animation> slot;
    uint32_t key = 0;
    for (auto _ : state) {
        const auto found = index.find(key);
        recency.splice(recency.begin(), recency, found->second);
        slot = found->second->second;
        benchmark::DoNotOptimize(slot.get());
        key = (key + 1) % KEYS;
    }
}

constexpr int MODELS = 2000;

class BenchAnimatedModel final : public game::AnimatedModel {
public:
    BenchAnimatedModel(Config config, vmk::shared_ptr<graphics::Model> model)
        : AnimatedModel(std::move(config))
        , m_shown(std::move(model))
    {
    }

protected:
    void OnOverrideEnded(int32_t) override {}
    bool KeepFinishedOverride(int32_t) override { return false; }
    bool GetRequestedModels(Models& out, int32_t) override
    {
        out = {m_shown, m_shown};
        return true;
    }
    bool GetOverrideModels(Models&, int32_t) override { return false; }

private:
    vmk::shared_ptr<graphics::Model> m_shown;
};

struct AnimatedModels {
    explicit AnimatedModels(bool playing)
    {
        World& world = TheWorld();
        shown = vmk::make_shared<graphics::Model>();
        shown->StartTransform();
        shown->EndTransform(false);
        graphics::ModelTestAccess::SetState(*shown, graphics::ModelConstructedState::DATA_AND_MAT);
        for (int i = 0; i < MODELS; ++i) {
            states.push_back(graphics::AnimationState::Create());
            game::AnimatedModel::Config config;
            config.pBuilder = &world.m_builder;
            config.pConfigProvider = &world.m_provider;
            config.pAnimationState = states.back().get();
            models.push_back(std::make_unique<BenchAnimatedModel>(std::move(config), shown));
            if (playing) {
                models.back()->RequestAnimation(1, false, false);
            }
        }
        // Every model shows its model (playing: its animation promoted).
        for (int round = 0; round < 1000000; ++round) {
            bool settled = true;
            for (auto& model : models) {
                model->Update(1, cycle, false, 0);
                settled = settled && model->GetModel() != nullptr &&
                          (!playing || model->GetRequestedAnimation().m_active.m_seqID == 1);
            }
            if (settled) {
                return;
            }
            world.m_builder.Update();
            std::this_thread::yield();
        }
        std::fprintf(stderr, "SeqAnimationBench: the animated models did not settle\n");
        std::abort();
    }

    vmk::shared_ptr<graphics::Model> shown;
    std::vector<vmk::unique_ptr<graphics::AnimationState>> states;
    std::vector<std::unique_ptr<BenchAnimatedModel>> models;
    int32_t cycle = 100;
};

// The fields an update reads and writes, as plain records.
struct PlainEntry {
    int32_t seqID = -1;
    void* wrapper = nullptr;
    bool started = false;
};
struct PlainModel {
    PlainEntry entries[4];
    graphics::Model* shown = nullptr;
    graphics::Model* base = nullptr;
    graphics::AnimationState* state = nullptr;
    graphics::AnimationParameters* parameters = nullptr;
    uint64_t stamp = 0;
    uint64_t oldestStamp = 0;
};

void UpdateOurs(benchmark::State& state, bool playing)
{
    AnimatedModels models(playing);
    for (auto _ : state) {
        ++models.cycle;
        for (auto& model : models.models) {
            benchmark::DoNotOptimize(model->Update(2, models.cycle, false, 0));
        }
    }
    state.SetItemsProcessed(state.iterations() * MODELS);
}

void UpdatePlain(benchmark::State& state, bool playing)
{
    AnimatedModels source(playing);
    std::vector<PlainModel> plain(MODELS);
    for (int i = 0; i < MODELS; ++i) {
        plain[size_t(i)].shown = source.shown.get();
        plain[size_t(i)].base = source.shown.get();
        plain[size_t(i)].state = source.states[size_t(i)].get();
        if (playing) {
            const auto& active = source.models[size_t(i)]->GetRequestedAnimation().m_active;
            plain[size_t(i)].entries[0] = {1, active.m_animation.get(), true};
            plain[size_t(i)].parameters = active.m_animation->GetParameters();
        }
    }
    int32_t cycle = source.cycle;
    for (auto _ : state) {
        ++cycle;
        for (PlainModel& model : plain) {
            // Nothing pending in either role.
            if (model.entries[1].seqID != -1 || model.entries[3].seqID != -1) {
                continue;
            }
            bool requested = false;
            if (model.entries[0].wrapper != nullptr && model.entries[0].started) {
                model.parameters->Update(cycle);
                if (model.parameters->m_finished) {
                    model.parameters->Restart(cycle, 0);
                }
                requested = true;
            }
            if (requested) {
                model.state->SetTransformMask(0, nullptr);
                model.state->ClearSlot(1);
                model.parameters->ApplyToState(*model.state, 0);
                model.shown->AttachAnimation(*model.state);
            } else {
                model.state->Reset();
                model.shown->DetachAnimation();
            }
            ++model.stamp;
            benchmark::DoNotOptimize(model.oldestStamp + 1000 <= model.stamp);
            benchmark::DoNotOptimize(model.shown != nullptr);
        }
    }
    state.SetItemsProcessed(state.iterations() * MODELS);
}

} // namespace

BENCHMARK_CAPTURE(UpdateOurs, idle, false)->Name("AnimatedModelUpdate/ours/idle")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(UpdatePlain, idle, false)
    ->Name("AnimatedModelUpdate/base:plain/idle")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(UpdateOurs, playing, true)
    ->Name("AnimatedModelUpdate/ours/playing")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(UpdatePlain, playing, true)
    ->Name("AnimatedModelUpdate/base:plain/playing")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(CachedOurs)->Name("GetAnimationCached/ours");
BENCHMARK(CachedUnorderedMap)->Name("GetAnimationCached/base:unordered_map");

BENCHMARK_MAIN();
