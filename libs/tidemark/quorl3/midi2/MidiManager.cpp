#include "libs/tidemark/quorl3/midi2/MidiManager.h"

#include "libs/hal/system/callstack/ErrorInfo.h"
#include "libs/tidemark/quorl3/midi2/MidiPlayerControl.h"
#include "libs/tidemark/quorl3/sound/SampleBank.h"
#include "libs/tidemark/quorl3/sound/SoundGlobals.h"
#include "libs/tidemark/quorl3/xr4/Xr4.h"
#include "libs/vmk/Assert.h"
#include "libs/xr4/DataStatus.h"

#include <algorithm>

namespace zun::tidemark::midi2::MidiManager {

namespace {

struct Request {
    Xr4* m_pArchive = nullptr;
    int32_t m_group = -1;
    int32_t m_file = -1;
    int32_t m_volume = 0;
    int32_t m_fade = 0;
    bool m_loop = false;
};

struct Module {
    Xr4* m_pPatches = nullptr;
    Xr4* m_pSampled = nullptr;
    Xr4* m_pSynthesised = nullptr;
    vmk::shared_ptr<MidiPlayerControl> m_player;
    State m_state = State::IDLE;
    Request m_request;
    std::unique_ptr<MidiSong> m_song;
    std::unique_ptr<sound::SampleBank> m_bank;
};

Module g_module;

MidiPlayerControl& Player()
{
    ZUN_ASSERT(g_module.m_player != nullptr);
    return *g_module.m_player;
}

void Record(int32_t fade, Xr4* pArchive, int32_t group, int32_t file, int32_t volume, bool loop)
{
    g_module.m_request = Request{pArchive, group, file, volume, fade, loop};
    g_module.m_state = State::FADING_OUT;
}

void DropHeld()
{
    g_module.m_song.reset();
    g_module.m_bank.reset();
}

} // namespace

bool Init(Xr4& patchArchive, Xr4& sampledArchive, Xr4& synthesisedArchive,
          const vmk::shared_ptr<MidiPlayerControl>& player)
{
    ZUN_SOUND_ASSERT_MAIN();
    g_module.m_pPatches = &patchArchive;
    g_module.m_pSampled = &sampledArchive;
    g_module.m_pSynthesised = &synthesisedArchive;
    g_module.m_player = player;
    g_module.m_state = State::IDLE;
    return true;
}

bool IsReady()
{
    return g_module.m_player != nullptr;
}

void Shutdown()
{
    DropHeld();
    g_module = Module{};
}

State GetState()
{
    return g_module.m_state;
}

void PlaySong(Xr4* pArchive, int32_t group, int32_t file, int32_t volume, bool loop)
{
    ZUN_SOUND_ASSERT_MAIN();
    Record(IMMEDIATE_FADE, pArchive, group, file, volume, loop);
}

void PlaySongWithFade(int32_t fade, Xr4* pArchive, int32_t group, int32_t file, int32_t volume, bool loop)
{
    ZUN_SOUND_ASSERT_MAIN();
    Record(fade, pArchive, group, file, volume, loop);
}

void PlaySongByName(int32_t fade, Xr4& archive, std::string_view groupName, std::string_view fileName,
                    int32_t volume, bool loop)
{
    ZUN_SOUND_ASSERT_MAIN();
    const int32_t group = archive.GetGroupId(groupName);
    const int32_t file = group >= 0 ? archive.GetFileId(group, fileName) : -1;
    Record(fade, &archive, group, file, volume, loop);
}

void StopWithFade(int32_t fade)
{
    ZUN_SOUND_ASSERT_MAIN();
    Record(fade, nullptr, -1, -1, 0, false);
}

void FadeOut(int32_t ticks)
{
    ZUN_SOUND_ASSERT_MAIN();
    int32_t fade = ticks != 0 ? Player().GetVolume() / ticks : 0;
    if (fade < 2) {
        fade = 1;
    }
    Record(fade, nullptr, -1, -1, 0, false);
}

void Stop()
{
    ZUN_SOUND_ASSERT_MAIN();
    Player().Stop();
    g_module.m_request.m_pArchive = nullptr;
    g_module.m_state = State::FADING_OUT;
}

void SetVolume(int32_t volume)
{
    ZUN_SOUND_ASSERT_MAIN();
    if (g_module.m_state != State::IDLE) {
        g_module.m_request.m_volume = volume;
    } else {
        Player().SetVolume(volume);
    }
}

bool IsPlaying()
{
    ZUN_SOUND_ASSERT_MAIN();
    return g_module.m_state != State::IDLE || Player().IsPlaying();
}

void UpdateFade()
{
    ZUN_SOUND_ASSERT_MAIN();
    if (g_module.m_state != State::FADING_OUT) {
        return;
    }
    MidiPlayerControl& player = Player();
    const int32_t volume = player.GetVolume();
    if (volume >= 1 && player.IsPlaying()) {
        player.SetVolume(std::max(volume - g_module.m_request.m_fade, 0));
        return;
    }
    player.Stop();
    player.ClearPatches();
    g_module.m_state = g_module.m_request.m_pArchive != nullptr ? State::LOADING : State::IDLE;
    DropHeld();
}

std::unique_ptr<MidiSong> LoadSong(Xr4& archive, int32_t group, int32_t file, bool* pRefused)
{
    ZUN_SOUND_ASSERT_MAIN();
    vmk::shared_ptr<zun::CheckedPacket> bytes;
    if (archive.GetFile(bytes, group, file) != DataStatus::READY || bytes == nullptr) {
        return nullptr;
    }
    zun::CheckedPacket copy(bytes->GetData(), bytes->GetSize());
    copy.SetPos(bytes->GetPos());
    auto song = std::make_unique<MidiSong>();
    if (!song->Decode(copy)) {
        if (pRefused != nullptr) {
            *pRefused = true;
        }
        return nullptr;
    }
    return song;
}

bool Update()
{
    ZUN_SOUND_ASSERT_MAIN();
    zun::ErrorInfo error(true);
    if (g_module.m_state != State::LOADING) {
        return false;
    }
    MidiPlayerControl& player = Player();
    auto fail = [&player] {
        player.Stop();
        g_module.m_state = State::IDLE;
        DropHeld();
        g_module.m_request.m_pArchive = nullptr;
        return false;
    };
    if (g_module.m_song == nullptr) {
        bool refused = false;
        g_module.m_song = LoadSong(*g_module.m_request.m_pArchive, g_module.m_request.m_group,
                                   g_module.m_request.m_file, &refused);
        // A malformed song will not mend itself: it is abandoned rather than
        // decoded (and warned about) on every draw.
        if (refused) {
            return fail();
        }
        if (g_module.m_song == nullptr) {
            return false;
        }
    }
    if (g_module.m_bank == nullptr) {
        g_module.m_bank = std::make_unique<sound::SampleBank>(g_module.m_pSynthesised, g_module.m_pSampled);
    }
    const bool loaded = player.Load(*g_module.m_song, *g_module.m_pPatches, *g_module.m_bank, LOAD_BUDGET, error);
    if (error.HasError()) {
        return fail();
    }
    if (!loaded) {
        return false;
    }
    player.ReleaseLoadData();
    player.SetVolume(g_module.m_request.m_volume);
    player.Play(*g_module.m_song, g_module.m_request.m_loop, error);
    if (error.HasError()) {
        return fail();
    }
    g_module.m_state = State::IDLE;
    DropHeld();
    g_module.m_request.m_pArchive = nullptr;
    return true;
}

} // namespace zun::tidemark::midi2::MidiManager
