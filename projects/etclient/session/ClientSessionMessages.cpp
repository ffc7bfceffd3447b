// The session, system and trading messages: the ping and its answer, the
// identity block, the logouts and the world switch, the reboot countdown,
// web addresses, and the stock-market data. Each handler reads every field
// first and changes nothing when the data is bad (the message is dropped
// with a warning, docs/server-messages.md).

#include "libs/clientapp/LogicThreadLoop.h"
#include "libs/codec/Crc32.h"
#include "libs/hal/system/callstack/ErrorInfo.h"
#include "libs/tidemark/quorl3/client/platform/PlatformServices.h"
#include "libs/tidemark/quorl3/shared/prot/ClientMessage.h"
#include "projects/etclient/Client.h"
#include "projects/etclient/highlighting/HighlightManager.h"
#include "projects/etclient/titlescreen/WorldEntry.h"
#include "projects/etclient/session/ServerConnection.h"
#include "projects/etclient/session/ServerMessageKind.h"
#include "projects/etclient/session/ServerMessageWarning.h"

#include <algorithm>
#include <cstdio>

namespace zun {

namespace {

constexpr int32_t CLIENT_MESSAGE_PING_ANSWER = 100;
constexpr int32_t MAX_WORLD_PORT = 65535;
constexpr uint32_t IDENTITY_BLOCK_SIZE = 24;
// The server gives the reboot time in units of 30 client ticks.
constexpr int32_t REBOOT_TICKS_PER_UNIT = 30;

// Web addresses the client hands to the system, as the platform opens them.
constexpr std::string_view WEB_SCHEMES[] = {"http://", "https://", "itms://", "itms-beta://"};

int32_t KindOf(ServerMessageKind kind)
{
    return static_cast<int32_t>(kind);
}

// The address without its query and fragment: those may carry a session
// token or the player's name.
std::string_view WithoutQuery(std::string_view address)
{
    const size_t cut = address.find_first_of("?#");
    return cut == std::string_view::npos ? address : address.substr(0, cut);
}

bool HasControlCharacter(std::string_view text)
{
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            return true;
        }
    }
    return false;
}

bool IsAllowedWebAddress(std::string_view address)
{
    if (address.size() > Client::MAX_WEB_ADDRESS_LENGTH || HasControlCharacter(address)) {
        return false;
    }
    for (const std::string_view scheme : WEB_SCHEMES) {
        if (address.substr(0, scheme.size()) == scheme) {
            return true;
        }
    }
    return false;
}

bool IsHostNameCharacter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

// A host name or IPv4 address (letters, digits, '-', '.'), or an IPv6
// address in brackets: nothing that could add a port, a path or a user to
// the "host:port" the login connects to.
bool IsAllowedHost(std::string_view host)
{
    if (host.empty() || host.size() > Client::MAX_HOST_NAME_LENGTH) {
        return false;
    }
    if (host.front() == '[') {
        if (host.size() < 4 || host.back() != ']') {
            return false;
        }
        for (const char c : host.substr(1, host.size() - 2)) {
            const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
            if (!hex && c != ':' && c != '.') {
                return false;
            }
        }
        return true;
    }
    if (host.front() == '-' || host.front() == '.') {
        return false;
    }
    for (const char c : host) {
        if (!IsHostNameCharacter(c)) {
            return false;
        }
    }
    return true;
}

} // namespace

void Client::HandleIgnoredText(tidemark::CheckedPacket& p)
{
    vmk::string text;
    p.GetString(text);
    if (p.HasFailed()) {
        WarnBadServerMessage(KindOf(ServerMessageKind::IgnoredText), p, "text without its end");
    }
}

void Client::HandlePing(tidemark::CheckedPacket& p)
{
    const int32_t first = p.GetInt32();
    const int32_t second = p.GetInt32();
    if (p.HasFailed()) {
        WarnBadServerMessage(KindOf(ServerMessageKind::Ping), p, "payload cut short");
        return;
    }
    tidemark::ServerConnection* const pConnection = GetServerConnection();
    // An answer with no connection to take it would only be released.
    if (pConnection == nullptr || pConnection->GetConnectionState() != tidemark::ConnectionState::CONNECTED) {
        return;
    }
    const int32_t ticksPerSecond = m_pLogicLoop != nullptr ? m_pLogicLoop->GetTicksPerSecond() : 0;
    tidemark::ClientMessage answer =
        tidemark::ClientMessage::Create(CLIENT_MESSAGE_PING_ANSWER, pConnection->GetOutboundCipher());
    answer.p.PutUInt8(static_cast<uint8_t>(ticksPerSecond));
    answer.p.PutUInt8(0);
    answer.p.PutInt32(first);
    answer.p.PutInt32LE(second);
    pConnection->Send(answer);
}

void Client::HandleUpdateIdentityBlock(tidemark::CheckedPacket& p)
{
    if (p.GetRemaining() < IDENTITY_BLOCK_SIZE + 4) {
        p.Skip(IDENTITY_BLOCK_SIZE + 4);
        WarnBadServerMessage(KindOf(ServerMessageKind::UpdateIdentityBlock), p, "payload cut short");
        return;
    }
    const uint64_t start = p.GetPos();
    p.Skip(IDENTITY_BLOCK_SIZE);
    const auto crc = static_cast<uint32_t>(p.GetInt32());
    // A block that does not match its check value is not kept, and not
    // reported: the server sends it again.
    if (Crc32(p.GetData() + start, IDENTITY_BLOCK_SIZE) != crc) {
        return;
    }
    StoreUid(p, start);
}

bool Client::HandleLogoutWithReason(tidemark::CheckedPacket& p)
{
    const uint8_t reason = p.GetUInt8();
    if (p.HasFailed()) {
        WarnBadServerMessage(KindOf(ServerMessageKind::LogoutWithReason), p, "payload cut short");
        return true;
    }
    Logout();
    TitleScreenService& title = *m_services.m_pTitleScreen;
    if (reason == 1) {
        title.SetPage(TITLE_PAGE_MESSAGE_LINES);
        title.SetLoginMessages("", "You were disconnected from the server.", "");
    } else if (reason == 2) {
        title.SetPage(TITLE_PAGE_MESSAGE_LINES);
        title.SetLoginMessages("The game servers are currently being updated.",
                               "Please wait a few minutes and try again.", "");
    }
    return false;
}

bool Client::HandleSwitchWorld(tidemark::CheckedPacket& p)
{
    vmk::string host;
    p.GetString(host);
    const int32_t worldId = p.GetUInt16();
    const int32_t flags = p.GetInt32();
    if (p.HasFailed()) {
        WarnBadServerMessage(KindOf(ServerMessageKind::SwitchWorld), p, "payload cut short");
        return true;
    }
    // The world's ports are its id past the largest port offset (outside the
    // live environment, whose ports are fixed).
    const bool portsFit =
        m_config.GetEnvironment() == ENVIRONMENT_LIVE || int64_t(worldId) + CONFIG_HTTPS_PORT_OFFSET <= MAX_WORLD_PORT;
    if (!IsAllowedHost(host) || !portsFit) {
        g_serverMessageWarnings.Warn("kind %d: world %d on a host that cannot be used (%u bytes); logged out",
                                     KindOf(ServerMessageKind::SwitchWorld), worldId,
                                     static_cast<unsigned>(host.size()));
        Logout();
        return false;
    }
    m_pHighlights->SaveAll();
    m_timingReport.Start(ConnectionTimingReport::REASON_SERVER_ORDER);
    if (m_state != CLIENT_STATE_WORLD_HOP_WAIT) {
        if (m_state == CLIENT_STATE_MAP_BUILD) {
            ResetMapBuildProgress();
        } else if (m_state == CLIENT_STATE_LOADING) {
            m_loading.SetStep(0);
        }
        const int64_t now = NowMs();
        m_session.SetWorldSwitchTimeMs(now);
        m_session.SetStateChangeTimeMs(now);
        m_session.SetStateChangeState(CLIENT_STATE_WORLD_HOP_WAIT);
        TitleScreenService& title = *m_services.m_pTitleScreen;
        title.SetWorldSwitchFlags();
        title.ResetLoginScreen(false);
        m_state = CLIENT_STATE_WORLD_HOP_WAIT;
    }
    // The next login makes a new connection.
    if (GetServerConnection() != nullptr) {
        GetServerConnection()->Disconnect();
        GetServerConnection()->Shutdown();
        m_session.SetConnection(nullptr);
    }
    WorldEntry world;
    world.host = host;
    world.id = worldId;
    world.flags = flags;
    SetCurrentWorld(world);
    return false;
}

bool Client::IsUsableHost(std::string_view host)
{
    return IsAllowedHost(host);
}

void Client::HandleSetRebootTimer(tidemark::CheckedPacket& p)
{
    const int32_t value = static_cast<int32_t>(p.GetUInt16Add());
    if (p.HasFailed()) {
        WarnBadServerMessage(KindOf(ServerMessageKind::SetRebootTimer), p, "payload cut short");
        return;
    }
    m_session.SetRebootCountdown(value * REBOOT_TICKS_PER_UNIT);
    m_variables.SetMiscStamp(m_tickCount);
}

void Client::HandleOpenWebAddress(tidemark::CheckedPacket& p)
{
    vmk::string address;
    p.GetString(address);
    if (p.HasFailed()) {
        WarnBadServerMessage(KindOf(ServerMessageKind::OpenWebAddress), p, "text without its end");
        return;
    }
    const std::string_view shown = WithoutQuery(address);
    constexpr int SHOWN_LENGTH = 200;
    if (!IsAllowedWebAddress(address)) {
        // Up to the first control character; never the query.
        size_t length = 0;
        while (length < shown.size() && !HasControlCharacter(shown.substr(length, 1))) {
            ++length;
        }
        g_serverMessageWarnings.Warn("kind %d: web address refused (%u bytes): %.*s",
                                     KindOf(ServerMessageKind::OpenWebAddress), static_cast<unsigned>(address.size()),
                                     static_cast<int>(std::min<size_t>(length, SHOWN_LENGTH)), shown.data());
        return;
    }
    g_webAddressLog.Warn("opening %.*s", static_cast<int>(std::min<size_t>(shown.size(), SHOWN_LENGTH)),
                         shown.data());
    tidemark::GetPlatformServices()->OpenURL(address, 1);
}

void Client::HandleUpdateStockMarketSlot(tidemark::CheckedPacket& p)
{
    const int32_t kind = KindOf(ServerMessageKind::UpdateStockMarketSlot);
    const uint8_t slot = p.GetUInt8();
    if (p.HasFailed() || p.GetRemaining() < StockMarketOffer::RECORD_SIZE) {
        p.Skip(StockMarketOffer::RECORD_SIZE);
        WarnBadServerMessage(kind, p, "payload cut short");
        return;
    }
    if (slot >= STOCK_MARKET_SLOTS) {
        char reason[64];
        snprintf(reason, sizeof(reason), "stock-market slot %d outside 0 to %d", slot, STOCK_MARKET_SLOTS - 1);
        WarnBadServerMessage(kind, p, reason);
        return;
    }
    StockMarketOffer offer;
    if (p.GetData()[p.GetPos()] == 0) {
        // An empty slot: the rest of the record is not looked at.
        p.Skip(StockMarketOffer::RECORD_SIZE);
    } else {
        ErrorInfo error(false);
        offer = StockMarketOffer::Decode(p, false, error);
        if (p.HasFailed() || error.HasError()) {
            char reason[160];
            snprintf(reason, sizeof(reason), "Failed to update stock market offers from server data: %s",
                     error.HasError() ? error.GetMessage().c_str() : "record cut short");
            WarnBadServerMessage(kind, p, reason);
            return;
        }
    }
    m_stockMarketOffers[slot] = offer;
    m_stockMarket.SetOffersStamp(m_tickCount);
}

void Client::HandleUpdateStockMarketList(tidemark::CheckedPacket& p)
{
    const int32_t kind = KindOf(ServerMessageKind::UpdateStockMarketList);
    const uint8_t present = p.GetUInt8();
    if (p.HasFailed()) {
        WarnBadServerMessage(kind, p, "payload cut short");
        return;
    }
    if (present != 1) {
        SetStockMarketList(nullptr);
        m_stockMarket.SetListStamp(m_tickCount);
        return;
    }
    const int64_t serverTime = p.GetInt64();
    vmk::unique_ptr<StockMarketOfferList> pList = StockMarketOfferList::Decode(p);
    if (p.HasFailed() || pList == nullptr) {
        WarnBadServerMessage(kind, p,
                             "Failed to update stock market offers from server data: list cut short or its count "
                             "beyond its bytes");
        return;
    }
    int64_t offset = 0;
    if (__builtin_sub_overflow(NowMs(), serverTime, &offset)) {
        WarnBadServerMessage(kind, p, "server time out of range");
        return;
    }
    m_session.SetServerClockOffsetMs(offset);
    SetStockMarketList(std::move(pList));
    m_stockMarket.SetListStamp(m_tickCount);
}

void Client::ResetStockMarket()
{
    for (StockMarketOffer& offer : m_stockMarketOffers) {
        offer = StockMarketOffer();
    }
    SetStockMarketList(nullptr);
}

} // namespace zun
