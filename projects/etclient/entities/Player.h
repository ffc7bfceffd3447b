#pragma once
// A player in the client's player table (2048 slots, by player index). The
// player information decoders give it its name, appearance, levels and
// moves; the minimap drawing computes its social marks when they read 0.

#include "libs/vmk/Containers.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"
#include "projects/etclient/entities/ClientEntity.h"

#include <cstdint>

namespace zun {

struct HighlightChannel;
class EntityService;
class PlayerAppearance;

namespace tidemark {
class ModelLit;
}

class Player : public ClientEntity {
public:
    // Social marks: still to be computed, yes, no.
    static constexpr int32_t MARK_UNKNOWN = 0;
    static constexpr int32_t MARK_YES = 1;
    static constexpr int32_t MARK_NO = 2;
    // Speeds of a route step.
    static constexpr int32_t SPEED_RUN = 2;

    Player();
    ~Player() override;

    bool IsReady() const override { return m_appearance != nullptr; }
    bool HasAppearance() const { return m_appearance != nullptr; }

    // The size of the NPC the appearance turns the player into, else 1.
    int32_t GetSize() const;
    bool HasNameAndAppearance() const { return m_hasName && m_appearance != nullptr; }
    // Whether the world view has anything to draw over the player: bars,
    // a hitmark still to show, attached overlays, the hint, a text or an
    // icon (drawing/ClientEntityOverlays.cpp).
    bool HasOverlays(int32_t cycle, int32_t hintPlayerIndex) const;
    // The player's model for the drawn frame: the appearance posed by the
    // current action (once its delay is over) over its movement, with its
    // spot animation and attached location model merged in unless
    // m_noExtras. Keeps the model's height as m_modelHeight; marks it a
    // single entity and carries the tint while the client cycle is inside
    // it. Null without an appearance or before its first complete model.
    vmk::shared_ptr<tidemark::ModelLit> GetModel();
    // Walks (or runs, through the route finder) towards a build-area tile;
    // a tile or route head outside the build area teleports.
    void MoveTo(int32_t x, int32_t z, int32_t speed, EntityService& services);
    void Teleport(int32_t x, int32_t z);
    // Queues the route finder's tiles towards (x, z), all but the last.
    void AddRunPath(int32_t x, int32_t z, int32_t speed, EntityService& services);
    // m_clanStatus: yes when the name is a member of the first or second
    // clan channel. A player without a name is no member.
    void UpdateClanStatus(EntityService& services);
    // The clan mark, worked out on first use.
    bool IsClanChannelMember(EntityService& services)
    {
        if (m_clanStatus == MARK_UNKNOWN) {
            UpdateClanStatus(services);
        }
        return m_clanStatus == MARK_YES;
    }

    // The display name; `m_hasName` until the first appearance block.
    vmk::string m_displayName;
    bool m_hasName = false;
    vmk::shared_ptr<PlayerAppearance> m_appearance;
    int32_t m_skullIcon = -1;
    int32_t m_prayerIcon = -1;
    int32_t m_combatLevel = 0;
    int32_t m_skillTotal = 0;
    // Team of a worn object, 0 none.
    int32_t m_team = 0;
    // No minimap mark, no overhead icons, no public chat.
    bool m_hidden = false;
    // The map level the player stands on (0-3).
    int32_t m_level = 0;
    // The slot in the player table.
    int32_t m_index = -1;
    // The highlight channel of its name (the manager's), or none.
    const HighlightChannel* m_pHighlight = nullptr;
    // The public chat shown over the player (its text is m_overheadText):
    // colour and effect codes, sent automatically, hidden by the chat
    // filter.
    int32_t m_chatColour = 0;
    int32_t m_chatEffect = 0;
    bool m_chatAutoFlag = false;
    bool m_chatFiltered = false;
    // Shown before the name, right after it, and at the end of the
    // player's menu entries.
    vmk::string m_namePrefix;
    vmk::string m_nameSuffix;
    vmk::string m_menuSuffix;
    // A move decoded before the player's update blocks, applied after them.
    bool m_hasPendingMove = false;
    int32_t m_pendingX = 0;
    int32_t m_pendingZ = 0;
    int32_t m_friendStatus = MARK_UNKNOWN;
    int32_t m_friendsChatStatus = MARK_UNKNOWN;
    int32_t m_clanStatus = MARK_UNKNOWN;
    // A lent location model: when, where and the tiles it covers.
    int32_t m_lentLocStartCycle = 0;
    int32_t m_lentLocEndCycle = 0;
    int32_t m_lentLocX = 0;
    int32_t m_lentLocHeight = 0;
    int32_t m_lentLocZ = 0;
    int32_t m_lentLocMinX = 0;
    int32_t m_lentLocMinZ = 0;
    int32_t m_lentLocMaxX = 0;
    int32_t m_lentLocMaxZ = 0;
    vmk::shared_ptr<tidemark::ModelLit> m_lentLocModel;
    // The ground height under the player, set where the world view places
    // it (the attached location model is placed relative to it).
    int32_t m_groundHeight = 0;
    // Drawn without movement, spot animation or attached location model.
    bool m_noExtras = false;
};

} // namespace zun
