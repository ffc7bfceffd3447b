#pragma once
// The game client's door to what the device offers beside drawing and
// input. This holds the state the client shell touches: the keyboard's
// active text entry, the sign-in library wrapper it owns, and the paused
// flag. The device-specific operations come with the platform's own class.

#include "libs/tidemark/quorl3/client/platform/AuthLibWrapper.h"
#include "libs/tidemark/quorl3/client/platform/TextEntryTarget.h"
#include "libs/vmk/managed_ptr/make_unique.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

namespace zun::tidemark {

class PlatformServices {
public:
    PlatformServices() = default;
    virtual ~PlatformServices() = default;

    PlatformServices(const PlatformServices&) = delete;
    PlatformServices& operator=(const PlatformServices&) = delete;

    // The application's pause; the application clears the flag itself on
    // resume.
    void OnPause() { m_paused = true; }
    AuthLibWrapper* GetAuthLibWrapper() const { return m_pAuthLibWrapper.get(); }

    // Empty while no text entry is active.
    vmk::shared_ptr<TextEntryTarget> m_textEntry;
    vmk::unique_ptr<AuthLibWrapper> m_pAuthLibWrapper;
    bool m_paused = false;
};

// Ends the active text entry (logic thread): its id becomes -1, the main
// thread is asked to put the keyboard away, and the services let go of it.
// Without an active entry nothing happens and nothing is posted.
void CloseKeyboardInput(PlatformServices& services);

// Asks the store for a review prompt through the sign-in library wrapper;
// without a wrapper nothing happens.
void RequestStoreReview(PlatformServices& services);

} // namespace zun::tidemark
