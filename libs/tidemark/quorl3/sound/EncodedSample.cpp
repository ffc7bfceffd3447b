#include "libs/tidemark/quorl3/sound/EncodedSample.h"

#include "libs/tidemark/quorl3/sound/SampleSetup.h"
#include "libs/tidemark/quorl3/sound/SoundGlobals.h"
#include "libs/tidemark/quorl3/sound/SoundSample.h"
#include "libs/tidemark/quorl3/sound/WaveStream.h"
#include "libs/tidemark/quorl3/xr4/Xr4.h"
#include "libs/xr4/DataStatus.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace zun::tidemark::sound {

namespace {

// One setup a process; the sound-loading thread builds and uses it.
enum class SetupState { NONE, BUILT, REFUSED };
SetupState g_setupState = SetupState::NONE;
SampleSetup* g_pSharedSetup = nullptr;

// trunc(x * 128 + 128) clamped to 0..255, less 128. The product by 128 is
// exact, so the sum rounds once, as a fused multiply-add would (which,
// without the instruction, is a library call a sample); the conversion
// truncates, and truncation keeps a value within (0, 255) there.
int8_t ToSample(float x)
{
    const float v = x * 128.0F + 128.0F;
    // NaN compares false both ways: it becomes 0 here.
    int32_t i = 0;
    if (v >= 255.0F) {
        i = 255;
    } else if (v > 0.0F) {
        i = int32_t(v);
    }
    return int8_t(uint8_t(i ^ 0x80));
}

} // namespace

bool EncodedSample::LoadSetup(Xr4& archive)
{
    if (g_setupState == SetupState::BUILT) {
        return true;
    }
    if (g_setupState == SetupState::REFUSED) {
        return false;
    }
    vmk::shared_ptr<zun::CheckedPacket> bytes;
    const DataStatus* status = archive.GetFile(bytes, 0, 0);
    if (status == DataStatus::NOTLOADED || (status == DataStatus::READY && bytes == nullptr)) {
        return false;
    }
    auto* pSetup = new SampleSetup();
    if (status != DataStatus::READY || !pSetup->Decode(bytes->GetData(), bytes->GetSize())) {
        delete pSetup;
        g_setupState = SetupState::REFUSED;
        g_soundWarnings.Warn("the encoded-sample setup of archive %d is missing or malformed; no sampled sound plays",
                             archive.GetArchiveId());
        return false;
    }
    // Kept for the rest of the process, as samples decode with it.
    g_pSharedSetup = pSetup;
    g_setupState = SetupState::BUILT;
    return true;
}

SampleSetup* EncodedSample::GetSharedSetup()
{
    return g_pSharedSetup;
}

vmk::shared_ptr<EncodedSample> EncodedSample::Load(Xr4& archive, int32_t group, int32_t file)
{
    vmk::shared_ptr<zun::CheckedPacket> bytes;
    if (!LoadSetup(archive)) {
        // Have the sample's group ready for when the setup arrives.
        archive.GetFile(bytes, group, file, nullptr, true);
        return nullptr;
    }
    if (archive.GetFile(bytes, group, file) != DataStatus::READY || bytes == nullptr) {
        return nullptr;
    }
    auto sample = vmk::make_shared<EncodedSample>(*bytes, *g_pSharedSetup);
    if (!sample->IsValid()) {
        g_soundWarnings.Warn("encoded sample %d/%d of archive %d is malformed; it is not played", group, file,
                             archive.GetArchiveId());
        return nullptr;
    }
    return sample;
}

EncodedSample::EncodedSample(zun::CheckedPacket& file, SampleSetup& setup) : m_pSetup(&setup)
{
    m_sampleRate = file.GetInt32();
    m_sampleCount = file.GetInt32();
    m_loopStart = file.GetInt32();
    const int32_t loopEnd = file.GetInt32();
    m_bidirectional = loopEnd < 0;
    m_loopEnd = loopEnd < 0 ? ~loopEnd : loopEnd;
    const int32_t packets = file.GetInt32();
    if (file.HasFailed() || m_sampleRate < MIN_RATE || m_sampleRate > MAX_RATE || m_sampleCount < 0 ||
        m_sampleCount > WaveStream::MAX_SAMPLE_LENGTH || packets < 0 || uint64_t(packets) > file.GetRemaining()) {
        return;
    }
    m_packets.resize(size_t(packets));
    for (std::vector<uint8_t>& packet : m_packets) {
        uint64_t length = 0;
        uint8_t byte = 0;
        do {
            byte = file.GetUInt8();
            length += byte;
        } while (byte == 255 && !file.HasFailed());
        if (file.HasFailed() || length > file.GetRemaining()) {
            return;
        }
        packet.resize(size_t(length));
        file.GetBytes(packet.data(), length);
    }
    m_valid = !file.HasFailed() && setup.IsValid();
}

vmk::shared_ptr<SoundSample> EncodedSample::ToSoundSample(vmk::Array<int32_t>& budget)
{
    const bool budgeted = !budget.empty();
    if (budgeted && budget[0] < 1) {
        return nullptr;
    }
    if (!m_started) {
        m_started = true;
        m_previousSize = 0;
        m_previous.assign(size_t(m_pSetup->m_blockSizes[1]), 0.0F);
        m_bytes.Resize(uint64_t(m_sampleCount), vmk::Array<int8_t>::ALLOW_REALLOCATION);
        m_outputPos = 0;
        m_nextPacket = 0;
    }
    while (m_nextPacket < int32_t(m_packets.size())) {
        if (budgeted && budget[0] < 1) {
            return nullptr;
        }
        DecodePacket(m_nextPacket);
        const int32_t k = std::min(m_sampleCount - m_outputPos, int32_t(m_output.size()));
        int8_t* dst = m_bytes.data() + m_outputPos;
        for (int32_t i = 0; i < k; ++i) {
            dst[i] = ToSample(m_output[size_t(i)]);
        }
        m_outputPos += k;
        if (budgeted) {
            budget[0] -= k;
        }
        ++m_nextPacket;
    }
    std::vector<float>().swap(m_previous);
    return vmk::make_shared<SoundSample>(m_sampleRate, std::move(m_bytes), m_loopStart, m_loopEnd, m_bidirectional);
}

void EncodedSample::DecodePacket(int32_t p)
{
    m_output.clear();
    SampleSetup& s = *m_pSetup;
    const std::vector<uint8_t>& packet = m_packets[size_t(p)];
    s.SetReader(packet.data(), packet.size());
    s.ReadBit(); // packet type, not looked at
    const auto mode = int32_t(s.ReadBits(ILog(uint32_t(s.m_modeBlockFlags.size() - 1))));
    if (s.IsPastEnd() || mode >= int32_t(s.m_modeBlockFlags.size())) {
        return; // dropped
    }
    const int32_t flag = s.m_modeBlockFlags[size_t(mode)];
    const int32_t n = s.m_blockSizes[size_t(flag)];
    const int32_t shortSize = s.m_blockSizes[0];
    int32_t leftStart = 0;
    int32_t leftEnd = n / 2;
    int32_t leftSize = n / 2;
    int32_t rightStart = n / 2;
    int32_t rightEnd = n;
    int32_t rightSize = n / 2;
    if (flag != 0) {
        const bool previousLong = s.ReadBit() != 0;
        const bool nextLong = s.ReadBit() != 0;
        if (!previousLong) {
            leftStart = n / 4 - shortSize / 4;
            leftEnd = n / 4 + shortSize / 4;
            leftSize = shortSize / 2;
        }
        if (!nextLong) {
            rightStart = 3 * n / 4 - shortSize / 4;
            rightEnd = 3 * n / 4 + shortSize / 4;
            rightSize = shortSize / 2;
        }
    }
    const Mapping& mapping = s.m_mappings[size_t(s.m_modeMappings[size_t(mode)])];
    Floor& floor = s.m_floors[size_t(mapping.m_floors[size_t(mapping.m_multiplex)])];
    float* v = s.m_work.data();
    const Floor::Result floorResult = floor.DecodePacket(s, s.m_codebooks);
    if (floorResult == Floor::Result::DROPPED) {
        return;
    }
    const bool used = floorResult == Floor::Result::USED;
    for (int32_t submap = 0; submap < mapping.m_submaps; ++submap) {
        Residue& residue = s.m_residues[size_t(mapping.m_residues[size_t(submap)])];
        if (residue.DecodePacket(s, s.m_codebooks, v, n / 2, !used) == Residue::Result::DROPPED) {
            return;
        }
    }
    if (used) {
        floor.ApplyCurve(v, n / 2);
        s.InverseMdct(v, flag);
        const std::vector<float>& left = s.RisingWindow(leftSize);
        for (int32_t i = 0; i < leftEnd - leftStart; ++i) {
            v[leftStart + i] *= left[size_t(i)];
        }
        // The falling half is the rising one read backwards.
        const std::vector<float>& right = s.RisingWindow(rightSize);
        for (int32_t i = 0; i < rightEnd - rightStart; ++i) {
            v[rightStart + i] *= right[size_t(rightSize - 1 - i)];
        }
    } else {
        std::fill(v + n / 2, v + n, 0.0F);
    }

    if (m_previousSize != 0) {
        m_output.assign(size_t((m_previousSize + n) / 4), 0.0F);
        float* out = m_output.data();
        if (!m_previousSilent) {
            // Window flags that do not match the neighbouring block (damaged
            // data) would overlap past the result: only the result is added to.
            const float* prev = m_previous.data() + m_previousSize / 2;
            const int32_t overlap = std::min(m_previousRightOverlap, int32_t(m_output.size()));
            for (int32_t i = 0; i < overlap; ++i) {
                out[i] += prev[i];
            }
        }
        if (used) {
            const int32_t count = std::min(n / 2 - leftStart, int32_t(m_output.size()));
            float* tail = out + m_output.size() - size_t(count);
            const float* from = v + n / 2 - count;
            for (int32_t i = 0; i < count; ++i) {
                tail[i] += from[i];
            }
        }
    }
    s.m_work.swap(m_previous);
    m_previousSize = n;
    m_previousRightOverlap = rightEnd - n / 2;
    m_previousSilent = !used;
}

} // namespace zun::tidemark::sound
