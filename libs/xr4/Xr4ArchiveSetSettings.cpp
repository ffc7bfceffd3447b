#include "libs/xr4/Xr4ArchiveSetSettings.h"

#include "libs/constants/Priority.h"

namespace zun {

const Priority* Xr4Archive::GetPrefetchPriority() const
{
    return m_preloadPrioritySet && m_pPreloadPriority != nullptr ? m_pPreloadPriority : Priority::NONE;
}

} // namespace zun
