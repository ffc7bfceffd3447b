#pragma once
// The game client's door to what the device offers beside drawing and
// input: the folders it writes to, a small key-value settings store over the
// platform's user defaults, the keyboard's text entry, the sign-in library
// wrapper it owns, opening web addresses in the system browser, and a few
// hooks the title screen and the login call at fixed moments.
//
// One object per process, made on first use by GetPlatformServices and kept
// until the process ends. Everything but the paused flag belongs to the
// logic thread; the main thread's pause and resume handlers set and clear
// the flag, which the logic thread reads.

#include "libs/hal/file/FilePath.h"
#include "libs/tidemark/quorl3/client/platform/AuthLibWrapper.h"
#include "libs/tidemark/quorl3/client/platform/TextEntryTarget.h"
#include "libs/vmk/Containers.h"
#include "libs/vmk/managed_ptr/make_unique.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <atomic>
#include <cstdint>
#include <string_view>

namespace zun::tidemark {

class PlatformServices {
public:
    PlatformServices() = default;
    virtual ~PlatformServices() = default;

    PlatformServices(const PlatformServices&) = delete;
    PlatformServices& operator=(const PlatformServices&) = delete;

    // The user folder as a path; the arguments are not used on this
    // platform.
    virtual FilePath GetUserFolderPath(std::string_view product, std::string_view subFolder, int32_t instance);
    // The legacy client's cache folder: the user folder here.
    virtual FilePath GetCacheFolderPath(std::string_view product, std::string_view subFolder, int32_t instance);
    // "random.dat" in the user folder.
    virtual FilePath GetUidFilePath(int32_t instance);
    // The application's pause; the application clears the flag itself on
    // resume.
    virtual void OnPause() { m_paused.store(true, std::memory_order_relaxed); }

    // Resolved once, then the same text for the rest of the run.
    virtual const vmk::string& GetUserFolder() = 0;
    // A new text entry with that keyboard input type replaces the current
    // one in m_textEntry; the caller copies the pointer to keep it.
    virtual vmk::shared_ptr<TextEntryTarget>& StartTextEntry(int32_t inputType) = 0;
    // Hooks without an effect on this platform.
    virtual int32_t SpareIntQuery() = 0;
    virtual float SpareFloatQuery() = 0;
    virtual void OpenStore() = 0;
    virtual void TitleScreenHook() = 0;
    virtual void SetInGame(bool inGame) = 0;

    // The settings store. Setters write at once; getters answer the default
    // when the key is missing.
    virtual void SetBool(std::string_view key, bool value) = 0;
    virtual void SetString(std::string_view key, std::string_view value) = 0;
    virtual void SetInteger(std::string_view key, int32_t value) = 0;
    virtual bool GetBool(std::string_view key, bool defaultValue) = 0;
    virtual vmk::string GetString(std::string_view key, const vmk::string& defaultValue) = 0;
    vmk::string GetString(std::string_view key, const char* defaultValue)
    {
        return GetString(key, vmk::string(defaultValue != nullptr ? defaultValue : ""));
    }
    // The stored value's low 32 bits.
    virtual int32_t GetInteger(std::string_view key, int32_t defaultValue) = 0;
    virtual void RemoveKey(std::string_view key) = 0;
    virtual void SpareHook() = 0;

    // A new wrapper for the two texts and the account address replaces the
    // current one; with either text empty nothing changes.
    virtual void CreateAuthLibWrapper(std::string_view first, std::string_view second,
                                      std::string_view accountAddress) = 0;
    AuthLibWrapper* GetAuthLibWrapper() const { return m_pAuthLibWrapper.get(); }
    // Hands the address to the system browser; false when it was refused.
    virtual bool OpenURL(std::string_view url, int32_t option) = 0;

    bool IsPaused() const { return m_paused.load(std::memory_order_relaxed); }

    // Empty while no text entry is active.
    vmk::shared_ptr<TextEntryTarget> m_textEntry;
    vmk::unique_ptr<AuthLibWrapper> m_pAuthLibWrapper;
    std::atomic<bool> m_paused{false};
};

// The process-wide services, made on first use (any thread; the first call
// wins) and kept until the process ends. Never empty once returned.
vmk::shared_ptr<PlatformServices>& GetPlatformServices();

// Ends the active text entry (logic thread): its id becomes -1, the main
// thread is asked to put the keyboard away, and the services let go of it.
// Without an active entry nothing happens and nothing is posted.
void CloseKeyboardInput(PlatformServices& services);

// Asks the store for a review prompt through the sign-in library wrapper;
// without a wrapper nothing happens.
void RequestStoreReview(PlatformServices& services);

} // namespace zun::tidemark
