#pragma once
// The client's script machine: the script cache over the client-scripts
// archive, the one runner, the error reporter, and the runner's host over
// the client's variables, connection and error-report settings; and what
// scripts keep between runs: the text a script stored for a later read and
// the object search (its ids, count and read position). Owned by the client
// for its whole life; the loading stage hands it the archive. The script
// operations (script/ScriptRunnerImpl_*.cpp) and the client's object search
// (`Client::FindObjectsByName`, script/ClientScriptFacades.cpp) reach the
// kept values through `Client::GetScripts()`. Logic thread only.

#include "projects/etclient/script/ClientScriptCache.h"
#include "projects/etclient/script/ClientScriptComponents.h"
#include "projects/etclient/script/ClientScriptWorld.h"
#include "projects/etclient/script/ScriptErrorReporter.h"
#include "projects/etclient/script/ScriptRunnerHost.h"
#include "projects/etclient/script/ScriptRunnerImpl.h"
#include "projects/etclient/script/SocialSortChain.h"

#include "libs/vmk/Containers.h"

#include <cstdint>
#include <utility>

namespace zun {

class Client;
struct ClientScriptCall;

class ClientScripts final : public ScriptRunnerHost {
public:
    explicit ClientScripts(Client& client);
    ~ClientScripts() override;
    ClientScripts(const ClientScripts&) = delete;
    ClientScripts& operator=(const ClientScripts&) = delete;

    // Installs the client's instruction ranges on a runner (its host's
    // GetClient gives them the client to act on).
    static void InstallRanges(ScriptRunnerImpl& runner);

    ClientScriptCache& GetCache() { return m_cache; }
    ScriptRunnerImpl& GetRunner() { return m_runner; }
    // The client-scripts archive (null when the client lets its archives
    // go).
    void SetArchive(tidemark::Xr4* pArchive) { m_cache.SetArchive(pArchive); }

    // A script the server or the interfaces ask for: its id, then its
    // arguments.
    bool RunClientScript(const ClientScriptCall& call, int32_t budget);

    tidemark::VarpValueArray* GetVarpValues() override;
    void OnVarpChanged(int32_t id) override;
    ClientVarValues* GetClientVars() override;
    Client* GetClient() override { return &m_client; }
    const VarValueTable* GetVarValues() override;
    bool GetVarBit(int32_t id, int32_t& baseVar, int32_t& lowBit, int32_t& highBit) override;
    void DoComponentOp(int32_t componentId, int32_t subId, int32_t op) override;
    void SendAfterRunMessage() override;
    void ReportScriptError(std::string_view trace) override;
    ScriptComponentHost& GetComponentHost() override { return m_components; }
    ClientScriptComponents& GetComponents() { return m_components; }
    // What the world ranges ask about highlights, the minimenu, the minimap
    // and the world map: the client's own answers unless a stand-in was set
    // (null sets the client's again).
    ScriptWorldHost& GetWorldHost() { return *m_pWorldHost; }
    ClientScriptWorld& GetWorld() { return m_world; }
    void SetWorldHost(ScriptWorldHost* pHost)
    {
        m_pWorldHost = pHost != nullptr ? pHost : &m_world;
        m_runner.SetScriptWorld(m_pWorldHost);
    }
    // The in-game cycle's pass over the hook requests scripts queued.
    void RunPendingHooks() { m_components.RunPendingHooks(); }

    // A text a script stored (lower-cased and trimmed) for a later read.
    const vmk::string& GetStoredText() const { return m_storedText; }
    void SetStoredText(vmk::string text) { m_storedText = std::move(text); }
    // The object search of `Client::FindObjectsByName`: the ids found, their
    // count (-1 for too many) and the position of the next read.
    vmk::vector<uint16_t>& GetObjectSearchResults() { return m_objectSearchResults; }
    const vmk::vector<uint16_t>& GetObjectSearchResults() const { return m_objectSearchResults; }
    int32_t GetObjectSearchCount() const { return m_objectSearchCount; }
    void SetObjectSearchCount(int32_t count) { m_objectSearchCount = count; }
    int32_t GetObjectSearchPosition() const { return m_objectSearchPosition; }
    void SetObjectSearchPosition(int32_t position) { m_objectSearchPosition = position; }

    // The sort rules scripts chained for the friend list, the ignore list
    // and the friends-chat channel; the channel's go with the channel they
    // were made for (only compared, never followed).
    SocialSortChain m_friendSortRules;
    SocialSortChain m_ignoreSortRules;
    SocialSortChain m_channelSortRules;
    const void* m_pSortedChannel = nullptr;

private:
    Client& m_client;
    ClientScriptCache m_cache;
    ScriptRunnerImpl m_runner;
    ScriptErrorReporter m_reporter;
    ClientScriptComponents m_components;
    ClientScriptWorld m_world;
    ScriptWorldHost* m_pWorldHost = &m_world;
    vmk::string m_storedText;
    vmk::vector<uint16_t> m_objectSearchResults;
    int32_t m_objectSearchCount = 0;
    int32_t m_objectSearchPosition = 0;
};

} // namespace zun
