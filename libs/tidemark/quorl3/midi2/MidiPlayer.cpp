#include "libs/tidemark/quorl3/midi2/MidiPlayer.h"

#include "libs/hal/system/callstack/ErrorInfo.h"
#include "libs/tidemark/quorl3/sound/SampleBank.h"
#include "libs/tidemark/quorl3/sound/SoundGlobals.h"
#include "libs/tidemark/quorl3/xr4/Xr4.h"
#include "libs/xr4/DataStatus.h"

#include <algorithm>

namespace zun::tidemark::midi2 {

MidiPlayer::MidiPlayer()
{
    ZUN_SOUND_ASSERT_MAIN();
    m_mixer = vmk::make_shared<MidiMixer>(*this);
    Reset();
}

MidiPlayer::~MidiPlayer() = default;

// ---------------------------------------------------------------------------
// Control side.

void MidiPlayer::SetVolume(int32_t volume)
{
    m_playerVolume.store(volume, std::memory_order_relaxed);
}

int32_t MidiPlayer::GetVolume()
{
    return m_playerVolume.load(std::memory_order_relaxed);
}

void MidiPlayer::Play(const MidiSong& song, bool loop, zun::ErrorInfo& error)
{
    ZUN_SOUND_ASSERT_MAIN();
    // Read into a reader of its own first: a refused song leaves a play
    // already pending as it was.
    MidiParser parser;
    parser.SetMidi(song.GetMidiBytes(), error);
    if (error.HasError()) {
        return;
    }
    std::lock_guard<std::mutex> lock(m_commandLock);
    m_pendingSong.Swap(parser);
    m_pendingLoop = loop;
    m_stopPending.store(0, std::memory_order_relaxed);
    m_playing.store(1, std::memory_order_relaxed);
    m_playPending.store(1, std::memory_order_release);
}

void MidiPlayer::Stop()
{
    ZUN_SOUND_ASSERT_MAIN();
    m_playing.store(0, std::memory_order_relaxed);
    m_stopPending.store(1, std::memory_order_release);
}

bool MidiPlayer::IsPlaying()
{
    ZUN_SOUND_ASSERT_MAIN();
    return m_playing.load(std::memory_order_relaxed) != 0;
}

void MidiPlayer::SetChannelProgram(int32_t channel, int32_t program)
{
    ZUN_SOUND_ASSERT_MAIN();
    if (channel < 0 || channel >= CHANNELS) {
        return;
    }
    std::lock_guard<std::mutex> lock(m_commandLock);
    m_programQueue.emplace_back(channel, program);
    m_programQueueCount.store(static_cast<int32_t>(m_programQueue.size()), std::memory_order_release);
}

void MidiPlayer::ReleaseLoadData()
{
    ZUN_SOUND_ASSERT_MAIN();
    std::lock_guard<std::mutex> lock(m_patchLock);
    for (auto& [program, patch] : m_patches) {
        patch->m_sampleIds.Resize(0, 0);
    }
}

void MidiPlayer::ClearPatches()
{
    ZUN_SOUND_ASSERT_MAIN();
    vmk::map<int32_t, vmk::shared_ptr<MidiPatch>> old;
    {
        std::lock_guard<std::mutex> lock(m_patchLock);
        old.swap(m_patches);
    }
    // The patches the voices no longer hold go here, outside the lock.
}

void MidiPlayer::SetPaused(int32_t paused)
{
    m_pauseRequest.store(paused, std::memory_order_relaxed);
}

vmk::shared_ptr<MidiPatch> MidiPlayer::FindPatch(int32_t program)
{
    std::lock_guard<std::mutex> lock(m_patchLock);
    const auto it = m_patches.find(program);
    return it != m_patches.end() ? it->second : nullptr;
}

void MidiPlayer::AddPatch(int32_t program, const vmk::shared_ptr<MidiPatch>& patch)
{
    std::lock_guard<std::mutex> lock(m_patchLock);
    m_patches[program] = patch;
}

bool MidiPlayer::Load(MidiSong& song, Xr4& patchArchive, sound::SampleBank& bank, int32_t budget,
                      zun::ErrorInfo& error)
{
    ZUN_SOUND_ASSERT_MAIN();
    song.CollectUsedNotes(error);
    if (error.HasError()) {
        return false;
    }
    bool complete = true;
    for (const auto& [program, notes] : song.GetUsedNotes()) {
        vmk::shared_ptr<MidiPatch> patch = FindPatch(program);
        if (patch == nullptr) {
            vmk::shared_ptr<zun::CheckedPacket> file;
            const DataStatus* status = patchArchive.GetFileById(file, program);
            if (status == DataStatus::NOTLOADED) {
                complete = false;
                continue;
            }
            // A patch that will never come would keep the song waiting for
            // ever: it fails the load like a broken one.
            if (status != DataStatus::READY || file == nullptr) {
                error.SetError("Music patch %d is missing", program);
                break;
            }
            patch = vmk::make_shared<MidiPatch>();
            if (!patch->Decode(file->GetData() + file->GetPos(), file->GetRemaining())) {
                error.SetError("Music patch %d is malformed", program);
                break;
            }
            AddPatch(program, patch);
        }
        vmk::Array<int32_t> budgetArray;
        if (budget >= 1) {
            budgetArray.Resize(1, 0);
            budgetArray[0] = budget;
        }
        const bool loaded = LoadPatchSamples(*patch, &notes, bank, budgetArray, error);
        if (error.HasError()) {
            break;
        }
        if (!loaded) {
            complete = false;
        }
    }
    if (error.HasError() || !complete) {
        return false;
    }
    song.GetUsedNotes().clear();
    return true;
}

bool MidiPlayer::LoadPatchSamples(MidiPatch& patch, const MidiSong::NoteFlags* pNotes, sound::SampleBank& bank,
                                  vmk::Array<int32_t>& budget, zun::ErrorInfo& error)
{
    // The sample id words belong to the main thread; the samples are read
    // by the worker's note ons, so they are stored under the patch lock.
    if (patch.m_sampleIds.size() != MidiPatch::KEYS) {
        return true;
    }
    bool all = true;
    uint32_t previousWord = 0;
    vmk::shared_ptr<sound::SoundSample> previous;
    for (int k = 0; k < MidiPatch::KEYS; ++k) {
        if (pNotes != nullptr && (*pNotes)[k] == 0) {
            continue;
        }
        const uint32_t word = patch.m_sampleIds[k];
        if (word == 0) {
            continue;
        }
        if (word != previousWord) {
            const int32_t id = static_cast<int32_t>((word - 1) >> 2);
            previous = (word & 1) != 0 ? bank.GetSynthesisedSample(id, budget, error)
                                       : bank.GetDecodedSample(id, budget, error);
            previousWord = word;
            if (error.HasError()) {
                return false;
            }
        }
        if (previous == nullptr) {
            all = false;
            continue;
        }
        {
            std::lock_guard<std::mutex> lock(m_patchLock);
            patch.m_samples[k] = previous;
        }
        patch.m_sampleIds[k] = 0;
    }
    return all;
}

// ---------------------------------------------------------------------------
// Sound worker.

void MidiPlayer::ApplyCommands()
{
    m_mixVolume = m_playerVolume.load(std::memory_order_relaxed);
    m_paused = m_pauseRequest.load(std::memory_order_relaxed) != 0;
    if (m_playPending.load(std::memory_order_acquire) == 0 && m_stopPending.load(std::memory_order_acquire) == 0 &&
        m_programQueueCount.load(std::memory_order_acquire) == 0) {
        return;
    }
    std::lock_guard<std::mutex> lock(m_commandLock);
    if (m_stopPending.load(std::memory_order_relaxed) != 0) {
        m_song.Clear();
        Reset();
        m_playPending.store(0, std::memory_order_relaxed);
        m_stopPending.store(0, std::memory_order_relaxed);
    } else if (m_playPending.load(std::memory_order_relaxed) != 0) {
        m_playPending.store(0, std::memory_order_relaxed);
        m_song.Clear();
        Reset();
        m_song.Swap(m_pendingSong);
        m_loop = m_pendingLoop;
        m_now = 0;
        m_song.Reset(0);
        m_currentTrack = m_song.NextTrack();
        m_currentTick = m_currentTrack >= 0 ? m_song.GetTick(m_currentTrack) : 0;
        m_nextEventTime = m_song.TimeOf(m_currentTick);
    }
    if (m_programQueueCount.load(std::memory_order_relaxed) != 0) {
        for (const auto& [channel, program] : m_programQueue) {
            ApplyChannelProgram(channel, program);
        }
        m_programQueue.clear();
        m_programQueueCount.store(0, std::memory_order_relaxed);
    }
}

void MidiPlayer::Fill(vmk::Array<int32_t>& block, int32_t offset, int32_t count)
{
    ZUN_SOUND_ASSERT_WORKER();
    Run(&block, offset, count);
}

void MidiPlayer::Skip(int32_t count)
{
    ZUN_SOUND_ASSERT_WORKER();
    Run(nullptr, 0, count);
}

void MidiPlayer::Run(vmk::Array<int32_t>* pBlock, int32_t offset, int32_t count)
{
    ApplyCommands();
    auto mix = [&](int32_t at, int32_t frames) {
        if (pBlock != nullptr) {
            m_mixer->Fill(*pBlock, at, frames);
        } else {
            m_mixer->Skip(frames);
        }
    };
    if (m_song.IsLoaded() && !m_paused) {
        // The clock counts microseconds x division: one frame is 10^6 x
        // division / rate of it (64 bits: divisions reach 32767).
        const int64_t step = std::max<int64_t>(1, int64_t(1000000) * m_song.GetDivision() / sound::GetOutputRate());
        m_blockEndTime = m_now + step * count;
        m_restartedInBlock = false;
        while (m_song.IsLoaded()) {
            const int64_t end = m_now + step * count;
            if (m_nextEventTime >= end) {
                m_now = end;
                break;
            }
            const int64_t frames = std::max<int64_t>(0, (m_nextEventTime - m_now - 1 + step) / step);
            m_now += step * frames;
            mix(offset, static_cast<int32_t>(frames));
            ProcessEvents();
            offset += static_cast<int32_t>(frames);
            count -= static_cast<int32_t>(frames);
        }
    }
    mix(offset, count);
}

bool MidiPlayer::EndOfSong(int64_t tick, int64_t time)
{
    if (tick != 0 && m_loop) {
        // The song starts again at the time it ended; a second restart in one
        // block waits for the block's end.
        const int64_t start = m_restartedInBlock ? std::max(time, m_blockEndTime) : time;
        m_restartedInBlock = true;
        m_song.Reset(start);
        return true;
    }
    Reset();
    m_song.Clear();
    return false;
}

void MidiPlayer::ProcessEvents()
{
    std::unique_lock<std::mutex> patchLock(m_patchLock);
    int32_t t = m_currentTrack;
    const int64_t c = m_currentTick;
    const int64_t b = m_nextEventTime;
    bool restarted = false;
    for (;;) {
        while (t >= 0 && m_song.GetTick(t) == c && m_song.GetCurrentPosition(t) >= 0) {
            m_song.SelectTrack(t);
            const uint32_t word = m_song.ReadTrackMessage(t);
            if (word == MidiParser::END_OF_TRACK) {
                m_song.EndTrack(t);
                break;
            }
            if (word & 0x80) {
                DispatchEvent(word);
            }
            int64_t delta;
            m_song.ReadTrackDelta(t, delta);
        }
        t = m_song.NextTrack();
        if (t < 0) {
            if (restarted || !EndOfSong(c, b)) {
                // The song ended (or restarted into nothing).
                if (restarted) {
                    Reset();
                    m_song.Clear();
                }
                patchLock.unlock();
                std::lock_guard<std::mutex> lock(m_commandLock);
                if (m_playPending.load(std::memory_order_relaxed) == 0) {
                    m_playing.store(0, std::memory_order_relaxed);
                }
                return;
            }
            restarted = true;
            t = m_song.NextTrack();
            if (t < 0) {
                continue;
            }
            // A restarted song's ticks count from 0 again: its next event is
            // always a new time.
            m_currentTrack = t;
            m_currentTick = m_song.GetTick(t);
            m_nextEventTime = m_song.TimeOf(m_currentTick);
            return;
        }
        const int64_t tick = m_song.GetTick(t);
        if (tick != m_currentTick) {
            m_currentTrack = t;
            m_currentTick = tick;
            m_nextEventTime = m_song.TimeOf(tick);
            return;
        }
    }
}

vmk::shared_ptr<sound::SoundStream> MidiPlayer::FirstSubStream()
{
    return m_mixer;
}

} // namespace zun::tidemark::midi2
