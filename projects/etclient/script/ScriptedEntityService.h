#pragma once
// The client's entity service with its trigger scripts: an NPC's or a
// player's trigger makes it the scripts' active NPC or player and runs on
// the client's script runner. The rest stays the plain entity service's.

#include "projects/etclient/entities/EntityService.h"

namespace zun {

class ScriptRunnerImpl;

class ScriptedEntityService : public EntityService {
public:
    explicit ScriptedEntityService(ScriptRunnerImpl& runner) : m_runner(runner) {}

    void RunNpcTrigger(int32_t trigger, int32_t npcIndex, int32_t typeId, int32_t category, int32_t budget) override;
    void RunPlayerTrigger(int32_t trigger, int32_t playerIndex, int32_t budget) override;

private:
    ScriptRunnerImpl& m_runner;
};

} // namespace zun
