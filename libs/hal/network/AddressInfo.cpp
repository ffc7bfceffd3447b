#include "libs/hal/network/AddressInfo.h"

#include <cstring>
#include <netdb.h>
#include <sys/socket.h>

namespace zun {

AddressInfo::AddressInfo(const char* address)
{
    if (address == nullptr) {
        m_resolverError = EAI_NONAME;
        return;
    }
    char host[MAX_ADDRESS_LENGTH + 1];
    const char* pHost = address;
    const char* pService = "";
    if (const char* pColon = strchr(address, ':'); pColon != nullptr) {
        const size_t length = strnlen(address, MAX_ADDRESS_LENGTH + 1);
        if (length > MAX_ADDRESS_LENGTH) {
            m_resolverError = EAI_NONAME;
            return;
        }
        const size_t hostLength = static_cast<size_t>(pColon - address);
        memcpy(host, address, hostLength);
        host[hostLength] = '\0';
        pHost = host;
        pService = pColon + 1;
    }

    addrinfo hints{};
    hints.ai_flags = AI_ADDRCONFIG;
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = 0;
    m_resolverError = getaddrinfo(pHost, pService, &hints, &m_pList);
    if (m_resolverError != 0) {
        m_pList = nullptr;
    }
}

AddressInfo::~AddressInfo()
{
    if (m_pList != nullptr) {
        freeaddrinfo(m_pList);
    }
}

} // namespace zun
