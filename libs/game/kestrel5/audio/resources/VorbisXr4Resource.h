#pragma once
// One engine sound stored as an Ogg Vorbis stream in the content archives
// ("ZUNA" files, docs/audio.md), loaded one step per Update through the
// resource provider in one of two ways:
// - streamed: the compressed stream is collected as encoded packets (the
//   first file's data after its chunk table, then one packet per further
//   chunk file) that a voice decodes while it plays; playable once three
//   chunks are in;
// - decoded: the whole sound is decoded once, on one of the renderer's six
//   decoders, into a planar float buffer of the header's length; playable
//   once more than 14336 frames are decoded.
//
// Held by the SoundResourceManager's cache or loading list and by the sound
// instances that play it. Update and the manager run on the thread that
// drives the emitters; OnDecoderMessage runs where the decoder's messages are
// delivered (the mixer step, under the global audio mutex), so the decoded
// buffer is read and the callback removed under that mutex here too.
//
// Files come from outside: a malformed header (bad magic, short header or
// table, no chunks, an empty chunk, channels other than 1-2, a sample count
// of 0 or over the cap, rate 0) leaves the resource failed (state 2) with one
// warning, as does a decoder that reports a failed stream, blocks that do not
// fit the header, or no progress for STALL_UPDATES updates; a held decoder is
// returned first.

#include "libs/bytepacking/Packet.h"
#include "libs/hal/audio/AudioBuffer.h"
#include "libs/hal/audio/AudioFormat.h"
#include "libs/vmk/Containers.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <atomic>
#include <cstdint>

namespace zun {

class AudioRenderer;

class VorbisDecoder;
class Xr4ResourceProvider;
struct Xr4Archive;

class VorbisXr4Resource {
public:
    enum State : int32_t {
        RELEASED = -1,
        LOADING = 0,
        DECODING = 1,
        MISSING = 2,
        BROKEN = 3,
        READY = 4,
    };
    using PacketList = vmk::vector<vmk::shared_ptr<AudioBuffer>>;

    static constexpr uint32_t HEADER_BYTES = 24;
    static constexpr uint32_t CHUNK_ENTRY_BYTES = 8;
    // A decoded sound may start once this many frames are in.
    static constexpr int32_t READY_FRAMES = 14336;
    // The longest sound accepted: 2^23 - 4096 frames (about 380 s at 22050 Hz).
    static constexpr uint32_t MAX_SAMPLE_COUNT = (1u << 23) - 4096;
    // Updates without a decoder message before a decoded resource gives up.
    static constexpr int32_t STALL_UPDATES = 3000;

    // `pRendererHolder` is the manager's renderer holder; `pArchive` the
    // archive the files are read from (the streamed-sound archive when
    // streamed).
    VorbisXr4Resource(bool streamed, const vmk::shared_ptr<AudioRenderer>* pRendererHolder,
                      const Xr4Archive* pArchive);
    // Returns a held decoder (its callback removed) while the renderer
    // exists.
    virtual ~VorbisXr4Resource();
    VorbisXr4Resource(const VorbisXr4Resource&) = delete;
    VorbisXr4Resource& operator=(const VorbisXr4Resource&) = delete;

    virtual void Init(Xr4ResourceProvider* pProvider, int32_t id);
    virtual void Update();
    // State 4, or a streamed resource with more than two chunks in.
    virtual bool IsReady() const;
    virtual bool IsFailed() const;
    // The packets when ready, otherwise a shared empty list.
    virtual vmk::shared_ptr<PacketList> GetPackets() const;
    virtual uint32_t GetMemorySize() const;
    virtual const AudioFormat* GetDataFormat() const { return m_pDataFormat; }
    virtual int32_t GetId() const { return m_id; }
    // (id << 1) | streamed: the manager's cache key.
    virtual int32_t GetKey() const;

    bool IsStreamed() const { return m_streamed; }
    int32_t GetState() const { return m_state; }
    int32_t GetChunkCount() const { return m_chunkCount; }
    int32_t GetChunksLoaded() const { return m_chunksLoaded; }
    bool IsAllRequested() const { return m_allRequested; }
    bool HoldsDecoder() const { return m_AudioDecoder != nullptr; }
    uint32_t GetConsumed() const { return m_consumed.load(std::memory_order_acquire); }

    // A decoder message (decoded resources only).
    void OnDecoderMessage(const vmk::shared_ptr<Packet>& message);

    // Updates without progress before a decoded resource gives up (tests).
    void SetStallUpdates(int32_t updates) { m_stallUpdates = updates; }

private:
    struct Header {
        uint32_t m_sampleCount = 0;
        uint32_t m_sampleRate = 0;
        uint32_t m_channels = 0;
        uint32_t m_chunkCount = 0;
        uint32_t m_dataOffset = 0;
    };

    bool ReadHeader(const uint8_t* pBytes, uint64_t size, Header& header);
    void LoadChunk(const uint8_t* pBytes, uint64_t size);
    void StartDecoding(const uint8_t* pBytes, uint64_t size);
    void FollowDecoding();
    // State 2 with a warning; a held decoder is returned.
    void Fail(const char* reason);
    void ReturnDecoder();

    bool m_streamed;
    const vmk::shared_ptr<AudioRenderer>* m_pRendererHolder;
    const Xr4Archive* m_pArchive;
    int32_t m_state = RELEASED;
    vmk::shared_ptr<PacketList> m_packets;
    const AudioFormat* m_pDataFormat = nullptr;
    Xr4ResourceProvider* m_pProvider = nullptr;
    int32_t m_id = -1;
    int64_t m_fileSize = -1;
    uint32_t m_dataOffset = 0;
    VorbisDecoder* m_AudioDecoder = nullptr;
    std::atomic<uint32_t> m_consumed{0};
    int32_t m_chunkCount = 0;
    int32_t m_chunksLoaded = 0;
    vmk::vector<int32_t> m_chunkIds;
    bool m_allRequested = false;
    bool m_initialised = false;
    // Set where messages are delivered, acted on by Update.
    std::atomic<bool> m_decoderFailed{false};
    std::atomic<const char*> m_failure{""};
    std::atomic<uint32_t> m_messages{0};
    uint32_t m_messagesSeen = 0;
    int32_t m_updatesWithoutMessage = 0;
    int32_t m_stallUpdates = STALL_UPDATES;
};

} // namespace zun
