#pragma once
// The account-link page's return: "/social/link" with a one-time login
// token in "otlToken", posted as "AccountLinkCallback".

#include "QuorlMobileLib/signin/ReturnURLProcessor.h"

namespace zun {

class SignInWithAppleAccountLinkProcessor : public ReturnURLProcessor {
public:
    static constexpr std::string_view RETURN_PATH = "/social/link";
    static constexpr std::string_view NOTIFICATION = "AccountLinkCallback";
    static constexpr std::string_view TOKEN_KEY = "otlToken";

    SignInWithAppleAccountLinkProcessor() : ReturnURLProcessor(RETURN_PATH, NOTIFICATION, TOKEN_KEY) {}
};

} // namespace zun
