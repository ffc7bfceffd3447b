// The player appearance block.

#include "projects/etclient/entities/PlayerAppearance.h"

#include "libs/tidemark/quorl3/client/platform/ErrorReport.h"
#include "libs/tidemark/sv2lib/configdecoder/ObjType.h"
#include "libs/tidemark/sv2lib/configdecoder/ObjTypeCustomisation.h"
#include "projects/etclient/entities/Player.h"
#include "projects/etclient/session/ServerConnection.h"

#include <array>
#include <bit>
#include <cstring>

namespace zun {

namespace {

constexpr uint32_t NO_ANIMATION = 65535;
// The customisation mask's bits of slots 0 to 11.
constexpr uint32_t CUSTOMISATION_BITS = 0x1FFE;

int32_t AnimationOf(uint32_t value)
{
    return value == NO_ANIMATION ? -1 : static_cast<int32_t>(value);
}

// Passes over a string as GetString reads it: up to and past its 0 byte. A
// string without one fails the block.
void SkipString(CheckedPacket& block)
{
    const uint64_t remaining = block.GetRemaining();
    const uint8_t* pStart = block.GetData() + block.GetPos();
    const void* pEnd = remaining > 0 ? std::memchr(pStart, 0, remaining) : nullptr;
    block.Skip(pEnd != nullptr ? uint64_t(static_cast<const uint8_t*>(pEnd) - pStart) + 1 : remaining + 1);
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
    // The name is decoded straight into the player's string once the block
    // has proved whole: its bytes are only passed over here.
    const uint64_t namePos = block.GetPos();
    SkipString(block);
    const int32_t combatLevel = block.GetUInt8();
    const int32_t skillTotal = block.GetUInt16();
    const bool hidden = block.GetUInt8() == 1 && !context.m_showHidden;
    bool forceRefresh = false;
    // The customisation blocks are read as sent (no record, no allocation)
    // and meet their objects below.
    uint32_t customised = 0;
    std::array<tidemark::ObjTypeCustomisation::Block, SLOT_COUNT> customisationBlocks;
    if (!block.HasFailed() && block.GetRemaining() > 0) {
        const uint32_t mask = block.GetUInt16();
        forceRefresh = (mask & FORCE_REFRESH_BIT) != 0;
        // Bit 12 - slot for slots 0 to 11, taken from the highest: the
        // blocks come in slot order. Other bits bring nothing.
        for (uint32_t pending = mask & CUSTOMISATION_BITS; pending != 0 && !block.HasFailed();) {
            const int32_t bit = std::bit_width(pending) - 1;
            pending &= ~(1u << bit);
            const int32_t slot = 12 - bit;
            // A slot without an object still carries its block: it is read,
            // so that the next slot's starts in its place, and dropped.
            const int32_t value = slots[size_t(slot)];
            const bool object = value >= OBJECT_BASE && npcId == -1;
            if (tidemark::ObjTypeCustomisation::ReadBlock(block, customisationBlocks[size_t(slot)]) && object) {
                customised |= 1u << slot;
            }
        }
    }
    if (block.HasFailed()) {
        tidemark::g_gameServerWarnings.Warn("appearance block of %llu bytes cut short; the old appearance is kept",
                                            static_cast<unsigned long long>(block.GetSize()));
        return false;
    }

    if (player.m_appearance == nullptr) {
        player.m_appearance = vmk::make_shared<PlayerAppearance>();
    }
    PlayerAppearance& appearance = *player.m_appearance;
    player.m_skullIcon = skullIcon;
    player.m_prayerIcon = prayerIcon;
    player.m_team = 0;
    // One record look-up per worn object gives its team and the lists its
    // customisation starts from. A customisation that came again the same
    // keeps the one the player holds; a new or changed one is made anew, so
    // that a model still built from the old one sees no change under it.
    for (int32_t slot = 0; slot < SLOT_COUNT; ++slot) {
        const int32_t value = slots[size_t(slot)];
        vmk::shared_ptr<tidemark::ObjTypeCustomisation>& held = appearance.m_customisations[size_t(slot)];
        if (value < OBJECT_BASE) {
            held = nullptr;
            continue;
        }
        // By reference: nothing below looks up another object before the
        // record has been read.
        const tidemark::ObjType& object = tidemark::ObjType::GetRef(value - OBJECT_BASE);
        if (object.wearerGroup != 0) {
            player.m_team = object.wearerGroup;
        }
        if ((customised & (1u << slot)) == 0) {
            held = nullptr;
            continue;
        }
        const tidemark::ObjTypeCustomisation::Block& customisation = customisationBlocks[size_t(slot)];
        if (held == nullptr || !held->Matches(object, customisation)) {
            held = tidemark::ObjTypeCustomisation::Make(object, customisation);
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
    const uint64_t endPos = block.GetPos();
    block.SetPos(namePos);
    block.GetString(player.m_displayName);
    block.SetPos(endPos);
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
    appearance.m_forceRefresh = forceRefresh;
    appearance.m_slots = slots;
    appearance.m_colours = colours;
    appearance.m_female = female;
    appearance.m_npcId = npcId;
    return true;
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
