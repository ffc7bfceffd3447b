#pragma once
// Resolves an address text ("host" or "host:port") into the system's list of
// stream-socket addresses. An empty list means the resolution failed.

#include <cstdint>

struct addrinfo;

namespace zun {

class AddressInfo {
public:
    // Texts with a colon are at most this long, terminator excluded.
    static constexpr uint32_t MAX_ADDRESS_LENGTH = 511;

    // The part before the first ':' is the host, the rest the service (the
    // port number as text); without ':' the service is empty. A text with a
    // colon longer than MAX_ADDRESS_LENGTH, like a null text, resolves to
    // nothing: address texts come from configuration and the user.
    explicit AddressInfo(const char* address);
    ~AddressInfo();
    AddressInfo(const AddressInfo&) = delete;
    AddressInfo& operator=(const AddressInfo&) = delete;

    bool IsEmpty() const { return m_pList == nullptr; }
    // The first entry; follow ai_next for the others. Null when empty.
    const addrinfo* GetList() const { return m_pList; }
    // getaddrinfo's result code (0 on success), for diagnostics.
    int GetResolverError() const { return m_resolverError; }

private:
    addrinfo* m_pList = nullptr;
    int m_resolverError = 0;
};

} // namespace zun
