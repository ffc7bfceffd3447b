#pragma once
// The client's entity service with its trigger scripts: an NPC's or a
// player's trigger makes it the scripts' active NPC or player and runs on
// the client's script runner. The sounds of sequence frames go to the
// client's effect queue. The rest stays the plain entity service's.

#include "projects/etclient/entities/EntityService.h"

namespace zun {

class Client;
class ScriptRunnerImpl;

class ScriptedEntityService : public EntityService {
public:
    ScriptedEntityService(ScriptRunnerImpl& runner, Client& client) : m_runner(runner), m_client(client) {}

    void RunNpcTrigger(int32_t trigger, int32_t npcIndex, int32_t typeId, int32_t category, int32_t budget) override;
    void RunPlayerTrigger(int32_t trigger, int32_t playerIndex, int32_t budget) override;
    void QueueSequenceSound(const tidemark::SeqType& seq, int32_t frame, int32_t fineX, int32_t fineZ) override;
    void QueueSequenceSoundByFrame(const tidemark::SeqType& seq, int32_t frame, int32_t fineX,
                                   int32_t fineZ) override;

private:
    ScriptRunnerImpl& m_runner;
    Client& m_client;
};

} // namespace zun
