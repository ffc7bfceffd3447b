#pragma once
// Fetches archive groups and the master index from the content server over
// HTTP, the alternative to the TCP queue. The archive worker creates it with
// the HTTP base address, adds requests and calls Update once per tick. Each
// request becomes one HTTPRequest on the engine's thread pool; Update polls
// them and reports each outcome once, through the request's success or
// failure callback, on the worker's thread. It checks nothing: the worker
// verifies what it gets.
//
// Request URL: "<base>/ms?m=0&a=<archive>&k=920&g=<group>&c=<crc>&v=<version>"
// (archive and group unsigned, CRC and version signed; 255, 255, 0, 0 for
// the master index). A GET; the answer must be a 2xx with the content type
// exactly "application/octet-stream", anything else fails. Redirects are
// not followed: a redirect answer carries no such content type.
//
// At most 20 requests are held (waiting and in flight). One thread only.

#include "libs/vmk/Containers.h"
#include "libs/vmk/SmallContainers.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace zun {

class HTTPRequest;
class Priority;

class Xr4HTTPQueue {
public:
    static constexpr uint32_t MAX_HELD = 20;
    static constexpr uint32_t INITIAL_SLOTS = 4;
    static constexpr const char* CONTENT_TYPE = "application/octet-stream";
    static constexpr uint32_t DEFAULT_TIME_LIMIT_SECONDS = 10;

    // (archive id, group id, body with its trailing zero bytes, user data,
    // urgent).
    using SuccessCallback = std::function<void(int32_t archiveId, int32_t groupId, const vmk::vector<uint8_t>& body,
                                               vmk::vector<uint8_t>& userData, bool urgent)>;
    using FailureCallback = std::function<void(int32_t archiveId, int32_t groupId, bool urgent)>;

    struct Settings {
        // Whole-transfer limit of each request.
        uint32_t m_timeLimitSeconds = DEFAULT_TIME_LIMIT_SECONDS;
    };

    class RequestData {
    public:
        RequestData(uint32_t archiveId, uint32_t groupId, int32_t crc, int32_t version, int32_t trailingZeroBytes,
                    bool urgent, SuccessCallback success, FailureCallback failure, vmk::vector<uint8_t>&& userData,
                    const Priority* pPriority);
        ~RequestData();
        RequestData(const RequestData&) = delete;
        RequestData& operator=(const RequestData&) = delete;

        // Starts the transfer (nothing once done).
        void Start(const vmk::string& baseAddress, uint32_t timeLimitSeconds);
        // Looks at the transfer; reports the outcome once it has one.
        void Poll();
        void OnDone();

        uint32_t GetArchiveID() const { return m_archiveId; }
        uint32_t GetGroupID() const { return m_groupId; }
        bool IsUrgent() const { return m_urgent; }
        const Priority* GetPriority() const { return m_pPriority; }
        bool IsDone() const { return m_done; }
        bool IsFailed() const { return m_failed; }
        const vmk::string& GetUrl() const { return m_url; }

    private:
        uint32_t m_archiveId;
        uint32_t m_groupId;
        int32_t m_crc;
        int32_t m_version;
        bool m_urgent;
        int32_t m_trailingZeroBytes;
        vmk::vector<uint8_t> m_userData;
        const Priority* m_pPriority;
        SuccessCallback m_success;
        FailureCallback m_failure;
        std::unique_ptr<HTTPRequest> m_pRequest;
        vmk::vector<uint8_t> m_body;
        vmk::string m_url;
        bool m_done = false;
        bool m_failed = false;
    };

    static uint32_t KeyOf(uint32_t archiveId, uint32_t groupId) { return archiveId | (groupId << 8); }
    static vmk::string FormatUrl(const vmk::string& baseAddress, uint32_t archiveId, uint32_t groupId, int32_t crc,
                                 int32_t version);

    explicit Xr4HTTPQueue(const char* baseAddress);
    Xr4HTTPQueue(const char* baseAddress, const Settings& settings);
    // Destroys every request; a running transfer is waited for, no callback
    // runs.
    ~Xr4HTTPQueue();
    Xr4HTTPQueue(const Xr4HTTPQueue&) = delete;
    Xr4HTTPQueue& operator=(const Xr4HTTPQueue&) = delete;

    // False when 20 requests are held. A request for a group that waits
    // (not yet started) replaces it and must be more urgent; one in flight
    // is not looked at.
    bool AddRequest(uint32_t archiveId, uint32_t groupId, int32_t crc, int32_t version, int32_t trailingZeroBytes,
                    bool urgent, SuccessCallback success, FailureCallback failure, vmk::vector<uint8_t>&& userData,
                    const Priority* pPriority);
    // Reports finished requests and starts waiting ones; always true.
    bool Update();

    // Every held request: in flight by slot, then waiting by key.
    void ForEachRequest(const std::function<void(const RequestData&)>& visit) const;
    uint32_t GetHeldCount() const;
    uint32_t GetSlotCount() const { return uint32_t(m_slots.size()); }
    const vmk::string& GetBaseAddress() const { return m_baseAddress; }

private:
    vmk::string m_baseAddress;
    Settings m_settings;
    vmk::flat_map<uint32_t, std::unique_ptr<RequestData>> m_pending;
    vmk::vector<std::unique_ptr<RequestData>> m_slots;
};

} // namespace zun
