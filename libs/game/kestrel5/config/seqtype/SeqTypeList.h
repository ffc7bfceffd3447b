#pragma once
// The list of sequence records (configuration type SEQ, 12), which also
// finds the animation data its sequences play: keyframe sets and kestrel5
// framesets, each kept in an LRU cache of 256 nodes and loaded through the
// list's resource provider. A set or frameset still loading is asked to
// load again only once the frame clock has moved more than 5 ms past its
// previous attempt, however often it is looked up.
//
// Lookups answer null while the data is missing; their status (when asked
// for) tells NOTLOADED (ask again later) from MISSING (failed for good, or a
// frame its frameset does not have). Main thread only, no lock.

#include "libs/game/kestrel5/config/ConfigTypeListWithLoader.h"
#include "libs/game/kestrel5/config/seqtype/SeqType.h"
#include "libs/vmk/LRUHashCache.h"

#include <cstdint>

namespace zun {
class ThreadPool;
}

namespace zun::graphics {
class AnimFrameset;
class AnimKeyFrameSet;
class AnimationFrameKS5;
} // namespace zun::graphics

namespace zun::game {

class SeqTypeList final : public ConfigTypeListWithLoader<SeqType> {
public:
    // The archives of the animation data; not owned, they outlive the list.
    struct AnimationArchives {
        const Xr4Archive* pBases = nullptr;
        const Xr4Archive* pFrames = nullptr;
        const Xr4Archive* pKeyFrameSets = nullptr;
    };

    static constexpr uint32_t CACHE_NODES = 256;
    static constexpr uint32_t KEYFRAME_SET_CACHE_SIZE = 256;
    static constexpr uint32_t FRAMESET_CACHE_SIZE = 256;
    // A load step runs once the frame clock is more than this past the
    // previous attempt.
    static constexpr uint64_t RETRY_MS = 5;

    // The budgets lie from 1 to CACHE_NODES (fatal otherwise).
    SeqTypeList(const ModeGame* pGameMode, const Language* pLanguage, Xr4ResourceProvider* pProvider,
                const Xr4Archive* pConfigArchive, const AnimationArchives& archives,
                uint32_t keyFrameSetBudget = KEYFRAME_SET_CACHE_SIZE, uint32_t framesetBudget = FRAMESET_CACHE_SIZE);
    ~SeqTypeList() override;

    vmk::shared_ptr<graphics::AnimKeyFrameSet> GetKeyFrameSet(int32_t id, const DataStatus** pStatus = nullptr);
    // id: a 16-bit frameset id.
    vmk::shared_ptr<graphics::AnimFrameset> GetFrameset(uint32_t id, const DataStatus** pStatus = nullptr);
    // frameId: frameset << 16 | frame. Null (MISSING) for a frame its loaded
    // frameset lacks.
    vmk::shared_ptr<graphics::AnimationFrameKS5> GetFrame(uint32_t frameId, const DataStatus** pStatus = nullptr);

    // Where sequences sample their keyframe sets (null: "TPSingleton").
    void SetSamplePool(ThreadPool* pPool) { m_pSamplePool = pPool; }
    ThreadPool& GetSamplePool() const;

    const AnimationArchives& GetAnimationArchives() const { return m_archives; }

private:
    AnimationArchives m_archives;
    vmk::LRUHashCache<graphics::AnimKeyFrameSet> m_keyFrameSets;
    vmk::LRUHashCache<graphics::AnimFrameset> m_framesets;
    ThreadPool* m_pSamplePool = nullptr;
};

} // namespace zun::game
