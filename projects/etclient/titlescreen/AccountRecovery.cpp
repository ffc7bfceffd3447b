#include "projects/etclient/titlescreen/AccountRecovery.h"

#include "libs/bytepacking/Packet.h"
#include "libs/hal/securerandom/SecureRandom.h"
#include "libs/hal/thread/ThreadPool.h"
#include "libs/tidemark/quorl3/client/web/AccountWebLogin.h"

#include <atomic>
#include <cstring>

namespace zun {

struct AccountRecovery::Job {
    Request m_request;
    // Written by the job before m_done; read by the logic thread after it.
    int32_t m_code = tidemark::AccountWebLogin::RESULT_FAILED;
    vmk::string m_pageAddress;
    std::atomic<bool> m_done{false};
};

namespace {

// The web login's view of the request: it asks for the page to be opened,
// and the job only keeps the address for the logic thread.
class RecoveryWebHost final : public tidemark::AccountWebHost {
public:
    RecoveryWebHost(const AccountRecovery::Request& request, vmk::string& pageAddress)
        : m_request(request), m_pageAddress(pageAddress)
    {
    }
    vmk::string GetServiceBaseUrl() const override { return m_request.m_serviceUrl; }
    void WriteMachineId(::zun::Packet& packet) const override
    {
        packet.PutBytes(m_request.m_machineId, AccountRecovery::MACHINE_ID_SIZE);
    }
    bool OpenUrl(std::string_view url) override
    {
        m_pageAddress.assign(url.data(), url.size());
        return true;
    }

private:
    const AccountRecovery::Request& m_request;
    vmk::string& m_pageAddress;
};

void WipeRecoveryText(vmk::string& text)
{
    volatile char* pBytes = text.data();
    for (size_t i = 0; i < text.size(); ++i) {
        pBytes[i] = 0;
    }
    text.clear();
}

void RunRecoveryJob(const std::shared_ptr<AccountRecovery::Job>& pJob)
{
    RecoveryWebHost host(pJob->m_request, pJob->m_pageAddress);
    tidemark::AccountWebLogin login(host);
    const uint64_t seed = login.RequestSeed();
    pJob->m_code = seed == 0 ? tidemark::AccountWebLogin::RESULT_FAILED
                             : login.OpenPasswordChoice(seed, pJob->m_request.m_loginName);
    if (pJob->m_code != tidemark::AccountWebLogin::RESULT_OPENED) {
        WipeRecoveryText(pJob->m_pageAddress);
    }
    WipeRecoveryText(pJob->m_request.m_loginName);
    pJob->m_done.store(true, std::memory_order_release);
}

} // namespace

AccountRecovery::~AccountRecovery()
{
    Abandon();
}

bool AccountRecovery::Start(Request request)
{
    Abandon();
    if (SecureRandom::InstancePtr() == nullptr) {
        return false;
    }
    std::shared_ptr<Job> pJob = std::make_shared<Job>();
    pJob->m_request = std::move(request);
    m_pJob = pJob;
    // The future is not kept: the logic thread looks at m_done instead.
    ThreadPool::GetSingleton().AddTask([pJob = std::move(pJob)] { RunRecoveryJob(pJob); }, "AccountRecovery");
    return true;
}

bool AccountRecovery::Poll(int32_t& code, vmk::string& pageAddress)
{
    if (m_pJob == nullptr || !m_pJob->m_done.load(std::memory_order_acquire)) {
        return false;
    }
    code = m_pJob->m_code;
    pageAddress = std::move(m_pJob->m_pageAddress);
    m_pJob = nullptr;
    return true;
}

void AccountRecovery::Abandon()
{
    // The job keeps its own reference and frees the state when it ends.
    m_pJob = nullptr;
}

} // namespace zun
