#include "libs/hal/audio/workers/VorbisWorker.h"

namespace zun {

VorbisWorker::VorbisWorker() = default;

VorbisWorker::~VorbisWorker() = default;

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

} // namespace zun
