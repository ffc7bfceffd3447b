#include "libs/hal/network/IcmpEcho.h"
#include "libs/hal/network/IPAddress.h"
#include "libs/hal/network/PingService.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

namespace icmp = zun::icmp;
using zun::IPAddress;
using zun::PingService;

uint16_t Stored(const uint8_t* pBytes)
{
    uint16_t value;
    memcpy(&value, pBytes, 2);
    return value;
}

TEST(IcmpEcho, ChecksumKnownAnswers)
{
    // RFC 1071, section 3: the words 0001 f203 f4f5 f6f7 sum to ddf2, whose
    // complement 220d is stored in the same byte order as the words.
    const uint8_t rfcExample[] = {0x00, 0x01, 0xf2, 0x03, 0xf4, 0xf5, 0xf6, 0xf7};
    uint8_t stored[2];
    const uint16_t checksum = icmp::Checksum(rfcExample, sizeof(rfcExample));
    memcpy(stored, &checksum, 2);
    EXPECT_EQ(stored[0], 0x22);
    EXPECT_EQ(stored[1], 0x0d);

    // An odd length pads the last byte with 0: same as the even form.
    const uint8_t odd[] = {0x00, 0x01, 0xf2};
    const uint8_t padded[] = {0x00, 0x01, 0xf2, 0x00};
    EXPECT_EQ(icmp::Checksum(odd, 3), icmp::Checksum(padded, 4));
    // Carries fold back in: ffff + 0001 = 0001 after the fold.
    const uint8_t carry[] = {0xff, 0xff, 0x00, 0x01};
    const uint16_t folded = icmp::Checksum(carry, 4);
    memcpy(stored, &folded, 2);
    EXPECT_EQ(stored[0], 0xff);
    EXPECT_EQ(stored[1], 0xfe);
    EXPECT_EQ(icmp::Checksum(nullptr, 0), 0xFFFF);
}

TEST(IcmpEcho, RequestLayout)
{
    uint8_t request[icmp::ECHO_REQUEST_SIZE];
    memset(request, 0xEE, sizeof(request));
    icmp::BuildEchoRequest(0x1234, 0xBEEF, request);
    EXPECT_EQ(request[0], icmp::TYPE_ECHO_REQUEST);
    EXPECT_EQ(request[1], 0);
    EXPECT_EQ(Stored(request + 4), 0x1234);
    EXPECT_EQ(Stored(request + 6), 0xBEEF);
    for (uint32_t i = icmp::HEADER_SIZE; i < icmp::ECHO_REQUEST_SIZE; ++i) {
        ASSERT_EQ(request[i], 0) << i;
    }
    // A message with its checksum in place sums to 0.
    EXPECT_EQ(icmp::Checksum(request, sizeof(request)), 0);
}

std::vector<uint8_t> Reply(uint8_t type, uint16_t identifier, uint16_t sequence, size_t size = 64)
{
    std::vector<uint8_t> bytes(std::max<size_t>(size, icmp::HEADER_SIZE), 0);
    bytes[0] = type;
    memcpy(bytes.data() + 4, &identifier, 2);
    memcpy(bytes.data() + 6, &sequence, 2);
    bytes.resize(size);
    return bytes;
}

TEST(IcmpEcho, RepliesMatchOnTypeAndSequenceOnly)
{
    struct Case {
        const char* m_name;
        std::vector<uint8_t> m_bytes;
        icmp::ReplyMatch m_expected;
    };
    constexpr uint16_t SEQUENCE = 700;
    std::vector<uint8_t> withIpHeader(20, 0);
    withIpHeader[0] = 0x45;
    const auto reply = Reply(icmp::TYPE_ECHO_REPLY, 1, SEQUENCE);
    withIpHeader.insert(withIpHeader.end(), reply.begin(), reply.end());
    const Case cases[] = {
        {"ours", Reply(icmp::TYPE_ECHO_REPLY, 1, SEQUENCE), icmp::ReplyMatch::Match},
        // The kernel chooses the identifier of a datagram socket.
        {"other identifier", Reply(icmp::TYPE_ECHO_REPLY, 0x9999, SEQUENCE), icmp::ReplyMatch::Match},
        {"header only", Reply(icmp::TYPE_ECHO_REPLY, 1, SEQUENCE, 8), icmp::ReplyMatch::Match},
        {"other sequence", Reply(icmp::TYPE_ECHO_REPLY, 1, SEQUENCE + 1), icmp::ReplyMatch::Foreign},
        {"a request", Reply(icmp::TYPE_ECHO_REQUEST, 1, SEQUENCE), icmp::ReplyMatch::Foreign},
        {"unreachable", Reply(3, 1, SEQUENCE), icmp::ReplyMatch::Foreign},
        {"with an IP header", withIpHeader, icmp::ReplyMatch::Foreign},
        {"seven bytes", Reply(icmp::TYPE_ECHO_REPLY, 1, SEQUENCE, 7), icmp::ReplyMatch::TooShort},
        {"empty", {}, icmp::ReplyMatch::TooShort},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(icmp::MatchEchoReply(c.m_bytes.data(), static_cast<uint32_t>(c.m_bytes.size()), SEQUENCE),
                  c.m_expected)
            << c.m_name;
    }
}

TEST(IcmpProbe, LoopbackAnswersWhenTheSystemAllowsPingSockets)
{
    IPAddress loopback;
    ASSERT_TRUE(IPAddress::FromText("127.0.0.1", loopback));
    // net.ipv4.ping_group_range decides whether this process may open one.
    const int probe = socket(AF_INET, SOCK_DGRAM, IPPROTO_ICMP);
    const bool allowed = probe != -1;
    if (allowed) {
        close(probe);
    }
    const int32_t milliseconds = PingService::IcmpProbe(loopback, 1000);
    if (allowed) {
        EXPECT_GE(milliseconds, 0);
    } else {
        EXPECT_EQ(milliseconds, -1);
    }
    IPAddress v6;
    ASSERT_TRUE(IPAddress::FromText("::1", v6));
    EXPECT_EQ(PingService::IcmpProbe(v6, 1000), -1);
}

} // namespace
