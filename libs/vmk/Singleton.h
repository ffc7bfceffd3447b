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
        Singleton* pInstance = m_pSingleton.load(std::memory_order_acquire);
        ZUN_ASSERT_MSG(pInstance != nullptr, "No singleton at %p\n", static_cast<void*>(&m_pSingleton));
        return *static_cast<T*>(pInstance);
    }
    static T* InstancePtr() { return static_cast<T*>(m_pSingleton.load(std::memory_order_acquire)); }
    static bool Exists() { return InstancePtr() != nullptr; }

    Singleton(const Singleton&) = delete;
    Singleton& operator=(const Singleton&) = delete;

protected:
    Singleton()
    {
        Singleton* pExisting = m_pSingleton.load(std::memory_order_acquire);
        ZUN_ASSERT_MSG(!pExisting, "Trying to create singleton twice");
        // Kept as the base: the derived object does not exist yet, so the
        // cast to T waits until someone asks for the instance.
        m_pSingleton.store(this, std::memory_order_release);
    }
    ~Singleton() { m_pSingleton.store(nullptr, std::memory_order_release); }

private:
    static inline std::atomic<Singleton*> m_pSingleton{nullptr};
};

} // namespace vmk
