#pragma once
// The client's bitmap fonts by id, loaded by name from the sprite archive
// (glyph sheets) and the font-metrics archive, and kept once loaded. A font
// whose files are not fetched yet is left out and asked for again on the
// next call. Logic thread only.

#include "libs/vmk/Containers.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <cstdint>
#include <string_view>

namespace zun {

namespace tidemark {
class PixFont;
class Xr4;
} // namespace tidemark

class FontCache {
public:
    FontCache(tidemark::Xr4& spriteArchive, tidemark::Xr4& metricsArchive)
        : m_sprites(spriteArchive), m_metrics(metricsArchive)
    {
    }

    // The group name of a font id: 1 "p12_full", 2 "b12_full", 3 to 5 the
    // verdana sizes, any other "p11_full".
    static std::string_view NameOf(int32_t id);
    // The cached font, or the font loaded now; empty when not ready.
    vmk::shared_ptr<tidemark::PixFont> Get(int32_t id);
    // Only what is cached already.
    vmk::shared_ptr<tidemark::PixFont> Find(int32_t id) const;
    // The fonts of `ids` that are ready, by id.
    vmk::map<int32_t, vmk::shared_ptr<tidemark::PixFont>> LoadFonts(const vmk::vector<int32_t>& ids);

private:
    tidemark::Xr4& m_sprites;
    tidemark::Xr4& m_metrics;
    vmk::map<int32_t, vmk::shared_ptr<tidemark::PixFont>> m_fonts;
};

} // namespace zun
