#include "projects/etclient/entities/EntitySceneSource.h"

#include "projects/etclient/entities/NPC.h"
#include "projects/etclient/entities/Player.h"

namespace zun {

void EntitySceneSource::Bind(const vmk::shared_ptr<NPC>& pNpc)
{
    m_npc = pNpc;
    m_player.reset();
}

void EntitySceneSource::Bind(const vmk::shared_ptr<Player>& pPlayer)
{
    m_player = pPlayer;
    m_npc.reset();
}

vmk::shared_ptr<tidemark::ModelLit> EntitySceneSource::GetModel()
{
    vmk::shared_ptr<tidemark::ModelLit> pModel;
    if (vmk::shared_ptr<NPC> pNpc = m_npc.lock()) {
        pModel = pNpc->GetModel();
        m_height = pNpc->m_modelHeight;
    } else if (vmk::shared_ptr<Player> pPlayer = m_player.lock()) {
        pModel = pPlayer->GetModel();
        m_height = pPlayer->m_modelHeight;
    }
    return pModel;
}

} // namespace zun
