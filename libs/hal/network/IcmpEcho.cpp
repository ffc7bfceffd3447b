#include "libs/hal/network/IcmpEcho.h"

#include <cstring>

namespace zun::icmp {

uint16_t Checksum(const uint8_t* pBytes, uint32_t length)
{
    uint32_t sum = 0;
    uint32_t i = 0;
    for (; i + 1 < length; i += 2) {
        uint16_t word;
        memcpy(&word, pBytes + i, 2);
        sum += word;
    }
    if (i < length) {
        uint8_t last[2] = {pBytes[i], 0};
        uint16_t word;
        memcpy(&word, last, 2);
        sum += word;
    }
    while ((sum >> 16) != 0) {
        sum = (sum & 0xFFFF) + (sum >> 16);
    }
    return static_cast<uint16_t>(~sum);
}

void BuildEchoRequest(uint16_t identifier, uint16_t sequence, uint8_t (&request)[ECHO_REQUEST_SIZE])
{
    memset(request, 0, sizeof(request));
    request[0] = TYPE_ECHO_REQUEST;
    request[1] = 0;
    memcpy(request + 4, &identifier, 2);
    memcpy(request + 6, &sequence, 2);
    const uint16_t checksum = Checksum(request, ECHO_REQUEST_SIZE);
    memcpy(request + 2, &checksum, 2);
}

ReplyMatch MatchEchoReply(const uint8_t* pBytes, uint32_t length, uint16_t sequence)
{
    if (pBytes == nullptr || length < HEADER_SIZE) {
        return ReplyMatch::TooShort;
    }
    uint16_t replySequence;
    memcpy(&replySequence, pBytes + 6, 2);
    if (pBytes[0] != TYPE_ECHO_REPLY || replySequence != sequence) {
        return ReplyMatch::Foreign;
    }
    return ReplyMatch::Match;
}

} // namespace zun::icmp
