#pragma once
// This build's mobile services: an in-process stand-in for the library the
// sign-in wrapper talks to. It keeps what the application delegate keeps
// for the real library (the last sign-in's token text and result code, the
// pending-transactions apply status) and counts the requests; nothing
// answers by itself. A test, or a developer tool, delivers the outcome with
// Deliver and FinishApply, from any thread (the real library answers on
// the main thread), and the wrapper takes it over in its next update.
//
// The token text is a secret: wiped when taken or replaced, never logged.

#include "libs/vmk/Containers.h"

#include <cstdint>
#include <mutex>
#include <string_view>

namespace zun::tidemark {

class MobileServicesStandIn {
public:
    static constexpr int32_t NO_RESULT = -2;

    // The process's one instance.
    static MobileServicesStandIn& Get();

    MobileServicesStandIn() = default;
    ~MobileServicesStandIn();
    MobileServicesStandIn(const MobileServicesStandIn&) = delete;
    MobileServicesStandIn& operator=(const MobileServicesStandIn&) = delete;

    // Back to nothing delivered, nothing asked, no apply.
    void Reset();

    // The library's answer to a sign-in: the token text (empty on failure)
    // and the result code.
    void Deliver(std::string_view text, int32_t code);
    // Takes the answer: false while there is none; reading empties it.
    bool TakeResult(vmk::string& text, int32_t& code);
    int32_t PeekResultCode() const;
    // A token left from an earlier run (the configuration takes it over and
    // clears the code).
    vmk::string TakeLeftToken();

    // A sign-in request (route 0 web, 1 platform, 2 game token): a stale
    // answer must not end it.
    void RequestSignIn(int32_t route);
    int32_t GetSignInRequests(int32_t route) const;

    // One apply at a time: a request while one runs is ignored.
    void RequestApply();
    void FinishApply(bool success);
    int32_t GetApplyStatus() const;
    int32_t GetApplyRequests() const;

private:
    // Web sign-in, platform sign-in, game token.
    static constexpr int32_t ROUTES = 3;

    void WipeText();

    mutable std::mutex m_mutex;
    vmk::string m_text;
    int32_t m_code = NO_RESULT;
    int32_t m_applyStatus = 0;
    int32_t m_applyRequests = 0;
    int32_t m_signInRequests[ROUTES] = {};
};

} // namespace zun::tidemark
