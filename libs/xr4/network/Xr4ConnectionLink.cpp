#include "libs/xr4/network/Xr4ConnectionLink.h"

#include "libs/hal/network/ClientConnection.h"

namespace zun {

Xr4ConnectionLink::Xr4ConnectionLink(vmk::shared_ptr<ClientConnection> connection)
    : m_connection(std::move(connection))
{
}

Xr4ConnectionLink::~Xr4ConnectionLink() = default;

bool Xr4ConnectionLink::IsOpen() const
{
    return m_connection && m_connection->GetState() == ClientConnection::STATE_CONNECTED;
}

int64_t Xr4ConnectionLink::GetAvailable()
{
    if (!m_connection) {
        return 0;
    }
    int64_t available = m_connection->GetRingCount();
    const ClientSocket& socket = m_connection->GetSocket();
    if (m_connection->GetState() == ClientConnection::STATE_CONNECTED && socket.IsOpen() && socket.IsConnected()) {
        int error = 0;
        const uint32_t pending = socket.GetAvailableBytes(&error);
        if (error != 0) {
            return -1;
        }
        available += pending;
        if (available == 0 && socket.HasPeerClosed(&error)) {
            m_connection->Close();
        }
    }
    return available;
}

uint32_t Xr4ConnectionLink::Read(void* pBuffer, uint32_t length)
{
    return m_connection ? m_connection->Read(pBuffer, length) : 0;
}

uint32_t Xr4ConnectionLink::Send(const void* pBytes, uint32_t length)
{
    return m_connection ? m_connection->Send(pBytes, length) : 0;
}

void Xr4ConnectionLink::Flush()
{
    if (m_connection) {
        m_connection->Flush();
    }
}

void Xr4ConnectionLink::Close()
{
    if (m_connection) {
        m_connection->Close();
    }
}

} // namespace zun
