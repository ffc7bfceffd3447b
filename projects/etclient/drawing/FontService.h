#pragma once
// The fonts' and minimenu's seam: the loading stage, the frame and the chat
// messages call it. Logic thread only.

#include "libs/vmk/Containers.h"

#include <cstdint>
#include <string_view>

namespace zun {

class Client;

// The bitmap fonts and the minimenu.
class FontService {
public:
    virtual ~FontService() = default;
    // Makes the font table over the sprite archive (8) and the font-metrics
    // archive (13) and hands it to the client (Client::SetMinimenuFontTable).
    virtual void CreateFontTable(Client& client) { (void)client; }
    // Loads what it can of the fonts `ids`; the number loaded.
    virtual int32_t LoadFonts(Client& client, const vmk::vector<int32_t>& ids)
    {
        (void)client;
        return static_cast<int32_t>(ids.size());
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
