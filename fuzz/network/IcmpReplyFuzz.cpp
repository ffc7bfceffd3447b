// Received ICMP datagrams against the reply matcher: the first two bytes of
// the input are the sequence we sent, the rest is the datagram, copied to a
// buffer of exactly its size so that a read beyond it is caught. The
// matcher's answer is checked against a plain reading of the header.

#include "libs/hal/network/IcmpEcho.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t size)
{
    namespace icmp = zun::icmp;
    if (size < 2) {
        return 0;
    }
    uint16_t sequence;
    memcpy(&sequence, pData, 2);
    const std::vector<uint8_t> datagram(pData + 2, pData + size);
    const auto length = static_cast<uint32_t>(datagram.size());

    const icmp::ReplyMatch match = icmp::MatchEchoReply(datagram.empty() ? nullptr : datagram.data(), length, sequence);
    icmp::ReplyMatch expected = icmp::ReplyMatch::TooShort;
    if (length >= icmp::HEADER_SIZE) {
        const bool ours = datagram[0] == icmp::TYPE_ECHO_REPLY && datagram[6] == (sequence & 0xFF) &&
                          datagram[7] == (sequence >> 8);
        expected = ours ? icmp::ReplyMatch::Match : icmp::ReplyMatch::Foreign;
    }
    if (match != expected) {
        abort();
    }
    // A request built for that sequence, answered in kind, always matches.
    uint8_t request[icmp::ECHO_REQUEST_SIZE];
    icmp::BuildEchoRequest(static_cast<uint16_t>(length), sequence, request);
    if (icmp::Checksum(request, sizeof(request)) != 0) {
        abort();
    }
    request[0] = icmp::TYPE_ECHO_REPLY;
    if (icmp::MatchEchoReply(request, sizeof(request), sequence) != icmp::ReplyMatch::Match) {
        abort();
    }
    return 0;
}
