// The player's notes and voices: note on and off, the channel-wide voice
// operations, the pitch, volume and pan of a voice, and the voice step the
// mixer runs every 10 ms of output.

#include "libs/tidemark/quorl3/midi2/MidiPlayer.h"

#include "libs/tidemark/quorl3/sound/SoundGlobals.h"
#include "libs/tidemark/quorl3/sound/SoundSample.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace zun::tidemark::midi2 {

using sound::WaveStream;

namespace {

int32_t StepFrames()
{
    return sound::GetOutputRate() / 100;
}

int32_t SaturatingAdd32(int32_t a, int32_t b)
{
    return static_cast<int32_t>(std::clamp<int64_t>(int64_t(a) + b, INT_MIN, INT_MAX));
}

int32_t ClampVolume(int64_t v)
{
    return static_cast<int32_t>(std::clamp<int64_t>(v, -WaveStream::MAX_VOLUME, WaveStream::MAX_VOLUME));
}

// The level of an envelope at a clock, between its current point and the
// next; v scaled by it (64 = unity).
int64_t ApplyEnvelope(const vmk::Array<uint8_t>& envelope, int32_t point, int32_t clock, int64_t v)
{
    int64_t y = static_cast<int8_t>(envelope[point + 1]);
    if (point + 2 < static_cast<int32_t>(envelope.size())) {
        const int64_t x = envelope[point];
        const int64_t x1 = envelope[point + 2];
        const int64_t y1 = static_cast<int8_t>(envelope[point + 3]);
        if (x1 != x) {
            y += (y1 - y) * (clock - x * 256) / ((x1 - x) * 256);
        }
    }
    return (y * v + 32) >> 6;
}

// Moves an envelope's point past the positions its clock has passed;
// true when it stands on the last point.
bool AdvanceEnvelope(const vmk::Array<uint8_t>& envelope, int32_t& point, int32_t clock)
{
    const int32_t last = static_cast<int32_t>(envelope.size()) - 2;
    while (point < last && clock > (int32_t(envelope[point + 2]) << 8)) {
        point += 2;
    }
    return point == last;
}

} // namespace

int32_t MidiPlayer::VoicePan(int32_t keyPan, int32_t channelPan)
{
    if (channelPan < CENTRE) {
        return (keyPan * channelPan + 32) >> 6;
    }
    return 16384 - (((128 - keyPan) * (16384 - channelPan) + 32) >> 6);
}

void MidiPlayer::NoteOn(int32_t channel, int32_t note, int32_t velocity)
{
    ZUN_SOUND_ASSERT_WORKER();
    NoteOff(channel, note);
    Channel& ch = m_channels[channel];

    if (ch.m_flags & PORTAMENTO) {
        for (MidiVoice* v = m_mixer->FirstVoice(); v != nullptr; v = m_mixer->NextVoice(*v)) {
            if (v->m_channel != channel || !v->IsHeld()) {
                continue;
            }
            vmk::shared_ptr<MidiVoice>& old = m_noteVoices[channel][v->m_note];
            vmk::shared_ptr<MidiVoice> voice = old.get() == v ? std::move(old) : nullptr;
            old = nullptr;
            if (voice == nullptr) {
                voice = vmk::static_pointer_cast<MidiVoice>(sound::SharedPtrList::GetOwningLink(*v));
            }
            const int32_t pitch = v->m_pitchBase + static_cast<int32_t>((int64_t(v->m_glideOffset) * v->m_glideFactor) >> 12);
            v->m_pitchBase += (note - v->m_note) * 256;
            v->m_glideOffset = pitch - v->m_pitchBase;
            v->m_glideFactor = 4096;
            v->m_note = note;
            m_noteVoices[channel][note] = std::move(voice);
            return;
        }
    }

    const auto found = m_patches.find(ch.m_program);
    if (found == m_patches.end()) {
        return;
    }
    const vmk::shared_ptr<MidiPatch>& patch = found->second;
    const vmk::shared_ptr<sound::SoundSample>& sample = patch->m_samples[note];
    if (sample == nullptr) {
        return;
    }
    auto voice = vmk::make_shared<MidiVoice>();
    voice->m_channel = channel;
    voice->m_patch = patch;
    voice->m_sample = sample;
    voice->m_params = patch->m_keyParams[note];
    voice->m_exclusiveClass = patch->m_exclusiveClass[note];
    voice->m_note = note;
    voice->m_velocity = velocity;
    voice->m_noteVolume =
        static_cast<int32_t>((int64_t(velocity) * velocity * patch->m_volume * patch->m_keyVolume[note] + 1024) >> 11);
    voice->m_pan = patch->m_keyPan[note];
    voice->m_pitchBase = note * 256 - (patch->m_keyPitch[note] & 0x7fff);

    const int32_t pan = VoicePan(voice->m_pan, ch.m_pan);
    if (ch.m_sampleOffset == 0) {
        voice->m_stream = WaveStream::CreateWithPan(sample, CalcVoiceRate(*voice), CalcVoiceVolume(*voice), pan);
    } else {
        voice->m_stream = WaveStream::CreateWithPan(sample, CalcVoiceRate(*voice), 0, pan);
        if (voice->m_stream != nullptr) {
            SetVoiceSamplePosition(*voice, (patch->m_keyPitch[note] & MidiPatch::KEY_LOOPS) != 0);
        }
    }
    if (voice->m_stream != nullptr && (patch->m_keyPitch[note] & MidiPatch::KEY_LOOPS) != 0) {
        voice->m_stream->SetLoopCount(-1);
    }

    if (voice->m_exclusiveClass >= 0) {
        vmk::shared_ptr<MidiVoice>& current = m_classVoices[channel][voice->m_exclusiveClass];
        if (current != nullptr && current->IsHeld()) {
            if (m_noteVoices[channel][current->m_note] == current) {
                m_noteVoices[channel][current->m_note] = nullptr;
            }
            current->m_releaseClock = 0;
        }
        current = voice;
    }
    m_mixer->AddVoice(voice);
    m_noteVoices[channel][note] = std::move(voice);
}

void MidiPlayer::NoteOff(int32_t channel, int32_t note)
{
    ZUN_SOUND_ASSERT_WORKER();
    vmk::shared_ptr<MidiVoice> voice = std::move(m_noteVoices[channel][note]);
    m_noteVoices[channel][note] = nullptr;
    if (voice == nullptr) {
        return;
    }
    if ((m_channels[channel].m_flags & PORTAMENTO) == 0) {
        voice->m_releaseClock = 0;
        return;
    }
    // Portamento keeps the only held voice sounding, so the next note can
    // glide from it.
    for (MidiVoice* v = m_mixer->FirstVoice(); v != nullptr; v = m_mixer->NextVoice(*v)) {
        if (v != voice.get() && v->m_channel == channel && v->IsHeld()) {
            voice->m_releaseClock = 0;
            return;
        }
    }
}

void MidiPlayer::AllSoundOff(int32_t channel)
{
    ZUN_SOUND_ASSERT_WORKER();
    const int32_t fade = StepFrames();
    MidiVoice* v = m_mixer->FirstVoice();
    while (v != nullptr) {
        MidiVoice* next = m_mixer->NextVoice(*v);
        if (channel < 0 || v->m_channel == channel) {
            if (v->m_stream != nullptr) {
                v->m_stream->Stop(fade);
                if (v->m_stream->IsRamping()) {
                    m_mixer->GetReleasedMixer().AddStreamNow(v->m_stream);
                }
            }
            if (v->IsHeld() && m_noteVoices[v->m_channel][v->m_note].get() == v) {
                m_noteVoices[v->m_channel][v->m_note] = nullptr;
            }
            v->Unlink();
        }
        v = next;
    }
}

void MidiPlayer::AllNotesOff(int32_t channel)
{
    ZUN_SOUND_ASSERT_WORKER();
    for (MidiVoice* v = m_mixer->FirstVoice(); v != nullptr; v = m_mixer->NextVoice(*v)) {
        if ((channel < 0 || v->m_channel == channel) && v->IsHeld()) {
            if (m_noteVoices[v->m_channel][v->m_note].get() == v) {
                m_noteVoices[v->m_channel][v->m_note] = nullptr;
            }
            v->m_releaseClock = 0;
        }
    }
}

void MidiPlayer::EndPortamento(int32_t channel)
{
    ZUN_SOUND_ASSERT_WORKER();
    if ((m_channels[channel].m_flags & PORTAMENTO) == 0) {
        return;
    }
    for (MidiVoice* v = m_mixer->FirstVoice(); v != nullptr; v = m_mixer->NextVoice(*v)) {
        if (v->m_channel == channel && v->IsHeld() && m_noteVoices[channel][v->m_note].get() != v) {
            v->m_releaseClock = 0;
        }
    }
}

void MidiPlayer::EndRetrigger(int32_t channel)
{
    ZUN_SOUND_ASSERT_WORKER();
    if ((m_channels[channel].m_flags & RETRIGGER) == 0) {
        return;
    }
    for (MidiVoice* v = m_mixer->FirstVoice(); v != nullptr; v = m_mixer->NextVoice(*v)) {
        if (v->m_channel == channel) {
            v->m_retriggerPhase = 0;
        }
    }
}

int32_t MidiPlayer::CalcVoiceRate(const MidiVoice& voice) const
{
    const Channel& ch = m_channels[voice.m_channel];
    int64_t pitch = voice.m_pitchBase + ((int64_t(voice.m_glideOffset) * voice.m_glideFactor) >> 12) +
                    ((int64_t(ch.m_pitchBend) - 8192) * ch.m_bendRange >> 12);
    const MidiPatchParams* pParams = voice.m_params.get();
    if (pParams != nullptr && pParams->m_vibratoRate > 0 && (pParams->m_vibratoDepth > 0 || ch.m_modulation > 0)) {
        int64_t depth = pParams->m_vibratoDepth * 4;
        if (voice.m_vibratoCounter < 2 * pParams->m_vibratoDelay) {
            depth = voice.m_vibratoCounter * depth / (2 * pParams->m_vibratoDelay);
        }
        depth += ch.m_modulation >> 7;
        const float s = std::sin(static_cast<float>(voice.m_vibratoPhase & 511) * 0.012271847f);
        pitch += static_cast<int64_t>(static_cast<double>(s) * static_cast<double>(depth));
    }
    const double step = std::exp2(static_cast<double>(pitch) / 3072.0) * (double(voice.m_sample->m_sampleRate) * 256.0) /
                            sound::GetOutputRate() +
                        0.5;
    // The stream's bound keeps extreme bends and notes on high-rate samples
    // within exact arithmetic.
    if (!(step < WaveStream::MAX_PITCH)) {
        return WaveStream::MAX_PITCH;
    }
    const int32_t rate = static_cast<int32_t>(step);
    return rate < 2 ? 1 : rate;
}

int32_t MidiPlayer::CalcVoiceVolume(const MidiVoice& voice) const
{
    // 64 bits: the squared channel level times the largest note volume
    // (32759 x 256032) does not fit in 32.
    const Channel& ch = m_channels[voice.m_channel];
    int64_t v = (int64_t(ch.m_volume) * ch.m_expression + 4096) >> 13;
    v = (v * v + 16384) >> 15;
    v = (v * voice.m_noteVolume + 16384) >> 15;
    v = (v * m_mixVolume + 128) >> 8;
    const MidiPatchParams* pParams = voice.m_params.get();
    if (pParams != nullptr) {
        if (pParams->m_decayRate > 0) {
            v = static_cast<int64_t>(
                std::exp2(pParams->m_decayRate * (-voice.m_decayClock / 51200.0)) * static_cast<double>(v) + 0.5);
        }
        if (!pParams->m_volumeEnvelope.empty()) {
            v = ApplyEnvelope(pParams->m_volumeEnvelope, voice.m_envelopePoint, voice.m_envelopeClock, v);
        }
        if (voice.m_releaseClock >= 1 && !pParams->m_releaseEnvelope.empty()) {
            v = ApplyEnvelope(pParams->m_releaseEnvelope, voice.m_releasePoint, voice.m_releaseClock, v);
        }
    }
    return ClampVolume(v);
}

int32_t MidiPlayer::ClockIncrement(const MidiVoice& voice, int32_t speed)
{
    if (speed < 1) {
        return 128;
    }
    const double g =
        ((voice.m_note << 8) + ((int64_t(voice.m_glideOffset) * voice.m_glideFactor) >> 12) - 15360) *
        5.086263020833333e-6;
    const double increment = std::exp2(g * speed) * 128 + 0.5;
    return increment < INT_MAX ? static_cast<int32_t>(increment) : INT_MAX;
}

void MidiPlayer::ClearClassVoice(MidiVoice& voice)
{
    if (voice.m_exclusiveClass >= 0) {
        vmk::shared_ptr<MidiVoice>& current = m_classVoices[voice.m_channel][voice.m_exclusiveClass];
        if (current.get() == &voice) {
            current = nullptr;
        }
    }
}

bool MidiPlayer::SkipVoiceWithoutStream(MidiVoice& voice)
{
    if (voice.m_stream != nullptr) {
        return false;
    }
    if (!voice.IsHeld()) {
        ClearClassVoice(voice);
        voice.Unlink();
    }
    return true;
}

bool MidiPlayer::StepVoice(MidiVoice& voice, vmk::Array<int32_t>* pBlock, int32_t offset, int32_t count)
{
    const Channel& ch = m_channels[voice.m_channel];
    voice.m_stepLength = StepFrames();
    if (!voice.IsHeld() && (voice.m_stream == nullptr || voice.m_stream->HasEnded())) {
        ClearClassVoice(voice);
        voice.Unlink();
        return true;
    }
    if (voice.m_glideFactor >= 1) {
        const int32_t fall = static_cast<int32_t>(std::exp2(ch.m_portamentoTime * 0.0004921259842519685) * 16 + 0.5);
        voice.m_glideFactor = std::max(0, voice.m_glideFactor - fall);
    }
    voice.m_stream->SetPitch(CalcVoiceRate(voice));
    const MidiPatchParams* pParams = voice.m_params.get();
    voice.m_vibratoCounter = SaturatingAdd32(voice.m_vibratoCounter, 1);
    if (pParams != nullptr) {
        voice.m_vibratoPhase += static_cast<uint32_t>(pParams->m_vibratoRate);
    }

    bool ended = false;
    if (pParams != nullptr) {
        if (pParams->m_decayRate >= 1) {
            voice.m_decayClock = SaturatingAdd32(voice.m_decayClock, ClockIncrement(voice, pParams->m_decaySpeed));
        }
        if (!pParams->m_volumeEnvelope.empty()) {
            const auto& envelope = pParams->m_volumeEnvelope;
            voice.m_envelopeClock =
                SaturatingAdd32(voice.m_envelopeClock, ClockIncrement(voice, pParams->m_envelopeSpeed));
            ended = AdvanceEnvelope(envelope, voice.m_envelopePoint, voice.m_envelopeClock) &&
                    envelope[envelope.size() - 1] == 0;
        }
        const bool classKeeps = voice.m_exclusiveClass >= 0 &&
                                m_classVoices[voice.m_channel][voice.m_exclusiveClass].get() == &voice;
        if (!voice.IsHeld() && !pParams->m_releaseEnvelope.empty() && (ch.m_flags & SUSTAIN) == 0 && !classKeeps) {
            voice.m_releaseClock =
                SaturatingAdd32(voice.m_releaseClock, ClockIncrement(voice, pParams->m_releaseSpeed));
            ended = AdvanceEnvelope(pParams->m_releaseEnvelope, voice.m_releasePoint, voice.m_releaseClock) || ended;
        }
    }

    if (ended) {
        const vmk::shared_ptr<WaveStream> stream = voice.m_stream;
        stream->Stop(voice.m_stepLength);
        if (pBlock != nullptr && stream->m_active) {
            stream->Fill(*pBlock, offset, count);
        } else {
            stream->Skip(count);
        }
        // A held voice keeps rendering its own stream: handing it to the
        // released mixer as well would play it twice as fast.
        if (!voice.IsHeld()) {
            if (stream->IsRamping()) {
                m_mixer->GetReleasedMixer().AddStreamNow(stream);
            }
            ClearClassVoice(voice);
            voice.Unlink();
        }
        return true;
    }
    voice.m_stream->SetVolumeAndPanRamp(voice.m_stepLength, CalcVoiceVolume(voice), VoicePan(voice.m_pan, ch.m_pan));
    return false;
}

void MidiPlayer::SetVoiceSamplePosition(MidiVoice& voice, bool loops)
{
    const sound::SoundSample& sample = *voice.m_sample;
    const int64_t n = sample.GetLength();
    const int64_t o = m_channels[voice.m_channel].m_sampleOffset;
    int64_t position;
    if (loops && sample.m_bidirectional) {
        const int64_t x = static_cast<int64_t>((static_cast<uint64_t>(2 * n - sample.m_loopStart) * uint64_t(o)) >> 6);
        if (x < n * 256) {
            position = x;
        } else {
            voice.m_stream->SetReverse(true);
            position = n * 512 - 1 - x;
        }
    } else {
        position = (n * o) >> 6;
    }
    voice.m_stream->SetPosition(static_cast<int32_t>(std::clamp<int64_t>(position, -1, INT_MAX)));
}

} // namespace zun::tidemark::midi2
