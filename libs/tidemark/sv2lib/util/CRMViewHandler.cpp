#include "libs/tidemark/sv2lib/util/CRMViewHandler.h"

#include "libs/tidemark/sv2lib/util/InterfaceLog.h"

#include <cstdio>
#include <variant>

namespace zun::tidemark {

namespace {

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size()) {
        return false;
    }
    for (size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') {
            c = char(c - 'A' + 'a');
        }
        if (c != prefix[i]) {
            return false;
        }
    }
    return true;
}

// An address the view may hand to the platform's URL opening.
bool IsOpenableUrl(std::string_view url)
{
    if (url.size() > CRMViewHandler::MAX_URL_LENGTH) {
        return false;
    }
    if (!StartsWithIgnoringCase(url, "http://") && !StartsWithIgnoringCase(url, "https://")) {
        return false;
    }
    for (char c : url) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            return false;
        }
    }
    return true;
}

} // namespace

bool CRMViewHandler::Load(const vmk::vector<uint8_t>& bytes, CRMUrlBuilder* pBuilder)
{
    if (bytes.empty()) {
        return false;
    }
    return CRMData::Load(bytes.data(), static_cast<uint32_t>(bytes.size()), pBuilder);
}

bool CRMViewHandler::Poll()
{
    Update();
    const int32_t state = GetState();
    if (state == m_lastSeenState) {
        return false;
    }
    m_lastSeenState = state;
    m_readyUnreported = state == STATE_READY;
    return m_readyUnreported;
}

int32_t CRMViewHandler::GetFont(int32_t fontNumber) const
{
    const auto it = m_fonts.find(fontNumber);
    return it != m_fonts.end() ? it->second : -1;
}

void CRMViewHandler::SetServerTarget(std::string_view endpoint, int32_t targetId)
{
    m_crmServerTargets[vmk::string(endpoint)] = targetId;
}

int32_t CRMViewHandler::GetServerTarget() const
{
    if (m_crmServerTargets.empty()) {
        WarnInterface("No server targets set for CRMView component - use cc_setcrm_servertargets");
        return -1;
    }
    const auto it = m_crmServerTargets.find(GetEndpoint());
    return it != m_crmServerTargets.end() ? it->second : -1;
}

bool CRMViewHandler::PrepareServerAction()
{
    m_actionPayloads.fill(0);
    uint32_t numbers = 0;
    for (const CRMParameter& parameter : GetParameters()) {
        if (const int32_t* pValue = std::get_if<int32_t>(&parameter.m_value)) {
            if (numbers < uint32_t(MAX_ACTION_PAYLOADS)) {
                m_actionPayloads[numbers] = *pValue;
            }
            ++numbers;
        } else if (parameter.m_name != "user_id") {
            return false;
        }
    }
    return numbers <= uint32_t(MAX_ACTION_PAYLOADS);
}

int32_t CRMViewHandler::GetActionPayload(int32_t index) const
{
    ZUN_ASSERT_MSG(index >= 0 && index < MAX_ACTION_PAYLOADS, "index >= 0 && index < MAX_ACTION_PAYLOADS");
    return m_actionPayloads[size_t(index)];
}

vmk::string CRMViewHandler::BuildUrl() const
{
    vmk::string result = GetEndpoint();
    vmk::string placeholder;
    for (const CRMParameter& parameter : GetParameters()) {
        placeholder = "%";
        placeholder += parameter.m_name;
        placeholder += "%";
        const size_t at = result.find(placeholder);
        if (at == vmk::string::npos) {
            continue;
        }
        if (const int32_t* pValue = std::get_if<int32_t>(&parameter.m_value)) {
            char number[16];
            snprintf(number, sizeof(number), "%d", static_cast<int>(*pValue));
            result.replace(at, placeholder.size(), number);
        } else if (const vmk::string* pText = std::get_if<vmk::string>(&parameter.m_value)) {
            result.replace(at, placeholder.size(), *pText);
        } else {
            return {};
        }
        // Stops a document from growing the address without bound through
        // its parameters.
        if (result.size() > MAX_URL_LENGTH) {
            return {};
        }
    }
    if (!IsOpenableUrl(result)) {
        return {};
    }
    return result;
}

} // namespace zun::tidemark
