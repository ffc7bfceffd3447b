#pragma once
// The one entry point through which the client plays songs on the music
// synthesiser: a module of file-scope state. The client hands it the patch
// archive, the two sample archives and the synthesiser's control once while
// loading; from then on it asks for songs by (archive, group, file) or by
// group name, changes the music volume and stops or fades out.
//
// Requests are only recorded. UpdateFade, called on every 20 ms logic tick,
// lowers the playing song's volume until it is silent and then stops it;
// Update, called on every draw, loads the requested song and its
// instruments (over several draws while their content arrives) and starts
// it. Everything runs on the main sound thread (the logic thread).

#include "libs/tidemark/quorl3/midi2/MidiSong.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <cstdint>
#include <memory>
#include <string_view>

namespace zun::tidemark {
class Xr4;
}

namespace zun::tidemark::midi2 {

class MidiPlayerControl;

namespace MidiManager {

enum class State : int32_t { IDLE = 0, FADING_OUT = 1, LOADING = 2 };

// Fade steps of the requests that name none: the song is silenced at the
// next tick and stopped at the one after.
constexpr int32_t IMMEDIATE_FADE = 10000;
// Sample frames one Update may decode or render per patch.
constexpr int32_t LOAD_BUDGET = 22050;

bool Init(Xr4& patchArchive, Xr4& sampledArchive, Xr4& synthesisedArchive,
          const vmk::shared_ptr<MidiPlayerControl>& player);
bool IsReady();
// Drops the player, the pending song and the archives (exit, tests).
void Shutdown();

void PlaySong(Xr4* pArchive, int32_t group, int32_t file, int32_t volume, bool loop);
void PlaySongWithFade(int32_t fade, Xr4* pArchive, int32_t group, int32_t file, int32_t volume, bool loop);
void PlaySongByName(int32_t fade, Xr4& archive, std::string_view groupName, std::string_view fileName,
                    int32_t volume, bool loop);
void StopWithFade(int32_t fade);
void FadeOut(int32_t ticks);
void Stop();
void SetVolume(int32_t volume);
bool IsPlaying();

// Per logic tick.
void UpdateFade();
// Per draw; true when it started a song.
bool Update();

// The song at (group, file), decoded; none while its bytes are not here,
// or when the stored song is malformed (`pRefused` then set).
std::unique_ptr<MidiSong> LoadSong(Xr4& archive, int32_t group, int32_t file, bool* pRefused = nullptr);

State GetState();

} // namespace MidiManager

} // namespace zun::tidemark::midi2
