#pragma once
// An audio service that records the sound effects the client starts, sets
// and stops (each a stream of its own that plays until the test ends it),
// and the songs it starts.

#include "libs/tidemark/quorl3/sound/SoundSample.h"
#include "libs/tidemark/quorl3/sound/SoundStream.h"
#include "projects/etclient/audio/AudioService.h"

#include <cstdint>
#include <vector>

namespace zun::soundtest {

class LoggedStream final : public tidemark::sound::SoundStream {
public:
    int32_t IsActive() override { return 1; }
    void Fill(vmk::Array<int32_t>&, int32_t, int32_t) override {}
    void Skip(int32_t) override {}

    int32_t sampleLength = 0;
    int32_t volume = 0;
    int32_t loops = 0;
    bool stopped = false;
    bool ended = false;
};

class SoundEffectLog final : public AudioService {
public:
    vmk::shared_ptr<tidemark::sound::SoundStream> PlayEffect(const vmk::shared_ptr<tidemark::sound::SoundSample>& sample,
                                                             int32_t volume, int32_t loops) override
    {
        auto stream = vmk::make_shared<LoggedStream>();
        stream->sampleLength = sample != nullptr ? sample->GetLength() : 0;
        stream->volume = volume;
        stream->loops = loops;
        m_started.push_back(stream);
        return vmk::static_pointer_cast<tidemark::sound::SoundStream>(stream);
    }
    void SetEffectVolume(const vmk::shared_ptr<tidemark::sound::SoundStream>& stream, int32_t volume) override
    {
        Logged(stream).volume = volume;
        ++m_volumeSets;
    }
    void StopEffect(const vmk::shared_ptr<tidemark::sound::SoundStream>& stream) override
    {
        Logged(stream).stopped = true;
    }
    bool IsEffectPlaying(const vmk::shared_ptr<tidemark::sound::SoundStream>& stream) const override
    {
        return !Logged(stream).ended;
    }
    bool IsMusicPlaying() const override { return m_musicPlaying; }
    bool HasMusic() const override { return true; }
    void PlaySong(Client&, int32_t fade, int32_t group, int32_t volume) override
    {
        m_songs.push_back({fade, group, volume});
    }

    // The streams still playing.
    int32_t Playing() const
    {
        int32_t count = 0;
        for (const auto& stream : m_started) {
            count += stream->stopped ? 0 : 1;
        }
        return count;
    }

    struct Song {
        int32_t fade, group, volume;
        bool operator==(const Song&) const = default;
    };
    std::vector<vmk::shared_ptr<LoggedStream>> m_started;
    std::vector<Song> m_songs;
    bool m_musicPlaying = true;
    // Volume changes of playing streams.
    int32_t m_volumeSets = 0;

private:
    static LoggedStream& Logged(const vmk::shared_ptr<tidemark::sound::SoundStream>& stream)
    {
        return static_cast<LoggedStream&>(*stream);
    }
};

} // namespace zun::soundtest
