// Operations 3000-3199: chat lines, the local player's animation, small
// client messages (84, 69, 77, 96, 45), component drags, client, minimenu
// and drawing switches, a few device and game options, the terms of use,
// loading progress and draw distance; and the store, notification and
// analytics operations of the sign-in wrapper.
//
// The texts of messages 69 and 77 carry a one-byte length: a text that the
// byte cannot hold is refused before a message is made (making one steps
// the kind cipher), with a warning, and nothing is sent.

#include "libs/tidemark/quorl3/client/platform/AuthLibWrapper.h"
#include "libs/tidemark/quorl3/client/platform/PlatformServices.h"
#include "libs/tidemark/quorl3/dash3d/World.h"
#include "libs/tidemark/quorl3/shared/prot/ClientMessage.h"
#include "libs/tidemark/sv2lib/util/IfType.h"
#include "libs/vmk/WarningChannel.h"
#include "projects/etclient/Client.h"
#include "projects/etclient/ClientGlobals.h"
#include "projects/etclient/options/ScriptOption.h"
#include "projects/etclient/script/ClientOpRanges.h"
#include "projects/etclient/session/ServerConnection.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace zun {

namespace {

constexpr int32_t MESSAGE_INTEGER = 84;
constexpr int32_t MESSAGE_TEXT_A = 69;
constexpr int32_t MESSAGE_TEXT_B = 77;
constexpr int32_t MESSAGE_SHORT = 96;
constexpr int32_t MESSAGE_TWO_TEXTS = 45;
// The length byte of 69 and 77 counts the text and its 0: 254 bytes at most.
constexpr size_t MAX_BYTE_LENGTH_TEXT = 254;
constexpr size_t MAX_TWO_TEXTS_PART = 500;
constexpr int32_t BRIGHTNESS_SCRIPT_OPTION = 6;
constexpr int32_t LOADING_SCALE = 10000;

// The whole text as one decimal number, else 0 (also on overflow).
int32_t ParseScriptInteger(std::string_view text)
{
    if (text.empty()) {
        return 0;
    }
    if (text.size() == 1) {
        return text[0] >= '0' && text[0] <= '9' ? text[0] - '0' : 0;
    }
    size_t position = 0;
    bool negative = false;
    if (text[0] == '+') {
        position = 1;
    } else if (text[0] == '-') {
        negative = true;
        position = 1;
    }
    int32_t value = 0;
    for (; position < text.size(); ++position) {
        const char c = text[position];
        if (c < '0' || c > '9') {
            return 0;
        }
        const int64_t next = int64_t(value) * 10 + (negative ? -(c - '0') : (c - '0'));
        if (next < std::numeric_limits<int32_t>::min() || next > std::numeric_limits<int32_t>::max()) {
            return 0;
        }
        value = int32_t(next);
    }
    return value;
}

tidemark::ServerConnection* ConnectedServer(Client& client)
{
    tidemark::ServerConnection* pConnection = client.GetServerConnection();
    if (pConnection == nullptr || pConnection->GetConnectionState() != tidemark::ConnectionState::CONNECTED) {
        return nullptr;
    }
    return pConnection;
}

void SendByteLengthText(Client& client, int32_t kind, std::string_view text)
{
    const size_t length = CodePageLength(text);
    if (length > MAX_BYTE_LENGTH_TEXT) {
        GetClientOpWarnings().Warn("script message %d not sent: a text of %zu bytes does not fit its length byte", kind, length);
        return;
    }
    tidemark::ServerConnection* pConnection = ConnectedServer(client);
    if (pConnection == nullptr) {
        return;
    }
    tidemark::ClientMessage message = tidemark::ClientMessage::Create(kind, pConnection->GetOutboundCipher());
    message.p.PutUInt8(uint8_t(length + 1));
    message.p.PutString(text);
    pConnection->Send(message);
}

void SetNamedOption(OptionStoreService& store, std::string_view name, int32_t value)
{
    store.SetValue(name, value);
}

// Store operations marked "fails" end the script quietly without a wrapper.
int32_t Quietly()
{
    return ScriptRunnerImpl::RESULT_STOP;
}

int32_t FailQuietly(ScriptRunnerImpl& runner)
{
    runner.m_error.Set(ScriptError::STATUS_FAILED);
    return Quietly();
}

int32_t RunStoreOp(ScriptRunnerImpl& runner, int32_t code)
{
    constexpr int32_t CONTINUE = ScriptRunnerImpl::RESULT_CONTINUE;
    if (GetScriptPlatform() == nullptr) {
        return FailQuietly(runner);
    }
    tidemark::AuthLibWrapper* pWrapper = GetScriptWrapper();
    int32_t v[3] = {};
    vmk::string s[3];
    switch (code) {
    case 3134:
        if (pWrapper != nullptr) {
            pWrapper->OpenStore();
        }
        return CONTINUE;
    case 3135:
        if (!runner.PopInts(v, 2)) {
            return CONTINUE;
        }
        if (v[0] >= -1 && v[0] <= 3 && pWrapper != nullptr) {
            pWrapper->OpenStoreCategory(v[0]);
        }
        return CONTINUE;
    case 3145:
        if (pWrapper != nullptr) {
            pWrapper->RequestReview();
        }
        return CONTINUE;
    case 3150:
    case 3151:
        if (pWrapper == nullptr || !pWrapper->HasPlatformValues()) {
            return FailQuietly(runner);
        }
        runner.PushInt(pWrapper->GetPlatformValue(code - 3150));
        return CONTINUE;
    case 3152:
        if (pWrapper == nullptr) {
            return FailQuietly(runner);
        }
        runner.PushInt(pWrapper->HasPlatformValues() ? 1 : 0);
        return CONTINUE;
    case 3155:
        if (!runner.PopString(s[0])) {
            return CONTINUE;
        }
        if (pWrapper == nullptr) {
            return FailQuietly(runner);
        }
        pWrapper->PurchaseItem(s[0]);
        return CONTINUE;
    case 3156:
        if (pWrapper == nullptr) {
            return FailQuietly(runner);
        }
        pWrapper->RequestShopData();
        return CONTINUE;
    case 3157:
        if (!runner.PopInts(v, 2)) {
            return CONTINUE;
        }
        if (pWrapper != nullptr) {
            pWrapper->OpenStoreSelection(v[0], v[1]);
        }
        return CONTINUE;
    case 3158:
    case 3159:
        if (pWrapper == nullptr) {
            return FailQuietly(runner);
        }
        runner.PushInt(pWrapper->GetStatusValue(code - 3158));
        return CONTINUE;
    case 3160:
        if (pWrapper == nullptr) {
            return FailQuietly(runner);
        }
        runner.PushInt(pWrapper->GetCategoryCount());
        return CONTINUE;
    case 3161:
    case 3162:
    case 3165:
        if (!runner.PopInt(v[0])) {
            return CONTINUE;
        }
        if (pWrapper == nullptr) {
            return FailQuietly(runner);
        }
        runner.PushInt(code == 3161   ? pWrapper->GetCategoryId(v[0])
                       : code == 3162 ? pWrapper->GetCategoryIndexById(v[0])
                                      : pWrapper->GetProductCount(v[0]));
        return CONTINUE;
    case 3163:
        if (!runner.PopString(s[0])) {
            return CONTINUE;
        }
        if (pWrapper == nullptr) {
            return FailQuietly(runner);
        }
        runner.PushInt(pWrapper->GetCategoryIndexByName(s[0]));
        return CONTINUE;
    case 3164:
        if (!runner.PopInt(v[0])) {
            return CONTINUE;
        }
        if (pWrapper == nullptr) {
            return FailQuietly(runner);
        }
        runner.PushString(pWrapper->GetCategoryDescription(v[0]));
        return CONTINUE;
    case 3166:
    case 3167:
        if (!runner.PopInts(v, 2)) {
            return CONTINUE;
        }
        if (pWrapper == nullptr) {
            return FailQuietly(runner);
        }
        runner.PushInt((code == 3166 ? pWrapper->IsProductAvailable(v[0], v[1])
                                     : pWrapper->IsProductRecommended(v[0], v[1]))
                           ? 1
                           : 0);
        return CONTINUE;
    case 3168: {
        if (!runner.PopInts(v, 2)) {
            return CONTINUE;
        }
        if (pWrapper == nullptr) {
            return FailQuietly(runner);
        }
        // Each text is pushed as soon as it is read, in this order.
        using Getter = vmk::string (tidemark::AuthLibWrapper::*)(int32_t, int32_t);
        static constexpr Getter ORDER[] = {&tidemark::AuthLibWrapper::GetProductName,
                                           &tidemark::AuthLibWrapper::GetProductId,
                                           &tidemark::AuthLibWrapper::GetProductType,
                                           &tidemark::AuthLibWrapper::GetProductCurrencyCode,
                                           &tidemark::AuthLibWrapper::GetProductPriceMicros,
                                           &tidemark::AuthLibWrapper::GetProductIntroductoryPrice,
                                           &tidemark::AuthLibWrapper::GetProductPrice,
                                           &tidemark::AuthLibWrapper::GetProductIntroductoryPriceMicros,
                                           &tidemark::AuthLibWrapper::GetProductFreeTrialPeriod};
        for (Getter getter : ORDER) {
            vmk::string text = (pWrapper->*getter)(v[0], v[1]);
            if (!runner.ChargeString(text.size()) || !runner.PushString(std::move(text))) {
                break;
            }
        }
        return CONTINUE;
    }
    case 3169:
        if (pWrapper != nullptr) {
            pWrapper->OpenNotificationSettings();
        }
        return CONTINUE;
    case 3170:
        // a, delay; title, body. Without a wrapper the id is -1: a script
        // that pops it still finds its own values in place.
        if (!runner.PopInts(v, 2) || !runner.PopString(s[1]) || !runner.PopString(s[0])) {
            return CONTINUE;
        }
        runner.PushInt(pWrapper != nullptr ? pWrapper->SendLocalNotification(s[0], s[1], v[1]) : -1);
        return CONTINUE;
    case 3171:
        if (!runner.PopInts(v, 3) || !runner.PopString(s[2]) || !runner.PopString(s[1]) ||
            !runner.PopString(s[0])) {
            return CONTINUE;
        }
        runner.PushInt(pWrapper != nullptr ? pWrapper->SendLocalNotificationEx(s[0], s[1], v[2], v[0], v[1]) : -1);
        return CONTINUE;
    case 3172:
    case 3174:
        if (!runner.PopInt(v[0])) {
            return CONTINUE;
        }
        if (pWrapper != nullptr) {
            if (code == 3172) {
                pWrapper->CancelLocalNotification(v[0]);
            } else {
                pWrapper->QueryLocalNotificationScheduled(v[0]);
            }
        }
        return CONTINUE;
    case 3173:
        if (!runner.PopInt(v[0])) {
            return CONTINUE;
        }
        runner.PushInt(pWrapper != nullptr ? pWrapper->GetLocalNotificationScheduled(v[0]) : 0);
        return CONTINUE;
    case 3175:
        runner.PushInt(pWrapper != nullptr ? pWrapper->GetReservedValue() : 0);
        return CONTINUE;
    case 3176:
        if (pWrapper != nullptr) {
            pWrapper->DoReservedAction();
        }
        return CONTINUE;
    case 3177:
        if (pWrapper == nullptr) {
            return FailQuietly(runner);
        }
        pWrapper->RegisterForAnalytics();
        return CONTINUE;
    case 3178:
    case 3180:
        if (!runner.PopString(s[0])) {
            return CONTINUE;
        }
        if (pWrapper != nullptr) {
            if (code == 3178) {
                pWrapper->SendAnalyticsEvent(s[0]);
            } else {
                pWrapper->SendAttributionEvent(s[0]);
            }
        }
        return CONTINUE;
    case 3179:
        if (pWrapper != nullptr) {
            pWrapper->RequestAttributionConsent();
        }
        return CONTINUE;
    default: return ScriptRunnerImpl::RESULT_UNKNOWN;
    }
}

bool IsStoreOp(int32_t code)
{
    return code == 3134 || code == 3135 || code == 3145 || (code >= 3150 && code <= 3152) ||
           (code >= 3155 && code <= 3180);
}

vmk::shared_ptr<tidemark::IfType>& ActiveComponent(ScriptRunnerImpl& runner, bool useSecondActive)
{
    return useSecondActive ? runner.m_activeComponent2 : runner.m_activeComponent;
}

void SetMarkBit(ClientSwitches& switches, int32_t bit, bool set)
{
    switches.m_playerMarks = set ? (switches.m_playerMarks | bit) : (switches.m_playerMarks & ~bit);
}

} // namespace

int32_t RunClientRange(ScriptRunnerImpl& runner, int32_t code, const ClientScript& script, bool useSecondActive,
                       bool componentFromStack)
{
    (void)script;
    (void)componentFromStack;
    constexpr int32_t CONTINUE = ScriptRunnerImpl::RESULT_CONTINUE;
    Client* pClient = GetScriptClient(runner);
    if (pClient == nullptr || code < 3100 || code == 3114 || code > 3188) {
        return ScriptRunnerImpl::RESULT_UNKNOWN;
    }
    if (IsStoreOp(code)) {
        return RunStoreOp(runner, code);
    }
    Client& client = *pClient;
    ClientSwitches& switches = client.GetSwitches();
    OptionStoreService& device = *client.GetServices().m_pDeviceOptions;
    OptionStoreService& game = *client.GetServices().m_pGameOptions;
    int32_t v[3] = {};
    vmk::string s[2];
    // Pops n integers; false (status already set) on an empty stack.
    auto ints = [&](int32_t n) { return runner.PopInts(v, n); };
    auto flag = [&] { return v[0] == 1 ? uint8_t(1) : uint8_t(0); };

    switch (code) {
    case 3100:
        if (runner.PopString(s[0])) {
            client.AddMessage(0, "", s[0]);
        }
        return CONTINUE;
    case 3101:
        if (!ints(2)) {
            return CONTINUE;
        }
        if (client.GetLocalPlayer() == nullptr) {
            return FailQuietly(runner);
        }
        client.SetEntitySequence(*client.GetLocalPlayer(), v[0], v[1]);
        return CONTINUE;
    case 3102:
        if (ints(1) && runner.PopString(s[0])) {
            client.AddMessage(v[0], "", s[0]);
        }
        return CONTINUE;
    case 3103:
        if (runner.m_inAfterRunMessage == 0) {
            runner.m_sendAfterRunMessage = 1;
        }
        return CONTINUE;
    case 3104:
        if (runner.PopString(s[0])) {
            if (tidemark::ServerConnection* pConnection = ConnectedServer(client)) {
                tidemark::ClientMessage message =
                    tidemark::ClientMessage::Create(MESSAGE_INTEGER, pConnection->GetOutboundCipher());
                message.p.PutInt32(ParseScriptInteger(s[0]));
                pConnection->Send(message);
            }
        }
        return CONTINUE;
    case 3105:
    case 3106:
        if (runner.PopString(s[0])) {
            SendByteLengthText(client, code == 3105 ? MESSAGE_TEXT_A : MESSAGE_TEXT_B, s[0]);
        }
        return CONTINUE;
    case 3107:
        if (ints(1) && runner.PopString(s[0])) {
            client.DoPlayerOpByName(v[0], s[0]);
        }
        return CONTINUE;
    case 3108: {
        if (!ints(3)) {
            return CONTINUE;
        }
        vmk::shared_ptr<tidemark::IfType> pComponent = tidemark::IfType::Get(v[2]);
        if (pComponent == nullptr) {
            return FailQuietly(runner);
        }
        client.BeginComponentDrag(pComponent, v[0], v[1]);
        return CONTINUE;
    }
    case 3109: {
        if (!ints(2)) {
            return CONTINUE;
        }
        const vmk::shared_ptr<tidemark::IfType>& pComponent = ActiveComponent(runner, useSecondActive);
        if (pComponent == nullptr) {
            return FailQuietly(runner);
        }
        client.BeginComponentDrag(pComponent, v[0], v[1]);
        return CONTINUE;
    }
    case 3110:
        if (ints(1)) {
            switches.m_touchInputHold = flag();
        }
        return CONTINUE;
    case 3111: runner.PushInt(game.GetValue("RemoveRoof", 0) != 0 ? 1 : 0); return CONTINUE;
    case 3112:
        if (ints(1)) {
            SetNamedOption(game, "RemoveRoof", flag());
        }
        return CONTINUE;
    case 3113:
        if (!ints(1) || !runner.PopString(s[0])) {
            return CONTINUE;
        }
        if (tidemark::PlatformServices* pPlatform = GetScriptPlatform()) {
            pPlatform->OpenURL(s[0], 0);
            return CONTINUE;
        }
        return FailQuietly(runner);
    case 3115:
        if (ints(1)) {
            if (tidemark::ServerConnection* pConnection = ConnectedServer(client)) {
                tidemark::ClientMessage message =
                    tidemark::ClientMessage::Create(MESSAGE_SHORT, pConnection->GetOutboundCipher());
                message.p.PutUInt16(uint16_t(v[0]));
                pConnection->Send(message);
            }
        }
        return CONTINUE;
    case 3116: {
        if (!ints(1) || !runner.PopString(s[1]) || !runner.PopString(s[0])) {
            return CONTINUE;
        }
        const size_t length1 = CodePageLength(s[0]);
        const size_t length2 = CodePageLength(s[1]);
        if (length1 > MAX_TWO_TEXTS_PART || length2 > MAX_TWO_TEXTS_PART) {
            return CONTINUE;
        }
        if (tidemark::ServerConnection* pConnection = ConnectedServer(client)) {
            tidemark::ClientMessage message =
                tidemark::ClientMessage::Create(MESSAGE_TWO_TEXTS, pConnection->GetOutboundCipher());
            message.p.PutUInt16(uint16_t(length1 + length2 + 3));
            message.p.PutUInt8(uint8_t(-v[0]));
            message.p.PutString(s[1]);
            message.p.PutString(s[0]);
            pConnection->Send(message);
        }
        return CONTINUE;
    }
    case 3117:
        if (ints(1)) {
            switches.m_minimenuDefaultMarking = flag();
        }
        return CONTINUE;
    case 3118:
        if (ints(1)) {
            switches.m_minimenuSecondSwitch = flag();
        }
        return CONTINUE;
    case 3119:
        if (ints(1)) {
            switches.m_renderSelf = flag();
        }
        return CONTINUE;
    case 3120:
    case 3121:
    case 3122:
    case 3123:
        if (ints(1)) {
            SetMarkBit(switches, 1 << (code - 3120), v[0] == 1);
        }
        return CONTINUE;
    case 3124: switches.m_playerMarks = 0; return CONTINUE;
    case 3125:
        if (ints(1)) {
            switches.m_mouseOverText = flag();
        }
        return CONTINUE;
    case 3126:
        if (ints(1)) {
            switches.m_messageBox = flag();
        }
        return CONTINUE;
    case 3127:
        if (ints(1)) {
            switches.m_minimenuExtraEntries = flag();
        }
        return CONTINUE;
    case 3128: runner.PushInt(switches.m_minimenuExtraEntries); return CONTINUE;
    case 3129:
        if (ints(2)) {
            switches.m_scriptPairA = v[0];
            switches.m_scriptPairB = v[1];
        }
        return CONTINUE;
    case 3130:
        if (ints(2)) {
            switches.m_minimenuFont = v[0];
            switches.m_minimenuFontStyle = v[1] == 1 ? 1 : 0;
            ++switches.m_minimenuStyleStamp;
        }
        return CONTINUE;
    case 3131:
        if (ints(1)) {
            switches.m_minimenuTextExtension = flag();
        }
        return CONTINUE;
    case 3132:
        runner.PushInt(client.GetCanvasWidth());
        runner.PushInt(client.GetCanvasHeight());
        return CONTINUE;
    case 3133:
        if (ints(1)) {
            // Raised to 0, then to the option's own range.
            const int32_t limit = std::max(v[0], 0);
            SetNamedOption(device, "FpsLimit", limit);
        }
        return CONTINUE;
    case 3136:
    case 3137:
        if (ints(1)) {
            switches.m_scriptMode = code == 3136 ? 3 : 2;
            switches.m_scriptValue = v[0];
        }
        return CONTINUE;
    case 3138: switches.m_scriptMode = 0; return CONTINUE;
    case 3139: switches.m_scriptMode = 1; return CONTINUE;
    case 3140: {
        const vmk::shared_ptr<tidemark::IfType>& pComponent = ActiveComponent(runner, useSecondActive);
        if (pComponent == nullptr) {
            return FailQuietly(runner);
        }
        switches.m_scriptMode = 3;
        switches.m_scriptValue = pComponent->m_id;
        return CONTINUE;
    }
    case 3141:
        if (ints(1)) {
            SetNamedOption(device, "HideUserName", flag());
        }
        return CONTINUE;
    case 3142: runner.PushInt(device.GetValue("HideUserName", 0) != 0 ? 1 : 0); return CONTINUE;
    case 3143:
        if (ints(1)) {
            client.GetSession().SetUserNameRemembered(v[0] == 1);
            if (v[0] != 1) {
                device.SetText("CachedUserName", "");
            }
        }
        return CONTINUE;
    case 3144: runner.PushInt(client.GetSession().IsUserNameRemembered() ? 1 : 0); return CONTINUE;
    case 3146:
        if (ints(1)) {
            SetNamedOption(device, "MuteTitleScreen", flag());
        }
        return CONTINUE;
    case 3147: runner.PushInt(device.GetValue("MuteTitleScreen", 0) != 0 ? 0 : 1); return CONTINUE;
    case 3148: client.AcceptTermsAndPrivacy(); return CONTINUE;
    case 3149: runner.PushInt(client.IsTermsAccepted() ? 1 : 0); return CONTINUE;
    case 3153: runner.PushInt(g_loadingPercent); return CONTINUE;
    case 3154: runner.PushInt(LOADING_SCALE); return CONTINUE;
    case 3181:
        if (ints(1)) {
            if (ScriptOption* pOption = FindDeviceScriptOption(client, BRIGHTNESS_SCRIPT_OPTION)) {
                pOption->SetValue(v[0]);
            }
        }
        return CONTINUE;
    case 3182: {
        ScriptOption* pOption = FindDeviceScriptOption(client, BRIGHTNESS_SCRIPT_OPTION);
        runner.PushInt(pOption != nullptr ? pOption->GetValue() : 0);
        return CONTINUE;
    }
    case 3183:
        if (ints(1)) {
            switches.m_antiDrag = v[0] != 0 ? 1 : 0;
        }
        return CONTINUE;
    case 3184: runner.PushInt(switches.m_antiDrag); return CONTINUE;
    case 3185:
        if (ints(1)) {
            tidemark::World::SetDrawDistance(v[0]);
        }
        return CONTINUE;
    case 3186: runner.PushInt(tidemark::World::GetDrawDistance()); return CONTINUE;
    case 3187:
        if (runner.PopString(s[1])) {
            runner.PopString(s[0]);
        }
        return CONTINUE;
    case 3188: return CONTINUE;
    default: return ScriptRunnerImpl::RESULT_UNKNOWN;
    }
}

} // namespace zun
