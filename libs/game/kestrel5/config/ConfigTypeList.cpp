#include "libs/game/kestrel5/config/ConfigTypeList.h"

#include "libs/game/kestrel5/config/ConfigLog.h"
#include "libs/game/kestrel5/config/ConfigProvider.h"
#include "libs/vmk/Assert.h"
#include "libs/xr4/Xr4ResourceProvider.h"
#include "libs/xr4/index/Xr4Index.h"

#include <algorithm>

namespace zun::game {

namespace {

// The lists of these two types are not sized from the index: they stay
// empty whatever it holds.
constexpr int32_t UNSIZED_GROUP_A = 27;
constexpr int32_t UNSIZED_GROUP_B = 28;

} // namespace

ConfigTypeList::ConfigTypeList(const ModeGame* pGameMode, const Language* pLanguage, Xr4ResourceProvider* pProvider,
                               const Xr4Archive* pArchive, const ConfigTypeDescriptor* pDescriptor)
    : m_pGameMode(pGameMode)
    , m_pLanguage(pLanguage)
    , m_pProvider(pProvider)
    , m_pArchive(pArchive)
    , m_pDescriptor(pDescriptor)
{
    ZUN_ASSERT(pProvider != nullptr && pArchive != nullptr && pDescriptor != nullptr);
    const Xr4Index* pIndex = nullptr;
    const DataStatus* indexStatus = pProvider->GetIndex(pIndex, *pArchive);
    ZUN_ASSERT_MSG(indexStatus == DataStatus::READY, "ConfigTypeList: Constructed before resource provider index was ready!");
    m_constructionTime = Clock::now();
    const int32_t group = pDescriptor->group;
    if (group == UNSIZED_GROUP_A || group == UNSIZED_GROUP_B) {
        return;
    }
    // In 64 bits: a large group id shifted by the split cannot wrap.
    uint64_t idLimit;
    if (pDescriptor->bits > 0) {
        const int32_t maxGroup = pIndex->GetMaxGroupId();
        if (maxGroup < 0) {
            // An index without groups: nothing to walk.
            m_groupCount = 0;
            return;
        }
        idLimit = (uint64_t(uint32_t(maxGroup)) << pDescriptor->bits) + pIndex->GetGroupFileCount(uint32_t(maxGroup));
        m_groupCount = uint32_t(maxGroup) + 1;
    } else {
        idLimit = group >= 0 ? pIndex->GetGroupFileCount(uint32_t(group)) : 0;
    }
    if (idLimit > MAX_ENTRY_COUNT) {
        ConfigLogWarning("config type %d: the index reaches id %llu; only ids below %u are kept", group,
                         static_cast<unsigned long long>(idLimit - 1), MAX_ENTRY_COUNT);
        idLimit = MAX_ENTRY_COUNT;
    }
    m_idLimit = uint32_t(idLimit);
    m_entryCount = m_idLimit;
}

ConfigTypeList::~ConfigTypeList() = default;

const DataStatus* ConfigTypeList::GetFile(vmk::shared_ptr<CheckedPacket>& out, const Xr4Archive& archive, uint32_t id,
                                          const Priority* pPriority, bool urgent)
{
    return m_pProvider->GetFile(out, archive, GetGroupOf(id), int32_t(GetFileOf(id)), pPriority, urgent, false, false);
}

vmk::unique_ptr<ConfigTypeLoadedFlags> ConfigTypeList::CreateLoadedFlags(uint32_t count) const
{
    vmk::unique_ptr<ConfigTypeLoadedFlags> flags = vmk::make_unique<ConfigTypeLoadedFlags>();
    flags->m_entries.assign(count, 0);
    flags->m_retryInterval = std::max<int32_t>(2, m_retrySetting / 10);
    return flags;
}

const VarDefaultValueSource* ConfigTypeList::GetVarDefaultValueSource() const
{
    return m_pConfigProvider;
}

} // namespace zun::game
