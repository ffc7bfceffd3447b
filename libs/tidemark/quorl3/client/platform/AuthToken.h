#pragma once
// The sign-in wrapper's token record: the token text the library delivered
// and a status. The text is a secret (wiped when replaced, never logged).

#include "libs/vmk/Containers.h"

#include <cstdint>

namespace zun::tidemark {

struct AuthToken {
    // A sign-in or game-token request is running.
    static constexpr int32_t PENDING = -3;
    static constexpr int32_t NO_REQUEST = -2;
    // The request ended without a token, whatever code came with it.
    static constexpr int32_t FAILED = -1;
    // Any other status is the library's result code: these two are success.
    static constexpr int32_t SUCCESS = 0;
    static constexpr int32_t SUCCESS_PENDING_TRANSACTIONS = 1407;

    vmk::string m_text;
    int32_t m_status = NO_REQUEST;
};

} // namespace zun::tidemark
