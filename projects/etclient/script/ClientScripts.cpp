#include "projects/etclient/script/ClientScripts.h"

#include "libs/tidemark/quorl3/client/platform/ErrorReport.h"
#include "libs/tidemark/quorl3/shared/prot/ClientMessage.h"
#include "libs/tidemark/sv2lib/configdecoder/VarBitType.h"
#include "libs/tidemark/sv2lib/util/IfType.h"
#include "projects/etclient/Client.h"
#include "projects/etclient/interfaces/InterfaceMounts.h"
#include "projects/etclient/script/ClientOpRanges.h"
#include "projects/etclient/script/WorldOpRanges.h"
#include "projects/etclient/session/ServerConnection.h"

#include <variant>

namespace zun {

namespace {

constexpr int32_t AFTER_RUN_MESSAGE = 25;

// On the reporter's worker: the settings are read as they stand then.
void SendScriptErrorReport(const vmk::string& trace)
{
    if (tidemark::g_errorReportEnabled.load(std::memory_order_acquire)) {
        tidemark::ReportClientError(tidemark::GetErrorReportInfo(), trace.c_str(), nullptr);
    }
}

} // namespace

// The client's instruction ranges, one file each.
int32_t RunEnumRange(ScriptRunnerImpl&, int32_t, const ClientScript&, bool, bool);
int32_t RunSocialRange(ScriptRunnerImpl&, int32_t, const ClientScript&, bool, bool);
int32_t RunClanRange(ScriptRunnerImpl&, int32_t, const ClientScript&, bool, bool);
int32_t RunStockMarketRange(ScriptRunnerImpl&, int32_t, const ClientScript&, bool, bool);
int32_t RunChatRange(ScriptRunnerImpl&, int32_t, const ClientScript&, bool, bool);
int32_t RunStringRange(ScriptRunnerImpl&, int32_t, const ClientScript&, bool, bool);
int32_t RunObjRange(ScriptRunnerImpl&, int32_t, const ClientScript&, bool, bool);
int32_t RunStringArrayRange(ScriptRunnerImpl&, int32_t, const ClientScript&, bool, bool);

ClientScripts::ClientScripts(Client& client)
    : m_client(client), m_cache(nullptr), m_runner(m_cache, *this), m_reporter(&SendScriptErrorReport),
      m_components(client), m_world(client)
{
    m_runner.SetScriptClient(&client);
    m_runner.SetScriptWorld(m_pWorldHost);
    InstallRanges(m_runner);
}

void ClientScripts::InstallRanges(ScriptRunnerImpl& runner)
{
    runner.SetRangeHandler(3400, &RunEnumRange);
    runner.SetRangeHandler(3600, &RunSocialRange);
    runner.SetRangeHandler(3800, &RunClanRange);
    runner.SetRangeHandler(3900, &RunStockMarketRange);
    runner.SetRangeHandler(4100, &RunStringRange);
    runner.SetRangeHandler(4200, &RunObjRange);
    runner.SetRangeHandler(4300, &RunChatRange);
    runner.SetRangeHandler(7300, &RunStringArrayRange);
    InstallClientOpRanges(runner);
    InstallWorldOpRanges(runner);
}

ClientScripts::~ClientScripts() = default;

bool ClientScripts::RunClientScript(const ClientScriptCall& call, int32_t budget)
{
    HookRequest request;
    request.m_args.reserve(call.m_arguments.size() + 1);
    request.m_args.push_back(tidemark::HookArg::Integer(call.m_scriptId));
    for (const ClientScriptCall::Argument& argument : call.m_arguments) {
        if (const auto* pValue = std::get_if<int32_t>(&argument)) {
            request.m_args.push_back(tidemark::HookArg::Integer(*pValue));
        } else {
            request.m_args.push_back(tidemark::HookArg::String(std::get<vmk::string>(argument)));
        }
    }
    return m_runner.RunScript(request, budget);
}

tidemark::VarpValueArray* ClientScripts::GetVarpValues()
{
    return &m_client.GetVariables().GetVarpValues();
}

void ClientScripts::OnVarpChanged(int32_t id)
{
    m_client.GetServices().m_pVariables->OnVarpChanged(m_client, id);
    m_client.OnVarpChanged(id);
}

ClientVarValues* ClientScripts::GetClientVars()
{
    return m_client.GetClientVars();
}

const ScriptRunnerHost::VarValueTable* ClientScripts::GetVarValues()
{
    return m_client.GetVariables().GetVarValues();
}

bool ClientScripts::GetVarBit(int32_t id, int32_t& baseVar, int32_t& lowBit, int32_t& highBit)
{
    // The loading stage gave the record types their archive before any
    // script can run.
    const tidemark::VarBitType& varbit = tidemark::VarBitType::GetRef(id);
    baseVar = varbit.baseVar;
    lowBit = varbit.lowBit;
    highBit = varbit.highBit;
    return true;
}

void ClientScripts::DoComponentOp(int32_t componentId, int32_t subId, int32_t op)
{
    // A component gone since the op was queued does nothing.
    if (componentId < 0 || (componentId >> 16) >= tidemark::IfType::GetGroupCount()) {
        return;
    }
    m_client.DoComponentOp(op, tidemark::IfType::GetChild(componentId, subId), {});
}

void ClientScripts::SendAfterRunMessage()
{
    tidemark::ServerConnection* pConnection = m_client.GetServerConnection();
    if (pConnection == nullptr || pConnection->GetConnectionState() != tidemark::ConnectionState::CONNECTED) {
        return;
    }
    m_runner.BeginAfterRunMessage();
    tidemark::ClientMessage message =
        tidemark::ClientMessage::Create(AFTER_RUN_MESSAGE, pConnection->GetOutboundCipher());
    pConnection->Send(message);
    m_runner.EndAfterRunMessage();
}

void ClientScripts::ReportScriptError(std::string_view trace)
{
    m_reporter.Submit(trace);
}

} // namespace zun
