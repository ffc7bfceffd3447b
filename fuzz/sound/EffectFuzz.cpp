// Synthesised effect records from the input: decoded, and when whole,
// timed and rendered. The renderer must stay inside its work buffer and
// the output must be as long as the tones say.

#include "libs/tidemark/quorl3/sound/SoundSample.h"
#include "libs/tidemark/quorl3/sound/ZunFx.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using zun::tidemark::sound::ZunFx;
    zun::CheckedPacket packet(data, size);
    ZunFx fx(packet);
    if (!fx.IsValid()) {
        return 0;
    }
    fx.CalculateDelay();
    int32_t total = 0;
    for (const auto& tone : fx.m_tones) {
        if (tone != nullptr) {
            total = std::max(total, tone->m_duration + tone->m_offset);
        }
    }
    const auto wave = fx.CreateWave();
    if (wave->GetLength() != int64_t(total) * 22050 / 1000) {
        std::fprintf(stderr, "length %d for %d ms\n", wave->GetLength(), total);
        std::abort();
    }
    return 0;
}
