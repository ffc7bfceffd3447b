#pragma once
// Starts task runners on their own threads, under names registered
// beforehand only; records the runners running and those whose thread has
// ended, and keeps the packets that runners post back.

#include "libs/bytepacking/Packet.h"
#include "libs/hal/taskrunner/TaskRunner.h"
#include "libs/vmk/Containers.h"
#include "libs/vmk/SmallContainers.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <string_view>

namespace zun {

class TaskRunnerManager {
public:
    using Factory = std::function<vmk::shared_ptr<TaskRunner>()>;

    // Created on first use; at exit it stops the runners still running and
    // then lets every reference go.
    static TaskRunnerManager& Instance();

    // Real-time scheduling of runners with priority mode 1. On by default;
    // tests turn it off, since a spinning real-time thread can starve a small
    // machine.
    static void SetRealTimeSchedulingAllowed(bool allowed);
    static bool IsRealTimeSchedulingAllowed();

    // Stores the factory under the name, replacing an earlier one. The group
    // name is not used; the factory is kept, never called. Returns true.
    bool RegisterTaskRunner(const char* name, const char* groupName, Factory factory);
    // Names the runner and, when the name is registered, starts its thread
    // and records it as running. False, with nothing started, otherwise. A
    // null runner is fatal.
    bool StartTaskRunner(const char* name, const vmk::shared_ptr<TaskRunner>& runner);
    // Forgets the runner as running (if it was) and stops it. A null runner
    // is fatal.
    void StopTaskRunner(const vmk::shared_ptr<TaskRunner>& runner);

    // Hands each posted packet, oldest first, to the OnMessage of the runner
    // that posted it (when that runner still exists), on the calling thread.
    // Returns the number delivered.
    uint32_t DispatchPostedMessages();

    bool IsRegistered(const char* name) const;
    uint32_t GetRegisteredCount() const;
    bool IsRunning(const TaskRunner& runner) const;
    uint32_t GetRunningCount() const;
    uint32_t GetFinishedCount() const;
    uint32_t GetPostedCount() const;

    TaskRunnerManager(const TaskRunnerManager&) = delete;
    TaskRunnerManager& operator=(const TaskRunnerManager&) = delete;

private:
    friend class TaskRunner;

    struct Registration {
        vmk::string m_name;
        Factory m_factory;
    };
    struct PostedEntry {
        vmk::weak_ptr<TaskRunner> m_runner;
        vmk::shared_ptr<Packet> m_packet;
    };

    TaskRunnerManager();
    ~TaskRunnerManager();

    void AddPosted(TaskRunner& runner, vmk::shared_ptr<Packet> packet);
    void AddFinished(vmk::shared_ptr<TaskRunner> runner);
    static void ThreadBody(TaskRunnerManager* pManager, vmk::shared_ptr<TaskRunner> runner,
                           vmk::SmallString<31> name);
    // Byte-wise; a name sorts before a longer one that it begins.
    const Registration* Find(std::string_view name) const;

    mutable std::mutex m_registeredMutex;
    vmk::vector<Registration> m_registered;
    mutable std::mutex m_runningMutex;
    vmk::flat_map<uint64_t, vmk::shared_ptr<TaskRunner>> m_running;
    mutable std::mutex m_finishedMutex;
    vmk::vector<vmk::shared_ptr<TaskRunner>> m_finished;
    mutable std::mutex m_postedMutex;
    vmk::deque<PostedEntry> m_posted;
};

} // namespace zun
