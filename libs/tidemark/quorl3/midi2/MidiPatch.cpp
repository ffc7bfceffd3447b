#include "libs/tidemark/quorl3/midi2/MidiPatch.h"

#include "libs/tidemark/quorl3/sound/SoundSample.h"
#include "libs/vmk/Containers.h"

#include <climits>

namespace zun::tidemark::midi2 {

namespace {

using Runs = vmk::vector<int8_t>;

// A run list: nonzero lengths ended by a zero byte.
Runs ReadRuns(zun::CheckedPacket& p)
{
    Runs runs;
    for (;;) {
        const uint8_t b = p.GetUInt8();
        if (b == 0 || p.HasFailed()) {
            return runs;
        }
        runs.push_back(static_cast<int8_t>(b));
    }
}

// Walks the runs of a list over the keys it counts. After the listed runs
// one final run goes on to the end; a negative length never ends.
class RunWalk {
public:
    explicit RunWalk(const Runs& runs) : m_runs(runs) { Enter(); }
    // The run of the next counted key, and whether the key starts it.
    int32_t Run() const { return m_run; }
    bool Starts() const { return m_starts; }
    void Advance()
    {
        m_starts = false;
        if (m_left > 0 && --m_left == 0) {
            ++m_run;
            Enter();
        }
    }

private:
    void Enter()
    {
        m_starts = true;
        m_left = m_run < static_cast<int32_t>(m_runs.size()) ? m_runs[m_run] : -1;
    }
    const Runs& m_runs;
    int32_t m_run = 0;
    int32_t m_left = 0;
    bool m_starts = true;
};

int32_t IntDivideBiased(int32_t n, int32_t d)
{
    return n >= 0 ? n / d : (n - 1) / d + 1;
}

// The factor of each key from a curve of (position, level) points; false for
// a position outside the keys.
bool CurveFactors(const vmk::vector<int8_t>& x, const vmk::vector<int8_t>& y, bool doubled,
                  std::array<int32_t, MidiPatch::KEYS>& factor)
{
    const size_t n = x.size();
    for (size_t i = 0; i < n; ++i) {
        if (x[i] < 0) {
            return false;
        }
    }
    auto level = [&](size_t i) { return doubled ? 2 * int32_t(y[i]) : int32_t(y[i]); };
    for (int32_t k = 0; k < x[0]; ++k) {
        factor[k] = level(0);
    }
    for (size_t i = 1; i < n; ++i) {
        const int32_t x0 = x[i - 1];
        const int32_t dx = x[i] - x0;
        for (int32_t k = x0; k < x[i]; ++k) {
            factor[k] = IntDivideBiased(level(i - 1) * dx + (dx >> 1) + (k - x0) * (level(i) - level(i - 1)), dx);
        }
    }
    for (int32_t k = x[n - 1]; k < MidiPatch::KEYS; ++k) {
        factor[k] = level(n - 1);
    }
    return true;
}

// Curve points: the levels come first in the file, the positions later.
bool ReadCurvePositions(zun::CheckedPacket& p, vmk::vector<int8_t>& x)
{
    if (x.empty()) {
        return true;
    }
    x[0] = p.GetInt8();
    for (size_t i = 1; i < x.size(); ++i) {
        x[i] = static_cast<int8_t>(x[i - 1] + p.GetUInt8() + 1);
    }
    return !p.HasFailed();
}

} // namespace

bool MidiPatch::Decode(const uint8_t* pBytes, uint64_t size)
{
    zun::CheckedPacket p(pBytes, size);

    const Runs classRuns = ReadRuns(p);
    const uint64_t classBlock = p.GetPos();
    p.Skip(classRuns.size() + 1);
    const Runs panRuns = ReadRuns(p);
    const uint64_t panBlock = p.GetPos();
    p.Skip(panRuns.size() + 1);
    const Runs paramRuns = ReadRuns(p);
    if (p.HasFailed()) {
        return false;
    }

    // The set of each parameter run (nP listed runs and the final one).
    const int32_t nP = static_cast<int32_t>(paramRuns.size());
    vmk::vector<int32_t> runSet(nP + 1, 0);
    int32_t setCount = 1;
    if (nP >= 1) {
        runSet[1] = 1;
        setCount = 2;
    }
    for (int32_t i = 2; i <= nP; ++i) {
        const int32_t b = p.GetUInt8();
        if (b == 0) {
            runSet[i] = setCount++;
        } else {
            runSet[i] = b <= runSet[i - 1] ? b - 1 : b;
        }
    }
    for (int32_t i = 0; i <= nP; ++i) {
        if (runSet[i] >= setCount) {
            return false;
        }
    }

    vmk::vector<vmk::shared_ptr<MidiPatchParams>> sets(setCount);
    vmk::vector<int32_t> volumePoints(setCount), releasePoints(setCount);
    for (int32_t s = 0; s < setCount; ++s) {
        sets[s] = vmk::make_shared<MidiPatchParams>();
        volumePoints[s] = p.GetUInt8();
        releasePoints[s] = p.GetUInt8();
        if (volumePoints[s] > 0) {
            sets[s]->m_volumeEnvelope.Resize(2 * volumePoints[s], 0);
        }
        if (releasePoints[s] > 0) {
            sets[s]->m_releaseEnvelope.Resize(2 * releasePoints[s] + 2, 0);
            sets[s]->m_releaseEnvelope[1] = 64;
        }
    }
    const int32_t volumeCurvePoints = p.GetUInt8();
    const int32_t panCurvePoints = p.GetUInt8();
    const Runs sampleRuns = ReadRuns(p);
    if (p.HasFailed()) {
        return false;
    }

    // Pitch: running 16-bit sums of the low and high deltas.
    {
        uint32_t low = 0;
        for (int k = 0; k < KEYS; ++k) {
            low += p.GetUInt8();
            m_keyPitch[k] = static_cast<uint16_t>(low);
        }
        uint32_t high = 0;
        for (int k = 0; k < KEYS; ++k) {
            high += p.GetUInt8();
            m_keyPitch[k] = static_cast<uint16_t>(m_keyPitch[k] + 256 * high);
        }
    }

    // Sample id words: all keys, sample runs.
    m_sampleIds.Resize(KEYS, 0);
    {
        RunWalk walk(sampleRuns);
        uint32_t word = 0;
        for (int k = 0; k < KEYS; ++k) {
            if (walk.Starts()) {
                word = p.GetVarInt();
            }
            m_sampleIds[k] = word;
            m_keyPitch[k] = static_cast<uint16_t>(m_keyPitch[k] + (((word - 1) & 2) << 14));
            walk.Advance();
        }
    }

    // Class, pan and parameter set: sounding keys only, each from its own
    // block or table.
    {
        zun::CheckedPacket classes(pBytes + classBlock, classRuns.size() + 1);
        zun::CheckedPacket pans(pBytes + panBlock, panRuns.size() + 1);
        RunWalk classWalk(classRuns), panWalk(panRuns), paramWalk(paramRuns);
        int8_t cls = 0;
        uint8_t pan = 0;
        for (int k = 0; k < KEYS; ++k) {
            if (m_sampleIds[k] == 0) {
                continue;
            }
            if (classWalk.Starts()) {
                cls = static_cast<int8_t>(classes.GetUInt8() - 1);
            }
            if (panWalk.Starts()) {
                pan = static_cast<uint8_t>(pans.GetUInt8() * 4 + 64);
            }
            m_exclusiveClass[k] = cls;
            m_keyPan[k] = pan;
            m_keyParams[k] = sets[runSet[paramWalk.Run()]];
            classWalk.Advance();
            panWalk.Advance();
            paramWalk.Advance();
        }
    }

    // Key volume: all keys, sample runs; a value only for runs that start
    // with a sample.
    {
        RunWalk walk(sampleRuns);
        uint8_t volume = 0;
        for (int k = 0; k < KEYS; ++k) {
            if (walk.Starts() && static_cast<int32_t>(m_sampleIds[k]) > 0) {
                volume = static_cast<uint8_t>(p.GetUInt8() + 1);
            }
            m_keyVolume[k] = static_cast<int8_t>(volume);
            walk.Advance();
        }
    }
    m_volume = p.GetUInt8() + 1;

    for (int32_t s = 0; s < setCount; ++s) {
        auto& volumeEnvelope = sets[s]->m_volumeEnvelope;
        for (int32_t i = 0; i < volumePoints[s]; ++i) {
            volumeEnvelope[2 * i + 1] = p.GetUInt8();
        }
        auto& release = sets[s]->m_releaseEnvelope;
        for (int32_t i = 1; i < releasePoints[s]; ++i) {
            release[2 * i + 1] = p.GetUInt8();
        }
    }
    vmk::vector<int8_t> volumeX(volumeCurvePoints), volumeY(volumeCurvePoints);
    vmk::vector<int8_t> panX(panCurvePoints), panY(panCurvePoints);
    for (auto& y : volumeY) {
        y = p.GetInt8();
    }
    for (auto& y : panY) {
        y = p.GetInt8();
    }
    for (int32_t s = 0; s < setCount; ++s) {
        auto& release = sets[s]->m_releaseEnvelope;
        for (int32_t i = 1; i <= releasePoints[s]; ++i) {
            release[2 * i] = static_cast<uint8_t>(release[2 * i - 2] + p.GetUInt8() + 1);
        }
    }
    for (int32_t s = 0; s < setCount; ++s) {
        auto& volumeEnvelope = sets[s]->m_volumeEnvelope;
        for (int32_t i = 1; i < volumePoints[s]; ++i) {
            volumeEnvelope[2 * i] = static_cast<uint8_t>(volumeEnvelope[2 * i - 2] + p.GetUInt8() + 1);
        }
    }
    if (!ReadCurvePositions(p, volumeX)) {
        return false;
    }
    if (!volumeX.empty()) {
        std::array<int32_t, KEYS> factor{};
        if (!CurveFactors(volumeX, volumeY, false, factor)) {
            return false;
        }
        for (int k = 0; k < KEYS; ++k) {
            m_keyVolume[k] = static_cast<int8_t>((factor[k] * m_keyVolume[k] + 32) >> 6);
        }
    }
    if (!ReadCurvePositions(p, panX)) {
        return false;
    }
    if (!panX.empty()) {
        std::array<int32_t, KEYS> factor{};
        if (!CurveFactors(panX, panY, true, factor)) {
            return false;
        }
        for (int k = 0; k < KEYS; ++k) {
            const int32_t pan = m_keyPan[k] + factor[k];
            m_keyPan[k] = static_cast<uint8_t>(pan < 0 ? 0 : pan > 127 ? 128 : pan);
        }
    }
    for (auto& set : sets) {
        set->m_decayRate = p.GetUInt8();
    }
    for (int32_t s = 0; s < setCount; ++s) {
        MidiPatchParams& set = *sets[s];
        if (volumePoints[s] > 0) {
            set.m_envelopeSpeed = p.GetUInt8();
        }
        if (releasePoints[s] > 0) {
            set.m_releaseSpeed = p.GetUInt8();
        }
        if (set.m_decayRate > 0) {
            set.m_decaySpeed = p.GetUInt8();
        }
    }
    for (auto& set : sets) {
        set->m_vibratoRate = p.GetUInt8();
    }
    for (auto& set : sets) {
        if (set->m_vibratoRate > 0) {
            set->m_vibratoDepth = p.GetUInt8();
        }
    }
    for (auto& set : sets) {
        if (set->m_vibratoDepth > 0) {
            set->m_vibratoDelay = p.GetUInt8();
        }
    }
    return !p.HasFailed();
}

} // namespace zun::tidemark::midi2
