#include "libs/tidemark/quorl3/graphics/ColourPalette.h"

#include "libs/math/colour/ColourUtils.h"
#include "libs/tidemark/quorl3/graphics/GraphicsLog.h"
#include "libs/vmk/Array.h"

#include <cmath>

namespace zun::tidemark {

namespace {

vmk::Array<uint32_t> g_paletteTable;
double g_paletteBrightness = 0.0;

void FillPalette(float exponent)
{
    if (g_paletteTable.size() != ColourPalette::SIZE) {
        g_paletteTable.Resize(ColourPalette::SIZE, vmk::Array<uint32_t>::UNINITIALISED);
    }
    uint32_t* pTable = g_paletteTable.data();
    for (uint32_t hsl = 0; hsl < ColourPalette::SIZE; ++hsl) {
        pTable[hsl] = ColourUtils::ComputeHSLToRGB(static_cast<uint16_t>(hsl), exponent);
    }
    g_paletteBrightness = exponent;
}

} // namespace

void ColourPalette::SetBrightness(double brightness)
{
    if (!std::isfinite(brightness) || brightness <= 0.0) {
        g_graphicsWarnings.Warn("brightness %g refused", brightness);
        return;
    }
    FillPalette(static_cast<float>(brightness));
}

double ColourPalette::GetBrightness()
{
    GetTable();
    return g_paletteBrightness;
}

const uint32_t* ColourPalette::GetTable()
{
    if (g_paletteTable.size() != SIZE) {
        ColourUtils::HSLToRGB(0);
        FillPalette(ColourUtils::GetBrightnessExponent());
    }
    return g_paletteTable.data();
}

} // namespace zun::tidemark
