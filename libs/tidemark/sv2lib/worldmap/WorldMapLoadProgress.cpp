#include "libs/tidemark/sv2lib/worldmap/WorldMapLoadProgress.h"

#include "libs/tidemark/quorl3/xr4/Xr4.h"

namespace zun::tidemark {

bool IsWorldMapFileReady(Xr4& archive, std::string_view group, std::string_view file)
{
    const int32_t groupId = archive.GetGroupId(group);
    if (groupId < 0) {
        return false;
    }
    const int32_t fileId = archive.GetFileId(groupId, file);
    if (fileId < 0) {
        return false;
    }
    vmk::shared_ptr<zun::CheckedPacket> pBytes;
    return archive.GetFile(pBytes, groupId, fileId, nullptr, true) == DataStatus::READY;
}

void WorldMapLoadProgress::SetName(std::string_view name)
{
    if (name.empty() || name == m_name) {
        return;
    }
    m_name = vmk::string(name);
    m_percent = 0;
    m_loaded = false;
    Advance();
}

int32_t WorldMapLoadProgress::Advance()
{
    if (m_pArchive == nullptr) {
        return m_percent;
    }
    Xr4& archive = *m_pArchive;
    if (m_percent <= 32) {
        if (!IsWorldMapFileReady(archive, "compositemap", m_name)) {
            return m_percent;
        }
        m_percent = 33;
    } else if (m_percent != 33 && m_percent != 66) {
        return m_percent;
    }
    if (m_percent == 33) {
        const int32_t group = archive.GetGroupId("compositemap");
        if (group < 0 || archive.GetFileId(group, m_name) < 0 ||
            IsWorldMapFileReady(archive, "compositetexture", m_name)) {
            m_percent = 66;
        } else {
            return m_percent;
        }
    }
    if (m_percent == 66 && IsWorldMapFileReady(archive, m_name, "labels")) {
        m_percent = 100;
        m_loaded = true;
    }
    return m_percent;
}

} // namespace zun::tidemark
