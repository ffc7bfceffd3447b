#include "libs/tidemark/quorl3/dash3d/ModelLog.h"

#include "libs/tidemark/quorl3/xr4/Xr4.h"

namespace zun::tidemark {

constinit WarningChannel g_modelWarnings{"models"};

bool RejectedContent::Contains(const Xr4& archive, int32_t group, int32_t file) const
{
    const Key key{archive.GetArchiveId(), group, file};
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_crcs.find(key);
    return it != m_crcs.end() && it->second == archive.GetGroupCrc(group);
}

void RejectedContent::Add(const Xr4& archive, int32_t group, int32_t file, const char* what, const char* reason)
{
    const Key key{archive.GetArchiveId(), group, file};
    const uint32_t crc = archive.GetGroupCrc(group);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto [it, added] = m_crcs.try_emplace(key, crc);
        if (!added) {
            if (it->second == crc) {
                return;
            }
            it->second = crc;
        }
    }
    g_modelWarnings.Warn("%s %d/%d of archive %d: %s", what, group, file, archive.GetArchiveId(), reason);
}

} // namespace zun::tidemark
