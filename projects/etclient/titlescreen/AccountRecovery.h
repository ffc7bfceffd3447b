#pragma once
// The forgotten-password screen's request to the game's web service: the
// seed request and the password-choice request run as one job on the thread
// pool (each may take the service's whole time limit), and the logic thread
// polls the job once a tick and never waits on it. The page the service
// answers with is opened by the logic thread, which takes the address from
// the finished job; a job nobody wants any more is left to end on its own.

#include "libs/vmk/Containers.h"
#include <cstdint>
#include <memory>
#include <string_view>

namespace zun {

class AccountRecovery {
public:
    static constexpr size_t MACHINE_ID_SIZE = 24;

    // What the job needs, taken on the logic thread before it starts.
    struct Request {
        // The service's base address (https, or http to this machine).
        vmk::string m_serviceUrl;
        uint8_t m_machineId[MACHINE_ID_SIZE] = {};
        vmk::string m_loginName;
    };

    AccountRecovery() = default;
    // Abandons a running job.
    ~AccountRecovery();
    AccountRecovery(const AccountRecovery&) = delete;
    AccountRecovery& operator=(const AccountRecovery&) = delete;

    // Starts the job (a running one is abandoned first). False, with
    // nothing started, when the process has no secure random source.
    bool Start(Request request);
    bool IsRunning() const { return m_pJob != nullptr; }
    // True once the running job has ended: its outcome code (the account
    // web login's 2-7; 5 also for a missing seed) and, for 2, the page to
    // open. The job is then gone.
    bool Poll(int32_t& code, vmk::string& pageAddress);
    // The job's outcome is no longer wanted.
    void Abandon();

    // The state the pool's job and this object share.
    struct Job;

private:
    // Shared with the pool's job, which may outlive this object.
    std::shared_ptr<Job> m_pJob;
};

} // namespace zun
