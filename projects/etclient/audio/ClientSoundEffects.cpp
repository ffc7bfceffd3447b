// The client's sound effects: the queue's per-tick step (load, trim, start
// with the volume of the effect option and the distance, drop), the
// positional effects of zones and animation frames, the ambient sounds of
// the locs, and the song's return after a jingle.

#include "libs/tidemark/quorl3/sound/SoundSample.h"
#include "libs/tidemark/quorl3/sound/SoundStream.h"
#include "libs/tidemark/quorl3/sound/ZunFx.h"
#include "libs/tidemark/quorl3/xr4/Xr4.h"
#include "libs/tidemark/sv2lib/configdecoder/SeqType.h"
#include "projects/etclient/Client.h"
#include "projects/etclient/audio/ClientAudio.h"

#include <algorithm>
#include <cstdlib>

namespace zun {

namespace {

constexpr int32_t EFFECT_FULL_VOLUME = 127;
// An entry whose delay was below this when its tick came is removed.
constexpr int32_t EFFECT_LAST_DELAY = -9;
constexpr int32_t DEFAULT_AMBIENT_VOLUME = 50;

// The client's sound effects render through this when it draws the
// ambient sounds.
class ClientEffectSource final : public AmbientSounds::EffectSource {
public:
    explicit ClientEffectSource(Client& client) : m_client(client) {}
    vmk::shared_ptr<tidemark::sound::SoundSample> RenderEffect(int32_t id) override
    {
        return m_client.RenderSoundEffect(id);
    }

private:
    Client& m_client;
};

std::unique_ptr<tidemark::sound::ZunFx> LoadEffect(Client& client, int32_t id)
{
    tidemark::Xr4* pEffects = client.GetArchive(ClientAudio::SYNTHESISED_ARCHIVE);
    if (pEffects == nullptr || id < 0) {
        return nullptr;
    }
    return tidemark::sound::ZunFx::Load(*pEffects, id, 0);
}

} // namespace

int32_t Client::GetAmbientVolume() const
{
    return m_services.m_pGameOptions->GetValue("AmbientVolume", DEFAULT_AMBIENT_VOLUME);
}

vmk::shared_ptr<tidemark::sound::SoundSample> Client::RenderSoundEffect(int32_t id)
{
    const std::unique_ptr<tidemark::sound::ZunFx> pEffect = LoadEffect(*this, id);
    if (pEffect == nullptr) {
        return nullptr;
    }
    vmk::shared_ptr<tidemark::sound::SoundSample> sample = pEffect->CreateWave();
    if (sample == nullptr || sample->GetLength() == 0) {
        return nullptr;
    }
    return sample;
}

void Client::QueueAreaSound(int32_t sound, int32_t fineX, int32_t fineZ)
{
    if (sound == 0) {
        return;
    }
    // Tiles of the build area fit their bytes; a position from outside it
    // is kept to them rather than spilling into the next field.
    const uint32_t tileX = uint32_t((fineX - 64) / 128) & 0xff;
    const uint32_t tileZ = uint32_t((fineZ - 64) / 128) & 0xff;
    m_sound.GetSoundEffects().Append(sound >> 8, (sound >> 4) & 7, 0, tileX << 16 | tileZ << 8 | uint32_t(sound & 15));
}

void Client::QueueSequenceSound(const tidemark::SeqType& seq, int32_t frameIndex, int32_t fineX, int32_t fineZ)
{
    if (m_sound.GetSoundEffects().IsFull() || GetAmbientVolume() == 0) {
        return;
    }
    if (frameIndex >= 0 && frameIndex < int32_t(seq.frameSounds.size())) {
        QueueAreaSound(seq.frameSounds[size_t(frameIndex)], fineX, fineZ);
    }
}

void Client::QueueSequenceSoundByFrame(const tidemark::SeqType& seq, int32_t frame, int32_t fineX, int32_t fineZ)
{
    if (m_sound.GetSoundEffects().IsFull() || GetAmbientVolume() == 0) {
        return;
    }
    const auto found = seq.skeletalSounds.find(frame);
    if (found != seq.skeletalSounds.end()) {
        QueueAreaSound(found->second, fineX, fineZ);
    }
}

void Client::UpdateSoundEffects()
{
    SoundEffectQueue& queue = m_sound.GetSoundEffects();
    AudioService& audio = *m_services.m_pAudio;
    for (int32_t i = 0; i < queue.m_count;) {
        const auto e = size_t(i);
        const int32_t old = queue.m_delays[e];
        queue.m_delays[e] = old - 1;
        if (old < EFFECT_LAST_DELAY) {
            // Later entries move down; the same index is looked at again.
            for (size_t j = e; j + 1 < size_t(queue.m_count); ++j) {
                queue.m_ids[j] = queue.m_ids[j + 1];
                queue.m_loops[j] = queue.m_loops[j + 1];
                queue.m_delays[j] = queue.m_delays[j + 1];
                queue.m_effects[j] = std::move(queue.m_effects[j + 1]);
                queue.m_positions[j] = queue.m_positions[j + 1];
            }
            --queue.m_count;
            queue.m_effects[size_t(queue.m_count)] = nullptr;
            continue;
        }
        if (queue.m_effects[e] == nullptr) {
            std::unique_ptr<tidemark::sound::ZunFx> pLoaded = LoadEffect(*this, queue.m_ids[e]);
            if (pLoaded == nullptr) {
                // Not here yet: tried again until its delay runs out.
                ++i;
                continue;
            }
            // The trimmed leading silence (in 20 ms ticks) is waited instead.
            queue.m_delays[e] += pLoaded->CalculateDelay();
            queue.m_effects[e] = vmk::shared_ptr<tidemark::sound::ZunFx>(pLoaded.release());
        }
        if (queue.m_delays[e] >= 0) {
            ++i;
            continue;
        }
        int32_t volume = GetWaveVolume() * EFFECT_FULL_VOLUME / 100;
        const uint32_t position = queue.m_positions[e];
        bool heard = true;
        if (position != 0) {
            const int32_t range = int32_t(position & 0xff) * 128;
            const int32_t tileX = int32_t(position >> 16 & 0xff);
            const int32_t tileZ = int32_t(position >> 8 & 0xff);
            const Player* pLocal = GetLocalPlayer().get();
            const int32_t playerX = pLocal != nullptr ? pLocal->m_fineX : 0;
            const int32_t playerZ = pLocal != nullptr ? pLocal->m_fineZ : 0;
            const int32_t d = std::abs(tileX * 128 + 64 - playerX) + std::abs(tileZ * 128 + 64 - playerZ);
            if (d - 128 > range) {
                heard = false;
            } else {
                volume = range == 0 ? 0 : volume * (range - std::max(d - 128, 0)) / range;
            }
        }
        if (heard && volume >= 1) {
            audio.PlayEffect(queue.m_effects[e]->CreateWave(), volume, queue.m_loops[e] - 1);
        }
        queue.m_delays[e] = SoundEffectQueue::DONE_DELAY;
        ++i;
    }

    if (m_sound.IsJinglePlaying() && !audio.IsMusicPlaying()) {
        // The jingle is over: the song it held back comes again.
        const int32_t musicVolume = GetMidiVolume();
        if (musicVolume != 0 && m_sound.GetCurrentSong() != SONG_NONE) {
            audio.PlaySong(*this, 0, m_sound.GetCurrentSong(), musicVolume * 255 / 100);
        }
        m_sound.SetJinglePlaying(false);
    }
}

void Client::UpdateAmbientSounds()
{
    const int32_t elapsed = int32_t(uint32_t(m_cycle) - uint32_t(m_ambientSoundCycle));
    m_ambientSoundCycle = m_cycle;
    const Player* pLocal = GetLocalPlayer().get();
    if (pLocal == nullptr) {
        return;
    }
    ClientEffectSource effects(*this);
    m_ambientSounds.Update(GetCurrentLevel(), pLocal->m_fineX, pLocal->m_fineZ, std::max(elapsed, 0),
                           GetAmbientVolume(), effects, *m_services.m_pAudio);
}

void Client::AddLocSoundEmitter(int32_t level, int32_t x, int32_t z, const tidemark::LocType& type, int32_t rotation)
{
    m_ambientSounds.Add(level, x, z, type, rotation, *m_services.m_pAudio);
}

void Client::ClearLocSoundEmitters()
{
    m_ambientSounds.StopAll(*m_services.m_pAudio);
}

} // namespace zun
