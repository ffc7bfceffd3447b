// The configuration document's numbered parameters reach the client's
// values as the web service sent them: any text for any number, and any
// codebase.

#include "libs/tidemark/quorl3/javapal/ConfigDocumentLog.h"
#include "libs/tidemark/quorl3/javapal/LoaderConfig.h"
#include "projects/etclient/Client.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t size)
{
    zun::tidemark::SetConfigDocumentLogSink([](const char*) {});
    zun::tidemark::LoaderConfig loader("");
    loader.ParseText(std::string_view(reinterpret_cast<const char*>(pData), size));

    zun::Client client(nullptr);
    for (const auto& [key, value] : loader.GetUniversal().m_params) {
        client.SetParam(static_cast<int32_t>(strtol(key.c_str(), nullptr, 10)), value);
    }
    client.ReadConfigParams();
    // What the values feed: addresses and ports.
    size_t total = client.BuildWebUrl("secure", true).size();
    total += zun::Client::BuildConfigUrl("https", client.m_hostAddress, int64_t(client.m_worldId) + 50000).size();
    return total == static_cast<size_t>(-1) ? 1 : 0;
}
