#include "libs/xr4/Xr4ResourceProvider.h"

#include "libs/xr4/Xr4ArchiveSetSettings.h"
#include "libs/xr4/index/Xr4MasterIndexKey.h"

namespace zun {

namespace {

vmk::string TextOf(const char* text)
{
    return vmk::string(text != nullptr ? text : "");
}

} // namespace

Xr4ResourceProvider::Xr4ResourceProvider(const Config& config)
    : m_storeName(TextOf(config.m_storeName))
    , m_primaryAddress(TextOf(config.m_primaryAddress))
    , m_httpBaseAddress(TextOf(config.m_httpBaseAddress))
    , m_secondaryAddress(TextOf(config.m_secondaryAddress))
    , m_handshakeBlock(config.m_handshakeBlock.begin(), config.m_handshakeBlock.end())
    , m_wordCount(config.m_wordCount)
    , m_pArchiveSet(config.m_pArchiveSet)
    , m_pMasterIndexKey(config.m_pMasterIndexKey != nullptr ? config.m_pMasterIndexKey
                                                             : &Xr4MasterIndexKey::GetDefault())
    , m_httpAvailable(!m_httpBaseAddress.empty())
    , m_diskCacheEnabled(config.m_diskCacheEnabled)
    , m_pLaunchSettings(config.m_pLaunchSettings)
{
}

Xr4ResourceProvider::~Xr4ResourceProvider() = default;

// Without a master index nothing can be asked for yet.
const DataStatus* Xr4ResourceProvider::RequestIndex(const Xr4Archive&)
{
    return DataStatus::NOTLOADED;
}

const DataStatus* Xr4ResourceProvider::FindIndex(const Xr4Index*& pIndex, const Xr4Archive& archive)
{
    const DataStatus* pStatus = RequestIndex(archive);
    pIndex = nullptr;
    return pStatus;
}

const DataStatus* Xr4ResourceProvider::GetIndex(const Xr4Index*& pIndex, const Xr4Archive& archive)
{
    return Xr4ResourceProvider::FindIndex(pIndex, archive);
}

const DataStatus* Xr4ResourceProvider::GetMasterIndex(const Xr4MasterIndex*& pMasterIndex)
{
    pMasterIndex = m_pMasterIndex;
    return m_pMasterIndex != nullptr ? DataStatus::READY : DataStatus::NOTLOADED;
}

const DataStatus* Xr4ResourceProvider::RequestFile(const Xr4Archive& archive, int32_t, int32_t, const Priority*, bool)
{
    return RequestIndex(archive);
}

const DataStatus* Xr4ResourceProvider::CacheGroup(const Xr4Archive& archive, int32_t, bool& fetchStarted)
{
    fetchStarted = false;
    return RequestIndex(archive);
}

const DataStatus* Xr4ResourceProvider::GetFile(vmk::shared_ptr<CheckedPacket>&, const Xr4Archive& archive, int32_t,
                                               int32_t, const Priority*, bool, bool, bool)
{
    return RequestIndex(archive);
}

const DataStatus* Xr4ResourceProvider::GetGroup(vmk::shared_ptr<CheckedPacket>&, const Xr4Archive& archive, int32_t,
                                                const Priority*, bool, bool)
{
    return RequestIndex(archive);
}

bool Xr4ResourceProvider::RequestFullArchive(const Xr4Archive&)
{
    return false;
}

} // namespace zun
