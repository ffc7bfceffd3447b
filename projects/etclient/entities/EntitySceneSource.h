#pragma once
// What the World holds for an NPC or a player placed in this frame's scene:
// the entity's model for the drawn frame. The World keeps its sources only
// until the frame's moving entities are cleared, but a deferred highlight
// may hold one a little longer, so the entity is held weakly: a source
// whose entity has gone draws nothing. One source per table slot is made
// once and bound again each frame, so placing entities allocates nothing.

#include "libs/tidemark/quorl3/dash3d/ModelLit.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

namespace zun {

class NPC;
class Player;

class EntitySceneSource final : public tidemark::ModelSource {
public:
    void Bind(const vmk::shared_ptr<NPC>& pNpc);
    void Bind(const vmk::shared_ptr<Player>& pPlayer);

    // The bound entity's model for the drawn frame (null when the entity
    // has gone or has no model yet); keeps its height for the scene.
    vmk::shared_ptr<tidemark::ModelLit> GetModel() override;
    bool IsLit() const override { return false; }
    bool IsUnlit() const override { return false; }
    bool IsLocEntity() const override { return false; }

private:
    vmk::weak_ptr<NPC> m_npc;
    vmk::weak_ptr<Player> m_player;
};

} // namespace zun
