#include "projects/etclient/drawing/SkyboxColourFade.h"

#include "libs/tidemark/etrendercore/KVRPixToolkit.h"

#include <algorithm>
#include <cmath>

namespace zun {

namespace {

uint8_t UnitToByte(float value)
{
    if (!(value > 0.0f)) {
        return 0;
    }
    return static_cast<uint8_t>(std::lround(std::min(value, 1.0f) * 255.0f));
}

} // namespace

void SkyboxColourFade::Clear()
{
    m_colour.m_endMs = 0;
    m_colour.m_target = {0.0f, 0.0f, 0.0f, 0.0f};
}

void SkyboxColourFade::SetEnabled(bool enabled)
{
    if (!enabled) {
        Clear();
        if (m_pToolkit != nullptr) {
            m_pToolkit->SetSkyboxColour(0, 0, 0, 0);
        }
    }
    m_enabled = enabled;
    if (m_pToolkit != nullptr) {
        m_pToolkit->SetSkyboxEnabled(enabled);
    }
}

void SkyboxColourFade::SetColour(uint64_t nowNs, float red, float green, float blue)
{
    m_colour.FadeTo({red * BYTE_TO_UNIT, green * BYTE_TO_UNIT, blue * BYTE_TO_UNIT, 1.0f}, nowNs / NS_PER_MS,
                    m_fadeMs);
}

bool SkyboxColourFade::DiffersFrom(uint64_t nowNs, float red, float green, float blue) const
{
    const Colour colour = GetColour(nowNs);
    return colour[0] != red * BYTE_TO_UNIT || colour[1] != green * BYTE_TO_UNIT || colour[2] != blue * BYTE_TO_UNIT;
}

void SkyboxColourFade::Apply(uint64_t nowNs)
{
    if (m_pToolkit == nullptr) {
        return;
    }
    const Colour colour = GetColour(nowNs);
    m_pToolkit->SetSkyboxColour(UnitToByte(colour[0]), UnitToByte(colour[1]), UnitToByte(colour[2]),
                                UnitToByte(colour[3]));
}

} // namespace zun
