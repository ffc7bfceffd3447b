#include "projects/etclient/script/ClientScriptWorld.h"

#include "libs/tidemark/quorl3/graphics/SoftwareSceneDrawer.h"
#include "libs/vmk/WarningChannel.h"
#include "projects/etclient/Client.h"
#include "projects/etclient/script/WorldOpRanges.h"

#include <algorithm>

namespace zun {

void ClientScriptWorld::SetHighlightChannelStyle(int32_t category, int32_t channel, uint16_t colour,
                                                 uint16_t outline, uint8_t opacity, uint16_t flags)
{
    if (uint32_t(category) >= uint32_t(HIGHLIGHT_CATEGORIES) || uint32_t(channel) >= uint32_t(HIGHLIGHT_CHANNELS)) {
        return;
    }
    m_styles[size_t(category)][size_t(channel)] = ChannelStyle{colour, outline, opacity, flags};
}

void ClientScriptWorld::AddHighlight(const HighlightKey& key, int32_t channel)
{
    if (uint32_t(key.m_category) >= uint32_t(HIGHLIGHT_CATEGORIES) || uint32_t(channel) >= uint32_t(HIGHLIGHT_CHANNELS)) {
        return;
    }
    const uint32_t bit = uint32_t(1) << channel;
    if (key.m_category == 6) {
        const auto found = m_playerMasks.find(key.m_name);
        if (found != m_playerMasks.end()) {
            found->second |= bit;
        } else if (m_playerMasks.size() < MAX_HIGHLIGHT_KEYS) {
            m_playerMasks.emplace(key.m_name, bit);
        } else {
            GetWorldOpWarnings().Warn("Highlight table of players full (%zu keys): add dropped", MAX_HIGHLIGHT_KEYS);
        }
        return;
    }
    auto& masks = m_masks[size_t(key.m_category)];
    const auto found = masks.find(key.m_key);
    if (found != masks.end()) {
        found->second |= bit;
    } else if (masks.size() < MAX_HIGHLIGHT_KEYS) {
        masks.emplace(key.m_key, bit);
    } else {
        GetWorldOpWarnings().Warn("Highlight table of category %d full (%zu keys): add dropped", key.m_category,
                                  MAX_HIGHLIGHT_KEYS);
    }
}

void ClientScriptWorld::RemoveHighlight(const HighlightKey& key, int32_t channel)
{
    if (uint32_t(key.m_category) >= uint32_t(HIGHLIGHT_CATEGORIES) || uint32_t(channel) >= uint32_t(HIGHLIGHT_CHANNELS)) {
        return;
    }
    const uint32_t bit = uint32_t(1) << channel;
    if (key.m_category == 6) {
        const auto found = m_playerMasks.find(key.m_name);
        if (found != m_playerMasks.end() && (found->second &= ~bit) == 0) {
            m_playerMasks.erase(found);
        }
        return;
    }
    auto& masks = m_masks[size_t(key.m_category)];
    const auto found = masks.find(key.m_key);
    if (found != masks.end() && (found->second &= ~bit) == 0) {
        masks.erase(found);
    }
}

uint32_t ClientScriptWorld::GetHighlightMask(const HighlightKey& key) const
{
    if (uint32_t(key.m_category) >= uint32_t(HIGHLIGHT_CATEGORIES)) {
        return 0;
    }
    if (key.m_category == 6) {
        const auto found = m_playerMasks.find(key.m_name);
        return found != m_playerMasks.end() ? found->second : 0;
    }
    const auto& masks = m_masks[size_t(key.m_category)];
    const auto found = masks.find(key.m_key);
    return found != masks.end() ? found->second : 0;
}

void ClientScriptWorld::ClearHighlightChannel(int32_t category, int32_t channel)
{
    if (uint32_t(category) >= uint32_t(HIGHLIGHT_CATEGORIES) || uint32_t(channel) >= uint32_t(HIGHLIGHT_CHANNELS)) {
        return;
    }
    const uint32_t keep = ~(uint32_t(1) << channel);
    auto clear = [keep](auto& table) {
        for (auto it = table.begin(); it != table.end();) {
            it = (it->second &= keep) == 0 ? table.erase(it) : std::next(it);
        }
    };
    if (category == 6) {
        clear(m_playerMasks);
    } else {
        clear(m_masks[size_t(category)]);
    }
}

bool ClientScriptWorld::SetMinimenuOption(int32_t kind, int32_t key, vmk::string text, int32_t value)
{
    if (uint32_t(kind) >= uint32_t(MINIMENU_OPTION_KINDS)) {
        return false;
    }
    auto& options = m_options[size_t(kind)];
    const auto found = options.find(key);
    if (found != options.end()) {
        found->second = MinimenuOption{std::move(text), value};
        return true;
    }
    if (options.size() >= MAX_MINIMENU_OPTIONS) {
        return false;
    }
    options.emplace(key, MinimenuOption{std::move(text), value});
    return true;
}

void ClientScriptWorld::RemoveMinimenuOption(int32_t kind, int32_t key)
{
    if (uint32_t(kind) < uint32_t(MINIMENU_OPTION_KINDS)) {
        m_options[size_t(kind)].erase(key);
    }
}

void ClientScriptWorld::GetPointerTile(int32_t& x, int32_t& z) const
{
    const tidemark::SoftwareSceneDrawer* pDrawer = m_client.GetSoftwareSceneDrawer();
    x = pDrawer != nullptr ? pDrawer->GetHoverX() : -1;
    z = pDrawer != nullptr ? pDrawer->GetHoverZ() : -1;
}

int32_t ClientScriptWorld::GetMinimapScale() const
{
    return m_client.GetMinimapScale();
}

void ClientScriptWorld::SetMinimapScale(int32_t scale)
{
    m_client.SetMinimapScale(scale);
}

} // namespace zun
