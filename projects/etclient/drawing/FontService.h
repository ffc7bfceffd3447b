#pragma once
// The fonts' and minimenu's seam: the loading stage, the frame and the chat
// messages call it. Logic thread only.

#include "libs/vmk/Containers.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <cstdint>
#include <string_view>

namespace zun {

class Client;
namespace tidemark {
class PixFont;
} // namespace tidemark

// The bitmap fonts and the minimenu.
class FontService {
public:
    virtual ~FontService() = default;
    // The fonts the title screen draws with (of the ids LoadFonts loads).
    static constexpr int32_t SMALL_FONT = 0;
    static constexpr int32_t TITLE_FONT = 2;
    // Makes the font table over the sprite archive (8) and the font-metrics
    // archive (13) and hands it to the client (Client::SetMinimenuFontTable).
    virtual void CreateFontTable(Client& client) { (void)client; }
    // Loads what it can of the fonts `ids`; the number loaded.
    virtual int32_t LoadFonts(Client& client, const vmk::vector<int32_t>& ids)
    {
        (void)client;
        return static_cast<int32_t>(ids.size());
    }
    // A loaded font of that id; empty while it is not loaded.
    virtual vmk::shared_ptr<tidemark::PixFont> GetFont(int32_t id) const
    {
        (void)id;
        return {};
    }
    // The minimenu, with font 2 and the eighth graphics-defaults sprite item.
    virtual void CreateMinimenu(Client& client) { (void)client; }
    // A player option of the minimenu from the server: the minimenu takes
    // slots 1 to 8, and "null" in any letter case empties the slot.
    virtual void SetPlayerOption(int32_t slot, std::string_view text, int32_t priority)
    {
        (void)slot;
        (void)text;
        (void)priority;
    }
};

} // namespace zun
