// Package descriptions as the store cards read them: any bytes through the
// HTML importer, after the style rule the card puts first. Whatever the
// markup, the text holds only what the input can give and every run is
// styled within range.

#include "QuorlMobileLib/storeui/HtmlImporter.h"
#include "fuzz/FuzzCheck.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t size)
{
    std::string html = "<style>body{font-family: 'PFBagueSansPro-Thin'; font-size:12.000000px; color:#FFFFFFFF}</style>";
    html.append(reinterpret_cast<const char*>(pData), size);
    const zun::platform::AttributedText text = zun::HtmlImporter::Import(html);
    size_t length = 0;
    for (const zun::platform::TextRun& run : text.m_runs) {
        length += run.m_text.size();
        zun::fuzz::Check(std::isfinite(run.m_pointSize) && run.m_pointSize > 0.0 && run.m_pointSize <= 512.0);
        if (run.m_color) {
            zun::fuzz::Check(run.m_color->red >= 0.0 && run.m_color->red <= 1.0 && run.m_color->alpha >= 0.0 &&
                             run.m_color->alpha <= 1.0);
        }
    }
    // An entity makes at most as many bytes as it has, a line break one
    // from three or more, a list item's line and bullet five from four:
    // the text stays within twice the input.
    zun::fuzz::Check(length <= 2 * size + 4);
    return 0;
}
