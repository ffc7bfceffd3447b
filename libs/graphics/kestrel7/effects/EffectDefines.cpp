#include "libs/graphics/kestrel7/effects/EffectDefines.h"

#include "libs/vmk/WarningChannel.h"

namespace zun::graphics {

namespace {

WarningChannel g_effectDefineWarnings("effect defines");

} // namespace

WarningChannel& EffectDefines::GetWarnings()
{
    return g_effectDefineWarnings;
}

void EffectDefines::ReportOutOfRange(uint32_t index)
{
    g_effectDefineWarnings.Warn("bitset::set -- out of range (define %u)", index);
}

} // namespace zun::graphics
