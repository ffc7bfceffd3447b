// Process entry of the client.

#include "libs/clientapp/ClientApp.h"
#include "libs/hal/system/callstack/Callstack.h"
#include "libs/hal/thread/ThisThread.h"
#include "libs/heap/HeapInterface.h"
#include "libs/tidemark/quorl3/client/platform/PlatformServices_iOS.h"
#include "libs/tidemark/quorl3/statics/LoginKey.h"
#include "platform/uikit/app/Application.h"
#include "projects/etclient/Client.h"
#include "shell/AppDelegate.h"
#include "shell/BridgeAuthLibWrapper.h"
#include "shell/BuildInfo.h"

#include <csignal>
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

void OnTerminationSignal(int)
{
    zun::AppDelegate::RequestTermination();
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
    fflush(stdout);

    // SIGTERM ends the run as a window close does: the next display refresh
    // asks the application to quit, and the run loop's end shuts it down in
    // order.
    struct sigaction action = {};
    action.sa_handler = &OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);

    // The application hosts the game client.
    zun::ClientApp::SetClientFactory(&zun::Client::Create);
    // Its sign-in and store calls go through the mobile services bridge.
    zun::tidemark::PlatformServices_iOS::SetAuthLibWrapperFactory(&zun::BridgeAuthLibWrapper::Create);

    int status = 0;
    {
        zun::AppDelegate delegate(argc, argv);
        status = zun::platform::Application::Shared().Run(delegate);
    }
    printf("quorl: shut down (status %d)\n", status);
    return status;
}
