#include "libs/game/kestrel5/audio/resources/VorbisXr4Resource.h"

#include "libs/bytepacking/Packet.h"
#include "libs/constants/Priority.h"
#include "libs/hal/audio/AudioLocks.h"
#include "libs/hal/audio/AudioLog.h"
#include "libs/hal/audio/AudioRenderer.h"
#include "libs/hal/audio/DecoderMessage.h"
#include "libs/hal/audio/decoders/vorbis/VorbisDecoder.h"
#include "libs/vmk/Assert.h"
#include "libs/xr4/DataStatus.h"
#include "libs/xr4/Xr4ResourceProvider.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <mutex>

namespace zun {

namespace {

uint32_t ReadWord(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

// The list a resource that is not ready hands out; never changed.
const vmk::shared_ptr<VorbisXr4Resource::PacketList>& EmptyPackets()
{
    static const vmk::shared_ptr<VorbisXr4Resource::PacketList> s_empty =
        vmk::make_shared<VorbisXr4Resource::PacketList>();
    return s_empty;
}

} // namespace

VorbisXr4Resource::VorbisXr4Resource(bool streamed, const vmk::shared_ptr<AudioRenderer>* pRendererHolder,
                                     const Xr4Archive* pArchive)
    : m_streamed(streamed)
    , m_pRendererHolder(pRendererHolder)
    , m_pArchive(pArchive)
    , m_packets(vmk::make_shared<PacketList>())
{
    ZUN_ASSERT(pRendererHolder != nullptr && pArchive != nullptr);
}

VorbisXr4Resource::~VorbisXr4Resource()
{
    if (m_AudioDecoder != nullptr && *m_pRendererHolder) {
        ReturnDecoder();
    }
    // Without a renderer the decoders went with it: nothing is held.
    m_AudioDecoder = nullptr;
}

void VorbisXr4Resource::Init(Xr4ResourceProvider* pProvider, int32_t id)
{
    m_pProvider = pProvider;
    m_id = id;
    m_state = LOADING;
    m_initialised = true;
}

int32_t VorbisXr4Resource::GetKey() const
{
    return int32_t(uint32_t(m_id) << 1 | (m_streamed ? 1u : 0u));
}

bool VorbisXr4Resource::IsReady() const
{
    return m_state == READY || (m_state == LOADING && m_chunksLoaded > 2);
}

bool VorbisXr4Resource::IsFailed() const
{
    return m_state == MISSING || m_state == BROKEN;
}

vmk::shared_ptr<VorbisXr4Resource::PacketList> VorbisXr4Resource::GetPackets() const
{
    return IsReady() ? m_packets : EmptyPackets();
}

uint32_t VorbisXr4Resource::GetMemorySize() const
{
    if (!m_initialised) {
        return 0;
    }
    uint64_t sum = 0;
    for (const vmk::shared_ptr<AudioBuffer>& packet : *m_packets) {
        sum += uint64_t(packet->GetDataLengthBytes()) * packet->GetNumberOfChannels();
    }
    // A streamed sound still loading is counted at its average chunk size.
    if (m_streamed && m_chunkCount != m_chunksLoaded) {
        sum = m_packets->empty() ? 0 : sum / m_packets->size() * uint64_t(m_chunkCount);
    }
    return uint32_t(std::min<uint64_t>(sum, std::numeric_limits<uint32_t>::max()));
}

void VorbisXr4Resource::Update()
{
    const vmk::shared_ptr<AudioRenderer>& holder = *m_pRendererHolder;
    if (holder && holder->GetState() == AudioRenderer::RELEASING_DECODERS) {
        if (m_AudioDecoder != nullptr) {
            ReturnDecoder();
            m_state = RELEASED;
        }
        return;
    }
    if (!holder && m_AudioDecoder != nullptr) {
        // The renderer, and its decoders with it, are gone.
        m_AudioDecoder = nullptr;
        m_state = RELEASED;
        return;
    }
    if (m_state == LOADING) {
        if (m_pProvider == nullptr) {
            Fail("no resource provider");
            return;
        }
        int32_t fileId = m_id;
        if (m_streamed && m_chunksLoaded >= 1) {
            fileId = m_chunkIds[uint32_t(m_chunksLoaded)];
        }
        vmk::shared_ptr<CheckedPacket> file;
        const DataStatus* status =
            m_pProvider->GetFile(file, *m_pArchive, fileId, 0, Priority::HIGH, true, true, false);
        if (status == DataStatus::MISSING) {
            m_state = MISSING;
            return;
        }
        if (status != DataStatus::READY || !file) {
            return;
        }
        if (file->GetSize() > uint64_t(std::numeric_limits<int32_t>::max())) {
            Fail("a file over 2 GB");
            return;
        }
        if (m_streamed) {
            LoadChunk(file->GetData(), file->GetSize());
        } else {
            StartDecoding(file->GetData(), file->GetSize());
        }
        return;
    }
    if ((m_state == DECODING || m_state == READY) && m_fileSize != -1) {
        FollowDecoding();
    }
}

bool VorbisXr4Resource::ReadHeader(const uint8_t* pBytes, uint64_t size, Header& header)
{
    if (size < HEADER_BYTES) {
        Fail("a file shorter than its header");
        return false;
    }
    if (std::memcmp(pBytes, "ZUNA", 4) != 0) {
        Fail("no \"ZUNA\" magic");
        return false;
    }
    header.m_sampleCount = ReadWord(pBytes + 8);
    header.m_sampleRate = ReadWord(pBytes + 12);
    header.m_channels = ReadWord(pBytes + 16);
    header.m_chunkCount = ReadWord(pBytes + 20);
    if (header.m_chunkCount == 0) {
        Fail("no chunks");
        return false;
    }
    if (header.m_chunkCount > (size - HEADER_BYTES) / CHUNK_ENTRY_BYTES) {
        Fail("a chunk table past the end of the file");
        return false;
    }
    header.m_dataOffset = HEADER_BYTES + header.m_chunkCount * CHUNK_ENTRY_BYTES;
    return true;
}

void VorbisXr4Resource::LoadChunk(const uint8_t* pBytes, uint64_t size)
{
    m_pDataFormat = &AudioFormats::ENCODED;
    if (m_chunksLoaded == 0) {
        Header header;
        if (!ReadHeader(pBytes, size, header)) {
            return;
        }
        m_chunkCount = int32_t(header.m_chunkCount);
        m_chunkIds.resize(header.m_chunkCount);
        for (uint32_t i = 0; i < header.m_chunkCount; ++i) {
            m_chunkIds[i] = int32_t(ReadWord(pBytes + HEADER_BYTES + i * CHUNK_ENTRY_BYTES + 4));
        }
        m_dataOffset = header.m_dataOffset;
    }
    const uint32_t bytes = uint32_t(size - m_dataOffset);
    auto packet = vmk::make_shared<AudioBuffer>(bytes, AudioFormats::ENCODED);
    if (bytes > 0) {
        packet->WriteBytes(pBytes, m_dataOffset, bytes);
    }
    {
        // A voice may already play the chunks in (its update reads the list
        // under the voice mutex).
        std::lock_guard<std::mutex> lock(GetVoiceMutex());
        m_packets->push_back(std::move(packet));
    }
    m_dataOffset = 0;
    ++m_chunksLoaded;
    if (m_chunksLoaded == m_chunkCount) {
        m_state = READY;
        m_chunksLoaded = 0;
        m_allRequested = true;
    }
}

void VorbisXr4Resource::StartDecoding(const uint8_t* pBytes, uint64_t size)
{
    m_pDataFormat = &AudioFormats::FLOAT_32;
    VorbisDecoder* pDecoder = AudioRenderer::AcquireDecoderLocked(*m_pRendererHolder);
    if (pDecoder == nullptr) {
        return;
    }
    m_AudioDecoder = pDecoder;
    Header header;
    if (!ReadHeader(pBytes, size, header)) {
        return;
    }
    if (header.m_channels < 1 || header.m_channels > AudioBuffer::MAX_PLANAR_CHANNELS) {
        Fail("channels other than 1 or 2");
        return;
    }
    if (header.m_sampleCount == 0 || header.m_sampleCount > MAX_SAMPLE_COUNT) {
        Fail("a sample count of 0 or over the cap");
        return;
    }
    if (header.m_sampleRate < MIN_DECODED_SAMPLE_RATE || header.m_sampleRate > MAX_DECODED_SAMPLE_RATE) {
        Fail("a sample rate out of range");
        return;
    }
    if (header.m_dataOffset >= size) {
        Fail("no encoded data");
        return;
    }
    if (!pDecoder->HasWorker()) {
        Fail("no decoding thread");
        return;
    }
    m_consumed.store(header.m_dataOffset, std::memory_order_release);
    m_dataOffset = header.m_dataOffset;
    m_fileSize = int64_t(size);
    m_packets->push_back(vmk::make_shared<AudioBuffer>(header.m_sampleCount, header.m_channels,
                                                       header.m_sampleRate, AudioFormats::FLOAT_32));
    m_messagesSeen = m_messages.load(std::memory_order_acquire);
    m_updatesWithoutMessage = 0;
    pDecoder->SetCallback([this](const vmk::shared_ptr<Packet>& message) { OnDecoderMessage(message); });
    pDecoder->Decode(pBytes, m_dataOffset, uint32_t(size - m_dataOffset));
    m_state = DECODING;
}

void VorbisXr4Resource::FollowDecoding()
{
    if (m_decoderFailed.load(std::memory_order_acquire)) {
        Fail(m_failure.load(std::memory_order_acquire));
        return;
    }
    const uint32_t messages = m_messages.load(std::memory_order_acquire);
    if (messages != m_messagesSeen) {
        m_messagesSeen = messages;
        m_updatesWithoutMessage = 0;
    } else if (++m_updatesWithoutMessage >= m_stallUpdates) {
        Fail("the decoder stalled");
        return;
    }
    bool finished = false;
    {
        std::lock_guard<std::mutex> lock(GetGlobalAudioMutex());
        AudioBuffer& buffer = *(*m_packets)[0];
        const int32_t readable = buffer.GetNumberSamplesCanBeRead(0);
        if (m_state == DECODING && readable > READY_FRAMES) {
            m_state = READY;
        }
        if (int64_t(m_consumed.load(std::memory_order_acquire)) >= m_fileSize) {
            m_AudioDecoder->SetCallback({});
            // What the decoder did not deliver plays as silence.
            const int32_t length = int32_t(buffer.GetMaximumSamples());
            if (readable < length) {
                buffer.CommitWrite(uint32_t(length - readable));
            }
            finished = true;
        }
    }
    if (finished) {
        AudioRenderer::ReleaseDecoderLocked(*m_pRendererHolder, m_AudioDecoder);
        m_AudioDecoder = nullptr;
        m_state = READY;
        m_fileSize = -1;
    }
}

void VorbisXr4Resource::OnDecoderMessage(const vmk::shared_ptr<Packet>& message)
{
    ZUN_ASSERT_MSG(!IsStreamed(), "Streamed audio is decoded in VoiceInstance, where we dump the samples after "
                                  "they've been decoded.");
    if (m_decoderFailed.load(std::memory_order_acquire) || !message) {
        return;
    }
    m_messages.fetch_add(1, std::memory_order_acq_rel);
    DecoderMessage fields;
    const DecoderMessageStatus status = ReadDecoderMessage(message->GetData(), message->GetSize(), fields);
    const auto addConsumed = [this](uint32_t bytes) {
        uint32_t consumed = m_consumed.load(std::memory_order_acquire);
        const uint32_t sum = consumed > UINT32_MAX - bytes ? UINT32_MAX : consumed + bytes;
        m_consumed.store(sum, std::memory_order_release);
    };
    const auto fail = [this](const char* reason) {
        m_failure.store(reason, std::memory_order_release);
        m_decoderFailed.store(true, std::memory_order_release);
    };
    switch (status) {
    case DecoderMessageStatus::PROGRESS:
        addConsumed(fields.m_consumed);
        return;
    case DecoderMessageStatus::DECODED_BLOCK: {
        addConsumed(fields.m_consumed);
        AudioBuffer& buffer = *(*m_packets)[0];
        if (fields.m_channels != buffer.GetNumberOfChannels()) {
            fail("decoded channels unlike the header's");
            return;
        }
        const uint32_t frames =
            std::min(fields.m_frames, uint32_t(std::max(buffer.GetNumberSamplesCanBeWritten(0), 0)));
        if (frames > 0) {
            buffer.WriteInterleaved(message->GetData(), fields.m_samplesOffset, message->GetSize(), frames,
                                    fields.m_channels);
            buffer.CommitWrite(frames);
        }
        return;
    }
    case DecoderMessageStatus::UNKNOWN:
        return;
    case DecoderMessageStatus::STREAM_FAILED:
        fail("the stream could not be decoded");
        return;
    default:
        fail(DecoderMessageStatusText(status));
        return;
    }
}

void VorbisXr4Resource::Fail(const char* reason)
{
    g_audioWarnings.Warn("sound %d%s: %s", m_id, m_streamed ? " (streamed)" : "", reason);
    if (m_AudioDecoder != nullptr) {
        ReturnDecoder();
    }
    m_state = MISSING;
    m_fileSize = -1;
}

void VorbisXr4Resource::ReturnDecoder()
{
    {
        // Messages are delivered under this mutex: none runs once it is
        // removed.
        std::lock_guard<std::mutex> lock(GetGlobalAudioMutex());
        if (m_AudioDecoder->HasWorker()) {
            m_AudioDecoder->SetCallback({});
        }
    }
    AudioRenderer::ReleaseDecoderLocked(*m_pRendererHolder, m_AudioDecoder);
    m_AudioDecoder = nullptr;
}

} // namespace zun
