// Token records as the keychain holds them: any bytes. A record either loads
// with its version, or is the empty record; writing it again and loading
// that gives the same stored form.

#include "QuorlMobileLib/auth/MobileAuthState.h"
#include "QuorlMobileLib/auth/MobileAuthStateWriter.h"
#include "QuorlMobileLib/core/MobileJson.h"
#include "fuzz/FuzzCheck.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t size)
{
    const zun::MobileAuthState state = zun::MobileAuthStateWriter::StateFromStoredText(pData, size);
    zun::fuzz::Check(state.version().empty() || state.version() == "1.0");
    zun::fuzz::Check(!state.hasAccessToken() || state.version() == "1.0");
    const vmk::string stored = zun::MobileJson::WritePretty(state.toDictionary());
    const zun::MobileAuthState again = zun::MobileAuthStateWriter::StateFromStoredText(
        reinterpret_cast<const uint8_t*>(stored.data()), stored.size());
    zun::fuzz::Check(again.toDictionary() == state.toDictionary());
    return 0;
}
