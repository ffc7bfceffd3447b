#pragma once
// The client's answers to what its chat area asks: its tick count and clock,
// the game options, console, entity and font services of its
// `ClientServices`, its chat-text codec, its local player, account and world,
// its players' friend marks and its connection. A member of the client,
// bound to it for its whole life.

#include "projects/etclient/chat/ChatHost.h"

namespace zun {

class Client;

class ClientChatHost final : public ChatHost {
public:
    explicit ClientChatHost(Client& client) : m_client(client) {}

    int32_t GetTickCount() const override;
    int64_t NowMs() const override;
    OptionStoreService* GetGameOptions() override;
    ConsoleService* GetConsole() override;
    EntityService& GetEntityService() override;
    FontService& GetFonts() override;
    const game::Huffman& GetHuffman() const override;
    bool HasLocalPlayer() const override;
    const vmk::string& GetLocalPlayerName() const override;
    bool IsMember() const override;
    int32_t GetConnectedWorld() const override;
    void InvalidatePlayerFriendMarks() override;
    void SendClientMessage(int32_t kind, std::span<const uint8_t> payload) override;

private:
    Client& m_client;
};

} // namespace zun
