#pragma once
// The engine's animation sequence record, and the runtime that finds the
// kestrel7 Animation a sequence plays on one model.
//
// A sequence animates from kestrel5 frames (frame ids: bits 16-31 the
// frameset, bits 0-15 the frame within it, one duration each) or from a
// keyframe set, sampled here into one kestrel5 frame per whole frame on the
// thread pool, one contiguous range per worker. The sampling tasks write a
// buffer they share with the record, so a record (or its whole list) may go
// while they still run.
//
// GetAnimation keeps one animation per model key (the model's serial
// number) in a 16-entry cache; a missing one is built by a BuildAnimationMain
// job (priority 512) submitted to the asset builder, and collected into the
// cache once the job has finished with a constructed animation. Every call
// returns at once: NOTLOADED while anything is missing (ask again later),
// MISSING when the sequence or the model can never give an animation (a
// frame or frameset that failed for good, a refused animation, a model
// that is gone or transformed).
//
// The record's encoding is not fixed yet: there is no decoder (every opcode
// reads nothing), and the fields are filled by whoever creates the record.
// Main thread only (asserted); sampling tasks run on the pool.

#include "libs/game/kestrel5/config/ConfigType.h"
#include "libs/game/kestrel5/config/ConfigTypeDescriptor.h"
#include "libs/game/kestrel5/config/seqtype/AnimationBuildSlot.h"
#include "libs/game/kestrel5/config/seqtype/SeqSoundData.h"
#include "libs/vmk/Array.h"
#include "libs/vmk/Containers.h"
#include "libs/vmk/LRUHashCache.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <cstdint>
#include <future>
#include <utility>

namespace zun::graphics {
class Animation;
class AnimationFrameKS5;
class AnimationModel;
class AnimKeyFrameSet;
} // namespace zun::graphics

namespace zun::game {

class AssetBuilder;
class BuildAnimationMain;
class SeqTypeList;

class SeqType final : public ConfigType<SeqType> {
public:
    static constexpr int32_t CONFIG_TYPE_NUMBER = configtype::SEQ;
    static constexpr int POOL_CAPACITY = 1024;
    // The animation cache: 16 entries of cost 1 in 16 nodes and 17 buckets.
    static constexpr uint32_t ANIMATION_CACHE_SIZE = 16;
    static constexpr uint32_t ANIMATION_CACHE_BUCKETS = 17;
    static constexpr int32_t BUILD_PRIORITY = 512;
    // Pending builds a call of GetAnimation looks at beyond the first.
    static constexpr uint32_t HARVEST_VISITS = 5;
    // Ticks after which an animation only the cache holds is dropped.
    static constexpr uint64_t CACHE_AGE = 1000;
    // The sound value of a frame without a range.
    static constexpr uint32_t NO_SOUND_VALUE = 256;

    SeqType(ConfigTypeList* pList, int32_t id);
    ~SeqType() override;

    static vmk::shared_ptr<SeqType> Create(ConfigTypeList* pList, int32_t id);

    // No encoding yet: every opcode reads nothing.
    const DataStatus* DecodeOpcode(CheckedPacket& packet, uint8_t opcode) override;
    void PostDecode() override {}

    // READY: the slot holds what is known now (a cached animation, the
    // slot's earlier animation or job, or nothing for a sequence without
    // frames); AnimationBuildSlot::Update then tells whether it can play.
    // NOTLOADED: ask again later. MISSING: never (see the header comment).
    const DataStatus* GetAnimation(AssetBuilder* pBuilder, AnimationBuildSlot& slot, uint32_t key,
                                   const vmk::shared_ptr<graphics::AnimationModel>& model);
    // Advances the cache's stamp and drops animations only the cache holds
    // that were not used for CACHE_AGE ticks.
    void TickAnimationCache();

    // Whether everything the next build needs is loaded; asks every missing
    // frameset (or the keyframe set) to load. pStatus, when given, gets
    // READY, NOTLOADED, or MISSING when one of them failed for good.
    bool IsDataReady(const DataStatus** pStatus = nullptr);

    // Created empty (sound value -1) on first use.
    const vmk::shared_ptr<SeqSoundData>& GetSoundData();
    bool HasSounds() const { return m_soundData != nullptr; }
    // A value drawn from the frame's [low, high] range (rand, main thread);
    // NO_SOUND_VALUE without one. Frames are bounded by the shorter of the
    // two range lists.
    uint32_t GetFrameSoundValue(uint32_t frame) const;
    // low + (r x (high - low)) with r = randValue x 2^-31 in 32-bit floats,
    // truncated: randValue from 0 to 2^31 - 1 (rand's range here).
    static uint32_t FrameSoundValueOf(uint16_t low, uint16_t high, int32_t randValue);

    SeqTypeList& GetList() const;
    const vmk::LRUHashCache<graphics::Animation>& GetAnimationCache() const { return m_animationCache; }
    size_t GetPendingBuildCount() const { return m_pendingBuilds.size(); }
    size_t GetSampleTaskCount() const { return m_animationSampleTasks.size(); }

    // Sequence content.
    vmk::vector<int32_t> m_frameIds;
    vmk::vector<uint32_t> m_frameDurations;
    int32_t m_keyFrameSetId = -1;
    vmk::shared_ptr<SeqSoundData> m_soundData;
    // Frames stepped back when the sequence loops; -1: no loop region.
    int32_t m_loopFrames = -1;
    // The loop count at which the sequence finishes.
    int32_t m_maxLoops = 99;
    // 1: hold while interrupted; 3: stop when interrupted; others ignore.
    int32_t m_interruptMode = 0;
    // The per-transform mask that layers this sequence over another; null:
    // none. Not owned (its sequence group record holds it).
    const vmk::Array<uint8_t>* m_transformMask = nullptr;

    // The frames of the next build (sampled frames once sampling finished).
    vmk::vector<vmk::shared_ptr<graphics::AnimationFrameKS5>> m_frames;

private:
    // What the sampling tasks write, each its own range; shared with them.
    struct SampleBuffer {
        vmk::vector<vmk::shared_ptr<graphics::AnimationFrameKS5>> frames;
        vmk::vector<uint32_t> durations;
    };

    // The body of one sampling task, on a pool worker.
    static void SampleFrames(SampleBuffer& buffer, const graphics::AnimKeyFrameSet& set, uint64_t begin,
                             uint64_t end, uint32_t duration);
    void HarvestFinishedBuilds(uint32_t maxVisits);
    bool IsBuildPending(uint64_t key);
    // A finished or cancelled build: caches a usable result under its key.
    void SettleBuild(uint64_t key, const BuildAnimationMain& job);
    const DataStatus* StartSampling(const vmk::shared_ptr<graphics::AnimKeyFrameSet>& set);
    const DataStatus* Build(AssetBuilder* pBuilder, AnimationBuildSlot& slot, uint64_t key,
                            const vmk::shared_ptr<graphics::AnimationModel>& model,
                            const vmk::shared_ptr<graphics::AnimKeyFrameSet>& keyFrameSet);
    // Warns once; later calls answer MISSING at once.
    const DataStatus* Fail(const char* reason, int64_t value);

    vmk::LRUHashCache<graphics::Animation> m_animationCache;
    // Sorted by key; one job per key.
    vmk::vector<std::pair<uint64_t, vmk::shared_ptr<BuildAnimationMain>>> m_pendingBuilds;
    vmk::vector<std::future<void>> m_animationSampleTasks;
    vmk::shared_ptr<SampleBuffer> m_sampleBuffer;
    // Non-null: the sequence gives no animation, for good.
    const char* m_pFailure = nullptr;
};

extern template class ConfigType<SeqType>;

} // namespace zun::game
