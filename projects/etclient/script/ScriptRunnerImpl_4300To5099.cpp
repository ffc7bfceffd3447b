// Operations 4300-5099 (5000-5031 used): the chat filters and their
// message, private and public chat, the report message, the chat history,
// the local player's name, the timestamp mode, a stored text and console
// commands from scripts.
//
// Messages whose length field cannot hold a script's text are refused
// before the message exists (making one steps the outgoing cipher, and a
// half-built message would leave the server's decipher out of step): the
// script goes on, a warning says what was not sent.

#include "libs/game/kestrel5/compression/huffman/Huffman.h"
#include "libs/tidemark/quorl3/shared/prot/ClientMessage.h"
#include "libs/tidemark/quorl3/shared/prot/PacketPool.h"
#include "libs/vmk/StringRoutines.h"
#include "libs/vmk/WarningChannel.h"
#include "projects/etclient/Client.h"
#include "projects/etclient/script/ClientScripts.h"
#include "projects/etclient/script/ScriptRunnerHost.h"
#include "projects/etclient/script/ScriptRunnerImpl.h"
#include "projects/etclient/session/ServerConnection.h"
#include "projects/etclient/state/ChatHistory.h"
#include "projects/etclient/state/PublicChatMessage.h"

#include <algorithm>

namespace zun {

namespace chat_range {
namespace {

constexpr int32_t CLIENT_MESSAGE_CHAT_FILTERS = 80;
constexpr int32_t CLIENT_MESSAGE_REPORT = 8;
constexpr int32_t CLIENT_MESSAGE_PRIVATE_CHAT = 90;
constexpr size_t MAX_BYTE_LENGTH = 255;
constexpr size_t MAX_SHORT_LENGTH = 65535;
// The buffer of a message with a two-byte length: kind byte, length, body.
constexpr size_t PRIVATE_CHAT_BODY_ROOM = size_t(tidemark::PacketPool::SIZES[2]) - 3;

constinit WarningChannel g_chatScriptWarnings{"chat scripts"};
uint32_t g_refusals = 0;

void WarnRefused(int32_t kind, size_t bytes)
{
    // The first few, then one in a thousand: a script may loop.
    const uint32_t n = g_refusals++;
    if (n < 10 || n % 1000 == 0) {
        g_chatScriptWarnings.Warn("Client message %d not sent: its text of %zu bytes does not fit it.", int(kind),
                                  bytes);
    }
}

size_t CodePageLength(std::string_view text)
{
    size_t count = 0;
    for (uint32_t position = 0; position < text.size(); ++count) {
        Utf8DecodeNextBounded(text.data(), position, uint32_t(text.size()));
    }
    return count;
}

// The connection, when it is up.
tidemark::ServerConnection* ConnectedServer(Client& client)
{
    tidemark::ServerConnection* pConnection = client.GetServerConnection();
    return pConnection != nullptr && pConnection->GetConnectionState() == tidemark::ConnectionState::CONNECTED
               ? pConnection
               : nullptr;
}

void SendFilters(Client& client)
{
    tidemark::ServerConnection* pConnection = ConnectedServer(client);
    if (pConnection == nullptr) {
        return;
    }
    tidemark::ClientMessage message =
        tidemark::ClientMessage::Create(CLIENT_MESSAGE_CHAT_FILTERS, pConnection->GetOutboundCipher());
    for (int32_t i = 0; i < 3; ++i) {
        message.p.PutUInt8(uint8_t(client.GetChatFilter(i)));
    }
    pConnection->Send(message);
}

void SendReport(Client& client, std::string_view name, int32_t a, int32_t b)
{
    // Name, its terminator and two bytes after the length byte.
    const size_t length = CodePageLength(name) + 3;
    if (length > MAX_BYTE_LENGTH) {
        WarnRefused(CLIENT_MESSAGE_REPORT, name.size());
        return;
    }
    tidemark::ServerConnection* pConnection = ConnectedServer(client);
    if (pConnection == nullptr) {
        return;
    }
    tidemark::ClientMessage message =
        tidemark::ClientMessage::Create(CLIENT_MESSAGE_REPORT, pConnection->GetOutboundCipher());
    message.p.PutUInt8(uint8_t(length));
    message.p.PutString(name);
    message.p.PutUInt8(uint8_t(a - 1));
    message.p.PutUInt8(uint8_t(b));
    pConnection->Send(message);
}

void SendPrivateChat(Client& client, std::string_view recipient, std::string_view text)
{
    // The compressed text is made first, in the room the name leaves.
    const size_t nameBytes = CodePageLength(recipient) + 1;
    if (recipient.size() + 1 > PRIVATE_CHAT_BODY_ROOM) {
        WarnRefused(CLIENT_MESSAGE_PRIVATE_CHAT, recipient.size() + text.size());
        return;
    }
    Packet compressed(PRIVATE_CHAT_BODY_ROOM - (recipient.size() + 1));
    if (client.GetHuffman().Compress(compressed, text) == 0 || nameBytes + compressed.GetPos() > MAX_SHORT_LENGTH) {
        WarnRefused(CLIENT_MESSAGE_PRIVATE_CHAT, recipient.size() + text.size());
        return;
    }
    tidemark::ServerConnection* pConnection = ConnectedServer(client);
    if (pConnection == nullptr) {
        return;
    }
    tidemark::ClientMessage message =
        tidemark::ClientMessage::Create(CLIENT_MESSAGE_PRIVATE_CHAT, pConnection->GetOutboundCipher());
    message.p.PutUInt16(uint16_t(nameBytes + compressed.GetPos()));
    message.p.PutString(recipient);
    message.p.PutBytes(compressed.GetData(), compressed.GetPos());
    pConnection->Send(message);
}

void SendPublicChat(Client& client, int32_t chatType, std::string_view text, int32_t target)
{
    tidemark::ServerConnection* pConnection = ConnectedServer(client);
    if (pConnection == nullptr) {
        return;
    }
    std::optional<tidemark::ClientMessage> message = BuildPublicChatMessage(
        chatType, text, client.GetLanguage(), target, client.GetHuffman(), pConnection->GetOutboundCipher());
    if (message) {
        pConnection->Send(*message);
    }
}

// 1 from a friend, else 2 from another listed name, else 0.
int32_t ListedState(ChatMessage& message)
{
    return message.IsFromFriend() ? 1 : message.IsFromListedName() ? 2 : 0;
}

// The history's lookups: the first integer is the id (by line) or the
// type (by id); `extended` adds the plain text, the time prefix and the
// friends-chat rank. A missing message pushes the same shape, empty.
void PushMessage(ScriptRunnerImpl& runner, ChatMessage* pMessage, bool byLine, bool extended)
{
    if (pMessage == nullptr) {
        runner.PushInt(-1);
        runner.PushInt(0);
        for (int32_t i = 0; i < (extended ? 4 : 3); ++i) {
            runner.PushString({});
        }
        runner.PushInt(0);
        if (extended) {
            runner.PushInt(0);
        }
        return;
    }
    runner.PushInt(byLine ? pMessage->GetId() : pMessage->GetType());
    runner.PushInt(pMessage->GetArrivalCycle());
    runner.PushString(pMessage->GetSender());
    runner.PushString(pMessage->GetChannelName());
    if (extended) {
        runner.PushString(pMessage->GetDisplayText().empty() ? vmk::string() : pMessage->GetPlainText());
    } else {
        runner.PushString(pMessage->GetDisplayText());
    }
    runner.PushInt(ListedState(*pMessage));
    if (extended) {
        runner.PushString(vmk::string(pMessage->GetTimestampText()));
        runner.PushInt(pMessage->GetFriendsChatRank());
    }
}

vmk::string LowerTrimmed(std::string_view text)
{
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    text = text.substr(first, text.find_last_not_of(" \t") - first + 1);
    vmk::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') {
            c = char(c - 'A' + 'a');
        }
    }
    return out;
}

} // namespace
} // namespace chat_range

int32_t RunChatRange(ScriptRunnerImpl& runner, int32_t code, const ClientScript& script, bool useSecondActive,
                     bool componentFromStack);

int32_t RunChatRange(ScriptRunnerImpl& runner, int32_t code, const ClientScript& script, bool useSecondActive,
                     bool componentFromStack)
{
    using namespace chat_range;
    (void)script;
    (void)useSecondActive;
    (void)componentFromStack;
    constexpr int32_t CONTINUE = ScriptRunnerImpl::RESULT_CONTINUE;
    const bool known = (code >= 5000 && code <= 5005) || (code >= 5008 && code <= 5010) ||
                       (code >= 5015 && code <= 5025) || code == 5030 || code == 5031;
    if (!known) {
        return ScriptRunnerImpl::RESULT_UNKNOWN;
    }
    Client* pClient = runner.GetHost().GetClient();
    int32_t v[3] = {};
    vmk::string s;
    vmk::string t;
    switch (code) {
    case 5000:
    case 5005:
    case 5016:
        runner.PushInt(pClient != nullptr ? pClient->GetChatFilter(code == 5000 ? 0 : code == 5005 ? 1 : 2) : 0);
        return CONTINUE;
    case 5001:
        if (!runner.PopInts(v, 3) || pClient == nullptr) {
            return CONTINUE;
        }
        pClient->SetChatFilter(0, v[0]);
        pClient->SetChatFilter(1, v[1] >= 0 && v[1] <= 2 ? v[1] : 1);
        pClient->SetChatFilter(2, v[2]);
        SendFilters(*pClient);
        return CONTINUE;
    case 5002:
        if (runner.PopInts(v, 2) && runner.PopString(s) && pClient != nullptr) {
            SendReport(*pClient, s, v[0], v[1]);
        }
        return CONTINUE;
    case 5003:
    case 5030:
        if (runner.PopInts(v, 2)) {
            ChatMessage* pMessage =
                pClient != nullptr ? pClient->GetChatHistory().GetByTypeAndLine(v[0], v[1]).get() : nullptr;
            PushMessage(runner, pMessage, true, code == 5030);
        }
        return CONTINUE;
    case 5004:
    case 5031:
        if (runner.PopInt(v[0])) {
            const vmk::shared_ptr<ChatMessage> pMessage =
                pClient != nullptr ? pClient->GetChatHistory().GetById(v[0]) : nullptr;
            PushMessage(runner, pMessage.get(), false, code == 5031);
        }
        return CONTINUE;
    case 5008:
        if (runner.PopInt(v[0]) && runner.PopString(s) && pClient != nullptr) {
            SendPublicChat(*pClient, v[0], s, -1);
        }
        return CONTINUE;
    case 5010:
        if (runner.PopInts(v, 2) && runner.PopString(s) && pClient != nullptr) {
            SendPublicChat(*pClient, v[0], s, v[1]);
        }
        return CONTINUE;
    case 5009:
        if (runner.PopString(t) && runner.PopString(s) && pClient != nullptr) {
            SendPrivateChat(*pClient, s, t);
        }
        return CONTINUE;
    case 5015:
        runner.PushString(pClient != nullptr ? pClient->GetLocalPlayerName() : vmk::string());
        return CONTINUE;
    case 5017:
    case 5018:
    case 5019: {
        if (!runner.PopInt(v[0])) {
            return CONTINUE;
        }
        int32_t result = code == 5017 ? 0 : -1;
        if (pClient != nullptr) {
            ChatHistory& history = pClient->GetChatHistory();
            result = code == 5017   ? history.GetTypeCount(v[0])
                     : code == 5018 ? history.GetNextId(v[0])
                                    : history.GetPreviousId(v[0]);
        }
        runner.PushInt(result);
        return CONTINUE;
    }
    case 5020:
        if (!runner.PopString(s)) {
            return CONTINUE;
        }
        if (s.size() == 9 && EqualsIgnoreCase(s, "errortest")) {
            runner.m_error.Set(ScriptError::STATUS_FAILED, "errorTest");
            return ScriptRunnerImpl::RESULT_STOP;
        }
        if (pClient != nullptr) {
            pClient->QueueConsoleCommand(s);
        }
        return CONTINUE;
    case 5021:
        if (runner.PopString(s) && pClient != nullptr) {
            pClient->GetScripts().SetStoredText(LowerTrimmed(s));
        }
        return CONTINUE;
    case 5022:
        runner.PushString(pClient != nullptr ? pClient->GetScripts().GetStoredText() : vmk::string());
        return CONTINUE;
    case 5023: runner.PopString(s); return CONTINUE;
    case 5024:
        if (runner.PopInt(v[0]) && pClient != nullptr) {
            const int32_t mode = v[0] == 0 || v[0] == 1 ? v[0] : 2;
            ChatHistory& history = pClient->GetChatHistory();
            if (mode != history.GetChatTimestampMode()) {
                history.SetChatTimestampMode(mode);
            }
        }
        return CONTINUE;
    case 5025:
        runner.PushInt(pClient != nullptr ? pClient->GetChatHistory().GetChatTimestampMode() : 0);
        return CONTINUE;
    default: return ScriptRunnerImpl::RESULT_UNKNOWN;
    }
}

} // namespace zun
