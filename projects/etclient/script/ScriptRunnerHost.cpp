#include "projects/etclient/script/ScriptRunnerHost.h"

#include "libs/tidemark/sv2lib/configdecoder/MapElementType.h"
#include "projects/etclient/script/ScriptComponentHost.h"

namespace zun {

bool ScriptRunnerHost::GetMapElement(int32_t elementId, int32_t& id, int32_t& category)
{
    const tidemark::MapElementType* pElement = tidemark::MapElementType::Get(elementId);
    if (pElement == nullptr) {
        return false;
    }
    id = tidemark::MapElementType::GetId(*pElement);
    category = pElement->category;
    return true;
}

ScriptComponentHost& ScriptRunnerHost::GetComponentHost()
{
    static ScriptComponentHost s_nullHost;
    return s_nullHost;
}

} // namespace zun
