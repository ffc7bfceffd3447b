#pragma once
// A process-wide object created on request and destroyed by the exit
// handlers.

#include "libs/vmk/Assert.h"

#include <atomic>
#include <utility>

namespace vmk {

template <class T>
class AutoSingleton {
public:
    template <class... Args>
    static T& Create(Args&&... args)
    {
        if (Holder().m_pInstance.load(std::memory_order_acquire) != nullptr) {
            ZUN_FAIL("Attempting to create an AutoSingleton that has already been created.");
        }
        T* pInstance = new T(std::forward<Args>(args)...);
        Holder().m_pInstance.store(pInstance, std::memory_order_release);
        return *pInstance;
    }

    static T& Instance()
    {
        T* pInstance = Holder().m_pInstance.load(std::memory_order_acquire);
        ZUN_ASSERT_MSG(pInstance != nullptr, "AutoSingleton used before it was created");
        return *pInstance;
    }
    static T* InstancePtr() { return Holder().m_pInstance.load(std::memory_order_acquire); }
    static bool Exists() { return InstancePtr() != nullptr; }

    // Destroys the instance before exit (shutdown in order); a later Create
    // makes a new one.
    static void Destroy() { delete Holder().m_pInstance.exchange(nullptr, std::memory_order_acq_rel); }

private:
    struct OwningHolder {
        std::atomic<T*> m_pInstance{nullptr};
        ~OwningHolder() { delete m_pInstance.exchange(nullptr); }
    };
    static OwningHolder& Holder()
    {
        static OwningHolder s_holder;
        return s_holder;
    }
};

} // namespace vmk
