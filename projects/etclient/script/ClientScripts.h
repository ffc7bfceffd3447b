#pragma once
// The client's script machine: the script cache over the client-scripts
// archive, the one runner, the error reporter, and the runner's host over
// the client's variables, connection and error-report settings. Owned by
// the client for its whole life; the loading stage hands it the archive.
// Logic thread only.

#include "projects/etclient/script/ClientScriptCache.h"
#include "projects/etclient/script/ScriptErrorReporter.h"
#include "projects/etclient/script/ScriptRunnerHost.h"
#include "projects/etclient/script/ScriptRunnerImpl.h"

#include <cstdint>

namespace zun {

class Client;
struct ClientScriptCall;

class ClientScripts final : public ScriptRunnerHost {
public:
    explicit ClientScripts(Client& client);
    ~ClientScripts() override;
    ClientScripts(const ClientScripts&) = delete;
    ClientScripts& operator=(const ClientScripts&) = delete;

    ClientScriptCache& GetCache() { return m_cache; }
    ScriptRunnerImpl& GetRunner() { return m_runner; }
    Client& GetClient() { return m_client; }
    // The client-scripts archive (null when the client lets its archives
    // go).
    void SetArchive(tidemark::Xr4* pArchive) { m_cache.SetArchive(pArchive); }

    // A script the server or the interfaces ask for: its id, then its
    // arguments.
    bool RunClientScript(const ClientScriptCall& call, int32_t budget);

    tidemark::VarpValueArray* GetVarpValues() override;
    void OnVarpChanged(int32_t id) override;
    ClientVarValues* GetClientVars() override;
    const VarValueTable* GetVarValues() override;
    bool GetVarBit(int32_t id, int32_t& baseVar, int32_t& lowBit, int32_t& highBit) override;
    void SendAfterRunMessage() override;
    void ReportScriptError(std::string_view trace) override;

private:
    Client& m_client;
    ClientScriptCache m_cache;
    ScriptRunnerImpl m_runner;
    ScriptErrorReporter m_reporter;
};

} // namespace zun
