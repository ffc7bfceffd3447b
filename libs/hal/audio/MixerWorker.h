#pragma once
// The mixing thread: under the global audio mutex, one mixer step of the
// renderer in the render core's holder (voices, bus volumes, and a block for
// the device when a ring is free) each time it is woken (RequestUpdate: the
// device has read a block, or the master bus has new frames), and every
// UPDATE_INTERVAL_MS besides. Idle, it waits rather than poll. Real-time
// scheduling once started; it runs from the mixer's construction until the
// mixer's destructor stops it.

#include "libs/hal/taskrunner/TaskRunner.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <atomic>
#include <cstdint>

namespace zun {

class AudioRenderer;

class MixerWorker : public TaskRunner {
public:
    static constexpr int32_t UPDATE_INTERVAL_MS = 50;

    MixerWorker();
    ~MixerWorker() override;

    // The holder the steps read; set once the mixer is built.
    void SetHolder(const vmk::shared_ptr<AudioRenderer>* pHolder) { m_pHolder.store(pHolder); }
    void OnUpdate(uint64_t now, float dt) override;

    // One mixer step for the renderer the holder holds, when it has a mixer
    // and runs: the mixer's update, the volumes of the busses with a gain
    // callback, then the renderer's update. Takes the global audio mutex.
    // The thread's update; tests call it in place of the thread.
    static void Step(const vmk::shared_ptr<AudioRenderer>& holder, float dt);

private:
    std::atomic<const vmk::shared_ptr<AudioRenderer>*> m_pHolder{nullptr};
};

} // namespace zun
