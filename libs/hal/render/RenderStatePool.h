#pragma once
// A fixed set of state objects made once and handed out again and again;
// past its capacity it serves objects from the heap and counts them. Objects
// come back reset. Any thread (one mutex).

#include "libs/vmk/Assert.h"
#include "libs/vmk/Containers.h"

#include <cstdint>
#include <memory>
#include <mutex>

namespace zun {

template <class T>
class RenderStatePool {
public:
    // `reset` returns an object to its initial state.
    using ResetFunction = void (*)(T& state);

    RenderStatePool(uint32_t capacity, ResetFunction reset)
        : m_storage(std::make_unique<T[]>(capacity)), m_capacity(capacity), m_reset(reset)
    {
        m_free.reserve(capacity);
        for (uint32_t i = capacity; i > 0; --i) {
            m_free.push_back(&m_storage[i - 1]);
        }
    }
    // Every object must be back.
    ~RenderStatePool() { ZUN_ASSERT_MSG(m_free.size() == m_capacity, "State objects still in use"); }

    RenderStatePool(const RenderStatePool&) = delete;
    RenderStatePool& operator=(const RenderStatePool&) = delete;

    T* Take()
    {
        T* pState = nullptr;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (!m_free.empty()) {
                pState = m_free.back();
                m_free.pop_back();
            } else {
                ++m_overflow;
            }
        }
        if (pState == nullptr) {
            return new T();
        }
        m_reset(*pState);
        return pState;
    }

    void Give(T* pState)
    {
        m_reset(*pState);
        if (!Owns(pState)) {
            delete pState;
            return;
        }
        std::lock_guard<std::mutex> lock(m_mutex);
        m_free.push_back(pState);
    }

    bool Owns(const T* pState) const { return pState >= &m_storage[0] && pState < &m_storage[0] + m_capacity; }
    uint32_t GetCapacity() const { return m_capacity; }
    uint32_t GetFreeCount() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return static_cast<uint32_t>(m_free.size());
    }
    // Objects served from the heap because the pool was empty.
    uint64_t GetOverflowCount() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_overflow;
    }

private:
    std::unique_ptr<T[]> m_storage;
    const uint32_t m_capacity;
    const ResetFunction m_reset;
    mutable std::mutex m_mutex;
    vmk::vector<T*> m_free;
    uint64_t m_overflow = 0;
};

} // namespace zun
