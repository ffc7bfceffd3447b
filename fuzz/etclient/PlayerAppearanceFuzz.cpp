// Any bytes as a player appearance block. The promises: a refused block
// (with its warning) leaves the player as it was; an accepted one holds
// slot values that are empty, kits or objects, colours below their tables'
// sizes, and a name.

#include "fuzz/FuzzCheck.h"
#include "fuzz/etclient/EntityFuzz.h"
#include "projects/etclient/entities/Player.h"
#include "projects/etclient/entities/PlayerAppearance.h"
#include "projects/etclient/session/ServerConnection.h"

#include <cstddef>
#include <cstdint>

namespace {

int g_appearanceWarnings = 0;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t size)
{
    using zun::fuzz::Check;
    static const bool s_ready = [] {
        zun::fuzz::ServeEntityRecords();
        zun::tidemark::g_gameServerWarnings.SetSink([](const char*) { ++g_appearanceWarnings; });
        return true;
    }();
    (void)s_ready;
    static zun::Player s_player;
    zun::PlayerAppearance::DecodeContext context;
    context.m_colourCounts = {12, 16, 8, 6, 30};

    const auto pBefore = s_player.m_appearance;
    const zun::PlayerAppearance::Slots slotsBefore =
        pBefore != nullptr ? pBefore->m_slots : zun::PlayerAppearance::Slots{};
    const int warningsBefore = g_appearanceWarnings;
    zun::CheckedPacket block(pData, size);
    const bool accepted = zun::PlayerAppearance::Decode(s_player, block, context);
    Check(accepted == (g_appearanceWarnings == warningsBefore));
    if (!accepted) {
        Check(s_player.m_appearance == pBefore);
        if (pBefore != nullptr) {
            Check(pBefore->m_slots == slotsBefore);
        }
        return 0;
    }
    const zun::PlayerAppearance& appearance = *s_player.m_appearance;
    Check(s_player.HasNameAndAppearance());
    for (const int32_t value : appearance.m_slots) {
        Check(value == 0 || (value >= zun::PlayerAppearance::KIT_BASE && value <= 0xFFFF));
    }
    for (size_t i = 0; i < appearance.m_colours.size(); ++i) {
        Check(appearance.m_colours[i] >= 0 && appearance.m_colours[i] < context.m_colourCounts[i]);
    }
    return 0;
}
