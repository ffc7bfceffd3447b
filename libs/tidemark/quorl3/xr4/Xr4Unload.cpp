#include "libs/tidemark/quorl3/xr4/Xr4Unload.h"

#include "libs/tidemark/quorl3/xr4/Xr4.h"

namespace zun::tidemark {

void UnloadAllGroups(Xr4& archive)
{
    vmk::vector<int32_t> ids;
    archive.GetGroupIds(ids);
    for (const int32_t id : ids) {
        if (Xr4GroupEntry* pEntry = archive.FindGroup(id)) {
            pEntry->m_pPacked.reset();
        }
    }
}

void UnloadAllFiles(Xr4& archive)
{
    vmk::vector<int32_t> ids;
    archive.GetGroupIds(ids);
    for (const int32_t id : ids) {
        if (Xr4GroupEntry* pEntry = archive.FindGroup(id)) {
            for (Xr4FileEntry& file : pEntry->m_files) {
                file.m_pBytes.reset();
            }
        }
    }
}

} // namespace zun::tidemark
