#include "libs/tidemark/quorl3/xr4/Xr4Unload.h"

#include "libs/tidemark/quorl3/xr4/Xr4.h"

namespace zun::tidemark {

void UnloadAllGroups(Xr4& archive)
{
    for (uint64_t id = 0; id < archive.GetGroupTableSize(); ++id) {
        if (Xr4GroupEntry* pEntry = archive.FindGroup(int32_t(id))) {
            pEntry->m_pPacked.reset();
        }
    }
}

void UnloadAllFiles(Xr4& archive)
{
    for (uint64_t id = 0; id < archive.GetGroupTableSize(); ++id) {
        if (Xr4GroupEntry* pEntry = archive.FindGroup(int32_t(id))) {
            for (Xr4FileEntry& file : pEntry->m_files) {
                file.m_pBytes.reset();
            }
        }
    }
}

} // namespace zun::tidemark
