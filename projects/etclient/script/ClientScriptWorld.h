#pragma once
// The client's answers to the world-facing script ranges: the highlights
// (the client's highlight manager), the minimenu's entries and the scripts'
// own options (both the client's minimenu; none before the loading stage
// made it), the pointer tile of the last world draw, the minimap scale and
// the world map (ClientScriptWorldMap.cpp). Logic thread only.

#include "projects/etclient/script/ScriptWorldHost.h"

#include <cstdint>

namespace zun {

class Client;

class ClientScriptWorld final : public ScriptWorldHost {
public:
    struct ChannelStyle {
        uint16_t m_colour = 0;
        uint16_t m_outline = 0;
        uint8_t m_opacity = 0;
        uint16_t m_flags = 0;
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

    int32_t GetMinimenuEntryCount() const override;
    bool GetMinimenuEntry(int32_t index, MinimenuEntryView& entry) const override;
    int32_t GetActiveEntryIndex() const override;
    bool IsMinimenuOpen() const override;
    // The minimenu's extra options of the kind; false when its list is full
    // (`Minimenu::MAX_EXTRA_OPTIONS`) or before the minimenu exists.
    bool SetMinimenuOption(int32_t kind, int32_t key, vmk::string text, int32_t value) override;
    void RemoveMinimenuOption(int32_t kind, int32_t key) override;
    void GetPointerTile(int32_t& x, int32_t& z) const override;

    int32_t GetMinimapScale() const override;
    void SetMinimapScale(int32_t scale) override;

    // The world map: the client's manager answers (ClientScriptWorldMap.cpp);
    // before it exists, the neutral answers.
    void JumpToPosition(const game::Coord& coord, bool force) override;
    bool GetAreaById(int32_t id, WorldMapAreaView& area) const override;
    void SetCurrentAreaById(int32_t id) override;
    int32_t GetCurrentAreaId() const override;
    float GetZoom() const override;
    void SetZoom(float zoom) override;
    bool IsLoaded() const override;
    bool AreLabelsLoaded() const override;
    void SetTarget(int32_t x, int32_t z) override;
    void SetPosition(int32_t x, int32_t z) override;
    void SetTargetWorld(const game::Coord& coord) override;
    void SetPositionWorld(const game::Coord& coord) override;
    bool GetPosition(int32_t& x, int32_t& z) const override;
    game::Coord GetCentreWorldCoord() const override;
    bool WorldToMap(const game::Coord& coord, int32_t& x, int32_t& z) const override;
    game::Coord MapToWorld(int32_t x, int32_t z) const override;
    void SetAreaAndPosition(int32_t id, const game::Coord& preferred, const game::Coord& fallback,
                            bool ignorePreferred) override;
    bool AreaContainsWorld(int32_t id, const game::Coord& coord) const override;
    int32_t FindAreaContaining(const game::Coord& coord) const override;
    void GetViewSize(int32_t& width, int32_t& height) const override;
    void SetFlashCount(int32_t count) override;
    void SetFlashPeriod(int32_t period) override;
    void SetFlashForever(bool forever) override;
    void FlashElement(int32_t element) override;
    void FlashCategory(int32_t category) override;
    void StopFlashing() override;
    void SetElementsShown(bool shown) override;
    void SetElementShown(int32_t element, bool shown) override;
    void SetCategoryShown(int32_t category, bool shown) override;
    bool AreElementsShown() const override;
    bool IsElementShown(int32_t element) const override;
    bool IsCategoryShown(int32_t category) const override;
    int32_t FindNearestElement(int32_t element, int32_t x, int32_t z) override;
    bool FirstElement(int32_t& element, int32_t& packedMap) override;
    bool NextElement(int32_t& element, int32_t& packedMap) override;

private:
    Client& m_client;
};

} // namespace zun
