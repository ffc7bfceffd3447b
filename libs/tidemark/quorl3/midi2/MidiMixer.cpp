#include "libs/tidemark/quorl3/midi2/MidiMixer.h"

#include "libs/tidemark/quorl3/midi2/MidiPlayer.h"
#include "libs/tidemark/quorl3/sound/SoundGlobals.h"

#include <algorithm>

namespace zun::tidemark::midi2 {

using sound::WaveStream;

namespace {

// The PCM player's culling leaves some voices' streams inactive: those only
// advance.
void Render(WaveStream& stream, vmk::Array<int32_t>& block, int32_t offset, int32_t count)
{
    if (stream.m_active) {
        stream.Fill(block, offset, count);
    } else {
        stream.Skip(count);
    }
}

} // namespace

MidiMixer::MidiMixer(MidiPlayer& player) : m_player(player)
{
    ZUN_SOUND_ASSERT_MAIN();
    m_pCursor = m_voices.GetSentinel();
}

MidiMixer::~MidiMixer() = default;

void MidiMixer::AddVoice(const vmk::shared_ptr<MidiVoice>& voice)
{
    m_voices.PushBack(voice);
}

vmk::shared_ptr<sound::SoundStream> MidiMixer::FirstSubStream()
{
    m_pCursor = m_voices.GetFirst();
    return NextSubStream();
}

vmk::shared_ptr<sound::SoundStream> MidiMixer::NextSubStream()
{
    while (MidiVoice* pVoice = VoiceAt(m_pCursor)) {
        m_pCursor = pVoice->GetNext();
        if (pVoice->m_stream != nullptr) {
            return pVoice->m_stream;
        }
    }
    m_pCursor = m_voices.GetSentinel();
    return nullptr;
}

void MidiMixer::Fill(vmk::Array<int32_t>& block, int32_t offset, int32_t count)
{
    ZUN_SOUND_ASSERT_WORKER();
    m_released.Fill(block, offset, count);
    Run(&block, offset, count);
}

void MidiMixer::Skip(int32_t count)
{
    ZUN_SOUND_ASSERT_WORKER();
    m_released.Skip(count);
    Run(nullptr, 0, count);
}

void MidiMixer::Run(vmk::Array<int32_t>* pBlock, int32_t offset, int32_t count)
{
    // The culling walk's cursor may point at a voice that leaves below.
    m_pCursor = m_voices.GetSentinel();
    MidiVoice* pVoice = FirstVoice();
    while (pVoice != nullptr) {
        MidiVoice* pNext = NextVoice(*pVoice);
        MidiVoice& v = *pVoice;
        pVoice = pNext;
        if (m_player.SkipVoiceWithoutStream(v)) {
            continue;
        }
        int32_t p = offset;
        int32_t n = count;
        for (;;) {
            if (n <= v.m_stepLength) {
                if (pBlock != nullptr) {
                    RenderVoice(v, *pBlock, p, n, p + n);
                } else {
                    SkipVoice(v, n);
                }
                v.m_stepLength -= n;
                break;
            }
            const int32_t run = std::max(0, v.m_stepLength);
            if (pBlock != nullptr) {
                RenderVoice(v, *pBlock, p, run, p + n);
            } else {
                SkipVoice(v, run);
            }
            p += run;
            n -= run;
            if (m_player.StepVoice(v, pBlock, p, n)) {
                break;
            }
        }
    }
}

vmk::shared_ptr<WaveStream> MidiMixer::RestartStream(MidiVoice& v, int32_t fadeFrames, bool crossFade)
{
    const WaveStream& old = *v.m_stream;
    const MidiPlayer::Channel& ch = m_player.GetChannel(v.m_channel);
    const bool loops = (v.m_patch->m_keyPitch[v.m_note] & MidiPatch::KEY_LOOPS) != 0;
    vmk::shared_ptr<WaveStream> stream;
    if (ch.m_sampleOffset == 0) {
        stream = WaveStream::CreateWithPan(v.m_sample, old.GetPitch(), old.GetVolume(), old.GetPan());
    } else {
        stream = WaveStream::CreateWithPan(v.m_sample, old.GetPitch(), 0, old.GetPan());
        if (stream == nullptr) {
            return nullptr;
        }
        const vmk::shared_ptr<WaveStream> current = std::move(v.m_stream);
        v.m_stream = stream;
        m_player.SetVoiceSamplePosition(v, loops);
        v.m_stream = current;
        if (crossFade) {
            stream->SetVolumeRamp(fadeFrames, old.GetVolume());
        }
    }
    if (stream != nullptr && loops) {
        stream->SetLoopCount(-1);
    }
    return stream;
}

void MidiMixer::RenderVoice(MidiVoice& v, vmk::Array<int32_t>& block, int32_t offset, int32_t count, int32_t end)
{
    const MidiPlayer::Channel& ch = m_player.GetChannel(v.m_channel);
    if ((ch.m_flags & MidiPlayer::RETRIGGER) == 0 || !v.IsHeld()) {
        Render(*v.m_stream, block, offset, count);
        return;
    }
    const int32_t rate = sound::GetOutputRate();
    const int32_t f = std::max(1, ch.m_retriggerRate / rate);
    const int32_t limit = f + 0xFFFFF;
    int32_t n = (limit - v.m_retriggerPhase) / f;
    while (n <= count) {
        Render(*v.m_stream, block, offset, n);
        v.m_retriggerPhase += n * f - 0x100000;
        const int32_t fade = std::min(0x40000 / f, rate / 100);
        vmk::shared_ptr<WaveStream> stream = RestartStream(v, fade, true);
        if (stream == nullptr) {
            offset += n;
            count -= n;
            break;
        }
        vmk::shared_ptr<WaveStream> old = std::exchange(v.m_stream, std::move(stream));
        old->Stop(fade);
        offset += n;
        Render(*old, block, offset, end - offset);
        if (old->IsRamping()) {
            m_released.AddStreamNow(old);
        }
        count -= n;
        n = (limit - v.m_retriggerPhase) / f;
    }
    v.m_retriggerPhase += count * f;
    Render(*v.m_stream, block, offset, count);
}

void MidiMixer::SkipVoice(MidiVoice& v, int32_t count)
{
    const MidiPlayer::Channel& ch = m_player.GetChannel(v.m_channel);
    if ((ch.m_flags & MidiPlayer::RETRIGGER) != 0 && v.IsHeld()) {
        const int32_t f = std::max(1, ch.m_retriggerRate / sound::GetOutputRate());
        const int32_t limit = f + 0xFFFFF;
        const int32_t n = (limit - v.m_retriggerPhase) / f;
        v.m_retriggerPhase = static_cast<int32_t>((int64_t(v.m_retriggerPhase) + int64_t(count) * f) & 0xFFFFF);
        if (n <= count) {
            vmk::shared_ptr<WaveStream> stream = RestartStream(v, 0, false);
            if (stream != nullptr) {
                v.m_stream = std::move(stream);
                count = v.m_retriggerPhase / f;
            }
        }
    }
    v.m_stream->Skip(count);
}

} // namespace zun::tidemark::midi2
