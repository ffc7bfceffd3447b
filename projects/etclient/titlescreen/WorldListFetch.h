#pragma once
// The world list's download: one request on the thread pool at a time,
// polled by the logic thread, which never waits on it. A failed or
// malformed reply is tried again after a pause that starts at a second and
// doubles up to half a minute; a request that is no longer wanted is
// cancelled and left to the pool to end and free.

#include "libs/vmk/WarningChannel.h"
#include "libs/vmk/managed_ptr/make_unique.h"
#include "projects/etclient/titlescreen/WorldListParser.h"

#include <cstdint>
#include <string_view>

namespace zun {

class HTTPRequest;

// Refused addresses and malformed replies (sizes only, never bytes).
extern constinit WarningChannel g_worldListWarnings;

class WorldListFetch {
public:
    static constexpr int64_t FIRST_RETRY_DELAY_MS = 1000;
    static constexpr int64_t MAX_RETRY_DELAY_MS = 30000;
    static constexpr uint32_t TIME_LIMIT_SECONDS = 30;

    WorldListFetch();
    ~WorldListFetch();
    WorldListFetch(const WorldListFetch&) = delete;
    WorldListFetch& operator=(const WorldListFetch&) = delete;

    // One step: starts a request when none runs and no pause is under way,
    // otherwise looks at the running one. True exactly when a whole reply
    // was parsed into `out` (the request is then gone, so the next call
    // downloads afresh). `url` must be https (http only to this machine).
    bool Poll(std::string_view url, int64_t nowMs, WorldListParser::Entries& out);
    // A request runs.
    bool IsRequestRunning() const { return m_pRequest != nullptr; }
    // The pause before the next attempt ends at this time (0: none).
    int64_t GetRetryTimeMs() const { return m_retryAtMs; }
    // Stops the running request, if any, without waiting for it.
    void Abandon();

private:
    void Retry(int64_t nowMs);

    vmk::unique_ptr<HTTPRequest> m_pRequest;
    int64_t m_retryAtMs = 0;
    int64_t m_retryDelayMs = 0;
};

} // namespace zun
