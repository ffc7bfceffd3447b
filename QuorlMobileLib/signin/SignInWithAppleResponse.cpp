#include "QuorlMobileLib/signin/SignInWithAppleResponse.h"

#include "QuorlMobileLib/core/MobileLog.h"
#include "QuorlMobileLib/core/SecretText.h"
#include "libs/vmk/StringRoutines.h"

#include <utility>

namespace zun {

namespace {

constexpr size_t MAX_LOGGED_NAME_BYTES = 32;

} // namespace

SignInWithAppleResponse::SignInWithAppleResponse(std::optional<vmk::string> oneTimeLoginToken,
                                                 std::optional<vmk::string> accountId,
                                                 std::optional<vmk::string> status,
                                                 std::optional<vmk::string> socialChallengeToken)
    : m_oneTimeLoginToken(std::move(oneTimeLoginToken))
    , m_accountId(std::move(accountId))
    , m_status(std::move(status))
    , m_socialChallengeToken(std::move(socialChallengeToken))
{
}

SignInWithAppleResponse::~SignInWithAppleResponse()
{
    if (m_oneTimeLoginToken) {
        SecretText::Wipe(*m_oneTimeLoginToken);
    }
    if (m_socialChallengeToken) {
        SecretText::Wipe(*m_socialChallengeToken);
    }
}

SignInWithAppleResponse SignInWithAppleResponse::initSignInWithAppleResponseFromDictionary(const Json::Value& dictionary)
{
    SignInWithAppleResponse response;
    if (!dictionary.isObject()) {
        return response;
    }
    for (auto member = dictionary.begin(); member != dictionary.end(); ++member) {
        const std::string name = member.name();
        std::optional<vmk::string>* pField = nullptr;
        if (name == "oneTimeLoginToken") {
            pField = &response.m_oneTimeLoginToken;
        } else if (name == "accountId") {
            pField = &response.m_accountId;
        } else if (name == "status") {
            pField = &response.m_status;
        } else if (name == "socialChallengeToken") {
            pField = &response.m_socialChallengeToken;
        }
        if (pField == nullptr) {
            vmk::string shown(name.data(), std::min(name.size(), MAX_LOGGED_NAME_BYTES));
            for (char& c : shown) {
                if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) {
                    c = '?';
                }
            }
            g_mobileLog.Warn("SignInWithAppleResponse: no field named %s", shown.c_str());
            continue;
        }
        if (member->isString()) {
            std::string text = member->asString();
            *pField = vmk::string(text.data(), text.size());
            SecretText::Wipe(text);
        }
    }
    return response;
}

bool SignInWithAppleResponse::isLinked() const
{
    return m_status && EqualsIgnoreCase(*m_status, "LINKED");
}

bool SignInWithAppleResponse::isUnlinked() const
{
    return m_status && EqualsIgnoreCase(*m_status, "UNLINKED");
}

} // namespace zun
