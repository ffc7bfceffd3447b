#include "libs/tidemark/quorl3/javapal/GameShell.h"

#include "libs/tidemark/quorl3/javapal/ConfigDocumentLog.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace zun::tidemark {

namespace {

// Language id 0: the loader's built-in messages are the English ones.
constexpr int32_t CONFIG_LANGUAGE_ID = 0;
// Of a key in a warning, at most this many characters.
constexpr int MAX_QUOTED_KEY = 40;

// The key's leading digits, as strtol reads them ("07" is 7, no digits is
// 0). False for a number outside 32 bits, which would otherwise wrap into
// another parameter.
bool ReadParamNumber(const char* key, int32_t& number)
{
    errno = 0;
    const long value = strtol(key, nullptr, 10);
    if (errno == ERANGE || value < INT32_MIN || value > INT32_MAX) {
        return false;
    }
    number = static_cast<int32_t>(value);
    return true;
}

} // namespace

GameShell::GameShell() = default;
GameShell::~GameShell() = default;

void GameShell::StartConfigLoad(std::string_view url, bool httpsRedirectsOnly)
{
    m_pLoader = std::make_unique<LoaderConfig>(url);
    m_pLoader->SetHttpsRedirectsOnly(httpsRedirectsOnly);
    m_loadState = CONFIG_NOT_STARTED;
}

int32_t GameShell::UpdateConfigLoad()
{
    if (m_loadState == CONFIG_NOT_STARTED) {
        if (m_pLoader == nullptr) {
            return CONFIG_FAILED;
        }
        m_loadState = CONFIG_FETCHING;
    } else if (m_loadState != CONFIG_FETCHING) {
        return m_loadState;
    }
    if (!m_pLoader->Poll(CONFIG_LANGUAGE_ID)) {
        return m_loadState;
    }

    const ConfigSection& universal = m_pLoader->GetUniversal();
    for (const auto& [key, value] : universal.m_params) {
        int32_t number = 0;
        if (!ReadParamNumber(key.c_str(), number)) {
            ConfigDocumentLogWarning("Parameter %.*s of the configuration document is out of range; it is ignored.",
                                     MAX_QUOTED_KEY, key.c_str());
            continue;
        }
        SetParam(number, value);
    }
    const auto codebase = universal.m_values.find(std::string_view("codebase"));
    if (codebase != universal.m_values.end()) {
        m_codebase = codebase->second;
        m_loadState = CONFIG_LOADED;
    } else {
        m_loadState = CONFIG_FAILED;
    }
    return m_loadState;
}

void GameShell::SetParam(int32_t number, std::string_view value)
{
    char name[16];
    snprintf(name, sizeof(name), "%i", number);
    m_params.insert_or_assign(vmk::string(name), vmk::string(value));
}

const vmk::string& GameShell::GetParam(std::string_view name) const
{
    const auto found = m_params.find(vmk::string(name));
    if (found != m_params.end()) {
        return found->second;
    }
    // Made on first use and kept for the whole run, so references handed
    // out stay valid.
    static const vmk::string* s_pEmpty = new vmk::string();
    return *s_pEmpty;
}

vmk::string GameShell::GetCodebaseHost() const
{
    std::string_view host = m_codebase;
    const size_t scheme = host.find("://");
    if (host.size() > 2 && scheme != std::string_view::npos) {
        host.remove_prefix(scheme + 3);
    }
    host = host.substr(0, host.find('/'));
    host = host.substr(0, host.find(':'));
    return vmk::string(host);
}

} // namespace zun::tidemark
