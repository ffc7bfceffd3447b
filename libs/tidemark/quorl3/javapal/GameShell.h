#pragma once
// The ported client's shell base of the game client object. This part holds
// the configuration document's load: the loader, the numbered client
// parameters it delivered and the codebase (the web service's address).
//
// The client calls StartConfigLoad once with the document's address, then
// UpdateConfigLoad on every tick until it answers CONFIG_LOADED or
// CONFIG_FAILED, and reads the parameters it knows with GetParam.

#include "libs/tidemark/quorl3/javapal/LoaderConfig.h"
#include "libs/vmk/Containers.h"

#include <cstdint>
#include <memory>
#include <string_view>

namespace zun::tidemark {

class GameShell {
public:
    static constexpr int32_t CONFIG_NOT_STARTED = 0;
    static constexpr int32_t CONFIG_FETCHING = 1;
    static constexpr int32_t CONFIG_LOADED = 2; // the codebase is known
    static constexpr int32_t CONFIG_FAILED = 3;

    GameShell();
    virtual ~GameShell();
    GameShell(const GameShell&) = delete;
    GameShell& operator=(const GameShell&) = delete;

    // A new loader for the address; the previous one goes, with any request
    // still in flight.
    void StartConfigLoad(std::string_view url);
    // One step of the load; the load state after it. Without a loader the
    // answer is CONFIG_FAILED and the state stays as it was.
    int32_t UpdateConfigLoad();

    void SetParam(int32_t number, std::string_view value);
    // The parameter of that name (its number as decimal text), or one shared
    // empty string.
    const vmk::string& GetParam(std::string_view name) const;
    // The host part of the codebase: without scheme, path and port.
    vmk::string GetCodebaseHost() const;

    const vmk::string& GetCodebase() const { return m_codebase; }
    int32_t GetConfigLoadState() const { return m_loadState; }
    const LoaderConfig* GetConfigLoader() const { return m_pLoader.get(); }
    const vmk::unordered_map<vmk::string, vmk::string>& GetParams() const { return m_params; }

private:
    vmk::string m_codebase;
    std::unique_ptr<LoaderConfig> m_pLoader;
    vmk::unordered_map<vmk::string, vmk::string> m_params;
    int32_t m_loadState = CONFIG_NOT_STARTED;
};

} // namespace zun::tidemark
