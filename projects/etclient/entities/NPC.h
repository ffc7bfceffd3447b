#pragma once
// A non-player character in the client's NPC table (32768 slots, by NPC
// index). The NPC information decoder creates it, gives it its type and
// moves it; Client::RemoveNpc empties its slot.

#include "libs/vmk/managed_ptr/shared_ptr.h"
#include "projects/etclient/entities/ClientEntity.h"

#include <cstdint>

namespace zun {

struct HighlightChannel;
namespace tidemark {
class ModelLit;
class NpcType;
} // namespace tidemark

class NPC : public ClientEntity {
public:
    explicit NPC(int32_t index = -1) : m_index(index) {}

    bool IsNpc() const override { return true; }
    bool IsReady() const override { return m_type != nullptr; }

    // The NPC's model for the drawn frame: its type's model posed by the
    // current action (once its delay is over) over its movement, with its
    // spot animation merged in once that has started. Keeps the model's
    // height as m_modelHeight. Null without a type or while the type's
    // model files are on their way. A posed model without a spot animation
    // lives in the first animation scratch model. A one-tile type pads the
    // model's box; the tint shows while the client cycle is inside its
    // interval.
    vmk::shared_ptr<tidemark::ModelLit> GetModel();
    bool HasType() const { return m_type != nullptr; }
    // As Player::HasOverlays, with the head icon of the type's current
    // variant in place of the player's icons; false without a type.
    bool HasOverlays(int32_t cycle, int32_t hintNpcIndex) const;

    // The configuration record; null only before the first type is set.
    vmk::shared_ptr<tidemark::NpcType> m_type;
    // The slot in the NPC table.
    int32_t m_index = -1;
    // Sent with a new NPC: 0 when absent, -1 before the first add.
    int32_t m_spawnId = -1;
    // The level shown: -1 the type's, 0 none.
    int32_t m_combatLevel = -1;
    // The highlight channel the scene draws it with (the manager's, so a
    // change of its style shows at once), or none.
    const HighlightChannel* m_pHighlight = nullptr;
};

} // namespace zun
