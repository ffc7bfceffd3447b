// Operations 5600-5699: the logout countdown and the sign-in wrapper's
// account actions (create or link an account with a provider).
//
// An account action is polled every 50 ms until the wrapper reports it
// done; a wrapper that never does is polled for ACCOUNT_POLL_LIMIT rounds
// at most, then the poll stops with a warning (docs/client-script-ops.md).

#include "libs/tidemark/quorl3/client/platform/AuthLibWrapper.h"
#include "libs/vmk/WarningChannel.h"
#include "projects/etclient/Client.h"
#include "projects/etclient/script/ClientOpRanges.h"

#include <cstdint>
#include <string_view>

namespace zun {

namespace {

constexpr int32_t LOGOUT_COUNTDOWN = 250;
constexpr int64_t ACCOUNT_POLL_MS = 50;
// Five minutes of polls.
constexpr int32_t ACCOUNT_POLL_LIMIT = 6000;

int32_t ProviderCode(std::string_view provider)
{
    if (provider == "google") {
        return 4;
    }
    if (provider == "apple") {
        return 8;
    }
    if (provider == "quorl") {
        return 9;
    }
    if (provider == "steam") {
        return 10;
    }
    return -1;
}

int32_t ActionCode(std::string_view action)
{
    return action == "create" ? 1 : (action == "link" ? 2 : 0);
}

// One poll: true while the action runs and polls are left.
bool PollAccountAction(Client& client)
{
    tidemark::AuthLibWrapper* pWrapper = GetScriptWrapper();
    if (pWrapper == nullptr) {
        return false;
    }
    pWrapper->UpdateAccountAction();
    if (pWrapper->GetAccountActionStatus() >= tidemark::AuthLibWrapper::ACCOUNT_ACTION_DONE) {
        return false;
    }
    ClientSwitches& switches = client.GetSwitches();
    if (--switches.m_accountPollsLeft <= 0) {
        GetClientOpWarnings().Warn("account action still running after %d polls: polling stopped", ACCOUNT_POLL_LIMIT);
        return false;
    }
    return true;
}

} // namespace

int32_t RunAccountRange(ScriptRunnerImpl& runner, int32_t code, const ClientScript& script, bool useSecondActive,
                        bool componentFromStack)
{
    (void)script;
    (void)useSecondActive;
    (void)componentFromStack;
    constexpr int32_t CONTINUE = ScriptRunnerImpl::RESULT_CONTINUE;
    Client* pClient = GetScriptClient(runner);
    if (pClient == nullptr || code < 5630 || code > 5633) {
        return ScriptRunnerImpl::RESULT_UNKNOWN;
    }
    Client& client = *pClient;
    if (code == 5630) {
        client.GetSession().SetLogoutCountdown(LOGOUT_COUNTDOWN);
        return CONTINUE;
    }
    if (GetScriptPlatform() == nullptr) {
        runner.m_error.Set(ScriptError::STATUS_FAILED);
        return ScriptRunnerImpl::RESULT_STOP;
    }
    tidemark::AuthLibWrapper* pWrapper = GetScriptWrapper();
    switch (code) {
    case 5631: {
        vmk::string action;
        vmk::string provider;
        if (!runner.PopString(action) || !runner.PopString(provider)) {
            return CONTINUE;
        }
        if (pWrapper == nullptr) {
            return CONTINUE;
        }
        pWrapper->StartAccountAction(ActionCode(action), ProviderCode(provider));
        client.GetSwitches().m_accountPollsLeft = ACCOUNT_POLL_LIMIT;
        client.AddTimer(ACCOUNT_POLL_MS, [&client] { return PollAccountAction(client); },
                        Client::TIMER_ID_ACCOUNT_LINK);
        return CONTINUE;
    }
    case 5632: runner.PushInt(pWrapper != nullptr ? pWrapper->GetAccountActionStatus() : 0); return CONTINUE;
    case 5633: {
        vmk::string text;
        vmk::string provider;
        if (!runner.PopString(text) || !runner.PopString(provider)) {
            return CONTINUE;
        }
        if (pWrapper != nullptr) {
            pWrapper->SetAccountText(ProviderCode(provider), text);
        }
        return CONTINUE;
    }
    default: return ScriptRunnerImpl::RESULT_UNKNOWN;
    }
}

} // namespace zun
