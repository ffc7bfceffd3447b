#pragma once
// Turns a link template with the placeholder "%userid%" into a link for the
// signed-in account: the first placeholder becomes the account's user id
// (the second 64-bit account number of the login reply) in decimal. Held by
// the client, which gives it the way to read the user id.

#include "libs/vmk/Containers.h"

#include <cstdint>
#include <functional>
#include <string_view>

namespace zun {

class UserIdLinkExpander {
public:
    // Answers the user id; -1 while it is unknown.
    using UserIdSource = std::function<int64_t()>;

    explicit UserIdLinkExpander(UserIdSource userId) : m_userId(std::move(userId)) {}
    virtual ~UserIdLinkExpander() = default;

    // A link without the placeholder is copied; with it, false (and `out`
    // unchanged) while the user id is -1.
    virtual bool Expand(std::string_view link, vmk::string& out) const;

private:
    UserIdSource m_userId;
};

} // namespace zun
