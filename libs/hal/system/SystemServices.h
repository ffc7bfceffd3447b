#pragma once
// The optional platform service object. Platforms that support it get one
// from the client application, which feeds it the pause callback and routes
// three script operations through it. This platform has none: IsSupported is
// false, so the application never creates it and those operations take
// their path for a missing object.

#include "libs/vmk/Containers.h"
#include "libs/vmk/managed_ptr/make_unique.h"

#include <cstdint>
#include <functional>

namespace zun {

class SystemServices {
public:
    struct CallbackHolder {
        std::function<void(bool)> m_callback;
    };
    struct TextPair {
        vmk::string m_first;
        vmk::string m_second;
    };
    // Platform data, opaque to the engine.
    struct PlatformObject {};
    struct Handle {};

    static bool IsSupported();
    static bool Init(SystemServices& services, int64_t value);
    // Called for every fixed update.
    static void Update(SystemServices& services);
    static CallbackHolder* GetCallbackHolder(SystemServices& services);
    static CallbackHolder* Connect(CallbackHolder* pHolder, int64_t value);
    static Handle* GetHandle(SystemServices& services);
    // The two text operations and the query behind the script operations.
    static int32_t SendText(Handle* pHandle, const char* text, bool firstFlag, bool secondFlag);
    static int32_t ShowText(Handle* pHandle, const char* text, bool firstFlag, bool secondFlag);
    static int32_t Query();

    uint64_t GetState() const { return m_state; }

private:
    uint64_t m_state = 0;
    vmk::unique_ptr<CallbackHolder> m_pCallbackHolder;
    vmk::unique_ptr<vmk::string> m_pText;
    vmk::unique_ptr<TextPair> m_pTextPair;
    vmk::unique_ptr<PlatformObject> m_pPlatformObject;
    vmk::unique_ptr<Handle> m_pHandle;
};

} // namespace zun
