#include "libs/tidemark/quorl3/sound/ZunFx.h"

#include "libs/tidemark/quorl3/sound/SoundGlobals.h"
#include "libs/tidemark/quorl3/sound/SoundSample.h"
#include "libs/tidemark/quorl3/xr4/Xr4.h"
#include "libs/xr4/DataStatus.h"

#include <algorithm>
#include <mutex>
#include <set>

namespace zun::tidemark::sound {

namespace {

std::mutex g_fxWarnedMutex;
std::set<int64_t> g_fxWarned;

void WarnMalformedEffect(int32_t archiveId, int32_t group, int32_t file)
{
    {
        std::lock_guard<std::mutex> lock(g_fxWarnedMutex);
        const int64_t key = (int64_t(archiveId) << 48) ^ (int64_t(uint32_t(group)) << 16) ^ int64_t(uint32_t(file));
        if (!g_fxWarned.insert(key).second) {
            return;
        }
    }
    g_soundWarnings.Warn("synthesised effect %d/%d of archive %d is malformed; it is not played", group, file,
                         archiveId);
}

} // namespace

ZunFx::ZunFx(zun::CheckedPacket& packet)
{
    for (auto& slot : m_tones) {
        const uint64_t pos = packet.GetPos();
        if (packet.GetUInt8() == 0) {
            continue;
        }
        if (packet.HasFailed()) {
            return;
        }
        packet.SetPos(pos);
        slot = std::make_unique<ZunFxTone>();
        if (!slot->Decode(packet)) {
            return;
        }
    }
    m_loopStart = packet.GetUInt16();
    m_loopEnd = packet.GetUInt16();
    m_valid = !packet.HasFailed();
}

ZunFx::~ZunFx()
{
    // Slot 9 first, down to slot 0.
    for (auto it = m_tones.rbegin(); it != m_tones.rend(); ++it) {
        it->reset();
    }
}

std::unique_ptr<ZunFx> ZunFx::Load(Xr4& archive, int32_t group, int32_t file)
{
    vmk::shared_ptr<zun::CheckedPacket> packet;
    if (archive.GetFile(packet, group, file) != DataStatus::READY || packet == nullptr) {
        return nullptr;
    }
    auto fx = std::make_unique<ZunFx>(*packet);
    if (!fx->IsValid()) {
        WarnMalformedEffect(archive.GetArchiveId(), group, file);
        return nullptr;
    }
    return fx;
}

int32_t ZunFx::CalculateDelay()
{
    constexpr int32_t NONE = 9999999;
    int32_t d = NONE;
    for (const auto& tone : m_tones) {
        if (tone != nullptr) {
            d = std::min(d, tone->m_offset / 20);
        }
    }
    const bool loops = m_loopStart < m_loopEnd;
    if (loops && m_loopStart / 20 < d) {
        d = m_loopStart / 20;
    }
    if (d == 0 || d == NONE) {
        return 0;
    }
    for (const auto& tone : m_tones) {
        if (tone != nullptr) {
            tone->m_offset -= d * 20;
        }
    }
    if (loops) {
        m_loopStart -= d * 20;
        m_loopEnd -= d * 20;
    }
    return d;
}

void ZunFx::Mix(vmk::Array<int8_t>& out)
{
    int32_t total = 0;
    for (const auto& tone : m_tones) {
        if (tone != nullptr) {
            total = std::max(total, tone->m_duration + tone->m_offset);
        }
    }
    if (total <= 0) {
        return;
    }
    out.Resize(uint64_t(int64_t(total) * RATE / 1000), vmk::Array<int8_t>::ALLOW_REALLOCATION);
    for (const auto& tone : m_tones) {
        if (tone == nullptr) {
            continue;
        }
        const auto n = int32_t(int64_t(tone->m_duration) * RATE / 1000);
        const auto start = int32_t(int64_t(tone->m_offset) * RATE / 1000);
        if (n > ZunFxTone::WORK_SAMPLES || start < 0 || size_t(start) + size_t(n) > out.size()) {
            // Decode refuses such tones; one built by hand is left out.
            continue;
        }
        const int32_t* work = tone->Synthesize(n, tone->m_duration);
        int8_t* dst = out.data() + start;
        for (int32_t j = 0; j < n; ++j) {
            const int32_t v = int32_t(dst[j]) + (work[j] >> 8);
            dst[j] = int8_t(std::clamp(v, -128, 127));
        }
    }
}

vmk::shared_ptr<SoundSample> ZunFx::CreateWave()
{
    vmk::Array<int8_t> samples;
    Mix(samples);
    return vmk::make_shared<SoundSample>(RATE, std::move(samples), int32_t(int64_t(m_loopStart) * RATE / 1000),
                                         int32_t(int64_t(m_loopEnd) * RATE / 1000), false);
}

} // namespace zun::tidemark::sound
