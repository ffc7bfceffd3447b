#include "projects/etclient/session/AccountLogin.h"

#include "libs/tidemark/quorl3/client/platform/AuthLibWrapper.h"
#include "libs/vmk/StringRoutines.h"

#include <cstring>

namespace zun::tidemark {

namespace {

constexpr size_t LOGIN_NAME_LIMIT = 12;

// The bytes a text takes in the code page: one per character.
uint32_t CodePageLength(const vmk::string& text)
{
    uint32_t count = 0;
    uint32_t position = 0;
    const uint32_t length = static_cast<uint32_t>(text.size());
    while (position < length) {
        Utf8DecodeNextBounded(text.data(), position, length);
        ++count;
    }
    return count;
}

} // namespace

vmk::string NormaliseLoginName(std::string_view name)
{
    vmk::string result;
    for (size_t i = 0; i < name.size() && i < LOGIN_NAME_LIMIT; ++i) {
        const char c = name[i];
        if (c >= 'A' && c <= 'Z') {
            result.push_back(static_cast<char>(c - 'A' + 'a'));
        } else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
            result.push_back(c);
        } else {
            result.push_back('_');
        }
    }
    while (!result.empty() && result.back() == '_') {
        result.pop_back();
    }
    return result;
}

AccountLogin::~AccountLogin()
{
    WipeCredential();
}

void AccountLogin::WipeCredential()
{
    if (!m_credential.empty()) {
        explicit_bzero(m_credential.data(), m_credential.size());
    }
    m_credential.clear();
}

bool AccountLogin::IsOneTimeLoginTokenRequested() const
{
    return m_methodCode >= METHOD_CREDENTIALS_ONE_TIME && m_methodCode <= METHOD_LAST;
}

bool AccountLogin::IsAuthenticated() const
{
    return m_pWrapper != nullptr && m_pWrapper->IsAuthenticated();
}

void AccountLogin::SetCredentials(std::string_view text, int32_t methodCode, std::string_view loginName)
{
    Reset();
    m_methodCode = methodCode;
    m_credential.assign(text.data(), text.size());
    // The hash in unsigned arithmetic: the same bits as the wrapping signed
    // form, without its overflow.
    uint32_t hash = 0;
    if (!loginName.empty()) {
        const vmk::string normalised = NormaliseLoginName(loginName);
        for (const char c : normalised) {
            hash = hash * 31u + static_cast<uint8_t>(c);
        }
    }
    m_loginNameHash = static_cast<int32_t>(hash);
}

void AccountLogin::StartTokenLogin(uint8_t flag)
{
    Reset();
    m_methodCode = METHOD_TOKEN;
    if (m_pWrapper != nullptr) {
        m_pWrapper->ClearToken();
        m_pWrapper->m_tokenLoginFlag = flag;
    }
}

void AccountLogin::StartWrapperTokenLogin()
{
    WipeCredential();
    m_methodCode = METHOD_WRAPPER_TOKEN;
    m_loginNameHash = WRAPPER_ACCOUNT_HASH;
}

void AccountLogin::Reset()
{
    m_methodCode = METHOD_NONE;
    ClearWrapperToken();
    WipeCredential();
}

void AccountLogin::SignOut()
{
    m_loginNameHash = 0;
    WipeCredential();
    if (m_pWrapper != nullptr) {
        m_pWrapper->ClearToken();
        m_pWrapper->LogOut();
    }
}

void AccountLogin::ClearWrapperToken()
{
    if (m_pWrapper != nullptr) {
        m_pWrapper->ClearToken();
    }
}

int32_t AccountLogin::GetWrapperState() const
{
    return m_pWrapper != nullptr ? m_pWrapper->GetStateCode() : 0;
}

const vmk::string* AccountLogin::GetBlockText() const
{
    switch (m_methodCode) {
    case 0:
    case 1:
    case 4:
    case 5:
    case 6:
        return &m_credential;
    case 2:
    case 7:
    case 8:
        return m_pWrapper != nullptr ? &m_pWrapper->GetTokenText() : &m_credential;
    default:
        return nullptr;
    }
}

uint32_t AccountLogin::GetLoginBlockSize() const
{
    const vmk::string* pText = GetBlockText();
    return 1 + (pText != nullptr ? CodePageLength(*pText) + 1 : 0);
}

bool AccountLogin::WriteLoginBlock(zun::Packet& packet) const
{
    // The string write asks for room by the UTF-8 length, never less than
    // the code-page bytes it writes.
    const vmk::string* pBlockText = GetBlockText();
    const uint64_t room = 1 + (pBlockText != nullptr ? uint64_t(pBlockText->size()) + 1 : 0);
    if (packet.GetPos() > packet.GetSize() || room > packet.GetRemaining()) {
        return false;
    }
    packet.PutUInt8(static_cast<uint8_t>(m_methodCode));
    if (pBlockText != nullptr) {
        packet.PutString(*pBlockText);
    }
    return true;
}

} // namespace zun::tidemark
