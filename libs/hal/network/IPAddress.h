#pragma once
// An IPv4 or IPv6 address in network byte order, as the key of the ping
// results and the peer of a connected socket.

#include "libs/vmk/SmallString.h"

#include <cstdint>

struct sockaddr;

namespace zun {

class IPAddress {
public:
    static constexpr int32_t IPV4 = 0;
    static constexpr int32_t IPV6 = 1;
    // inet_ntop's buffer sizes for the two forms, terminator included.
    static constexpr uint32_t IPV4_TEXT_SIZE = 16;
    static constexpr uint32_t IPV6_TEXT_SIZE = 46;

    // 0.0.0.0.
    IPAddress() = default;
    // From a socket address of the system (AF_INET or AF_INET6; any other
    // family is fatal).
    explicit IPAddress(const sockaddr* pAddress);
    virtual ~IPAddress() = default;
    IPAddress(const IPAddress&) = default;
    IPAddress& operator=(const IPAddress&) = default;

    static IPAddress FromIPv4(const uint8_t (&bytes)[4]);
    static IPAddress FromIPv6(const uint8_t (&bytes)[16]);
    // Parses a numeric address ("127.0.0.1", "::1"); false when it is not one.
    static bool FromText(const char* pText, IPAddress& result);

    int32_t GetType() const { return m_type; }
    const uint8_t* GetBytes() const { return m_bytes; }
    vmk::SmallString<IPV6_TEXT_SIZE> ToString() const;

    bool operator==(const IPAddress& other) const;
    // IPv4 before IPv6, then by the bytes.
    bool operator<(const IPAddress& other) const;

private:
    int32_t m_type = IPV4;
    uint8_t m_bytes[16] = {};
};

} // namespace zun
