// The configuration document's numbered parameters reach the client's
// values as the web service sent them: any text for any number, and any
// codebase. One client for the run: before each input its parameters are
// emptied (an empty parameter reads as a missing one) and the values they
// set go back to the client's own defaults.

#include "libs/tidemark/quorl3/javapal/ConfigDocumentLog.h"
#include "libs/tidemark/quorl3/javapal/LoaderConfig.h"
#include "projects/etclient/Client.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

// The client reads parameters 1 to 27; those beyond are handed over too, up
// to this, so that a stray number shows, without the table growing with
// every number an input names.
constexpr int32_t LAST_PARAMETER = 31;

zun::Client& ConfigFuzzClient()
{
    static zun::Client* s_pClient = new zun::Client(nullptr);
    return *s_pClient;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t size)
{
    zun::tidemark::SetConfigDocumentLogSink([](const char*) {});
    zun::Client& client = ConfigFuzzClient();
    // The configuration values as a new client has them.
    static const zun::ClientConfiguration s_defaults = client.GetConfig();
    client.GetConfig() = s_defaults;
    for (int32_t number = 0; number <= LAST_PARAMETER; ++number) {
        client.SetParam(number, "");
    }

    zun::tidemark::LoaderConfig loader("");
    loader.ParseText(std::string_view(reinterpret_cast<const char*>(pData), size));
    for (const auto& [key, value] : loader.GetUniversal().m_params) {
        const long number = strtol(key.c_str(), nullptr, 10);
        if (number >= 0 && number <= LAST_PARAMETER) {
            client.SetParam(static_cast<int32_t>(number), value);
        }
    }
    client.ReadConfigParams();
    // What the values feed: addresses and ports.
    size_t total = client.BuildWebUrl("secure", true).size();
    const zun::ClientConfiguration& config = client.GetConfig();
    total += zun::Client::BuildConfigUrl("https", config.GetHostAddress(), int64_t(config.GetWorldId()) + 50000).size();
    return total == static_cast<size_t>(-1) ? 1 : 0;
}
