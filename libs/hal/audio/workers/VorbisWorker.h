#pragma once
// The thread that decodes one encoded stream for a VorbisDecoder. Packets
// of compressed bytes arrive as tasks (command byte 0: stream start, 10:
// continuation); decoded frames leave as messages through the task-runner
// manager, whose posted messages the mixer step delivers (docs/audio.md) to
// OnMessage, which hands them to the callback of the voice that claimed the
// decoder.
//
// Message formats (integers big-endian, samples host-order floats):
// - decoded block: tag 20, consumed bytes (4), frames (4), channels (1),
//   rate (4), two zero bytes, then frames x channels floats, frame by frame;
// - progress: tag 2, consumed bytes (4);
// - stream failed: tag 3 (the stream cannot be decoded; the voice ends).
//
// A piece may end anywhere in the stream, also inside an Ogg page: the bytes
// the decoder cannot use yet are kept and decoded with the next piece, and
// reported consumed at once, so that the voice sends that next piece.

#include "libs/bytepacking/Packet.h"
#include "libs/hal/taskrunner/TaskRunner.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <boost/container/small_vector.hpp>

#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

struct stb_vorbis;

namespace zun {

class VorbisWorker : public TaskRunner {
public:
    using Callback = std::function<void(const vmk::shared_ptr<Packet>& message)>;

    static constexpr uint8_t COMMAND_STREAM_START = 0;
    static constexpr uint8_t COMMAND_CONTINUATION = 10;
    static constexpr uint8_t MESSAGE_PROGRESS = 2;
    static constexpr uint8_t MESSAGE_STREAM_FAILED = 3;
    static constexpr uint8_t MESSAGE_DECODED_BLOCK = 20;
    static constexpr uint32_t DECODED_BLOCK_HEADER_BYTES = 16;
    static constexpr uint32_t PROGRESS_BYTES = 5;
    // Decoding steps every 4 ms once a stream has started.
    static constexpr int32_t UPDATE_MS = 4;
    // Decode calls one update makes at most (each posts at most one
    // message); what is left of the piece waits for the next update. A piece
    // of tiny packets would otherwise hold the thread, and its stop, for
    // seconds and flood the message queue. 64 calls of the smallest block
    // (32 frames) every 4 ms still decode over 500000 frames a second.
    static constexpr int32_t MAX_STEPS_PER_UPDATE = 64;

    VorbisWorker();
    ~VorbisWorker() override;

    // Installs `callback` (empty: none), swapping out the previous one.
    void SetCallback(Callback callback);
    // Calls the callback with the message, when there is one. The callback
    // runs outside the worker mutex: a voice installs its callback under the
    // voice mutex, and its callback takes that mutex.
    void OnMessage(const vmk::shared_ptr<Packet>& message) override;

    // On the worker thread: a posted packet (command byte, then bytes), and
    // the decoding steps of one update.
    void ProcessTask(const vmk::shared_ptr<Packet>& packet) override;
    void OnUpdate(uint64_t now, float dt) override;

    bool HasOpenStream() const { return m_pDecoder != nullptr; }

private:
    void CloseStream();
    void FailStream(int32_t error);
    void PostDecodedBlock(float** ppChannels, int32_t channels, int32_t frames);
    void PostProgress();

    std::mutex m_workerMutex;
    Callback m_callback;
    // Input bytes accounted for since the last message sent.
    int32_t m_consumed = 0;
    stb_vorbis* m_pDecoder = nullptr;
    int32_t m_sampleRate = 0;
    boost::container::small_vector<vmk::shared_ptr<Packet>, 8> m_pending;
    // Stream bytes given to the worker and not used by the decoder yet; the
    // first m_reported of them were already reported consumed.
    std::vector<uint8_t> m_input;
    uint64_t m_inputPos = 0;
    uint64_t m_reported = 0;
};

} // namespace zun
