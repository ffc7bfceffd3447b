#pragma once
// The client's font service: the font cache over the sprite and
// font-metrics archives, which the loading stage fills and the client's
// fixed font slots and the title screen draw with. The minimenu is not part
// of it yet (CreateMinimenu does nothing).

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

private:
    vmk::unique_ptr<FontCache> m_pCache;
};

} // namespace zun
