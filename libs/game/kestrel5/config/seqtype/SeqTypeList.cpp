#include "libs/game/kestrel5/config/seqtype/SeqTypeList.h"

#include "libs/framework/frametiming/FrameClock.h"
#include "libs/graphics/kestrel5/AnimFrameset.h"
#include "libs/graphics/kestrel5/AnimationFrameKS5.h"
#include "libs/graphics/kestrel7/animation/AnimKeyFrameSet.h"
#include "libs/graphics/kestrel7/animation/AnimationWarnings.h"
#include "libs/hal/thread/ThisThread.h"
#include "libs/hal/thread/ThreadPool.h"
#include "libs/vmk/Assert.h"
#include "libs/xr4/DataStatus.h"

namespace zun::game {

namespace {

void SetStatus(const DataStatus** pStatus, const DataStatus* status)
{
    if (pStatus != nullptr) {
        *pStatus = status;
    }
}

bool IsLoaded(const graphics::AnimKeyFrameSet& set)
{
    return set.IsLoaded();
}

bool IsLoaded(const graphics::AnimFrameset& frameset)
{
    return frameset.IsLoaded();
}

// The lookup both caches share: find or create, then one load step unless
// the previous attempt was 5 ms of frame clock ago or less.
template <class T, class CREATE>
vmk::shared_ptr<T> FindOrLoad(vmk::LRUHashCache<T>& cache, uint64_t key, const DataStatus** pStatus, CREATE&& create)
{
    ZUN_ASSERT(this_thread::IsMainThread());
    vmk::shared_ptr<T> object;
    if (const vmk::shared_ptr<T>* pCached = cache.Find(key)) {
        object = *pCached;
    } else {
        object = create();
        cache.Put(key, object, 1);
    }
    if (IsLoaded(*object)) {
        SetStatus(pStatus, DataStatus::READY);
        return object;
    }
    const uint64_t now = uint64_t(FrameClock::Get().GetFrameTimeMs());
    if (object->GetLastLoadAttempt() >= now - SeqTypeList::RETRY_MS) {
        SetStatus(pStatus, DataStatus::NOTLOADED);
        return nullptr;
    }
    const DataStatus* status = object->Load();
    SetStatus(pStatus, status);
    return status == DataStatus::READY ? object : nullptr;
}

} // namespace

SeqTypeList::SeqTypeList(const ModeGame* pGameMode, const Language* pLanguage, Xr4ResourceProvider* pProvider,
                         const Xr4Archive* pConfigArchive, const AnimationArchives& archives,
                         uint32_t keyFrameSetBudget, uint32_t framesetBudget)
    : ConfigTypeListWithLoader<SeqType>(pGameMode, pLanguage, pProvider, pConfigArchive,
                                        ConfigTypeDescriptor::Get(configtype::SEQ), &SeqType::Create)
    , m_archives(archives)
    , m_keyFrameSets(keyFrameSetBudget, CACHE_NODES, CACHE_NODES)
    , m_framesets(framesetBudget, CACHE_NODES, CACHE_NODES)
{
    // A budget of 0 (no bound) or above the nodes would take heap nodes.
    ZUN_ASSERT(keyFrameSetBudget >= 1 && keyFrameSetBudget <= CACHE_NODES);
    ZUN_ASSERT(framesetBudget >= 1 && framesetBudget <= CACHE_NODES);
    ZUN_ASSERT(archives.pBases != nullptr && archives.pFrames != nullptr && archives.pKeyFrameSets != nullptr);
}

SeqTypeList::~SeqTypeList() = default;

vmk::shared_ptr<graphics::AnimKeyFrameSet> SeqTypeList::GetKeyFrameSet(int32_t id, const DataStatus** pStatus)
{
    if (id < 0) {
        // Ids come from content; no archive group has a negative id.
        SetStatus(pStatus, DataStatus::MISSING);
        return nullptr;
    }
    return FindOrLoad(m_keyFrameSets, uint64_t(int64_t(id)), pStatus, [&] {
        return graphics::AnimKeyFrameSet::Create(uint32_t(id), GetProvider(), m_archives.pBases,
                                                 m_archives.pKeyFrameSets);
    });
}

vmk::shared_ptr<graphics::AnimFrameset> SeqTypeList::GetFrameset(uint32_t id, const DataStatus** pStatus)
{
    id &= 0xFFFF;
    return FindOrLoad(m_framesets, id, pStatus, [&] {
        return graphics::AnimFrameset::Create(id, GetProvider(), m_archives.pBases, m_archives.pFrames);
    });
}

vmk::shared_ptr<graphics::AnimationFrameKS5> SeqTypeList::GetFrame(uint32_t frameId, const DataStatus** pStatus)
{
    const DataStatus* status = DataStatus::NOTLOADED;
    const vmk::shared_ptr<graphics::AnimFrameset> frameset = GetFrameset(frameId >> 16, &status);
    if (frameset == nullptr) {
        SetStatus(pStatus, status);
        return nullptr;
    }
    // Frame ids come from sequence content: an index past the frameset, or
    // one its group lacks, names no frame.
    const uint32_t index = frameId & 0xFFFF;
    const auto& frames = frameset->GetFrames();
    if (index >= frames.size() || frames[index] == nullptr) {
        SetStatus(pStatus, DataStatus::MISSING);
        return nullptr;
    }
    SetStatus(pStatus, DataStatus::READY);
    return frames[index];
}

ThreadPool& SeqTypeList::GetSamplePool() const
{
    return m_pSamplePool != nullptr ? *m_pSamplePool : ThreadPool::GetSingleton();
}

} // namespace zun::game
