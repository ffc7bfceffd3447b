#pragma once
// What the client's chat area asks of the rest of the client: the clocks,
// the game options (the chat timestamp mode), the developer console that
// prints console-type messages, the chat-text codec, the seams that name
// clan channels and take player options, the local player, the account and
// world that the friend list shows, the players' cached friend marks, and
// the connection that carries the lists' requests. The client implements it
// (ClientChatHost); a test may give its own.

#include "libs/vmk/Containers.h"

#include <cstdint>
#include <span>

namespace zun {

class ConsoleService;
class EntityService;
class FontService;
class OptionStoreService;

namespace game {
class Huffman;
}

class ChatHost {
public:
    virtual ~ChatHost() = default;
    // The client's tick counter and millisecond clock.
    virtual int32_t GetTickCount() const = 0;
    virtual int64_t NowMs() const = 0;
    // The seams, looked up at each call (null where the client may have
    // none: the game options and the console).
    virtual OptionStoreService* GetGameOptions() = 0;
    virtual ConsoleService* GetConsole() = 0;
    virtual EntityService& GetEntityService() = 0;
    virtual FontService& GetFonts() = 0;
    // The chat-text codec the loading stage built.
    virtual const game::Huffman& GetHuffman() const = 0;
    // The local player exists, and its display name (empty without one).
    virtual bool HasLocalPlayer() const = 0;
    virtual const vmk::string& GetLocalPlayerName() const = 0;
    // The account's membership value is 1; the world the client is on.
    virtual bool IsMember() const = 0;
    virtual int32_t GetConnectedWorld() const = 0;
    // Every player's cached friend marker is worked out afresh.
    virtual void InvalidatePlayerFriendMarks() = 0;
    // A client message of a kind whose payload starts with its length byte;
    // dropped unless connected.
    virtual void SendClientMessage(int32_t kind, std::span<const uint8_t> payload) = 0;
};

} // namespace zun
