#pragma once
// The client's answers to what its chat history and its friend and ignore
// lists ask of it. Each is a member of the client, built with it and bound to
// it for its whole life; the methods live in ClientChat.cpp. They are objects
// of their own rather than bases of `Client` because the two interfaces name
// things the client already has with other meanings (its static clock, its
// local player's display name).

#include "libs/tidemark/quorl3/client/social/SocialLists.h"
#include "projects/etclient/state/ChatHistoryHost.h"

namespace zun {

class Client;

class ClientChatHistoryHost final : public ChatHistoryHost {
public:
    explicit ClientChatHistoryHost(Client& client) : m_client(client) {}

    int32_t GetTickCount() const override;
    void OnChatChanged() override;
    int32_t GetChatTimestampMode() const override;
    bool SetChatTimestampMode(int32_t mode) override;
    bool IsFriend(std::string_view name) const override;
    bool IsIgnored(std::string_view name) const override;
    int32_t GetFriendsChatRank(std::string_view name) const override;

private:
    Client& m_client;
};

class ClientSocialListsHost final : public tidemark::SocialListsHost {
public:
    explicit ClientSocialListsHost(Client& client) : m_client(client) {}

    int64_t NowMs() const override;
    bool HasLocalPlayer() const override;
    tidemark::PlayerName GetLocalPlayerName() const override;
    bool IsMember() const override;
    int32_t GetConnectedWorld() const override;
    void AddMessage(int32_t type, std::string_view sender, std::string_view text) override;
    void InvalidateFriendFlags() override;
    void InvalidateIgnoreFlags() override;
    void StampFriendListChange() override;
    void SendClientMessage(int32_t kind, std::span<const uint8_t> payload) override;

private:
    Client& m_client;
};

} // namespace zun
