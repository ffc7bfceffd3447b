#pragma once
// The client's answers to the world-facing script ranges: the highlights
// (the client's highlight manager), the scripts' own minimenu options, the
// pointer tile of the last world draw and the minimap scale. The world map
// and the minimenu's entries are not part of this client yet, so those
// answer "none". Options come from scripts, so their table is capped
// (docs/client-script-world-ops.md). Logic thread only.

#include "projects/etclient/script/ScriptWorldHost.h"

#include <array>
#include <cstdint>
#include <utility>

namespace zun {

class Client;

class ClientScriptWorld final : public ScriptWorldHost {
public:
    // Options per target kind; new keys past it are refused.
    static constexpr size_t MAX_MINIMENU_OPTIONS = 256;

    struct ChannelStyle {
        uint16_t m_colour = 0;
        uint16_t m_outline = 0;
        uint8_t m_opacity = 0;
        uint16_t m_flags = 0;
    };
    struct MinimenuOption {
        vmk::string m_text;
        int32_t m_value = 0;
    };

    explicit ClientScriptWorld(Client& client) : m_client(client) {}

    void SetHighlightChannelStyle(int32_t category, int32_t channel, uint16_t colour, uint16_t outline,
                                  uint8_t opacity, uint16_t flags) override;
    void AddHighlight(const HighlightKey& key, int32_t channel) override;
    void RemoveHighlight(const HighlightKey& key, int32_t channel) override;
    uint32_t GetHighlightMask(const HighlightKey& key) const override;
    bool HasHighlight(const HighlightKey& key, int32_t channel) const override;
    void ClearHighlightChannel(int32_t category, int32_t channel) override;
    // The manager's style of a channel (category 0-7, channel 0-31).
    ChannelStyle GetChannelStyle(int32_t category, int32_t channel) const;

    bool SetMinimenuOption(int32_t kind, int32_t key, vmk::string text, int32_t value) override;
    void RemoveMinimenuOption(int32_t kind, int32_t key) override;
    // The options of one target kind (0-4), sorted by key.
    const vmk::map<int32_t, MinimenuOption>& GetMinimenuOptions(int32_t kind) const
    {
        return m_options[size_t(kind)];
    }
    void GetPointerTile(int32_t& x, int32_t& z) const override;

    int32_t GetMinimapScale() const override;
    void SetMinimapScale(int32_t scale) override;

private:
    Client& m_client;
    std::array<vmk::map<int32_t, MinimenuOption>, MINIMENU_OPTION_KINDS> m_options;
};

} // namespace zun
