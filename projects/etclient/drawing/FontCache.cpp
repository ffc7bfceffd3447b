#include "projects/etclient/drawing/FontCache.h"

#include "libs/tidemark/quorl3/graphics/PixFont.h"

namespace zun {

std::string_view FontCache::NameOf(int32_t id)
{
    switch (id) {
    case 1:
        return "p12_full";
    case 2:
        return "b12_full";
    case 3:
        return "verdana_11pt_regular";
    case 4:
        return "verdana_13pt_regular";
    case 5:
        return "verdana_15pt_regular";
    default:
        return "p11_full";
    }
}

vmk::shared_ptr<tidemark::PixFont> FontCache::Find(int32_t id) const
{
    const auto found = m_fonts.find(id);
    return found != m_fonts.end() ? found->second : vmk::shared_ptr<tidemark::PixFont>();
}

vmk::shared_ptr<tidemark::PixFont> FontCache::Get(int32_t id)
{
    if (vmk::shared_ptr<tidemark::PixFont> pFont = Find(id)) {
        return pFont;
    }
    vmk::shared_ptr<tidemark::PixFont> pFont = tidemark::PixFont::LoadNamed(m_sprites, m_metrics, NameOf(id), "");
    if (pFont != nullptr) {
        m_fonts[id] = pFont;
    }
    return pFont;
}

vmk::map<int32_t, vmk::shared_ptr<tidemark::PixFont>> FontCache::LoadFonts(const vmk::vector<int32_t>& ids)
{
    vmk::map<int32_t, vmk::shared_ptr<tidemark::PixFont>> fonts;
    for (int32_t id : ids) {
        if (vmk::shared_ptr<tidemark::PixFont> pFont = Get(id)) {
            fonts[id] = std::move(pFont);
        }
    }
    return fonts;
}

} // namespace zun
