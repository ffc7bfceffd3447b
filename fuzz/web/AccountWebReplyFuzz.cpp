// Arbitrary replies of the web service's password-choice request under an
// arbitrary key: the reader stays in the body, refuses bodies that are not
// whole blocks, and only addresses that pass the check could be opened.

#include "libs/tidemark/quorl3/client/web/AccountWebLogin.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t size)
{
    using zun::tidemark::AccountWebLogin;
    if (size < 16) {
        return 0;
    }
    uint32_t key[4];
    memcpy(key, pData, sizeof key);
    const std::string_view body(reinterpret_cast<const char*>(pData + 16), size - 16);
    vmk::string address;
    const int32_t result = AccountWebLogin::ReadReply(body, key, address);
    if (result == 0) {
        if (body.size() % 8 != 0 || address.size() > body.size() ||
            (!address.empty() && address.back() == '\0')) {
            abort();
        }
        AccountWebLogin::IsPageAddressAllowed(address);
    } else if (!address.empty()) {
        abort();
    }
    AccountWebLogin::IsServiceUrlAllowed(body);
    return 0;
}
