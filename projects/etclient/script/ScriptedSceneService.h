#pragma once
// The client's scene service with its trigger scripts: the ground-object,
// stack and location triggers set the scripts' active object, tile or
// location and run on the client's script runner. The rest stays the plain
// scene service's until the scene itself lands.

#include "projects/etclient/buildarea/SceneService.h"

namespace zun {

class ScriptRunnerImpl;

class ScriptedSceneService : public SceneService {
public:
    static constexpr int32_t TRIGGER_STACK_CHANGED = 45;
    static constexpr int32_t TRIGGER_BUDGET = 500000;

    explicit ScriptedSceneService(ScriptRunnerImpl& runner) : m_runner(runner) {}

    void RunStackChangedTrigger(int32_t level, int32_t absoluteX, int32_t absoluteZ) override;
    void RunGroundObjTrigger(int32_t trigger, int32_t level, int32_t absoluteX, int32_t absoluteZ,
                             const vmk::shared_ptr<GroundObject>& object, int32_t category, int32_t budget) override;
    void SetActiveTile(int32_t level, int32_t absoluteX, int32_t absoluteZ) override;
    void RunLocTrigger(int32_t trigger, const LocInfo& loc, int32_t budget) override;
    // The root interface's region-rebuilt hooks (tree hook 26).
    void RunRegionRebuiltHooks(Client& client) override;

private:
    ScriptRunnerImpl& m_runner;
};

} // namespace zun
