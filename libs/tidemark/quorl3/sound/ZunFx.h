#pragma once
// A synthesised sound effect: up to ten tones and a loop, decoded from its
// record in the synthesised-effects archive (group = sound id, file 0) and
// rendered into signed 8-bit samples at 22050 Hz. The client loads one,
// takes its leading silence off as start delay (CalculateDelay), then
// renders it once (CreateWave or Mix) on its logic thread.

#include "libs/bytepacking/Packet.h"
#include "libs/tidemark/quorl3/sound/ZunFxTone.h"
#include "libs/vmk/Array.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <array>
#include <cstdint>
#include <memory>

namespace zun::tidemark {
class Xr4;
}

namespace zun::tidemark::sound {

class SoundSample;

class ZunFx {
public:
    static constexpr int32_t TONES = 10;
    static constexpr int32_t RATE = ZunFxTone::RATE;

    ZunFx() = default;
    // Decodes the record; IsValid tells whether it was whole and within what
    // the synthesiser holds.
    explicit ZunFx(zun::CheckedPacket& packet);
    ~ZunFx();
    ZunFx(const ZunFx&) = delete;
    ZunFx& operator=(const ZunFx&) = delete;

    // The effect at (group, file) of the archive; null while it is not here
    // yet (ask again later), when it is missing, or when its record is
    // malformed (warned once per group).
    static std::unique_ptr<ZunFx> Load(Xr4& archive, int32_t group, int32_t file);

    bool IsValid() const { return m_valid; }

    // The leading silence in units of 20 ms, taken off every tone's offset
    // (and the loop); 0 changes nothing.
    int32_t CalculateDelay();

    // The rendered effect; empty when it has no length.
    void Mix(vmk::Array<int8_t>& out);
    vmk::shared_ptr<SoundSample> CreateWave();

    std::array<std::unique_ptr<ZunFxTone>, TONES> m_tones;
    int32_t m_loopStart = 0;
    int32_t m_loopEnd = 0;

private:
    bool m_valid = false;
};

} // namespace zun::tidemark::sound
