// Operations 7000-7040: highlight channel styles, and adding, removing,
// testing and clearing highlights of the eight categories (NPC, NPC type,
// location, location type, ground object, object type, player, tile).
// Each category takes five codes from 7000 + 5 x category: style, add,
// remove, test, clear. A channel outside 0-31 tests as 0 and is otherwise
// ignored, with a warning (a negative one would shift by a negative count).

#include "libs/math/colour/ColourUtils.h"
#include "libs/vmk/WarningChannel.h"
#include "projects/etclient/Client.h"
#include "projects/etclient/script/ClientOpRanges.h"
#include "projects/etclient/script/ScriptWorldHost.h"
#include "projects/etclient/script/WorldOpRanges.h"

#include <algorithm>

namespace zun {

namespace {

// Operand counts of add, remove and test per category (the channel is one
// of them; the player's name comes from the string stack).
constexpr int8_t HIGHLIGHT_KEY_INTS[ScriptWorldHost::HIGHLIGHT_CATEGORIES] = {3, 2, 4, 2, 4, 2, 1, 3};

// Packs an id with a coordinate, each as an unsigned 32-bit half, so a
// negative id never spills over the other half.
constexpr uint64_t PackHighlightKey(int32_t low, int32_t high)
{
    return uint64_t(uint32_t(low)) | (uint64_t(uint32_t(high)) << 32);
}

// The coordinate operand, mapped to its source zone when the script asks.
int32_t HighlightCoord(Client& client, int32_t packed, int32_t translate)
{
    if (translate == 0) {
        return packed;
    }
    return client.GetTemplateCoord(game::Coord::FromPacked(packed)).ToPacked();
}

} // namespace

int32_t RunHighlightRange(ScriptRunnerImpl& runner, int32_t code, const ClientScript& script, bool useSecondActive,
                          bool componentFromStack)
{
    (void)script;
    (void)useSecondActive;
    (void)componentFromStack;
    constexpr int32_t CONTINUE = ScriptRunnerImpl::RESULT_CONTINUE;
    if (code < 7000 || code > 7040) {
        return ScriptRunnerImpl::RESULT_UNKNOWN;
    }
    if (code == 7040) {
        runner.PushInt(0);
        return CONTINUE;
    }
    Client* pClient = GetScriptClient(runner);
    ScriptWorldHost* pWorld = GetScriptWorld(runner);
    if (pClient == nullptr || pWorld == nullptr) {
        return ScriptRunnerImpl::RESULT_UNKNOWN;
    }
    const int32_t category = (code - 7000) / 5;
    const int32_t action = (code - 7000) % 5;
    if (action == 0) {
        int32_t v[5] = {};
        if (!runner.PopInts(v, 5)) {
            return CONTINUE;
        }
        if (uint32_t(v[0]) >= uint32_t(ScriptWorldHost::HIGHLIGHT_CHANNELS)) {
            GetWorldOpWarnings().Warn("Highlight channel %d is outside 0-31: style ignored", v[0]);
            return CONTINUE;
        }
        pWorld->SetHighlightChannelStyle(category, v[0], ColourUtils::RGBToHSL(uint32_t(v[1])), uint16_t(v[2]),
                                         uint8_t(std::clamp(v[3], 0, 255)), uint16_t(v[4]));
        return CONTINUE;
    }
    if (action == 4) {
        int32_t channel = 0;
        if (!runner.PopInt(channel)) {
            return CONTINUE;
        }
        if (uint32_t(channel) >= uint32_t(ScriptWorldHost::HIGHLIGHT_CHANNELS)) {
            GetWorldOpWarnings().Warn("Highlight channel %d is outside 0-31: clear ignored", channel);
            return CONTINUE;
        }
        pWorld->ClearHighlightChannel(category, channel);
        return CONTINUE;
    }
    HighlightKey key;
    key.m_category = category;
    if (category == 6 && !runner.PopString(key.m_name)) {
        return CONTINUE;
    }
    int32_t v[4] = {};
    const int32_t count = HIGHLIGHT_KEY_INTS[size_t(category)];
    if (!runner.PopInts(v, count)) {
        return CONTINUE;
    }
    int32_t channel = 0;
    switch (category) {
    case 0: key.m_key = PackHighlightKey(v[0], v[1]); channel = v[2]; break;
    case 2:
    case 4: key.m_key = PackHighlightKey(v[0], HighlightCoord(*pClient, v[1], v[3])); channel = v[2]; break;
    case 6: channel = v[0]; break;
    case 7: key.m_key = uint32_t(HighlightCoord(*pClient, v[0], v[2])); channel = v[1]; break;
    default: key.m_key = uint32_t(v[0]); channel = v[1]; break;
    }
    const bool channelValid = uint32_t(channel) < uint32_t(ScriptWorldHost::HIGHLIGHT_CHANNELS);
    if (!channelValid) {
        GetWorldOpWarnings().Warn("Highlight channel %d is outside 0-31", channel);
    }
    switch (action) {
    case 1:
        if (channelValid) {
            pWorld->AddHighlight(key, channel);
        }
        break;
    case 2:
        if (channelValid) {
            pWorld->RemoveHighlight(key, channel);
        }
        break;
    default:
        runner.PushInt(channelValid && pWorld->HasHighlight(key, channel) ? 1 : 0);
        break;
    }
    return CONTINUE;
}

} // namespace zun
