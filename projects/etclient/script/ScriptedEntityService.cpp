#include "projects/etclient/script/ScriptedEntityService.h"

#include "projects/etclient/Client.h"
#include "projects/etclient/script/ScriptRunnerImpl.h"

namespace zun {

void ScriptedEntityService::RunNpcTrigger(int32_t trigger, int32_t npcIndex, int32_t typeId, int32_t category,
                                          int32_t budget)
{
    m_runner.SetActiveNpc(npcIndex);
    m_runner.RunTriggerScript(trigger, typeId, category, budget);
}

void ScriptedEntityService::RunPlayerTrigger(int32_t trigger, int32_t playerIndex, int32_t budget)
{
    m_runner.SetActivePlayer(playerIndex);
    m_runner.RunTriggerScript(trigger, -1, -1, budget);
}

void ScriptedEntityService::QueueSequenceSound(const tidemark::SeqType& seq, int32_t frame, int32_t fineX,
                                               int32_t fineZ)
{
    m_client.QueueSequenceSound(seq, frame, fineX, fineZ);
}

void ScriptedEntityService::QueueSequenceSoundByFrame(const tidemark::SeqType& seq, int32_t frame, int32_t fineX,
                                                      int32_t fineZ)
{
    m_client.QueueSequenceSoundByFrame(seq, frame, fineX, fineZ);
}

} // namespace zun
