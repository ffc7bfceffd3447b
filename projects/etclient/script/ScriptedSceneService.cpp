#include "projects/etclient/script/ScriptedSceneService.h"

#include "libs/tidemark/sv2lib/configdecoder/LocType.h"
#include "projects/etclient/Client.h"
#include "projects/etclient/script/ScriptRunnerImpl.h"

namespace zun {

void ScriptedSceneService::RunStackChangedTrigger(int32_t level, int32_t absoluteX, int32_t absoluteZ)
{
    m_runner.SetActiveTile(level, absoluteX, absoluteZ);
    m_runner.RunTriggerScript(TRIGGER_STACK_CHANGED, -1, -1, TRIGGER_BUDGET);
}

void ScriptedSceneService::RunGroundObjTrigger(int32_t trigger, int32_t level, int32_t absoluteX, int32_t absoluteZ,
                                               const vmk::shared_ptr<GroundObject>& object, int32_t category,
                                               int32_t budget)
{
    if (object == nullptr) {
        return;
    }
    m_runner.SetActiveObj(game::Coord{level, absoluteX, absoluteZ}, object);
    m_runner.RunTriggerScript(trigger, object->m_id, category, budget);
}

void ScriptedSceneService::SetActiveTile(int32_t level, int32_t absoluteX, int32_t absoluteZ)
{
    m_runner.SetActiveTile(level, absoluteX, absoluteZ);
}

void ScriptedSceneService::RunLocTrigger(int32_t trigger, const LocInfo& loc, int32_t budget)
{
    if (loc.m_pType == nullptr) {
        return;
    }
    m_runner.SetActiveLoc(loc);
    m_runner.RunTriggerScript(trigger, loc.m_pType->id, loc.m_pType->category, budget);
}

void ScriptedSceneService::RunRegionRebuiltHooks(Client& client)
{
    client.RunInterfaceTreeHooks(client.GetRootInterface(), Client::TREE_HOOK_REGION_REBUILT);
}

} // namespace zun
