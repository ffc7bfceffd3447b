#pragma once
// Shared pieces of the synthesiser's tests: songs from event lists, a patch
// whose every key plays one sample at its own rate, and players set up with
// it.

#include "libs/hal/system/callstack/ErrorInfo.h"
#include "libs/tidemark/quorl3/midi2/MidiPatch.h"
#include "libs/tidemark/quorl3/midi2/MidiPlayer.h"
#include "libs/tidemark/quorl3/midi2/MidiSong.h"
#include "libs/tidemark/quorl3/sound/SoundGlobals.h"
#include "libs/tidemark/quorl3/sound/SoundSample.h"
#include "tests/support/content/MidiPatchWriter.h"
#include "tests/support/content/MidiSongWriter.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace zun::tidemark::midi2::test {

using testcontent::SongEvent;
using testcontent::SongTrack;

inline void ResetSoundGlobals(int32_t rate = 22050)
{
    sound::g_outputRate.store(rate);
    sound::g_outputStereo.store(true);
    sound::g_idMainThread.store(std::this_thread::get_id());
    sound::g_idWorkerThread.store(std::thread::id());
}

inline SongEvent On(uint32_t delta, int ch, int note, int velocity = 100)
{
    return SongEvent::Channel(delta, uint8_t(0x90 + ch), uint8_t(note), uint8_t(velocity));
}
inline SongEvent Off(uint32_t delta, int ch, int note)
{
    return SongEvent::Channel(delta, uint8_t(0x80 + ch), uint8_t(note), 0);
}
inline SongEvent Ctl(uint32_t delta, int ch, int controller, int value)
{
    return SongEvent::Channel(delta, uint8_t(0xB0 + ch), uint8_t(controller), uint8_t(value));
}

inline uint32_t Word(int status, int data1 = 0, int data2 = 0)
{
    return uint32_t(status) | uint32_t(data1) << 8 | uint32_t(data2) << 16;
}

inline MidiSong SongOf(const std::vector<SongTrack>& tracks, uint16_t division = 96)
{
    const testcontent::Bytes stored = testcontent::WriteStoredSong(tracks, division);
    zun::CheckedPacket packet(stored.data(), stored.size());
    MidiSong song;
    EXPECT_TRUE(song.Decode(packet));
    return song;
}

// A sample of a constant value, looping over its whole length.
inline vmk::shared_ptr<sound::SoundSample> ConstantSample(int8_t value, int32_t length = 1000, int32_t rate = 22050)
{
    vmk::Array<int8_t> samples(length);
    for (int32_t i = 0; i < length; ++i) {
        samples[i] = value;
    }
    return vmk::make_shared<sound::SoundSample>(rate, std::move(samples), 0, length, false);
}

// Every key plays `sample`; key 60 at the sample's own rate; keys loop when
// `loops`; one parameter set (given, else none of the effects).
inline vmk::shared_ptr<MidiPatch> UniformPatch(const vmk::shared_ptr<sound::SoundSample>& sample, bool loops = true,
                                               const testcontent::PatchSetDesc& set = {})
{
    testcontent::PatchDesc layout;
    layout.sampleWords = {loops ? 3u : 1u};
    layout.keyVolumes = {63};
    layout.sets = {set};
    layout.pitchHigh[0] = 60;
    layout.volume = 255;
    const testcontent::Bytes file = testcontent::WritePatch(layout);
    auto patch = vmk::make_shared<MidiPatch>();
    EXPECT_TRUE(patch->Decode(file.data(), file.size()));
    for (auto& slot : patch->m_samples) {
        slot = sample;
    }
    return patch;
}

// Stereo blocks of `frames` frames, cleared.
inline vmk::Array<int32_t> Block(int32_t frames)
{
    return vmk::Array<int32_t>(uint64_t(frames) * 2);
}

// The first frame of a block whose left value is not 0; -1 for none.
inline int32_t FirstSound(const vmk::Array<int32_t>& block)
{
    for (uint64_t i = 0; i < block.size(); i += 2) {
        if (block[i] != 0) {
            return static_cast<int32_t>(i / 2);
        }
    }
    return -1;
}

inline int32_t VoiceCount(MidiPlayer& player)
{
    int32_t n = 0;
    for (MidiVoice* v = player.GetMixer().FirstVoice(); v != nullptr; v = player.GetMixer().NextVoice(*v)) {
        ++n;
    }
    return n;
}

} // namespace zun::tidemark::midi2::test
