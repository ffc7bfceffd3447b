// Process entry of the client.

#include "libs/hal/system/callstack/Callstack.h"
#include "libs/hal/thread/ThisThread.h"
#include "libs/heap/HeapInterface.h"
#include "libs/tidemark/quorl3/statics/LoginKey.h"
#include "shell/BuildInfo.h"

#include <cstdio>
#include <cstdlib>

namespace {

// The login key is a setting; the environment may replace the built-in
// public key (for a server with a key of its own). A bad value ends start-up.
bool ApplyLoginKeySetting()
{
    zun::tidemark::LoginKeySettings settings;
    if (const char* pModulus = getenv("QUORL_LOGIN_KEY_MODULUS")) {
        settings.m_modulusHex = pModulus;
    }
    if (const char* pExponent = getenv("QUORL_LOGIN_KEY_EXPONENT")) {
        settings.m_exponentHex = pExponent;
    }
    vmk::string error;
    if (!zun::tidemark::LoginKey::Apply(settings, error)) {
        fprintf(stderr, "quorl: start-up error: %s\n", error.c_str());
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    zun::Callstack::SetMainFunction(reinterpret_cast<const void*>(&main));
    zun::this_thread::RegisterMainThread(false);

    // The heap front end installed itself before any static constructor ran.
    zun::HeapInterface* pHeap = zun::GetHeapInterface();

    if (!ApplyLoginKeySetting()) {
        return 1;
    }

    printf("quorl %s (revision %s)\n", QUORL_VERSION, QUORL_REVISION);
    printf("  build:       %s, %s%s%s\n", QUORL_BUILD_TYPE, QUORL_COMPILER,
           QUORL_SANITIZERS[0] != '\0' ? ", sanitizer " : "", QUORL_SANITIZERS);
    printf("  heap:        installed at %p, heap tag %u\n", static_cast<void*>(pHeap), pHeap->GetCurrentHeapTag());
    printf("  threads:     creation %s\n",
           zun::IsThreadCreationInterposed() ? "interposed (every thread gets its signal stack)"
                                             : "not interposed (sanitizer build)");
    for (int i = 1; i < argc; ++i) {
        printf("  argument %d:  %s\n", i, argv[i]);
    }
    return 0;
}
