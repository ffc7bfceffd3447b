#include "libs/tidemark/quorl3/client/platform/MobileServicesStandIn.h"

#include <cstring>

namespace zun::tidemark {

MobileServicesStandIn& MobileServicesStandIn::Get()
{
    static MobileServicesStandIn s_instance;
    return s_instance;
}

MobileServicesStandIn::~MobileServicesStandIn()
{
    WipeText();
}

void MobileServicesStandIn::WipeText()
{
    if (!m_text.empty()) {
        explicit_bzero(m_text.data(), m_text.size());
    }
    m_text.clear();
}

void MobileServicesStandIn::Reset()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    WipeText();
    m_code = NO_RESULT;
    m_applyStatus = 0;
    m_applyRequests = 0;
    for (int32_t& count : m_signInRequests) {
        count = 0;
    }
}

void MobileServicesStandIn::Deliver(std::string_view text, int32_t code)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    WipeText();
    m_text.assign(text.data(), text.size());
    m_code = code;
}

bool MobileServicesStandIn::TakeResult(vmk::string& text, int32_t& code)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_code == NO_RESULT) {
        return false;
    }
    text = std::move(m_text);
    m_text.clear();
    code = m_code;
    m_code = NO_RESULT;
    return true;
}

int32_t MobileServicesStandIn::PeekResultCode() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_code;
}

vmk::string MobileServicesStandIn::TakeLeftToken()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    vmk::string text = std::move(m_text);
    m_text.clear();
    m_code = NO_RESULT;
    return text;
}

void MobileServicesStandIn::RequestSignIn(int32_t route)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    WipeText();
    m_code = NO_RESULT;
    if (route >= 0 && route < ROUTES) {
        ++m_signInRequests[route];
    }
}

int32_t MobileServicesStandIn::GetSignInRequests(int32_t route) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return route >= 0 && route < ROUTES ? m_signInRequests[route] : 0;
}

void MobileServicesStandIn::RequestApply()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_applyStatus == 1) {
        return;
    }
    m_applyStatus = 1;
    ++m_applyRequests;
}

void MobileServicesStandIn::FinishApply(bool success)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_applyStatus = success ? 2 : 3;
}

int32_t MobileServicesStandIn::GetApplyStatus() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_applyStatus;
}

int32_t MobileServicesStandIn::GetApplyRequests() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_applyRequests;
}

} // namespace zun::tidemark
