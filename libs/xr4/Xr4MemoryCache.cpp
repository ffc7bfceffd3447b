#include "libs/xr4/Xr4MemoryCache.h"

#include "libs/bytepacking/SharedPacket.h"
#include "libs/vmk/pool/MakeSharedPool.h"
#include "libs/xr4/caching/Xr4DiskFileFormat.h"
#include "libs/xr4/index/Xr4Index.h"

namespace zun {

namespace {

using WrapperPool = MakeSharedPool<Xr4MemoryCacheWrapper, Xr4MemoryCacheWrapper::POOL_CAPACITY>;
[[maybe_unused]] const int g_wrapperPoolRegistered = WrapperPool::RegisterThisSharedPool();

bool IsValidFor(const Xr4MemoryCacheWrapper& wrapper, int32_t group, const Xr4Index& index)
{
    // The index answers -1 for a group beyond its tables and its own values
    // in the single-entry form.
    return wrapper.m_version == index.GetGroupVersion(uint32_t(group)) &&
           wrapper.m_crc == int32_t(index.GetGroupCrc(uint32_t(group)));
}

} // namespace

Xr4MemoryCache::Xr4MemoryCache(uint32_t budgetBytes)
    : m_budget(budgetBytes)
    , m_entries(budgetBytes, NODE_POOL_SIZE, BUCKET_COUNT)
{
    static_cast<void>(m_secondSetting);
}

void Xr4MemoryCache::Put(int32_t archive, int32_t group, int32_t version, int32_t crc,
                         vmk::shared_ptr<CheckedPacket> data)
{
    const uint64_t key = KeyOf(archive, group);
    if (!data) {
        data = MakeSharedPacket(0);
    }
    const uint64_t size = data->GetSize();
    LRUHashCache::Value wrapper = WrapperPool::Create(version, crc, std::move(data));
    if (m_oversizeValue && m_oversizeKey == key) {
        m_oversizeValue.reset();
    }
    if (!m_entries.Put(key, wrapper, size)) {
        m_entries.Remove(key);
        m_oversizeKey = key;
        m_oversizeValue = std::move(wrapper);
    }
}

const LRUHashCache::Value* Xr4MemoryCache::FindValue(uint64_t key)
{
    if (m_oversizeValue && m_oversizeKey == key) {
        return &m_oversizeValue;
    }
    return m_entries.Find(key);
}

const Xr4MemoryCacheWrapper* Xr4MemoryCache::Find(int32_t archive, int32_t group, const Xr4Index& index)
{
    const LRUHashCache::Value* pValue = FindValue(KeyOf(archive, group));
    if (pValue == nullptr) {
        return nullptr;
    }
    if (!IsValidFor(**pValue, group, index)) {
        Erase(archive, group);
        return nullptr;
    }
    return pValue->get();
}

void Xr4MemoryCache::Erase(int32_t archive, int32_t group)
{
    const uint64_t key = KeyOf(archive, group);
    if (m_oversizeValue && m_oversizeKey == key) {
        m_oversizeValue.reset();
        return;
    }
    m_entries.Remove(key);
}

const DataStatus* Xr4MemoryCache::GetFile(vmk::shared_ptr<CheckedPacket>& out, int32_t archive, int32_t group,
                                          int32_t file, const Xr4Index& index, bool eraseAfter)
{
    const Xr4MemoryCacheWrapper* pWrapper = Find(archive, group, index);
    if (pWrapper == nullptr) {
        return DataStatus::NOTLOADED;
    }
    const vmk::shared_ptr<CheckedPacket>& data = pWrapper->m_data;
    data->SetPos(0);
    if (index.GetFileCount(uint32_t(group)) == 1) {
        out = data;
    } else {
        if (!index.HasFile(uint32_t(group), uint32_t(file))) {
            return DataStatus::MISSING;
        }
        vmk::shared_ptr<CheckedPacket> cut;
        const bool cutOut =
            Xr4DiskFileFormat::GetFile(*data, index.GetFileIndex(uint32_t(group), uint32_t(file)), cut);
        data->SetPos(0);
        if (!cutOut) {
            // The layout does not hold what the index lists: drop it, so a
            // fetch under a later index starts clean.
            Erase(archive, group);
            return DataStatus::MISSING;
        }
        out = std::move(cut);
    }
    if (eraseAfter) {
        Erase(archive, group);
    }
    return DataStatus::READY;
}

const DataStatus* Xr4MemoryCache::GetGroup(vmk::shared_ptr<CheckedPacket>& out, int32_t archive, int32_t group,
                                           const Xr4Index& index, bool eraseAfter)
{
    const Xr4MemoryCacheWrapper* pWrapper = Find(archive, group, index);
    if (pWrapper == nullptr) {
        return DataStatus::NOTLOADED;
    }
    out = pWrapper->m_data;
    out->SetPos(0);
    if (eraseAfter) {
        Erase(archive, group);
    }
    return DataStatus::READY;
}

} // namespace zun
