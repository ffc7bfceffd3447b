#pragma once
// Jobs of the asset-builder tests: a job whose Process answers NOTLOADED a
// given number of times, whose worker doubles its request's value under the
// request's mutex (optionally held at a gate the test opens), and whose
// result counts where it is destroyed.

#include "libs/game/kestrel5/assetbuilder/AssetBuilderMain.h"
#include "libs/hal/thread/ThisThread.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <utility>
#include <vector>

namespace zun::game::testing_assetbuilder {

// Closed: workers that reach it wait (at most 30 s) until the test opens it.
class Gate {
public:
    void Open()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_open = true;
        }
        m_changed.notify_all();
    }
    void Pass()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        ++m_waiting;
        m_changed.notify_all();
        m_changed.wait_for(lock, std::chrono::seconds(30), [this] { return m_open; });
    }
    // Until a worker waits at the gate (at most 30 s).
    bool AwaitWorker()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(30), [this] { return m_waiting > 0; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_open = false;
    int m_waiting = 0;
};

struct TestRequest : AssetBuilderLockedRequestData {
    explicit TestRequest(int32_t v) : value(v) {}
    int32_t value;
};

inline std::atomic<int32_t> g_resultsDroppedOffMain{0};

struct TestResult : AssetBuilderData {
    explicit TestResult(int32_t v) : value(v) {}
    ~TestResult() override
    {
        if (!this_thread::IsMainThread()) {
            g_resultsDroppedOffMain.fetch_add(1);
        }
    }
    int32_t value;
};

class TestWorker : public AssetBuilderWorker {
public:
    explicit TestWorker(Gate* pGate) : m_pGate(pGate) {}
    int32_t GetPriority() const override { return 0; }
    const DataStatus* Run() override
    {
        auto* pRequest = static_cast<TestRequest*>(m_request.get());
        if (pRequest == nullptr) {
            m_result = nullptr;
            return DataStatus::READY;
        }
        std::lock_guard<std::mutex> lock(pRequest->m_mutex);
        if (m_pGate != nullptr) {
            m_pGate->Pass();
        }
        m_result = vmk::make_shared<TestResult>(pRequest->value * 2);
        return DataStatus::READY;
    }

private:
    Gate* m_pGate;
};

class TestJob : public AssetBuilderMain {
public:
    TestJob(int32_t priority, vmk::shared_ptr<TestRequest> input, int32_t notLoaded = 0, Gate* pGate = nullptr)
        : AssetBuilderMain(0, priority)
        , m_input(std::move(input))
        , m_notLoaded(notLoaded)
        , m_pGate(pGate)
    {
    }

    void Cancel() override
    {
        // Only with the request's mutex, never waiting for a worker.
        if (m_input != nullptr && m_input->m_mutex.try_lock()) {
            std::mutex& mutex = m_input->m_mutex;
            vmk::shared_ptr<TestRequest> keep = m_input;
            m_input = nullptr;
            m_request = nullptr;
            mutex.unlock();
        }
        SetCancelled();
    }
    const DataStatus* Process(void*, void*) override
    {
        ++processCalls;
        if (m_input == nullptr) {
            return DataStatus::MISSING;
        }
        if (m_notLoaded > 0) {
            --m_notLoaded;
            return DataStatus::NOTLOADED;
        }
        m_request = m_input;
        return DataStatus::READY;
    }
    vmk::shared_ptr<AssetBuilderWorker> CreateWorker() override { return vmk::make_shared<TestWorker>(m_pGate); }
    vmk::shared_ptr<AssetBuilderData> OnWorkerResult(const vmk::shared_ptr<AssetBuilderData>& result) override
    {
        if (IsCancelled()) {
            m_input = nullptr;
            m_request = nullptr;
            return result;
        }
        if (result != nullptr) {
            applied = static_cast<const TestResult*>(result.get())->value;
            if (pOrder != nullptr) {
                pOrder->push_back(GetPriority());
            }
        }
        return result;
    }
    vmk::shared_ptr<AssetBuilderData> GetResult() override { return m_input; }

    const vmk::shared_ptr<TestRequest>& GetInput() const { return m_input; }

    int32_t processCalls = 0;
    int32_t applied = -1;
    std::vector<int32_t>* pOrder = nullptr;

private:
    vmk::shared_ptr<TestRequest> m_input;
    int32_t m_notLoaded;
    Gate* m_pGate;
};

inline vmk::shared_ptr<TestJob> MakeJob(int32_t priority, int32_t value = 1, int32_t notLoaded = 0,
                                        Gate* pGate = nullptr)
{
    return vmk::make_shared<TestJob>(priority, vmk::make_shared<TestRequest>(value), notLoaded, pGate);
}

} // namespace zun::game::testing_assetbuilder
