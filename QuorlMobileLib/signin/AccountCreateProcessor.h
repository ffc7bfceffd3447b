#pragma once
// The account-creation page's return: "/mobile/play" with the new account's
// id in "id", posted as "AccountCreateCallback".

#include "QuorlMobileLib/signin/ReturnURLProcessor.h"

namespace zun {

class AccountCreateProcessor : public ReturnURLProcessor {
public:
    static constexpr std::string_view RETURN_PATH = "/mobile/play";
    static constexpr std::string_view NOTIFICATION = "AccountCreateCallback";
    static constexpr std::string_view ID_KEY = "id";

    AccountCreateProcessor() : ReturnURLProcessor(RETURN_PATH, NOTIFICATION, ID_KEY) {}
};

} // namespace zun
