#include "libs/tidemark/quorl3/sound/ZunFxTone.h"

#include "libs/tidemark/quorl3/sound/ZunFxMath.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <vector>

namespace zun::tidemark::sound {

using fxmath::Add;
using fxmath::Mul;
using fxmath::Sub;
using fxmath::Trunc;

namespace {

constexpr int32_t FX_TABLE_SIZE = 32768;

struct ZunFxSynthState {
    std::vector<int32_t> m_noise;
    std::vector<int32_t> m_sine;
    std::vector<int32_t> m_work;
    std::array<int32_t, ZunFxTone::OSCILLATORS> m_phase{};
    std::array<int32_t, ZunFxTone::OSCILLATORS> m_delay{};
    std::array<int32_t, ZunFxTone::OSCILLATORS> m_volumeStep{};
    std::array<int32_t, ZunFxTone::OSCILLATORS> m_pitchStep{};
    std::array<int32_t, ZunFxTone::OSCILLATORS> m_pitchBase{};
    ZunFxFilter::State m_filter;
};

ZunFxSynthState* g_pZunFxSynth = nullptr;
std::once_flag g_zunFxSynthOnce;

ZunFxSynthState& FxSynth()
{
    ZunFxTone::InitTables();
    return *g_pZunFxSynth;
}

// Reads an optional envelope pair: a 0 byte means none.
bool DecodeEnvelopePair(zun::CheckedPacket& packet, std::unique_ptr<ZunFxEnvelope>& first,
                std::unique_ptr<ZunFxEnvelope>& second)
{
    const uint64_t pos = packet.GetPos();
    if (packet.GetUInt8() == 0) {
        return !packet.HasFailed();
    }
    packet.SetPos(pos);
    first = std::make_unique<ZunFxEnvelope>();
    second = std::make_unique<ZunFxEnvelope>();
    return first->Decode(packet) && second->Decode(packet);
}

} // namespace

void ZunFxTone::InitTables()
{
    std::call_once(g_zunFxSynthOnce, [] {
        auto* pSynth = new ZunFxSynthState();
        pSynth->m_noise.resize(FX_TABLE_SIZE);
        // Bit 1 of each output of the 48-bit congruential generator seeded 0.
        uint64_t s = 0x5DEECE66DULL;
        for (int32_t i = 0; i < FX_TABLE_SIZE; ++i) {
            s = (s * 0x5DEECE66DULL + 11) & ((uint64_t(1) << 48) - 1);
            const auto out = uint32_t(s >> 16);
            pSynth->m_noise[size_t(i)] = (out & 2) != 0 ? 1 : -1;
        }
        pSynth->m_sine.resize(FX_TABLE_SIZE);
        for (int32_t i = 0; i < FX_TABLE_SIZE; ++i) {
            pSynth->m_sine[size_t(i)] = int32_t(std::sin(double(i) * 0.00019174755713132846) * 16384.0);
        }
        pSynth->m_work.resize(WORK_SAMPLES);
        // Kept for the life of the process, as the work buffer is.
        g_pZunFxSynth = pSynth;
    });
}

int32_t ZunFxTone::NoiseAt(int32_t index)
{
    return FxSynth().m_noise[size_t(index & 0x7fff)];
}

int32_t ZunFxTone::SineAt(int32_t index)
{
    return FxSynth().m_sine[size_t(index & 0x7fff)];
}

ZunFxTone::ZunFxTone()
{
    InitTables();
}

bool ZunFxTone::Decode(zun::CheckedPacket& packet)
{
    m_pPitch = std::make_unique<ZunFxEnvelope>();
    m_pVolume = std::make_unique<ZunFxEnvelope>();
    if (!m_pPitch->Decode(packet) || !m_pVolume->Decode(packet) ||
        !DecodeEnvelopePair(packet, m_pPitchModRate, m_pPitchModDepth) ||
        !DecodeEnvelopePair(packet, m_pVolumeModRate, m_pVolumeModDepth) || !DecodeEnvelopePair(packet, m_pGateMute, m_pGatePass)) {
        return false;
    }
    for (int32_t k = 0; k < OSCILLATORS; ++k) {
        const auto volume = int32_t(packet.GetSmart());
        if (volume == 0) {
            break;
        }
        m_oscVolume[size_t(k)] = volume;
        m_oscPitch[size_t(k)] = packet.GetSignedSmart();
        m_oscDelay[size_t(k)] = int32_t(packet.GetSmart());
        if (k == OSCILLATORS - 1 && packet.GetSmart() != 0) {
            // A sixth oscillator: the tone holds five.
            return false;
        }
    }
    m_echoDelay = int32_t(packet.GetSmart());
    m_echoFeedback = int32_t(packet.GetSmart());
    m_duration = packet.GetUInt16();
    m_offset = packet.GetUInt16();
    if (packet.HasFailed() || m_duration > MAX_DURATION_MS) {
        return false;
    }
    m_pFilter = std::make_unique<ZunFxFilter>();
    m_pFilterEnvelope = std::make_unique<ZunFxEnvelope>();
    return m_pFilter->Decode(packet, *m_pFilterEnvelope);
}

int32_t ZunFxTone::Evaluate(int32_t phase, int32_t amp, int32_t form)
{
    switch (form) {
    case 1:
        return (phase & 0x4000) == 0 ? amp : Sub(0, amp);
    case 2:
        return Mul(amp, FxSynth().m_sine[size_t(phase & 0x7fff)]) >> 14;
    case 3:
        return Sub(Mul(amp, phase & 0x7fff) >> 14, amp);
    case 4:
        return Mul(FxSynth().m_noise[size_t((phase / 2607) & 0x7fff)], amp);
    default:
        return 0;
    }
}

const int32_t* ZunFxTone::Synthesize(int32_t n, int32_t duration)
{
    ZunFxSynthState& st = FxSynth();
    int32_t* work = st.m_work.data();
    n = std::clamp(n, 0, WORK_SAMPLES);
    std::fill(work, work + n, 0);
    if (duration < 10 || m_pPitch == nullptr || m_pVolume == nullptr) {
        return work;
    }
    const double r = double(n) / double(duration);
    m_pPitch->Reset();
    m_pVolume->Reset();

    const bool pitchMod = m_pPitchModRate != nullptr && m_pPitchModDepth != nullptr;
    const bool volumeMod = m_pVolumeModRate != nullptr && m_pVolumeModDepth != nullptr;
    int32_t pmRange = 0;
    int32_t pmBase = 0;
    int32_t vmRange = 0;
    int32_t vmBase = 0;
    if (pitchMod) {
        m_pPitchModRate->Reset();
        m_pPitchModDepth->Reset();
        pmRange = Trunc(double(Sub(m_pPitchModRate->m_end, m_pPitchModRate->m_start)) * 32.768 / r);
        pmBase = Trunc(double(m_pPitchModRate->m_start) * 32.768 / r);
    }
    if (volumeMod) {
        m_pVolumeModRate->Reset();
        m_pVolumeModDepth->Reset();
        vmRange = Trunc(double(Sub(m_pVolumeModRate->m_end, m_pVolumeModRate->m_start)) * 32.768 / r);
        vmBase = Trunc(double(m_pVolumeModRate->m_start) * 32.768 / r);
    }
    const double pitchSpan = double(Sub(m_pPitch->m_end, m_pPitch->m_start));
    for (size_t k = 0; k < OSCILLATORS; ++k) {
        if (m_oscVolume[k] == 0) {
            continue;
        }
        st.m_phase[k] = 0;
        st.m_delay[k] = Trunc(r * double(m_oscDelay[k]));
        st.m_volumeStep[k] = Mul(m_oscVolume[k], 16384) / 100;
        st.m_pitchStep[k] =
            Trunc(pitchSpan * (32.768 * std::pow(2.0, double(m_oscPitch[k]) * 0.008333333333333347)) / r);
        st.m_pitchBase[k] = Trunc(double(m_pPitch->m_start) * 32.768 / r);
    }

    int32_t pmPhase = 0;
    int32_t vmPhase = 0;
    const int32_t pitchForm = m_pPitch->m_form;
    for (int32_t i = 0; i < n; ++i) {
        int32_t p = m_pPitch->Step(n);
        int32_t v = m_pVolume->Step(n);
        if (pitchMod) {
            const int32_t a = m_pPitchModRate->Step(n);
            const int32_t b = m_pPitchModDepth->Step(n);
            p = Add(p, Evaluate(pmPhase, b, m_pPitchModRate->m_form) >> 1);
            pmPhase = Add(pmPhase, Add(pmBase, (Mul(a, pmRange) >> 16)));
        }
        if (volumeMod) {
            const int32_t a = m_pVolumeModRate->Step(n);
            const int32_t b = m_pVolumeModDepth->Step(n);
            v = Mul(v, Add(Evaluate(vmPhase, b, m_pVolumeModRate->m_form) >> 1, 32768)) >> 15;
            vmPhase = Add(vmPhase, Add(vmBase, Mul(a, vmRange) >> 16));
        }
        for (size_t k = 0; k < OSCILLATORS; ++k) {
            if (m_oscVolume[k] == 0) {
                continue;
            }
            const int64_t j = int64_t(i) + st.m_delay[k];
            if (j < n) {
                work[j] = Add(work[j], Evaluate(st.m_phase[k], Mul(v, st.m_volumeStep[k]) >> 15, pitchForm));
            }
            st.m_phase[k] = Add(st.m_phase[k], Add(Mul(p, st.m_pitchStep[k]) >> 16, st.m_pitchBase[k]));
        }
    }

    if (m_pGateMute != nullptr && m_pGatePass != nullptr) {
        m_pGateMute->Reset();
        m_pGatePass->Reset();
        int32_t counter = 0;
        bool muted = true;
        const int32_t span = Sub(m_pGateMute->m_end, m_pGateMute->m_start);
        for (int32_t i = 0; i < n; ++i) {
            const int32_t a = m_pGateMute->Step(n);
            const int32_t b = m_pGatePass->Step(n);
            const int32_t threshold = Add(m_pGateMute->m_start, Mul(span, muted ? a : b) >> 8);
            counter = Add(counter, 256);
            if (counter >= threshold) {
                counter = 0;
                muted = !muted;
            }
            if (muted) {
                work[i] = 0;
            }
        }
    }

    if (m_echoDelay > 0 && m_echoFeedback > 0) {
        const int32_t d = Trunc(r * double(m_echoDelay));
        if (d < n) {
            for (int32_t i = d; i < n; ++i) {
                work[i] = Add(work[i], Mul(work[i - d], m_echoFeedback) / 100);
            }
        }
    }

    if (m_pFilter != nullptr && m_pFilterEnvelope != nullptr && (m_pFilter->m_pairs[0] > 0 || m_pFilter->m_pairs[1] > 0)) {
        ApplyFilter(work, n);
    }

    for (int32_t i = 0; i < n; ++i) {
        work[i] = std::clamp(work[i], -32768, 32767);
    }
    return work;
}

namespace {

inline int32_t FxTap(int32_t x, int32_t c)
{
    return int32_t((int64_t(x) * int64_t(c)) >> 16);
}

} // namespace

void ZunFxTone::ApplyFilter(int32_t* work, int32_t n)
{
    ZunFxSynthState& st = FxSynth();
    ZunFxFilter::State& fs = st.m_filter;
    ZunFxEnvelope& env = *m_pFilterEnvelope;
    const float scale = 1.0F / 65536.0F;
    env.Reset();
    int32_t t = env.Step(n + 1);
    int32_t nff = m_pFilter->Compute(0, float(t) * scale, fs);
    int32_t nfb = m_pFilter->Compute(1, float(t) * scale, fs);
    if (nff + nfb > n) {
        return;
    }
    const auto& ff = fs.m_fixed[0];
    const auto& fb = fs.m_fixed[1];

    const int32_t warm = std::min(nfb, n - nff);
    int32_t i = 0;
    for (; i < warm; ++i) {
        int32_t y = FxTap(work[i + nff], fs.m_fixedGain);
        for (int32_t j = 0; j < nff; ++j) {
            y = Add(y, FxTap(work[i + nff - 1 - j], ff[size_t(j)]));
        }
        for (int32_t j = 0; j < i; ++j) {
            y = Sub(y, FxTap(work[i - 1 - j], fb[size_t(j)]));
        }
        work[i] = y;
        t = env.Step(n + 1);
    }

    int32_t limit = 128;
    for (;;) {
        const int32_t e = std::min(limit, n - nff);
        for (; i < e; ++i) {
            int32_t y = FxTap(work[i + nff], fs.m_fixedGain);
            for (int32_t j = 0; j < nff; ++j) {
                y = Add(y, FxTap(work[i + nff - 1 - j], ff[size_t(j)]));
            }
            for (int32_t j = 0; j < nfb; ++j) {
                y = Sub(y, FxTap(work[i - 1 - j], fb[size_t(j)]));
            }
            work[i] = y;
            t = env.Step(n + 1);
        }
        if (i >= n - nff) {
            break;
        }
        nff = m_pFilter->Compute(0, float(t) * scale, fs);
        nfb = m_pFilter->Compute(1, float(t) * scale, fs);
        limit += 128;
    }

    for (; i < n; ++i) {
        int32_t y = 0;
        for (int32_t j = i + nff - n; j < nff; ++j) {
            y = Add(y, FxTap(work[i + nff - 1 - j], ff[size_t(j)]));
        }
        for (int32_t j = 0; j < nfb; ++j) {
            y = Sub(y, FxTap(work[i - 1 - j], fb[size_t(j)]));
        }
        work[i] = y;
        env.Step(n + 1);
    }
}

} // namespace zun::tidemark::sound
