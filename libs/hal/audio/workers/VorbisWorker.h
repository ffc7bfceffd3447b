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
// - progress: tag 2, consumed bytes (4).

#include "libs/bytepacking/Packet.h"
#include "libs/hal/taskrunner/TaskRunner.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <cstdint>
#include <functional>
#include <mutex>

namespace zun {

class VorbisWorker : public TaskRunner {
public:
    using Callback = std::function<void(const vmk::shared_ptr<Packet>& message)>;

    static constexpr uint8_t COMMAND_STREAM_START = 0;
    static constexpr uint8_t COMMAND_CONTINUATION = 10;
    static constexpr uint8_t MESSAGE_PROGRESS = 2;
    static constexpr uint8_t MESSAGE_DECODED_BLOCK = 20;
    static constexpr uint32_t DECODED_BLOCK_HEADER_BYTES = 16;
    static constexpr uint32_t PROGRESS_BYTES = 5;

    VorbisWorker();
    ~VorbisWorker() override;

    // Installs `callback` (empty: none), swapping out the previous one.
    void SetCallback(Callback callback);
    // Calls the callback with the message, when there is one. The callback
    // runs outside the worker mutex: a voice installs its callback under the
    // voice mutex, and its callback takes that mutex.
    void OnMessage(const vmk::shared_ptr<Packet>& message) override;

private:
    std::mutex m_workerMutex;
    Callback m_callback;
};

} // namespace zun
