#pragma once
// The entity updates' seam to what lies beyond the client core: the trigger
// scripts, the highlights, the interface overlays attached to entities, the
// route finder and the clan channels. The client holds one in its
// `ClientServices`; this implementation runs no script, finds routes over
// the client's collision maps (`SetCollisionMaps`) and answers the clan
// questions from the client's clan channel slots (`SetClanChannels`); tests
// replace it with a recording one.

#include "libs/vmk/Containers.h"
#include "libs/vmk/managed_ptr/make_unique.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <cstdint>
#include <span>
#include <string_view>
#include <utility>

namespace zun {

namespace tidemark {
class ClanChannel;
class SeqType;
} // namespace tidemark
class CollisionMap;
class RouteFinder;

class EntityService {
public:
    // The instruction budget of an entity trigger script.
    static constexpr int32_t TRIGGER_BUDGET = 500000;
    // NPC triggers: created by the new-NPC list, removed, moved or placed.
    static constexpr int32_t TRIGGER_NPC_CREATED = 35;
    static constexpr int32_t TRIGGER_NPC_REMOVED = 36;
    static constexpr int32_t TRIGGER_NPC_MOVED = 50;
    // Players: entered the player table, left it, moved (or entered).
    static constexpr int32_t TRIGGER_PLAYER_ADDED = 41;
    static constexpr int32_t TRIGGER_PLAYER_REMOVED = 42;
    static constexpr int32_t TRIGGER_PLAYER_MOVED = 49;

    using Route = vmk::vector<std::pair<int32_t, int32_t>>;

    EntityService();
    virtual ~EntityService();
    // Makes the NPC the scripts' active NPC, then runs the trigger script
    // for the NPC's type id and category within `budget` instructions.
    virtual void RunNpcTrigger(int32_t trigger, int32_t npcIndex, int32_t typeId, int32_t category, int32_t budget)
    {
        (void)trigger;
        (void)npcIndex;
        (void)typeId;
        (void)category;
        (void)budget;
    }
    // Makes the player the scripts' active player, then runs the trigger
    // with id -1 and category -1.
    virtual void RunPlayerTrigger(int32_t trigger, int32_t playerIndex, int32_t budget)
    {
        (void)trigger;
        (void)playerIndex;
        (void)budget;
    }
    // The area sound of a classic sequence's frame (its per-frame list),
    // or of a skeletal sequence's key frame, heard at (fineX, fineZ).
    virtual void QueueSequenceSound(const tidemark::SeqType& seq, int32_t frame, int32_t fineX, int32_t fineZ)
    {
        (void)seq;
        (void)frame;
        (void)fineX;
        (void)fineZ;
    }
    virtual void QueueSequenceSoundByFrame(const tidemark::SeqType& seq, int32_t frame, int32_t fineX,
                                           int32_t fineZ)
    {
        (void)seq;
        (void)frame;
        (void)fineX;
        (void)fineZ;
    }
    // An interface overlay that was attached to an entity has gone: the
    // client has given its slot back to its `EntityOverlays`.
    virtual void RemoveEntityOverlay(int32_t overlayId) { (void)overlayId; }
    // The route from (fromX, fromZ) to exactly (toX, toZ) for an entity of
    // `size` tiles on the collision map of `level`, the nearest reachable
    // tile allowed: its tiles in route order go into `route`: the route's
    // checkpoints, the last one where it ends; nothing when there is no
    // route or it ends where it starts.
    virtual void FindRoute(int32_t fromX, int32_t fromZ, int32_t toX, int32_t toZ, int32_t size, int32_t level,
                           Route& route);
    // Whether the display name is a member of the clan channel in slot
    // `channel` (0-2), as player names compare.
    virtual bool IsClanChannelMember(int32_t channel, std::string_view displayName);
    // The name of the clan channel in `slot` (0-2, or 3 for the guest
    // channel: `Client::GUEST_CLAN_SLOT`); false when the slot has no
    // channel.
    virtual bool GetClanChannelName(int32_t slot, vmk::string& name);

    // The client's clan channel slots, which the answers above read; they
    // live as long as the client that owns this service.
    void SetClanChannels(std::span<const vmk::shared_ptr<tidemark::ClanChannel>> channels)
    {
        m_clanChannels = channels;
    }
    // The client's collision maps by level, which the routes are found on;
    // they live as long as the client that owns this service.
    void SetCollisionMaps(std::span<const vmk::unique_ptr<CollisionMap>> maps) { m_collisionMaps = maps; }

private:
    const tidemark::ClanChannel* GetClanChannel(int32_t slot) const;

    std::span<const vmk::shared_ptr<tidemark::ClanChannel>> m_clanChannels;
    std::span<const vmk::unique_ptr<CollisionMap>> m_collisionMaps;
    // Made at the first route: its grids are large.
    vmk::unique_ptr<RouteFinder> m_pRouteFinder;
};

} // namespace zun
