#pragma once
// One of the renderer's six stream decoders. A voice claims it, installs
// its message callback and submits the compressed packets of its sound: the
// first as a stream start, the others as continuations. The decoding runs on
// the decoder's VorbisWorker thread, which starts only where the task-runner
// name "VorbisWorker" is registered.

#include "libs/hal/audio/AudioFormat.h"
#include "libs/hal/audio/workers/VorbisWorker.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <cstdint>

namespace zun {

class VorbisDecoder {
public:
    using WorkerFactory = vmk::shared_ptr<VorbisWorker> (*)();

    // Makes the worker and starts it under the name "VorbisWorker"; keeps it
    // only when it started.
    VorbisDecoder();
    // Stops and joins the worker.
    virtual ~VorbisDecoder();
    VorbisDecoder(const VorbisDecoder&) = delete;
    VorbisDecoder& operator=(const VorbisDecoder&) = delete;

    // Posts `size` bytes of `pData + offset` to the worker as a stream start
    // (Decode) or a continuation (Continue). Data, a non-zero size and a
    // worker are required.
    virtual void Decode(const uint8_t* pData, uint32_t offset, uint32_t size);
    virtual void Continue(const uint8_t* pData, uint32_t offset, uint32_t size);
    virtual const AudioFormat& GetInputFormat() const { return *m_pInputFormat; }
    // Installs the message callback on the worker. Requires a worker.
    virtual void SetCallback(VorbisWorker::Callback callback);

    bool HasWorker() const { return m_worker != nullptr; }
    const vmk::shared_ptr<VorbisWorker>& GetWorker() const { return m_worker; }

    // Decoders made from now on take their worker from `factory` (tests
    // script the worker); null restores the plain worker. Returns the
    // previous factory.
    static WorkerFactory SetWorkerFactory(WorkerFactory factory);

private:
    void Post(uint8_t command, const uint8_t* pData, uint32_t offset, uint32_t size);

    vmk::shared_ptr<VorbisWorker> m_worker;
    const AudioFormat* m_pInputFormat = &AudioFormats::ENCODED;
};

} // namespace zun
