// A sequence's animation for a model it has built it for.
//
// GetAnimationCached: SeqType::GetAnimation on a key whose animation is in
// the sequence's cache (the harvest of an empty pending list, the pending
// test, the cache lookup that makes the entry the most recent, the slot
// filled), 16 keys in turn, against what a user would write: a
// std::unordered_map find of the key and a std::list splice that moves its
// entry to the front, then the same shared pointer copied into a slot.

#include "libs/constants/Language.h"
#include "libs/constants/ModeGame.h"
#include "libs/framework/frametiming/FrameClock.h"
#include "libs/game/kestrel5/assetbuilder/AssetBuilder.h"
#include "libs/game/kestrel5/config/seqtype/SeqTypeList.h"
#include "libs/graphics/kestrel7/animation/Animation.h"
#include "libs/graphics/kestrel7/animation/AnimationModel.h"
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
        m_list = std::make_unique<game::SeqTypeList>(ModeGame::TIDEMARK, Language::ENGLISH, &m_client, &m_config,
                                                     archives);
        for (int i = 0; i < 200 && m_list->Update() != DataStatus::READY; ++i) {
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
    std::unique_ptr<game::SeqTypeList> m_list;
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

} // namespace

BENCHMARK(CachedOurs)->Name("GetAnimationCached/ours");
BENCHMARK(CachedUnorderedMap)->Name("GetAnimationCached/base:unordered_map");

BENCHMARK_MAIN();
