#pragma once
// A class with one instance that the program creates and destroys itself;
// the instance registers itself while it lives.

#include "libs/vmk/Assert.h"

#include <atomic>

namespace vmk {

template <class T>
class Singleton {
public:
    static T& Instance()
    {
        T* pInstance = m_pSingleton.load(std::memory_order_acquire);
        ZUN_ASSERT_MSG(pInstance != nullptr, "No singleton at %p\n", static_cast<void*>(&m_pSingleton));
        return *pInstance;
    }
    static T* InstancePtr() { return m_pSingleton.load(std::memory_order_acquire); }
    static bool Exists() { return InstancePtr() != nullptr; }

    Singleton(const Singleton&) = delete;
    Singleton& operator=(const Singleton&) = delete;

protected:
    Singleton()
    {
        T* pExisting = m_pSingleton.load(std::memory_order_acquire);
        ZUN_ASSERT_MSG(!pExisting, "Trying to create singleton twice");
        m_pSingleton.store(static_cast<T*>(this), std::memory_order_release);
    }
    ~Singleton() { m_pSingleton.store(nullptr, std::memory_order_release); }

private:
    static inline std::atomic<T*> m_pSingleton{nullptr};
};

} // namespace vmk
