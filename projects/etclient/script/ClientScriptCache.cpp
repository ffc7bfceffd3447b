#include "projects/etclient/script/ClientScriptCache.h"

#include "libs/tidemark/quorl3/xr4/Xr4.h"
#include "libs/vmk/WarningChannel.h"
#include "libs/xr4/DataStatus.h"

#include <cinttypes>
#include <cstdio>
#include <limits>

namespace zun {

namespace {

constinit WarningChannel g_scriptCacheWarnings{"client scripts"};
constexpr size_t MAX_WARNED_KEYS = 1024;

} // namespace

ClientScriptCache::ClientScriptCache(tidemark::Xr4* pArchive) : m_pArchive(pArchive) {}

vmk::shared_ptr<ClientScript> ClientScriptCache::Decode(CheckedPacket& packet, uint64_t cacheKey)
{
    const char* why = nullptr;
    vmk::shared_ptr<ClientScript> pScript = DecodeClientScript(packet, &why);
    if (pScript == nullptr && m_warned.size() < MAX_WARNED_KEYS && m_warned.insert(cacheKey).second) {
        g_scriptCacheWarnings.Warn("Script %s %" PRId64 " is malformed (%s): not run.",
                                   (cacheKey & TRIGGER_KEY_BIT) != 0 ? "trigger" : "id",
                                   (cacheKey & TRIGGER_KEY_BIT) != 0
                                       ? int64_t(static_cast<int32_t>(uint32_t((cacheKey >> 16) & 0xFFFFFFFFu)))
                                       : int64_t(static_cast<int32_t>(uint32_t(cacheKey))),
                                   why);
    }
    return pScript;
}

vmk::shared_ptr<ClientScript> ClientScriptCache::GetClientScript(int32_t id)
{
    const uint64_t key = ScriptKey(id);
    if (const auto* pFound = Find(key)) {
        return *pFound;
    }
    if (m_pArchive == nullptr || id < 0) {
        return nullptr;
    }
    vmk::shared_ptr<CheckedPacket> pFile;
    if (m_pArchive->GetFile(pFile, id, 0) != DataStatus::READY || pFile == nullptr) {
        return nullptr;
    }
    // Decoded from a copy: the archive may share its bytes.
    CheckedPacket copy(pFile->GetData(), pFile->GetSize());
    vmk::shared_ptr<ClientScript> pScript = Decode(copy, key);
    if (pScript == nullptr) {
        return nullptr;
    }
    pScript->m_id = id;
    Put(key, pScript);
    return pScript;
}

vmk::shared_ptr<ClientScript> ClientScriptCache::GetTriggerScript(int64_t key, int32_t triggerKind)
{
    if (key < std::numeric_limits<int32_t>::min() || key > std::numeric_limits<int32_t>::max()) {
        return nullptr;
    }
    const auto key32 = static_cast<int32_t>(key);
    const uint64_t cacheKey = TriggerKey(key32);
    if (const auto* pFound = Find(cacheKey)) {
        return *pFound;
    }
    if (m_pArchive == nullptr) {
        return nullptr;
    }
    char name[16];
    std::snprintf(name, sizeof(name), "%i", key32);
    const int32_t group = m_pArchive->GetGroupId(name);
    if (group < 0) {
        return nullptr;
    }
    vmk::shared_ptr<CheckedPacket> pFile;
    if (m_pArchive->GetFileById(pFile, group) != DataStatus::READY || pFile == nullptr) {
        return nullptr;
    }
    CheckedPacket copy(pFile->GetData(), pFile->GetSize());
    vmk::shared_ptr<ClientScript> pScript = Decode(copy, cacheKey);
    if (pScript == nullptr) {
        return nullptr;
    }
    pScript->m_id = int64_t(key32) * 65536;
    pScript->m_isTrigger = true;
    pScript->m_triggerKind = triggerKind;
    Put(cacheKey, pScript);
    return pScript;
}

void ClientScriptCache::Put(uint64_t key, const vmk::shared_ptr<ClientScript>& pScript)
{
    ++m_generation;
    // A put places its entry in front.
    m_frontKey = m_cache.Put(key, pScript, 1) ? key : ~uint64_t(0);
}

} // namespace zun
