#pragma once
// The client's font service: the font cache over the sprite and
// font-metrics archives, which the loading stage fills and the client's
// fixed font slots and the title screen draw with, and the minimenu made
// with the menu font.

#include "libs/vmk/managed_ptr/make_unique.h"
#include "projects/etclient/drawing/FontCache.h"
#include "projects/etclient/drawing/FontService.h"

namespace zun {

class ClientFonts final : public FontService {
public:
    void CreateFontTable(Client& client) override;
    // The loaded fonts of `ids` (all of them once the archives have them);
    // ids 0 to 3 also fill the client's font slots.
    int32_t LoadFonts(Client& client, const vmk::vector<int32_t>& ids) override;
    vmk::shared_ptr<tidemark::PixFont> GetFont(int32_t id) const override;
    void CreateMinimenu(Client& client) override;
    // To the minimenu of the client CreateMinimenu was given.
    void SetPlayerOption(int32_t slot, std::string_view text, int32_t priority) override;

private:
    vmk::unique_ptr<FontCache> m_pCache;
    Client* m_pClient = nullptr;
};

} // namespace zun
