#include "tests/support/gamepeer/PeerProtocol.h"

#include <array>
#include <cstdlib>
#include <sstream>
#include <string>

namespace zun::test {

namespace {

// Eight server kinds a row: "b" one length byte, "s" two, else the size.
const char* const PEER_SERVER_ROWS[] = {
    "b 14 7 s 5 0 s 6",  "6 s 1 2 4 s 5 1",   "b 8 2 2 4 6 6 10", "s 6 2 1 0 6 3 4",
    "5 4 s 20 b s 12 b", "4 15 s 6 10 2 28 6", "b s 0 8 0 6 1 4",  "2 3 b s 1 2 6 s",
    "s 7 0 b s 0 2 2",   "s 0 b 2 5 5 8 1",   "0 s s 8 b s s 6",  "s s 4 s s s 0 s",
    "4 s 6 5 8 8 8 17",
};

// Ten client kinds a row, in the same notation.
const char* const PEER_CLIENT_ROWS[] = {
    "4 7 0 6 b 8 9 b b 8",     "7 11 b b 8 16 3 8 8 b",  "1 b 8 7 8 0 7 7 3 11",  "7 3 b 7 b 8 3 8 7 6",
    "16 2 3 b 8 s 3 11 16 15", "b 7 8 3 11 3 8 14 8 8", "2 0 7 b 4 3 0 3 9 b",  "4 15 b 8 2 s 13 b 8 8",
    "3 b 7 2 4 b b 3 8 b",     "s 3 0 8 b b 2 3 b 8",    "10 15 4 15 b 5 22",
};

template <size_t N, size_t ROWS>
std::array<int, N> ParsePeerRows(const char* const (&rows)[ROWS])
{
    std::array<int, N> sizes{};
    size_t next = 0;
    for (const char* row : rows) {
        std::istringstream words(row);
        std::string word;
        while (words >> word) {
            if (next == N) {
                abort();
            }
            sizes[next++] = word == "b" ? PEER_LENGTH_BYTE : word == "s" ? PEER_LENGTH_SHORT : std::stoi(word);
        }
    }
    if (next != N) {
        abort();
    }
    return sizes;
}

const std::array<int, PEER_SERVER_KINDS>& PeerServerSizes()
{
    static const auto sizes = ParsePeerRows<PEER_SERVER_KINDS>(PEER_SERVER_ROWS);
    return sizes;
}

const std::array<int, PEER_CLIENT_KINDS>& PeerClientSizes()
{
    static const auto sizes = ParsePeerRows<PEER_CLIENT_KINDS>(PEER_CLIENT_ROWS);
    return sizes;
}

} // namespace

int PeerServerSize(int kind)
{
    return PeerServerSizes().at(static_cast<size_t>(kind));
}

int PeerClientSize(int kind)
{
    return PeerClientSizes().at(static_cast<size_t>(kind));
}

} // namespace zun::test
