#include "libs/game/kestrel5/config/ConfigTypeListLoader.h"

#include "libs/game/kestrel5/config/ConfigLog.h"
#include "libs/xr4/Xr4ArchiveSetSettings.h"
#include "libs/xr4/Xr4ResourceProvider.h"
#include "libs/xr4/index/Xr4Index.h"

namespace zun::game {

namespace {

using Flags = ConfigTypeLoadedFlags;

} // namespace

ConfigTypeListLoaderBase::ConfigTypeListLoaderBase(ConfigTypeList* pList, Xr4ResourceProvider* pProvider,
                                                   const Xr4Archive* pArchive, const ConfigTypeDescriptor* pDescriptor)
    : m_pList(pList), m_pProvider(pProvider), m_pArchive(pArchive), m_pDescriptor(pDescriptor)
{
    ZUN_ASSERT(pList != nullptr && pProvider != nullptr && pArchive != nullptr);
}

ConfigTypeListLoaderBase::~ConfigTypeListLoaderBase() = default;

const DataStatus* ConfigTypeListLoaderBase::Step()
{
    const int32_t state = m_state.load(std::memory_order_relaxed);
    if (state == STATE_COMPLETE) {
        return DataStatus::READY;
    }
    m_entryCount = m_pList->GetEntryCount();
    if (state == STATE_NOT_STARTED) {
        ResetRecords(m_entryCount);
        const Xr4Index* pIndex = nullptr;
        const DataStatus* status = m_pProvider->FindIndex(pIndex, *m_pArchive);
        if (status != DataStatus::READY) {
            return status;
        }
        m_pFlags = m_pList->CreateLoadedFlags(m_entryCount);
        uint8_t* pEntries = m_pFlags->m_entries.data();
        for (uint32_t id = 0; id < m_entryCount; ++id) {
            const int32_t group = m_pList->GetGroupOf(id);
            if (group >= 0 && pIndex->HasFile(uint32_t(group), m_pList->GetFileOf(id))) {
                pEntries[id] = Flags::Make(Flags::STATE_PENDING, Flags::CountdownOf(pEntries[id]));
            } else {
                ++m_doneCount;
            }
        }
        m_state.store(STATE_LOADING, std::memory_order_release);
    }
    return Pass();
}

const DataStatus* ConfigTypeListLoaderBase::Pass()
{
    const Xr4Index* pIndex = nullptr;
    const DataStatus* status = m_pProvider->FindIndex(pIndex, *m_pArchive);
    if (status != DataStatus::READY) {
        return status;
    }
    const Priority* pPriority = m_pArchive->GetPrefetchPriority();
    const uint8_t retryCountdown = uint8_t(m_pFlags->m_retryInterval) & Flags::COUNTDOWN_MASK;
    uint8_t* pEntries = m_pFlags->m_entries.data();
    vmk::shared_ptr<CheckedPacket> file;
    for (uint32_t id = 0; id < m_entryCount; ++id) {
        const uint8_t entry = pEntries[id];
        switch (Flags::StateOf(entry)) {
        case Flags::STATE_ABSENT:
        case Flags::STATE_LOADED:
            continue;
        case Flags::STATE_RETRY:
            if (Flags::CountdownOf(entry) > 0) {
                pEntries[id] = uint8_t(entry - 1);
                continue;
            }
            pEntries[id] = Flags::Make(Flags::STATE_RETRY, retryCountdown);
            break;
        default:
            break;
        }
        file.reset();
        const DataStatus* fileStatus = m_pList->GetFile(file, *m_pArchive, id, pPriority, true);
        if (fileStatus == DataStatus::MISSING) {
            // It will never come: done without a record, so that loading ends.
            ConfigLogWarning("config type %d: record %u cannot be had from the archive; it stays empty",
                             m_pDescriptor != nullptr ? m_pDescriptor->group : -1, id);
            pEntries[id] = Flags::Make(Flags::STATE_ABSENT, 0);
            ++m_doneCount;
            continue;
        }
        if (fileStatus != DataStatus::READY) {
            pEntries[id] = Flags::Make(Flags::STATE_RETRY, retryCountdown);
            continue;
        }
        if (LoadRecord(id, *file) != DataStatus::READY) {
            return DataStatus::NOTLOADED;
        }
        ++m_doneCount;
        pEntries[id] = Flags::Make(Flags::STATE_LOADED, 0);
    }
    if (m_doneCount < m_entryCount) {
        return DataStatus::NOTLOADED;
    }
    OnComplete();
    m_pFlags.reset();
    m_pList->SetLoadCompleteTime(ConfigTypeList::Clock::now());
    m_state.store(STATE_COMPLETE, std::memory_order_release);
    return DataStatus::READY;
}

} // namespace zun::game
