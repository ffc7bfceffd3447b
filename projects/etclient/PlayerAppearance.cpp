// The player appearance block.

#include "projects/etclient/PlayerAppearance.h"

#include "libs/tidemark/quorl3/client/platform/ErrorReport.h"
#include "libs/tidemark/sv2lib/configdecoder/ObjType.h"
#include "libs/tidemark/sv2lib/configdecoder/ObjTypeCustomisation.h"
#include "projects/etclient/Player.h"
#include "projects/etclient/ServerConnection.h"

#include <utility>

namespace zun {

namespace {

constexpr uint32_t NO_ANIMATION = 65535;

int32_t AnimationOf(uint32_t value)
{
    return value == NO_ANIMATION ? -1 : static_cast<int32_t>(value);
}

} // namespace

bool PlayerAppearance::Decode(Player& player, CheckedPacket& block, const DecodeContext& context)
{
    if (block.GetSize() < MIN_BLOCK_SIZE) {
        tidemark::g_gameServerWarnings.Warn("appearance block of %llu bytes kept the old appearance",
                                            static_cast<unsigned long long>(block.GetSize()));
        return false;
    }
    // Everything is read before anything changes, so that a cut block keeps
    // the player as it was.
    const bool female = block.GetUInt8() == 1;
    const int32_t skullIcon = block.GetInt8();
    const int32_t prayerIcon = block.GetInt8();
    Slots slots = {};
    int32_t npcId = -1;
    for (int32_t slot = 0; slot < SLOT_COUNT; ++slot) {
        const uint32_t first = block.GetUInt8();
        if (first == 0) {
            continue;
        }
        const int32_t value = static_cast<int32_t>((first << 8) | block.GetUInt8());
        if (slot == 0 && value == TRANSFORMED) {
            npcId = block.GetUInt16();
            break;
        }
        slots[size_t(slot)] = value;
    }
    Colours colours = {};
    for (int32_t i = 0; i < COLOUR_COUNT; ++i) {
        const int32_t colour = block.GetUInt8();
        colours[size_t(i)] = colour < context.m_colourCounts[size_t(i)] ? colour : 0;
    }
    int32_t animations[7];
    for (int32_t& animation : animations) {
        animation = AnimationOf(block.GetUInt16());
    }
    vmk::string name;
    block.GetString(name);
    const int32_t combatLevel = block.GetUInt8();
    const int32_t skillTotal = block.GetUInt16();
    const bool hidden = block.GetUInt8() == 1 && !context.m_showHidden;
    bool forceRefresh = false;
    Customisations customisations;
    if (!block.HasFailed() && block.GetRemaining() > 0) {
        const uint32_t mask = block.GetUInt16();
        forceRefresh = (mask & FORCE_REFRESH_BIT) != 0;
        if ((mask & ~FORCE_REFRESH_BIT) != 0) {
            for (int32_t slot = 0; slot < SLOT_COUNT && !block.HasFailed(); ++slot) {
                if ((mask & (1u << (12 - slot))) == 0) {
                    continue;
                }
                // A slot without an object still carries its block: it is
                // read, so that the next slot's starts in its place, and
                // dropped.
                const int32_t value = slots[size_t(slot)];
                const bool object = value >= OBJECT_BASE && npcId == -1;
                auto pCustomisation = tidemark::ObjTypeCustomisation::Read(object ? value - OBJECT_BASE : -1, block);
                if (object) {
                    customisations[size_t(slot)] = std::move(pCustomisation);
                }
            }
        }
    }
    if (block.HasFailed()) {
        tidemark::g_gameServerWarnings.Warn("appearance block of %llu bytes cut short; the old appearance is kept",
                                            static_cast<unsigned long long>(block.GetSize()));
        return false;
    }

    player.m_skullIcon = skullIcon;
    player.m_prayerIcon = prayerIcon;
    player.m_team = 0;
    for (const int32_t value : slots) {
        if (value >= OBJECT_BASE) {
            const int32_t team = tidemark::ObjType::Get(value - OBJECT_BASE)->wearerGroup;
            if (team != 0) {
                player.m_team = team;
            }
        }
    }
    player.m_readyAnim = animations[0];
    player.m_turnLeftAnim = animations[1];
    player.m_turnRightAnim = animations[1];
    player.m_walkAnim = animations[2];
    player.m_walkBackAnim = animations[3];
    player.m_walkLeftAnim = animations[4];
    player.m_walkRightAnim = animations[5];
    player.m_runAnim = animations[6];
    player.m_displayName = std::move(name);
    player.m_hasName = true;
    if (context.m_localPlayer) {
        tidemark::SetErrorReportUser(player.m_displayName);
    }
    player.m_friendStatus = Player::MARK_UNKNOWN;
    player.m_friendsChatStatus = Player::MARK_UNKNOWN;
    player.m_clanStatus = Player::MARK_UNKNOWN;
    player.m_combatLevel = combatLevel;
    player.m_skillTotal = skillTotal;
    player.m_hidden = hidden;
    if (player.m_appearance == nullptr) {
        player.m_appearance = vmk::make_shared<PlayerAppearance>();
    }
    player.m_appearance->SetFromBlock(std::move(customisations), forceRefresh, slots, colours, female, npcId);
    return true;
}

void PlayerAppearance::SetFromBlock(Customisations customisations, bool forceRefresh, const Slots& slots,
                                    const Colours& colours, bool female, int32_t npcId)
{
    m_customisations = std::move(customisations);
    m_forceRefresh = forceRefresh;
    m_slots = slots;
    m_colours = colours;
    m_female = female;
    m_npcId = npcId;
}

int32_t PlayerAppearance::GetHeadModelKey() const
{
    if (m_npcId != -1) {
        return static_cast<int32_t>(static_cast<uint32_t>(m_npcId) + HEAD_NPC_OFFSET);
    }
    const auto u = [](int32_t v) { return static_cast<uint32_t>(v); };
    return static_cast<int32_t>((u(m_colours[0]) << 25) + (u(m_colours[4]) << 20) + (u(m_slots[0]) << 15) +
                                (u(m_slots[8]) << 10) + (u(m_slots[11]) << 5) + u(m_slots[1]));
}

} // namespace zun
