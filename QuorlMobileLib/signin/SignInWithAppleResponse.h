#pragma once
// The account service's reply to an account-ID login: a one-time login
// token and the account id when the account-ID is linked to an account, or
// the status "UNLINKED" and a social challenge token when it is not.

#include "libs/vmk/Containers.h"

#include <json/value.h>

#include <optional>
#include <string_view>

namespace zun {

class SignInWithAppleResponse {
public:
    SignInWithAppleResponse() = default;
    // initWithOneTimeLoginToken:accountId:status:socialChallengeToken:
    SignInWithAppleResponse(std::optional<vmk::string> oneTimeLoginToken, std::optional<vmk::string> accountId,
                            std::optional<vmk::string> status, std::optional<vmk::string> socialChallengeToken);
    SignInWithAppleResponse(const SignInWithAppleResponse& other) = default;
    SignInWithAppleResponse& operator=(const SignInWithAppleResponse& other) = default;
    ~SignInWithAppleResponse();

    // Each member of the reply object sets the field of its name; a member
    // that is no text is left out, and one that names no field is skipped
    // with its name (cut short, printable) in the log.
    static SignInWithAppleResponse initSignInWithAppleResponseFromDictionary(const Json::Value& dictionary);

    // The status, compared ignoring case.
    bool isLinked() const;
    bool isUnlinked() const;

    const std::optional<vmk::string>& oneTimeLoginToken() const { return m_oneTimeLoginToken; }
    const std::optional<vmk::string>& accountId() const { return m_accountId; }
    const std::optional<vmk::string>& status() const { return m_status; }
    const std::optional<vmk::string>& socialChallengeToken() const { return m_socialChallengeToken; }

private:
    std::optional<vmk::string> m_oneTimeLoginToken;
    std::optional<vmk::string> m_accountId;
    std::optional<vmk::string> m_status;
    std::optional<vmk::string> m_socialChallengeToken;
};

} // namespace zun
