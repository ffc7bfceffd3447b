#include "projects/etclient/audio/ClientAudio.h"

#include "libs/tidemark/etrendercore/ETRenderCore.h"
#include "libs/tidemark/quorl3/midi2/MidiManager.h"
#include "libs/tidemark/quorl3/midi2/MidiPlayer.h"
#include "libs/tidemark/quorl3/sound/Decimator.h"
#include "libs/tidemark/quorl3/sound/KVRPCMPlayer.h"
#include "libs/tidemark/quorl3/sound/PCMPlayer.h"
#include "libs/tidemark/quorl3/sound/SoundContentLoaders.h"
#include "libs/tidemark/quorl3/sound/SoundMixer.h"
#include "libs/tidemark/quorl3/sound/SoundSample.h"
#include "libs/tidemark/quorl3/sound/WaveStream.h"
#include "libs/tidemark/quorl3/xr4/Xr4.h"
#include "libs/vmk/Assert.h"
#include "projects/etclient/Client.h"

namespace zun {

ClientAudio::ClientAudio(tidemark::ETRenderCore* pCore) : m_pCore(pCore)
{
    if (m_pCore != nullptr) {
        tidemark::sound::PCMPlayer::SetFactory(
            vmk::make_unique<tidemark::sound::KVRPCMPlayer::Factory>(*m_pCore));
    }
    tidemark::sound::InstallSoundContentLoaders();
}

ClientAudio::~ClientAudio()
{
    // The output player's task fills the tree: it stops first.
    m_pOutput = nullptr;
    if (m_music != nullptr) {
        tidemark::midi2::MidiManager::Shutdown();
    }
    m_root = nullptr;
    m_effects = nullptr;
    m_music = nullptr;
    if (m_pCore != nullptr) {
        // The factory's players would play through a core that may go next.
        tidemark::sound::PCMPlayer::SetFactory(nullptr);
    }
}

bool ClientAudio::HasMusic() const
{
    return m_music != nullptr && tidemark::midi2::MidiManager::IsReady();
}

void ClientAudio::SetMusicVolume(int32_t volume)
{
    if (HasMusic()) {
        tidemark::midi2::MidiManager::SetVolume(volume);
    }
}

void ClientAudio::UpdateFade()
{
    if (HasMusic()) {
        tidemark::midi2::MidiManager::UpdateFade();
    }
}

void ClientAudio::FadeOut(int32_t count)
{
    // A logout may come before the loading stage set the music up.
    if (HasMusic()) {
        tidemark::midi2::MidiManager::FadeOut(count);
    }
}

void ClientAudio::StopPlayers()
{
    if (m_pOutput != nullptr) {
        m_pOutput->Stop();
    }
}

void ClientAudio::SetUp(Client& client)
{
    tidemark::Xr4* pPatches = client.GetArchive(PATCH_ARCHIVE);
    tidemark::Xr4* pSampled = client.GetArchive(SAMPLED_ARCHIVE);
    tidemark::Xr4* pSynthesised = client.GetArchive(SYNTHESISED_ARCHIVE);
    ZUN_ASSERT_MSG(pPatches != nullptr && pSampled != nullptr && pSynthesised != nullptr, "m_data != nullptr");

    // A second set-up replaces everything: the old player's task stops
    // before its tree goes.
    m_pOutput = nullptr;
    tidemark::sound::PCMPlayer::SetOutputFormat(OUTPUT_RATE, !client.IsLowMemory());
    m_music = vmk::make_shared<tidemark::midi2::MidiPlayer>();
    m_music->SetChannelProgram(PERCUSSION_CHANNEL, PERCUSSION_PROGRAM);
    tidemark::midi2::MidiManager::Init(*pPatches, *pSampled, *pSynthesised, m_music);
    if (m_pCore != nullptr) {
        m_pOutput = tidemark::sound::PCMPlayer::Create(0, OUTPUT_BUFFER_FRAMES);
    }
    m_effects = vmk::make_shared<tidemark::sound::SoundMixer>();
    m_root = vmk::make_shared<tidemark::sound::SoundMixer>();
    m_root->AddStream(m_music);
    m_root->AddStream(m_effects);
    if (m_pOutput != nullptr) {
        m_pOutput->SetInput(m_root);
    }
    m_pDecimator =
        vmk::make_unique<tidemark::sound::Decimator>(OUTPUT_RATE, tidemark::sound::PCMPlayer::GetOutputRate());
}

void ClientAudio::UpdateOnDraw(bool paused)
{
    if (m_pOutput != nullptr) {
        m_pOutput->SetPaused(paused ? 1 : 0);
    }
    if (!HasMusic()) {
        return;
    }
    // No jingles play yet, so the music follows the application alone.
    m_music->SetPaused(paused ? 1 : 0);
    tidemark::midi2::MidiManager::Update();
}

void ClientAudio::SetOutputPaused(bool paused)
{
    if (m_pOutput != nullptr) {
        m_pOutput->SetPaused(paused ? 1 : 0);
    }
}

void ClientAudio::PlayTitleSong(Client& client, int32_t volume)
{
    ZUN_ASSERT_MSG(m_music != nullptr, "m_pMidi != nullptr");
    tidemark::Xr4* pSongs = client.GetArchive(MUSIC_ARCHIVE);
    ZUN_ASSERT_MSG(pSongs != nullptr, "m_data != nullptr");
    tidemark::midi2::MidiManager::PlaySongByName(TITLE_SONG_FADE, *pSongs, TITLE_SONG_GROUP, "", volume, true);
}

void ClientAudio::StopSong()
{
    if (HasMusic()) {
        tidemark::midi2::MidiManager::Stop();
    }
}

void ClientAudio::PlaySong(Client& client, int32_t fade, int32_t group, int32_t volume)
{
    // The server can name a song before the loading stage set the music up,
    // or after the archives went: nothing plays then.
    tidemark::Xr4* pSongs = client.GetArchive(MUSIC_ARCHIVE);
    if (HasMusic() && pSongs != nullptr) {
        tidemark::midi2::MidiManager::PlaySongWithFade(fade, pSongs, group, 0, volume, false);
    }
}

void ClientAudio::PlayJingle(Client& client, int32_t group, int32_t volume)
{
    tidemark::Xr4* pJingles = client.GetArchive(JINGLE_ARCHIVE);
    if (HasMusic() && pJingles != nullptr) {
        tidemark::midi2::MidiManager::PlaySong(pJingles, group, 0, volume, false);
    }
}

bool ClientAudio::IsMusicPlaying() const
{
    return HasMusic() && tidemark::midi2::MidiManager::IsPlaying();
}

vmk::shared_ptr<tidemark::sound::SoundStream>
ClientAudio::PlayEffect(const vmk::shared_ptr<tidemark::sound::SoundSample>& sample, int32_t volume, int32_t loops)
{
    // Effects come before the loading stage set the mixer up only in tests
    // of the client's logic; nothing plays then.
    if (m_effects == nullptr || m_pDecimator == nullptr || sample == nullptr || sample->GetLength() == 0) {
        return nullptr;
    }
    sample->Resample(*m_pDecimator);
    vmk::shared_ptr<tidemark::sound::WaveStream> stream = tidemark::sound::WaveStream::Create(sample, 100, volume);
    if (stream == nullptr) {
        return nullptr;
    }
    stream->SetLoopCount(loops);
    m_effects->AddStream(stream);
    return stream;
}

void ClientAudio::SetEffectVolume(const vmk::shared_ptr<tidemark::sound::SoundStream>& stream, int32_t volume)
{
    // Every effect stream of this mixer is a wave stream; the mixer's thread
    // takes the volume at its next fill.
    if (stream != nullptr) {
        vmk::static_pointer_cast<tidemark::sound::WaveStream>(stream)->SetPendingVolume(volume);
    }
}

void ClientAudio::StopEffect(const vmk::shared_ptr<tidemark::sound::SoundStream>& stream)
{
    if (m_effects != nullptr && stream != nullptr) {
        m_effects->RemoveStream(stream);
    }
}

bool ClientAudio::IsEffectPlaying(const vmk::shared_ptr<tidemark::sound::SoundStream>& stream) const
{
    return stream != nullptr && !vmk::static_pointer_cast<tidemark::sound::WaveStream>(stream)->HasEnded();
}

} // namespace zun
