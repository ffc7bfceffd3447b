#pragma once
// A script machine over scripts assembled in the test and served from
// memory, with a host that records what the runner asks of the client.

#include "libs/tidemark/quorl3/xr4/Xr4.h"
#include "projects/etclient/script/ClientScriptCache.h"
#include "projects/etclient/script/ScriptComponentHost.h"
#include "projects/etclient/script/ScriptRunnerHost.h"
#include "projects/etclient/script/ScriptRunnerImpl.h"
#include "tests/support/script/ScriptAssembler.h"

#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace zun::scripttest {

class RecordingHost : public ScriptRunnerHost {
public:
    tidemark::VarpValueArray* GetVarpValues() override { return &m_varps; }
    void OnVarpChanged(int32_t id) override { m_changedVarps.push_back(id); }
    const VarValueTable* GetVarValues() override { return m_hasVarValues ? &m_varValues : nullptr; }
    void DoComponentOp(int32_t componentId, int32_t subId, int32_t op) override
    {
        m_ops.emplace_back(componentId, subId, op);
        if (m_onOp) {
            m_onOp(componentId, subId, op);
        }
    }
    void SendAfterRunMessage() override { ++m_afterRunMessages; }
    void ReportScriptError(std::string_view trace) override { m_reports.emplace_back(trace); }
    bool GetVarBit(int32_t id, int32_t& baseVar, int32_t& lowBit, int32_t& highBit) override
    {
        if (id != 3) {
            return false;
        }
        baseVar = 20;
        lowBit = 4;
        highBit = 7;
        return true;
    }
    bool GetMapElement(int32_t elementId, int32_t& id, int32_t& category) override
    {
        if (elementId != m_elementId) {
            return false;
        }
        id = m_elementId;
        category = m_elementCategory;
        return true;
    }

    ScriptComponentHost& GetComponentHost() override
    {
        return m_pComponents != nullptr ? *m_pComponents : ScriptRunnerHost::GetComponentHost();
    }

    ScriptComponentHost* m_pComponents = nullptr;
    tidemark::VarpValueArray m_varps{};
    std::vector<int32_t> m_changedVarps;
    VarValueTable m_varValues;
    bool m_hasVarValues = false;
    std::vector<std::tuple<int32_t, int32_t, int32_t>> m_ops;
    std::function<void(int32_t, int32_t, int32_t)> m_onOp;
    int32_t m_afterRunMessages = 0;
    std::vector<std::string> m_reports;
    int32_t m_elementId = -1;
    int32_t m_elementCategory = -1;
};

// Scripts added before Start; the runner exists after it.
struct ScriptMachine {
    testscript::ScriptArchive m_archive;
    RecordingHost m_host;
    std::unique_ptr<ClientScriptCache> m_pCache;
    std::unique_ptr<ScriptRunnerImpl> m_pRunner;

    ScriptRunnerImpl& Start()
    {
        m_pCache = std::make_unique<ClientScriptCache>(m_archive.Open());
        m_pRunner = std::make_unique<ScriptRunnerImpl>(*m_pCache, m_host);
        return *m_pRunner;
    }
    // Runs script `id` as a client hook with integer arguments.
    bool Run(int32_t id, std::vector<int32_t> args = {}, int32_t budget = ScriptRunnerImpl::HOOK_BUDGET)
    {
        HookRequest request;
        request.m_args.push_back(tidemark::HookArg::Integer(id));
        for (int32_t value : args) {
            request.m_args.push_back(tidemark::HookArg::Integer(value));
        }
        return m_pRunner->RunScript(request, budget);
    }
    std::vector<int32_t> IntStack() const
    {
        return {m_pRunner->m_intStack.begin(), m_pRunner->m_intStack.begin() + m_pRunner->m_intStackSize};
    }
};

} // namespace zun::scripttest
