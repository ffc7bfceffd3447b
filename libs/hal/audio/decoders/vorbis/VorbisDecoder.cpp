#include "libs/hal/audio/decoders/vorbis/VorbisDecoder.h"

#include "libs/hal/taskrunner/TaskRunnerManager.h"
#include "libs/vmk/Assert.h"
#include "libs/vmk/pool/MakeSharedPool.h"

#include <atomic>

namespace zun {

namespace {

// Input packets; a voice has at most one in flight.
using InputPacketPool = MakeSharedPool<Packet, 8>;

vmk::shared_ptr<VorbisWorker> MakePlainWorker()
{
    return vmk::make_shared<VorbisWorker>();
}

std::atomic<VorbisDecoder::WorkerFactory> g_workerFactory{nullptr};

} // namespace

VorbisDecoder::WorkerFactory VorbisDecoder::SetWorkerFactory(WorkerFactory factory)
{
    return g_workerFactory.exchange(factory);
}

VorbisDecoder::VorbisDecoder()
{
    const WorkerFactory factory = g_workerFactory.load();
    vmk::shared_ptr<VorbisWorker> worker = factory != nullptr ? factory() : MakePlainWorker();
    if (worker && TaskRunnerManager::Instance().StartTaskRunner("VorbisWorker", worker)) {
        m_worker = std::move(worker);
    }
}

VorbisDecoder::~VorbisDecoder()
{
    if (m_worker) {
        TaskRunnerManager::Instance().StopTaskRunner(m_worker);
        m_worker = nullptr;
    }
}

void VorbisDecoder::Post(uint8_t command, const uint8_t* pData, uint32_t offset, uint32_t size)
{
    ZUN_ASSERT(m_worker != nullptr);
    ZUN_ASSERT(pData != nullptr && size != 0);
    vmk::shared_ptr<Packet> packet = InputPacketPool::Create(uint64_t(size) + 1);
    packet->PutUInt8(command);
    packet->PutBytes(pData + offset, size);
    m_worker->PostTask(std::move(packet));
}

void VorbisDecoder::Decode(const uint8_t* pData, uint32_t offset, uint32_t size)
{
    Post(VorbisWorker::COMMAND_STREAM_START, pData, offset, size);
}

void VorbisDecoder::Continue(const uint8_t* pData, uint32_t offset, uint32_t size)
{
    Post(VorbisWorker::COMMAND_CONTINUATION, pData, offset, size);
}

void VorbisDecoder::SetCallback(VorbisWorker::Callback callback)
{
    ZUN_ASSERT(m_worker != nullptr);
    m_worker->SetCallback(std::move(callback));
}

} // namespace zun
