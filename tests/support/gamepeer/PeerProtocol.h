#pragma once
// The test game server's own copy of the session's size tables, transcribed
// from the protocol apart from the client's: how long each server message
// kind (0 to 103) and each client message kind (0 to 106) is.

#include <cstdint>

namespace zun::test {

constexpr int PEER_SERVER_KINDS = 104;
constexpr int PEER_CLIENT_KINDS = 107;
// Sizes: 0 or more is fixed; these two mark a length of one or two bytes
// (big-endian) before the payload.
constexpr int PEER_LENGTH_BYTE = -1;
constexpr int PEER_LENGTH_SHORT = -2;

// The size of a kind; the kind must be within its table.
int PeerServerSize(int kind);
int PeerClientSize(int kind);

} // namespace zun::test
