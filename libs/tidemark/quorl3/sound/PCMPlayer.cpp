#include "libs/tidemark/quorl3/sound/PCMPlayer.h"

#include "libs/hal/taskrunner/TaskRunnerManager.h"
#include "libs/tidemark/quorl3/sound/SoundGlobals.h"
#include "libs/tidemark/quorl3/sound/SoundSample.h"
#include "libs/tidemark/quorl3/sound/SoundStream.h"
#include "libs/vmk/Assert.h"
#include "libs/vmk/FatalError.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <utility>

namespace zun::tidemark::sound {

namespace {

std::mutex g_factoryMutex;
vmk::unique_ptr<PCMPlayerFactory> g_factory;

vmk::shared_ptr<TaskRunner> MakePlayerTask(PCMPlayer* pPlayer)
{
    auto task = vmk::make_shared<PCMPlayer::PlayerTask>(pPlayer);
    task->SetUpdateInterval(pPlayer->GetTaskIntervalMs());
    return vmk::static_pointer_cast<TaskRunner>(task);
}

} // namespace

PCMPlayer::PlayerTask::PlayerTask(PCMPlayer* pPlayer) : TaskRunner(PRIORITY_REALTIME), m_pPlayer(pPlayer) {}

void PCMPlayer::PlayerTask::OnUpdate(uint64_t, float)
{
    g_idWorkerThread.store(std::this_thread::get_id(), std::memory_order_relaxed);
    m_pPlayer->m_pUpdatingTask = this;
    m_pPlayer->Update();
    m_pPlayer->m_pUpdatingTask = nullptr;
    g_idWorkerThread.store(std::thread::id(), std::memory_order_relaxed);
}

void PCMPlayer::SetOutputFormat(int32_t rate, bool stereo)
{
    if (rate < 8000 || rate > 48000) {
        ZUN_FATAL_ERROR("invalid frequency");
    }
    g_outputRate.store(rate, std::memory_order_relaxed);
    g_outputStereo.store(stereo, std::memory_order_relaxed);
}

int32_t PCMPlayer::GetOutputRate()
{
    return sound::GetOutputRate();
}

bool PCMPlayer::IsStereo()
{
    return IsOutputStereo();
}

void PCMPlayer::SetFactory(vmk::unique_ptr<PCMPlayerFactory> factory)
{
    vmk::unique_ptr<PCMPlayerFactory> previous;
    std::lock_guard<std::mutex> lock(g_factoryMutex);
    previous = std::move(g_factory);
    g_factory = std::move(factory);
}

vmk::unique_ptr<PCMPlayer> PCMPlayer::Create(int32_t playerId, int32_t bufferFrames)
{
    const int32_t rate = GetOutputRate();
    if (rate == 0) {
        ZUN_FATAL_ERROR("invalid frequency: %i", rate);
    }
    if (uint32_t(playerId) > 1) {
        ZUN_FATAL_ERROR("invalid player id: %i", playerId);
    }
    bufferFrames = std::max(bufferFrames, BLOCK_FRAMES);
    vmk::unique_ptr<PCMPlayer> player;
    {
        std::lock_guard<std::mutex> lock(g_factoryMutex);
        ZUN_ASSERT(g_factory != nullptr);
        player = g_factory->CreatePlayer();
    }
    ZUN_ASSERT(player != nullptr);
    player->m_block.Resize(IsStereo() ? 2 * BLOCK_FRAMES : BLOCK_FRAMES, vmk::Array<int32_t>::ALLOW_REALLOCATION);
    player->Init();
    const int64_t capacity = std::min<int64_t>((int64_t(bufferFrames) + 1024) & ~int64_t(1023), MAX_CAPACITY);
    player->m_capacity = int32_t(capacity);
    player->Open(player->m_capacity);
    return player;
}

PCMPlayer::PCMPlayer() = default;

PCMPlayer::~PCMPlayer()
{
    StopTask();
    EmptyBuckets();
}

void PCMPlayer::StopTask()
{
    if (m_task != nullptr) {
        TaskRunnerManager::Instance().StopTaskRunner(vmk::static_pointer_cast<TaskRunner>(m_task));
        m_task = nullptr;
    }
}

void PCMPlayer::SetPaused(int32_t paused)
{
    m_paused.store(paused, std::memory_order_relaxed);
}

void PCMPlayer::Stop()
{
    ZUN_SOUND_ASSERT_MAIN();
    Flush();
}

void PCMPlayer::Shutdown()
{
    ZUN_SOUND_ASSERT_MAIN();
    StopTask();
    Close();
}

void PCMPlayer::SetInput(const vmk::shared_ptr<SoundStream>& root)
{
    ZUN_SOUND_ASSERT_MAIN();
    SetRoot(root);
    TaskRunnerManager::Instance().RegisterTaskRunner(TASK_NAME, TASK_GROUP, [this] { return MakePlayerTask(this); });
    ZUN_ASSERT_MSG(m_task == nullptr, "PCMPlayer::SetInput can be called at most once.  Changing input is not supported.");
    auto task = vmk::static_pointer_cast<PlayerTask>(MakePlayerTask(this));
    if (TaskRunnerManager::Instance().StartTaskRunner(TASK_NAME, vmk::static_pointer_cast<TaskRunner>(task))) {
        m_task = std::move(task);
    }
}

void PCMPlayer::Init() {}

void PCMPlayer::Open(int32_t) {}

int32_t PCMPlayer::GetQueuedFrames()
{
    return m_capacity;
}

void PCMPlayer::Close() {}

void PCMPlayer::Flush() {}

void PCMPlayer::Fill(vmk::Array<int32_t>& block, int32_t count)
{
    ZUN_SOUND_ASSERT_WORKER();
    const int64_t channels = IsStereo() ? 2 : 1;
    ZUN_ASSERT(count >= 0 && count * channels <= int64_t(block.size()));
    if (count > 0) {
        memset(block.data(), 0, size_t(count * channels) * sizeof(int32_t));
    }
    m_cullTimer -= count;
    if (m_root != nullptr && m_cullTimer <= 0) {
        m_cullTimer += GetOutputRate() >> 4;
        Cull();
    }
    if (m_cullTimer < 0) {
        m_cullTimer = 0;
    }
    if (m_root != nullptr) {
        m_root->Fill(block, 0, count);
    }
}

void PCMPlayer::Cull()
{
    Deactivate(*m_root);
    AddToBucket(m_root, 255);
    WalkBuckets();
    EmptyBuckets();
}

void PCMPlayer::Deactivate(SoundStream& stream)
{
    ZUN_SOUND_ASSERT_WORKER();
    stream.m_active = false;
    if (stream.m_sound != nullptr) {
        stream.m_sound->m_useCount = 0;
    }
    for (vmk::shared_ptr<SoundStream> child = stream.FirstSubStream(); child != nullptr;
         child = stream.NextSubStream()) {
        Deactivate(*child);
    }
}

void PCMPlayer::AddToBucket(const vmk::shared_ptr<SoundStream>& stream, int32_t level)
{
    const int32_t bucket = (level >> 5) & (BUCKET_COUNT - 1);
    stream->m_level = level;
    if (m_bucketTails[bucket] != nullptr) {
        m_bucketTails[bucket]->m_after = stream;
    } else {
        m_bucketHeads[bucket] = stream;
    }
    m_bucketTails[bucket] = stream;
}

void PCMPlayer::WalkBuckets()
{
    ZUN_SOUND_ASSERT_WORKER();
    int32_t mask = 0xff;
    int32_t sum = 0;
    // Sweeps from the highest bucket down; below zero they revisit the
    // buckets with a rising threshold, so a sample already sounding
    // elsewhere waits until the others have had their turn.
    for (int32_t r = 7; mask != 0; --r) {
        int32_t first = r;
        int32_t threshold = 0;
        if (r < 0) {
            first = r & 3;
            threshold = -(r >> 2);
        }
        for (int32_t pass = 0; pass < 2; ++pass) {
            const int32_t bucket = first + 4 * pass;
            const int32_t bucketThreshold = threshold + pass;
            if (bucket >= BUCKET_COUNT || (mask & (1 << bucket)) == 0) {
                continue;
            }
            mask &= ~(1 << bucket);
            vmk::shared_ptr<SoundStream> previous;
            vmk::shared_ptr<SoundStream> stream = m_bucketHeads[bucket];
            while (stream != nullptr) {
                if (stream->m_sound != nullptr && stream->m_sound->m_useCount > bucketThreshold) {
                    // Left in the chain for a later sweep.
                    mask |= 1 << bucket;
                    previous = stream;
                    stream = stream->m_after;
                    continue;
                }
                stream->m_active = true;
                const int32_t cost = stream->IsActive();
                if (stream->m_sound != nullptr) {
                    stream->m_sound->m_useCount += cost;
                }
                sum += cost;
                if (sum >= m_budget) {
                    return;
                }
                const int32_t childLevel = (stream->m_level * 255) >> 8;
                for (vmk::shared_ptr<SoundStream> child = stream->FirstSubStream(); child != nullptr;
                     child = stream->NextSubStream()) {
                    AddToBucket(child, childLevel);
                }
                // Leaves the chain; children appended behind it are reached
                // in this walk.
                vmk::shared_ptr<SoundStream> following = std::move(stream->m_after);
                if (previous != nullptr) {
                    previous->m_after = following;
                } else {
                    m_bucketHeads[bucket] = following;
                }
                if (m_bucketTails[bucket] == stream) {
                    m_bucketTails[bucket] = previous;
                }
                stream = std::move(following);
            }
        }
    }
}

void PCMPlayer::EmptyBuckets()
{
    for (int32_t bucket = 0; bucket < BUCKET_COUNT; ++bucket) {
        vmk::shared_ptr<SoundStream> stream = std::move(m_bucketHeads[bucket]);
        m_bucketHeads[bucket] = nullptr;
        m_bucketTails[bucket] = nullptr;
        while (stream != nullptr) {
            vmk::shared_ptr<SoundStream> following = std::move(stream->m_after);
            stream->m_after = nullptr;
            stream = std::move(following);
        }
    }
}

} // namespace zun::tidemark::sound
