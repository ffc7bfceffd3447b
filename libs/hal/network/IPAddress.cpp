#include "libs/hal/network/IPAddress.h"

#include "libs/vmk/Assert.h"

#include <arpa/inet.h>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>

namespace zun {

namespace {

uint32_t ByteCount(int32_t type)
{
    switch (type) {
    case IPAddress::IPV4:
        return 4;
    case IPAddress::IPV6:
        return 16;
    default:
        ZUN_FAIL("Unknow IP type");
        return 0;
    }
}

} // namespace

IPAddress::IPAddress(const sockaddr* pAddress)
{
    ZUN_ASSERT(pAddress != nullptr);
    if (pAddress->sa_family == AF_INET) {
        sockaddr_in address;
        memcpy(&address, pAddress, sizeof(address));
        m_type = IPV4;
        memcpy(m_bytes, &address.sin_addr, 4);
    } else if (pAddress->sa_family == AF_INET6) {
        sockaddr_in6 address;
        memcpy(&address, pAddress, sizeof(address));
        m_type = IPV6;
        memcpy(m_bytes, &address.sin6_addr, 16);
    } else {
        ZUN_FAIL("Unknown IPAddress type");
    }
}

IPAddress IPAddress::FromIPv4(const uint8_t (&bytes)[4])
{
    IPAddress result;
    result.m_type = IPV4;
    memcpy(result.m_bytes, bytes, 4);
    return result;
}

IPAddress IPAddress::FromIPv6(const uint8_t (&bytes)[16])
{
    IPAddress result;
    result.m_type = IPV6;
    memcpy(result.m_bytes, bytes, 16);
    return result;
}

bool IPAddress::FromText(const char* pText, IPAddress& result)
{
    if (pText == nullptr) {
        return false;
    }
    uint8_t bytes[16] = {};
    if (inet_pton(AF_INET, pText, bytes) == 1) {
        result = FromIPv4(reinterpret_cast<const uint8_t(&)[4]>(bytes));
        return true;
    }
    if (inet_pton(AF_INET6, pText, bytes) == 1) {
        result = FromIPv6(bytes);
        return true;
    }
    return false;
}

vmk::SmallString<IPAddress::IPV6_TEXT_SIZE> IPAddress::ToString() const
{
    char text[IPV6_TEXT_SIZE] = {};
    switch (m_type) {
    case IPV4:
        inet_ntop(AF_INET, m_bytes, text, IPV4_TEXT_SIZE);
        break;
    case IPV6:
        inet_ntop(AF_INET6, m_bytes, text, IPV6_TEXT_SIZE);
        break;
    default:
        ZUN_FAIL("Unknow IP type");
    }
    return vmk::SmallString<IPV6_TEXT_SIZE>(text);
}

bool IPAddress::operator==(const IPAddress& other) const
{
    return m_type == other.m_type && memcmp(m_bytes, other.m_bytes, ByteCount(m_type)) == 0;
}

bool IPAddress::operator<(const IPAddress& other) const
{
    if (m_type != other.m_type) {
        ByteCount(m_type);
        ByteCount(other.m_type);
        return m_type < other.m_type;
    }
    return memcmp(m_bytes, other.m_bytes, ByteCount(m_type)) < 0;
}

} // namespace zun
