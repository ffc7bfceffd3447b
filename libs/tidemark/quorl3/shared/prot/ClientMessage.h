#pragma once
// A message from the client to the game server: its kind, the kind's
// protocol size and the payload packet `p`, whose first byte is the kind
// enciphered with the connection's outgoing stream cipher. Built and
// destroyed on the logic thread; its buffer comes from the PacketPool.

#include "libs/tidemark/quorl3/core/bytepacking/Packet.h"

#include <cstdint>

namespace zun {
class IsaacRandom;
}

namespace zun::tidemark {

constexpr int32_t CLIENT_MESSAGE_KIND_COUNT = 107;

// Payload size of each client message kind: a fixed length, -1 (one length
// byte follows the kind byte) or -2 (two length bytes, big-endian).
inline constexpr int8_t CLIENT_MESSAGE_SIZES[CLIENT_MESSAGE_KIND_COUNT] = {
    4,  7,  0,  6,  -1, 8,  9,  -1, -1, 8,  //   0
    7,  11, -1, -1, 8,  16, 3,  8,  8,  -1, //  10
    1,  -1, 8,  7,  8,  0,  7,  7,  3,  11, //  20
    7,  3,  -1, 7,  -1, 8,  3,  8,  7,  6,  //  30
    16, 2,  3,  -1, 8,  -2, 3,  11, 16, 15, //  40
    -1, 7,  8,  3,  11, 3,  8,  14, 8,  8,  //  50
    2,  0,  7,  -1, 4,  3,  0,  3,  9,  -1, //  60
    4,  15, -1, 8,  2,  -2, 13, -1, 8,  8,  //  70
    3,  -1, 7,  2,  4,  -1, -1, 3,  8,  -1, //  80
    -2, 3,  0,  8,  -1, -1, 2,  3,  -1, 8,  //  90
    10, 15, 4,  15, -1, 5,  22,             // 100
};

class ClientMessage {
public:
    // Takes a buffer for the kind's size and writes the enciphered kind
    // byte: (kind + the cipher's next value) & 0xFF. Position 1 afterwards.
    static ClientMessage Create(int32_t kind, IsaacRandom* pCipher);

    ClientMessage(ClientMessage&& other) noexcept;
    ClientMessage& operator=(ClientMessage&& other) noexcept;
    ClientMessage(const ClientMessage&) = delete;
    ClientMessage& operator=(const ClientMessage&) = delete;
    // Hands the buffer back to the pool (a buffer the pool has no room for
    // is freed) and ends an active bit access.
    ~ClientMessage();

    int32_t GetKind() const { return m_kind; }
    int32_t GetProtocolSize() const { return m_protocolSize; }
    IsaacRandom* GetCipher() const { return m_pCipher; }

    Packet p;

private:
    ClientMessage(int32_t kind, int32_t protocolSize, IsaacRandom* pCipher)
        : m_kind(kind)
        , m_protocolSize(protocolSize)
        , m_pCipher(pCipher)
    {
    }
    void ReleaseBuffer();

    int32_t m_kind = -1;
    int32_t m_protocolSize = 0;
    IsaacRandom* m_pCipher = nullptr;
};

} // namespace zun::tidemark
