#include "libs/hal/network/AddressInfo.h"
#include "libs/hal/network/IPAddress.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>

namespace {

using zun::AddressInfo;
using zun::IPAddress;

IPAddress Parse(const char* text)
{
    IPAddress address;
    EXPECT_TRUE(IPAddress::FromText(text, address)) << text;
    return address;
}

TEST(IPAddress, TextFormsRoundTrip)
{
    for (const char* text : {"127.0.0.1", "192.0.2.200", "0.0.0.0", "::1", "2001:db8::42", "fe80::1:2"}) {
        EXPECT_EQ(Parse(text).ToString().view(), text);
    }
    EXPECT_EQ(Parse("10.1.2.3").GetType(), IPAddress::IPV4);
    EXPECT_EQ(Parse("::ffff:10.1.2.3").GetType(), IPAddress::IPV6);
    IPAddress unchanged = Parse("10.0.0.1");
    EXPECT_FALSE(IPAddress::FromText("not an address", unchanged));
    EXPECT_FALSE(IPAddress::FromText("10.0.0.256", unchanged));
    EXPECT_FALSE(IPAddress::FromText(nullptr, unchanged));
    EXPECT_EQ(unchanged, Parse("10.0.0.1"));
}

TEST(IPAddress, EqualityAndOrder)
{
    EXPECT_EQ(Parse("10.0.0.1"), Parse("10.0.0.1"));
    EXPECT_FALSE(Parse("10.0.0.1") == Parse("10.0.0.2"));
    // The same first four bytes in both families are different addresses.
    EXPECT_FALSE(Parse("10.0.0.1") == Parse("a00:1::"));

    // IPv4 before IPv6, then byte order (network order, so numeric order).
    const IPAddress ordered[] = {Parse("1.2.3.4"), Parse("9.0.0.0"), Parse("10.0.0.0"), Parse("255.0.0.1"),
                                 Parse("::1"), Parse("2001:db8::"), Parse("fe80::1")};
    for (size_t i = 0; i < std::size(ordered); ++i) {
        for (size_t j = 0; j < std::size(ordered); ++j) {
            EXPECT_EQ(ordered[i] < ordered[j], i < j) << i << " " << j;
        }
    }
}

TEST(IPAddress, FromSocketAddresses)
{
    sockaddr_in v4{};
    v4.sin_family = AF_INET;
    inet_pton(AF_INET, "192.0.2.7", &v4.sin_addr);
    EXPECT_EQ(IPAddress(reinterpret_cast<sockaddr*>(&v4)), Parse("192.0.2.7"));

    sockaddr_in6 v6{};
    v6.sin6_family = AF_INET6;
    inet_pton(AF_INET6, "2001:db8::7", &v6.sin6_addr);
    EXPECT_EQ(IPAddress(reinterpret_cast<sockaddr*>(&v6)), Parse("2001:db8::7"));

    sockaddr unixFamily{};
    unixFamily.sa_family = AF_UNIX;
    EXPECT_DEATH(IPAddress{&unixFamily}, "Unknown IPAddress type");
}

uint16_t FirstPort(const AddressInfo& info)
{
    const addrinfo* pEntry = info.GetList();
    if (pEntry->ai_family == AF_INET) {
        return ntohs(reinterpret_cast<const sockaddr_in*>(pEntry->ai_addr)->sin_port);
    }
    return ntohs(reinterpret_cast<const sockaddr_in6*>(pEntry->ai_addr)->sin6_port);
}

TEST(AddressInfo, SplitsHostAndServiceAtTheFirstColon)
{
    struct Case {
        const char* m_text;
        bool m_resolves;
        uint16_t m_port;
        const char* m_host;
    };
    const Case cases[] = {
        {"127.0.0.1:43594", true, 43594, "127.0.0.1"},
        {"127.0.0.1", true, 0, "127.0.0.1"},      // no colon: empty service
        {"127.0.0.1:", true, 0, "127.0.0.1"},     // empty service after the colon
        {"127.0.0.1:http", true, 80, "127.0.0.1"}, // a service name
        {":80", false, 0, nullptr},               // empty host
        {"127.0.0.1:80:90", false, 0, nullptr},   // the service is "80:90"
        {nullptr, false, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m_text != nullptr ? c.m_text : "(null)");
        AddressInfo info(c.m_text);
        ASSERT_EQ(!info.IsEmpty(), c.m_resolves);
        if (c.m_resolves) {
            const addrinfo* pEntry = info.GetList();
            EXPECT_EQ(pEntry->ai_socktype, SOCK_STREAM);
            EXPECT_EQ(FirstPort(info), c.m_port);
            EXPECT_EQ(IPAddress(pEntry->ai_addr), Parse(c.m_host));
        } else {
            EXPECT_NE(info.GetResolverError(), 0);
        }
    }
}

TEST(AddressInfo, OverlongTextWithAColonResolvesToNothing)
{
    // "127.0.0.1:000...080" of the given length: port 80 whatever the zeros.
    const auto text = [](size_t length) {
        const std::string prefix = "127.0.0.1:";
        return prefix + std::string(length - prefix.size() - 2, '0') + "80";
    };
    AddressInfo atLimit(text(AddressInfo::MAX_ADDRESS_LENGTH).c_str());
    ASSERT_FALSE(atLimit.IsEmpty());
    EXPECT_EQ(FirstPort(atLimit), 80);
    // Address texts come from configuration: too long is a failed
    // resolution, not a stop.
    EXPECT_TRUE(AddressInfo(text(AddressInfo::MAX_ADDRESS_LENGTH + 1).c_str()).IsEmpty());
    EXPECT_TRUE(AddressInfo(text(4000).c_str()).IsEmpty());
}

} // namespace
