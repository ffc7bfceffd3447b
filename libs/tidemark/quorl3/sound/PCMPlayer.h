#pragma once
// The output end of the legacy sound library. It owns the root of the
// stream tree, runs the player task "PCMPlayer::PlayerTask" (group
// "TidemarkSound") on its own real-time thread, and fills blocks of 256
// frames from the root when its backend asks. Every sixteenth of a second
// of output a culling pass decides, under a budget of 32, which streams may
// sound; the others are only advanced in silence (Skip).
//
// The backend (KVRPCMPlayer) derives from it and is made by the factory the
// client installs. The output format is process-wide (SoundGlobals.h), set
// once before any sound object is built.
//
// Threads: the main sound thread (g_idMainThread) makes the player and
// calls SetInput, Stop and Shutdown; the task's thread runs Update and
// Fill; SetPaused may come from any thread. The player takes no lock.

#include "libs/hal/taskrunner/TaskRunner.h"
#include "libs/tidemark/quorl3/sound/PCMPlayerFactory.h"
#include "libs/vmk/Array.h"
#include "libs/vmk/managed_ptr/make_unique.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <atomic>
#include <cstdint>

namespace zun::tidemark::sound {

class SoundStream;

class PCMPlayer {
public:
    static constexpr int32_t BLOCK_FRAMES = 256;
    static constexpr int32_t CULL_BUDGET = 32;
    static constexpr int32_t BUCKET_COUNT = 8;
    static constexpr int32_t MAX_CAPACITY = 16384;
    static constexpr const char* TASK_NAME = "PCMPlayer::PlayerTask";
    static constexpr const char* TASK_GROUP = "TidemarkSound";

    // The player task: one player step every GetTaskIntervalMs (a backend
    // that is told when its output has room wakes it in between).
    class PlayerTask : public TaskRunner {
    public:
        explicit PlayerTask(PCMPlayer* pPlayer);
        // Records the worker thread, runs the player's Update, clears it.
        void OnUpdate(uint64_t now, float dt) override;

    private:
        PCMPlayer* m_pPlayer;
    };

    // 8000..48000 Hz (both ends allowed); any other rate is fatal.
    static void SetOutputFormat(int32_t rate, bool stereo);
    static int32_t GetOutputRate();
    static bool IsStereo();
    // Installs the factory, destroying the previous one.
    static void SetFactory(vmk::unique_ptr<PCMPlayerFactory> factory);
    // Player 0 or 1 (anything else is fatal, as is a format never set), with
    // an output buffer of `bufferFrames` (at least 256): made by the
    // factory, its block sized, Init, then Open with the capacity: the size
    // plus 1024 rounded down to a multiple of 1024, at most 16384.
    static vmk::unique_ptr<PCMPlayer> Create(int32_t playerId, int32_t bufferFrames);

    // Stops the task if it still runs: it calls into the player.
    virtual ~PCMPlayer();
    PCMPlayer(const PCMPlayer&) = delete;
    PCMPlayer& operator=(const PCMPlayer&) = delete;

    // Any thread: the backend produces nothing while set.
    virtual void SetPaused(int32_t paused);
    // Main sound thread: Flush.
    virtual void Stop();
    // Main sound thread: stops the player task (joining its thread), then
    // Close. The root stays until the player goes.
    virtual void Shutdown();
    // Main sound thread, once: attaches the root and starts the task. A
    // second call is fatal. Without a registered task name nothing plays.
    virtual void SetInput(const vmk::shared_ptr<SoundStream>& root);
    // One step of the player task (the backend's).
    virtual void Update() = 0;
    virtual void Init();
    virtual void Open(int32_t capacity);
    // Frames the output holds; the capacity in the base.
    virtual int32_t GetQueuedFrames();
    virtual void Close();
    virtual void Flush();

    // Worker thread: clears `count` frames of `block`, runs the culling pass
    // when it is due and fills the frames from the root.
    void Fill(vmk::Array<int32_t>& block, int32_t count);

    bool IsPaused() const { return m_paused.load(std::memory_order_relaxed) != 0; }
    // Milliseconds between the task's steps: 1, polling the output.
    virtual int32_t GetTaskIntervalMs() const { return 1; }
    int32_t GetCapacity() const { return m_capacity; }
    int32_t GetCullTimer() const { return m_cullTimer; }
    const vmk::shared_ptr<PlayerTask>& GetTask() const { return m_task; }
    const vmk::shared_ptr<SoundStream>& GetRoot() const { return m_root; }
    vmk::Array<int32_t>& GetBlock() { return m_block; }

protected:
    PCMPlayer();
    // The first step of SetInput: attaches the root, replacing any earlier
    // one (for backends and harnesses that run the steps themselves).
    void SetRoot(const vmk::shared_ptr<SoundStream>& root) { m_root = root; }
    // Stops and drops the task; a backend calls it from its destructor,
    // before its own members go.
    void StopTask();
    // Inside Update on the task's thread: the task running it.
    TaskRunner* GetUpdatingTask() const { return m_pUpdatingTask; }

private:
    void Cull();
    static void Deactivate(SoundStream& stream);
    void AddToBucket(const vmk::shared_ptr<SoundStream>& stream, int32_t level);
    // Walks the buckets, higher levels first, until the budget is spent or
    // every bucket is empty.
    void WalkBuckets();
    void EmptyBuckets();

    int32_t m_budget = CULL_BUDGET;
    std::atomic<int32_t> m_paused{0};
    vmk::Array<int32_t> m_block;
    int32_t m_capacity = 0;
    vmk::shared_ptr<PlayerTask> m_task;
    TaskRunner* m_pUpdatingTask = nullptr;
    vmk::shared_ptr<SoundStream> m_root;
    int32_t m_cullTimer = 0;
    vmk::shared_ptr<SoundStream> m_bucketHeads[BUCKET_COUNT];
    vmk::shared_ptr<SoundStream> m_bucketTails[BUCKET_COUNT];
};

} // namespace zun::tidemark::sound
