#pragma once
// The game session's server message kinds: how the payload of each of the
// 104 kinds (0 to 103) is sized on the wire. The connection's reader frames
// the stream by it. Not the engine's protocol definitions of the same name
// (zun::game::ServerProt), which the session never reads.

#include <cstdint>

namespace zun::tidemark {

class ServerProt {
public:
    static constexpr int32_t NUM_PROT_IDS = 104;
    // One length byte (0 to 255) precedes the payload.
    static constexpr int8_t VAR_BYTE = -1;
    // Two length bytes, big-endian (0 to 65535), precede the payload.
    static constexpr int8_t VAR_SHORT = -2;

    // A fixed payload size, VAR_BYTE or VAR_SHORT; the kind must be below
    // NUM_PROT_IDS.
    static constexpr int8_t GetSize(int32_t kind) { return SIZES[kind]; }

    static constexpr int8_t SIZES[NUM_PROT_IDS] = {
        -1, 14, 7,  -2, 5,  0,  -2, 6,  //   0
        6,  -2, 1,  2,  4,  -2, 5,  1,  //   8
        -1, 8,  2,  2,  4,  6,  6,  10, //  16
        -2, 6,  2,  1,  0,  6,  3,  4,  //  24
        5,  4,  -2, 20, -1, -2, 12, -1, //  32
        4,  15, -2, 6,  10, 2,  28, 6,  //  40
        -1, -2, 0,  8,  0,  6,  1,  4,  //  48
        2,  3,  -1, -2, 1,  2,  6,  -2, //  56
        -2, 7,  0,  -1, -2, 0,  2,  2,  //  64
        -2, 0,  -1, 2,  5,  5,  8,  1,  //  72
        0,  -2, -2, 8,  -1, -2, -2, 6,  //  80
        -2, -2, 4,  -2, -2, -2, 0,  -2, //  88
        4,  -2, 6,  5,  8,  8,  8,  17, //  96
    };

    // The one kind whose payload bytes are enciphered as well, one inbound
    // cipher value each.
    static constexpr int32_t ENCIPHERED_PAYLOAD_KIND = 97;
};

} // namespace zun::tidemark
