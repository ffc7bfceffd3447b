#pragma once
// What the world view's overlay pass (drawing/ClientEntityOverlays.cpp)
// keeps in the client: the hint arrow the server sets, the overhead texts
// collected during one pass, the entities hidden behind others on the same
// tile, and the scratch lists the pass reuses so that a warm frame
// allocates nothing. Logic thread only.

#include "libs/vmk/Containers.h"

#include <array>
#include <cstdint>

namespace zun {

class Client;

// Where an entity's overlays stack, relative to the world view's origin
// (canvas units). Top y moves up as bars, icons and top-anchored
// components are stacked; bottom y moves down under bottom-anchored ones.
struct OverlayAnchors {
    int32_t m_topX = -1;
    int32_t m_topY = -1;
    int32_t m_middleX = -1;
    int32_t m_middleY = -1;
    int32_t m_bottomX = -1;
    int32_t m_bottomY = -1;
};

// The arrow or icon that points the player at an NPC, a tile or a player.
struct HintArrowState {
    static constexpr int32_t NONE = 0;
    static constexpr int32_t NPC = 1;
    static constexpr int32_t TILE = 2;
    static constexpr int32_t PLAYER = 10;

    int32_t m_type = NONE;
    int32_t m_npcIndex = -1;
    int32_t m_playerIndex = -1;
    // Absolute tile, fine offsets within it, height in units of 2.
    int32_t m_tileX = 0;
    int32_t m_tileZ = 0;
    int32_t m_offsetX = 0;
    int32_t m_offsetZ = 0;
    int32_t m_height = 0;
};

struct OverheadTextSlot {
    int32_t m_x = 0;
    int32_t m_y = 0;
    int32_t m_lineHeight = 0;
    int32_t m_halfWidth = 0;
    int32_t m_colour = 0;
    int32_t m_effect = 0;
    int32_t m_remaining = 0;
    // Points into the entity's text, which lives until the texts are drawn
    // at the end of the same pass.
    const vmk::string* m_pText = nullptr;
};

// An entity drawn with another one's overlays (it stands on the same tile
// centre and was not placed in the scene itself).
struct HiddenOverlayEntity {
    int32_t m_index = 0;
    bool m_isPlayer = false;
    // The owner's index (its code >> 16).
    int32_t m_owner = 0;
};

struct EntityOverlayState {
    static constexpr int32_t MAX_OVERHEAD_TEXTS = 50;
    static constexpr size_t HIDDEN_RESERVE = 501;

    EntityOverlayState()
    {
        m_hiddenWithPlayers.reserve(HIDDEN_RESERVE);
        m_hiddenWithNpcs.reserve(HIDDEN_RESERVE);
    }

    HintArrowState m_hint;
    std::array<OverheadTextSlot, MAX_OVERHEAD_TEXTS> m_texts{};
    int32_t m_textCount = 0;
    // Overhead-text colours 0 to 5.
    std::array<uint32_t, 6> m_textColours{0xffff00, 0xff0000, 0x00ff00, 0x00ffff, 0xff00ff, 0xffffff};
    vmk::vector<HiddenOverlayEntity> m_hiddenWithPlayers;
    vmk::vector<HiddenOverlayEntity> m_hiddenWithNpcs;
    // One entity's slot ids, copied so that drawing may change its set.
    vmk::vector<int32_t> m_slotScratch;
    // The last projection (-1, -1 when it cannot be seen).
    int32_t m_projectedX = -1;
    int32_t m_projectedY = -1;
    // The world view's rectangle in canvas units during a pass.
    int32_t m_viewX = 0;
    int32_t m_viewY = 0;
    int32_t m_viewWidth = 0;
    int32_t m_viewHeight = 0;
    // Per overlay slot: the input pass that last handled it.
    vmk::vector<uint32_t> m_inputStamps;
    uint32_t m_inputPass = 0;
};

// All overlays of one player or NPC (its index in the table): attached
// components by anchor mode, the overheads and the hitmarks. A missing
// entity, or an NPC without a type, is warned about and skipped.
void GdmEntityOverlayPlayer(Client& client, int32_t playerIndex, int32_t rectIndex);
void GdmEntityOverlayNPC(Client& client, int32_t npcIndex, int32_t rectIndex);

} // namespace zun
