#include "libs/hal/audio/workers/VorbisWorker.h"

#include "libs/hal/audio/AudioLog.h"
#include "libs/vmk/pool/MakeSharedPool.h"

#include <stb/stb_vorbis.h>

#include <algorithm>
#include <cstring>

namespace zun {

namespace {

// Output messages; a busy voice has a few dozen in flight at most.
using OutputMessagePool = MakeSharedPool<Packet, 2048>;

// What the stream-open call reports for header pages that are not all there.
constexpr int32_t INCOMPLETE_HEADERS = 1;

} // namespace

VorbisWorker::VorbisWorker() = default;

VorbisWorker::~VorbisWorker()
{
    CloseStream();
}

void VorbisWorker::SetCallback(Callback callback)
{
    std::lock_guard<std::mutex> lock(m_workerMutex);
    m_callback.swap(callback);
}

void VorbisWorker::OnMessage(const vmk::shared_ptr<Packet>& message)
{
    Callback callback;
    {
        std::lock_guard<std::mutex> lock(m_workerMutex);
        callback = m_callback;
    }
    if (callback) {
        callback(message);
    }
}

void VorbisWorker::CloseStream()
{
    if (m_pDecoder != nullptr) {
        stb_vorbis_close(m_pDecoder);
        m_pDecoder = nullptr;
    }
    m_pending.clear();
    m_input.clear();
    m_inputPos = 0;
    m_reported = 0;
    m_consumed = 0;
}

void VorbisWorker::FailStream(int32_t error)
{
    g_audioWarnings.Warn("Failed to decode vorbis data - error: %i", error);
    CloseStream();
    // The voice ends on this message instead of waiting for bytes that
    // will never be decoded.
    vmk::shared_ptr<Packet> message = OutputMessagePool::Create(uint64_t(1));
    message->PutUInt8(MESSAGE_STREAM_FAILED);
    PostToManager(std::move(message));
}

void VorbisWorker::ProcessTask(const vmk::shared_ptr<Packet>& packet)
{
    if (!packet || packet->GetSize() < 1) {
        return;
    }
    const uint8_t command = packet->GetData()[0];
    const uint8_t* pBytes = packet->GetData() + 1;
    const uint64_t size = packet->GetSize() - 1;
    if (command == COMMAND_STREAM_START) {
        SetUpdateInterval(UPDATE_MS);
        CloseStream();
        int used = 0;
        int error = 0;
        m_pDecoder = stb_vorbis_open_pushdata(pBytes, int(std::min<uint64_t>(size, INT32_MAX)), &used, &error, nullptr);
        if (m_pDecoder == nullptr) {
            FailStream(error == VORBIS_need_more_data ? INCOMPLETE_HEADERS : error);
            return;
        }
        m_sampleRate = int32_t(stb_vorbis_get_info(m_pDecoder).sample_rate);
        m_consumed = used;
        m_input.assign(pBytes + used, pBytes + size);
        m_pending.push_back(packet);
        return;
    }
    if (command == COMMAND_CONTINUATION) {
        if (m_pDecoder == nullptr) {
            // No stream to continue (it never started, or it failed).
            FailStream(VORBIS_invalid_first_page);
            return;
        }
        // The stream goes on where the decoder stopped: no flush, so the
        // frame and page that straddle the two pieces are not lost.
        m_input.erase(m_input.begin(), m_input.begin() + std::ptrdiff_t(m_inputPos));
        m_inputPos = 0;
        m_input.insert(m_input.end(), pBytes, pBytes + size);
        m_pending.push_back(packet);
    }
}

void VorbisWorker::OnUpdate(uint64_t /*now*/, float /*dt*/)
{
    for (int32_t step = 0; step < MAX_STEPS_PER_UPDATE && !m_pending.empty() && m_pDecoder != nullptr; ++step) {
        const uint64_t available = m_input.size() - m_inputPos;
        int channels = 0;
        float** ppOutput = nullptr;
        int frames = 0;
        const int used = available == 0 ? 0
                                        : stb_vorbis_decode_frame_pushdata(
                                              m_pDecoder, m_input.data() + m_inputPos,
                                              int(std::min<uint64_t>(available, INT32_MAX)), &channels, &ppOutput,
                                              &frames);
        if (used < 0 || uint64_t(used) > available) {
            FailStream(stb_vorbis_get_error(m_pDecoder));
            return;
        }
        m_inputPos += uint64_t(used);
        const uint64_t fresh = uint64_t(used) > m_reported ? uint64_t(used) - m_reported : 0;
        m_reported -= std::min<uint64_t>(m_reported, uint64_t(used));
        m_consumed += int32_t(fresh);
        bool pieceDone = false;
        if (used == 0 && frames == 0) {
            // The rest is part of a page or frame that the next piece
            // completes: keep it, and report it consumed now.
            const uint64_t unreported = m_input.size() - m_inputPos - m_reported;
            m_consumed += int32_t(unreported);
            m_reported += unreported;
            m_pending.clear();
            pieceDone = true;
        } else if (m_inputPos == m_input.size()) {
            m_pending.clear();
            pieceDone = true;
        }
        if (frames > 0 && channels > 0 && ppOutput != nullptr) {
            PostDecodedBlock(ppOutput, channels, frames);
        } else if (pieceDone && m_consumed > 0) {
            PostProgress();
        }
    }
}

void VorbisWorker::PostDecodedBlock(float** ppChannels, int32_t channels, int32_t frames)
{
    const uint64_t bytes = uint64_t(frames) * uint64_t(channels) * sizeof(float) + DECODED_BLOCK_HEADER_BYTES;
    vmk::shared_ptr<Packet> message = OutputMessagePool::Create(bytes);
    message->PutUInt8(MESSAGE_DECODED_BLOCK);
    message->PutInt32(m_consumed);
    message->PutInt32(frames);
    message->PutUInt8(uint8_t(channels));
    message->PutInt32(m_sampleRate);
    message->PutUInt16(0);
    uint8_t* pOut = message->GetData() + DECODED_BLOCK_HEADER_BYTES;
    for (int32_t f = 0; f < frames; ++f) {
        for (int32_t c = 0; c < channels; ++c) {
            std::memcpy(pOut, &ppChannels[c][f], sizeof(float));
            pOut += sizeof(float);
        }
    }
    m_consumed = 0;
    PostToManager(std::move(message));
}

void VorbisWorker::PostProgress()
{
    vmk::shared_ptr<Packet> message = OutputMessagePool::Create(uint64_t(PROGRESS_BYTES));
    message->PutUInt8(MESSAGE_PROGRESS);
    message->PutInt32(m_consumed);
    m_consumed = 0;
    PostToManager(std::move(message));
}

} // namespace zun
