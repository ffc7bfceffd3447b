#include "libs/tidemark/sv2lib/configdecoder/ConfigRecordCount.h"

namespace zun::tidemark {

int32_t CountConfigRecords(const Xr4& config, int32_t group)
{
    if (group < 0 || uint64_t(group) >= config.GetGroupTableSize()) {
        return -1;
    }
    const Xr4GroupEntry* pEntry = config.FindGroup(group);
    if (pEntry == nullptr) {
        return -1;
    }
    return int32_t(pEntry->m_files.size());
}

} // namespace zun::tidemark
