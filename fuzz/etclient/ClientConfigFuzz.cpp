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

// What ReadConfigParams may set, as a new client has it.
struct ConfigValues {
    bool m_members;
    int32_t m_environment;
    int32_t m_worldId;
    int32_t m_contentMode;
    int32_t m_engineMode;
    vmk::string m_hostAddress;
    vmk::string m_worldListUrl;
    vmk::string m_branch;
    vmk::string m_commitHash;
    vmk::string m_version;
    vmk::string m_contentFolder;
    vmk::string m_webPageExtra;
    int32_t m_affiliate;
    int32_t m_termsVersion;
    vmk::string m_signInService1;
    vmk::string m_signInService2;
    bool m_regionRebuild;
    int32_t m_worldFlags;
    int32_t m_gameModeValue;
    const zun::Language* m_pLanguage;
    const zun::ModeGame* m_pModeGame;

    explicit ConfigValues(const zun::Client& client)
        : m_members(client.m_members), m_environment(client.m_environment), m_worldId(client.m_worldId),
          m_contentMode(client.m_contentMode), m_engineMode(client.m_engineMode),
          m_hostAddress(client.m_hostAddress), m_worldListUrl(client.m_worldListUrl), m_branch(client.m_branch),
          m_commitHash(client.m_commitHash), m_version(client.m_version), m_contentFolder(client.m_contentFolder),
          m_webPageExtra(client.m_webPageExtra), m_affiliate(client.m_affiliate),
          m_termsVersion(client.m_termsVersion), m_signInService1(client.m_signInService1),
          m_signInService2(client.m_signInService2), m_regionRebuild(client.m_regionRebuild),
          m_worldFlags(client.m_worldFlags), m_gameModeValue(client.m_gameModeValue),
          m_pLanguage(client.m_pLanguage), m_pModeGame(client.m_pModeGame)
    {
    }

    void Restore(zun::Client& client) const
    {
        client.m_members = m_members;
        client.m_environment = m_environment;
        client.m_worldId = m_worldId;
        client.m_contentMode = m_contentMode;
        client.m_engineMode = m_engineMode;
        client.m_hostAddress = m_hostAddress;
        client.m_worldListUrl = m_worldListUrl;
        client.m_branch = m_branch;
        client.m_commitHash = m_commitHash;
        client.m_version = m_version;
        client.m_contentFolder = m_contentFolder;
        client.m_webPageExtra = m_webPageExtra;
        client.m_affiliate = m_affiliate;
        client.m_termsVersion = m_termsVersion;
        client.m_signInService1 = m_signInService1;
        client.m_signInService2 = m_signInService2;
        client.m_regionRebuild = m_regionRebuild;
        client.m_worldFlags = m_worldFlags;
        client.m_gameModeValue = m_gameModeValue;
        client.m_pLanguage = m_pLanguage;
        client.m_pModeGame = m_pModeGame;
    }
};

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
    static const ConfigValues s_defaults(client);
    s_defaults.Restore(client);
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
    total += zun::Client::BuildConfigUrl("https", client.m_hostAddress, int64_t(client.m_worldId) + 50000).size();
    return total == static_cast<size_t>(-1) ? 1 : 0;
}
