#include "projects/etclient/script/ScriptComponentHost.h"

#include "libs/tidemark/sv2lib/util/IfType.h"

namespace zun {

int32_t ScriptComponentHost::GetComponentEvents(const tidemark::IfType& component)
{
    return component.m_flags;
}

} // namespace zun
