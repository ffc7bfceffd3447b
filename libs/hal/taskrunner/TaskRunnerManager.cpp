#include "libs/hal/taskrunner/TaskRunnerManager.h"

#include "libs/hal/thread/ThisThread.h"
#include "libs/vmk/Assert.h"
#include "libs/vmk/allocator/Bucket.h"

#include <algorithm>
#include <atomic>
#include <pthread.h>
#include <sched.h>
#include <system_error>

namespace zun {

namespace {

constexpr uint32_t RESERVED_ENTRIES = 16;
constexpr uint64_t RUNNER_ROOT_SLOTS = 16;

std::atomic<bool> g_realTimeAllowed{true};

bool NameLess(std::string_view left, std::string_view right)
{
    // char_traits compares as unsigned bytes; a prefix sorts first.
    return left.compare(right) < 0;
}

} // namespace

TaskRunnerManager& TaskRunnerManager::Instance()
{
    static TaskRunnerManager s_manager;
    return s_manager;
}

TaskRunnerManager::TaskRunnerManager()
{
    m_registered.reserve(RESERVED_ENTRIES);
    m_running.reserve(RESERVED_ENTRIES);
    m_finished.reserve(RESERVED_ENTRIES);
}

TaskRunnerManager::~TaskRunnerManager()
{
    // Runners still running would end their threads in a manager that is
    // gone: stop (and join) them first, oldest thread id first.
    vmk::vector<vmk::shared_ptr<TaskRunner>> running;
    {
        std::lock_guard<std::mutex> lock(m_runningMutex);
        for (auto& [threadId, runner] : m_running) {
            running.push_back(std::move(runner));
        }
        m_running.clear();
    }
    for (vmk::shared_ptr<TaskRunner>& runner : running) {
        runner->Stop();
    }
    running.clear();
    // Finished runners are joined by their destructors as they go.
    vmk::vector<vmk::shared_ptr<TaskRunner>> finished;
    {
        std::lock_guard<std::mutex> lock(m_finishedMutex);
        finished.swap(m_finished);
    }
    finished.clear();
}

void TaskRunnerManager::SetRealTimeSchedulingAllowed(bool allowed)
{
    g_realTimeAllowed.store(allowed, std::memory_order_relaxed);
}

bool TaskRunnerManager::IsRealTimeSchedulingAllowed()
{
    return g_realTimeAllowed.load(std::memory_order_relaxed);
}

const TaskRunnerManager::Registration* TaskRunnerManager::Find(std::string_view name) const
{
    const auto found = std::lower_bound(m_registered.begin(), m_registered.end(), name,
                                        [](const Registration& entry, std::string_view key) {
                                            return NameLess(entry.m_name, key);
                                        });
    if (found == m_registered.end() || std::string_view(found->m_name) != name) {
        return nullptr;
    }
    return &*found;
}

bool TaskRunnerManager::RegisterTaskRunner(const char* name, const char*, Factory factory)
{
    const std::string_view key(name != nullptr ? name : "");
    std::lock_guard<std::mutex> lock(m_registeredMutex);
    const auto found = std::lower_bound(m_registered.begin(), m_registered.end(), key,
                                        [](const Registration& entry, std::string_view value) {
                                            return NameLess(entry.m_name, value);
                                        });
    if (found != m_registered.end() && std::string_view(found->m_name) == key) {
        found->m_factory = std::move(factory);
    } else {
        m_registered.insert(found, Registration{vmk::string(key), std::move(factory)});
    }
    return true;
}

bool TaskRunnerManager::StartTaskRunner(const char* name, const vmk::shared_ptr<TaskRunner>& runner)
{
    TaskRunner& target = *runner;
    target.m_name = name != nullptr ? name : "";
    {
        std::lock_guard<std::mutex> lock(m_registeredMutex);
        if (Find(target.m_name.view()) == nullptr) {
            return false;
        }
    }
    target.m_pManager = this;

    std::thread thread;
    try {
        thread = std::thread(&TaskRunnerManager::ThreadBody, this, runner, target.m_name);
    } catch (const std::system_error&) {
        ZUN_FAIL("thread constructor failed");
    }
    if (target.m_priorityMode == TaskRunner::PRIORITY_REALTIME && IsRealTimeSchedulingAllowed()) {
        sched_param parameters{};
        parameters.sched_priority = 1;
        pthread_setschedparam(thread.native_handle(), SCHED_FIFO, &parameters);
    }
    const auto threadId = static_cast<uint64_t>(thread.native_handle());
    {
        std::lock_guard<std::mutex> lock(target.m_threadMutex);
        target.m_Thread = vmk::make_shared<std::thread>(std::move(thread));
        ZUN_ASSERT(target.m_Thread != nullptr);
    }
    target.m_threadId.store(threadId, std::memory_order_release);

    std::lock_guard<std::mutex> lock(m_runningMutex);
    m_running[threadId] = runner;
    return true;
}

void TaskRunnerManager::StopTaskRunner(const vmk::shared_ptr<TaskRunner>& runner)
{
    TaskRunner& target = *runner;
    vmk::shared_ptr<TaskRunner> removed;
    {
        std::lock_guard<std::mutex> lock(m_runningMutex);
        const auto found = m_running.find(target.GetThreadId());
        if (found != m_running.end() && found->second.get() == &target) {
            removed = std::move(found->second);
            m_running.erase(found);
        }
    }
    target.Stop();
}

void TaskRunnerManager::ThreadBody(TaskRunnerManager* pManager, vmk::shared_ptr<TaskRunner> runner,
                                   vmk::SmallString<31> name)
{
    this_thread::SetName(name.c_str());
    vmk::Bucket::Init(RUNNER_ROOT_SLOTS, 0);
    while (!runner->IsStopRequested()) {
        runner->Run();
        if (runner->m_notRunning.load(std::memory_order_acquire)) {
            break;
        }
    }
    vmk::Bucket::ReportUsage();
    pManager->AddFinished(std::move(runner));
}

void TaskRunnerManager::AddFinished(vmk::shared_ptr<TaskRunner> runner)
{
    std::lock_guard<std::mutex> lock(m_finishedMutex);
    m_finished.push_back(std::move(runner));
}

void TaskRunnerManager::AddPosted(TaskRunner& runner, vmk::shared_ptr<Packet> packet)
{
    PostedEntry entry{runner.weak_from_this(), std::move(packet)};
    std::lock_guard<std::mutex> lock(m_postedMutex);
    m_posted.push_back(std::move(entry));
}

uint32_t TaskRunnerManager::DispatchPostedMessages()
{
    vmk::deque<PostedEntry> posted;
    {
        std::lock_guard<std::mutex> lock(m_postedMutex);
        posted.swap(m_posted);
    }
    uint32_t delivered = 0;
    for (PostedEntry& entry : posted) {
        if (vmk::shared_ptr<TaskRunner> runner = entry.m_runner.lock()) {
            runner->OnMessage(entry.m_packet);
            ++delivered;
        }
    }
    return delivered;
}

bool TaskRunnerManager::IsRegistered(const char* name) const
{
    std::lock_guard<std::mutex> lock(m_registeredMutex);
    return Find(name != nullptr ? name : "") != nullptr;
}

uint32_t TaskRunnerManager::GetRegisteredCount() const
{
    std::lock_guard<std::mutex> lock(m_registeredMutex);
    return static_cast<uint32_t>(m_registered.size());
}

bool TaskRunnerManager::IsRunning(const TaskRunner& runner) const
{
    std::lock_guard<std::mutex> lock(m_runningMutex);
    const auto found = m_running.find(runner.GetThreadId());
    return found != m_running.end() && found->second.get() == &runner;
}

uint32_t TaskRunnerManager::GetRunningCount() const
{
    std::lock_guard<std::mutex> lock(m_runningMutex);
    return static_cast<uint32_t>(m_running.size());
}

uint32_t TaskRunnerManager::GetFinishedCount() const
{
    std::lock_guard<std::mutex> lock(m_finishedMutex);
    return static_cast<uint32_t>(m_finished.size());
}

uint32_t TaskRunnerManager::GetPostedCount() const
{
    std::lock_guard<std::mutex> lock(m_postedMutex);
    return static_cast<uint32_t>(m_posted.size());
}

} // namespace zun
