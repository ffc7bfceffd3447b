// The login sequence of the game connection and the logout.

#include "projects/etclient/Client.h"
#include "projects/etclient/ServerConnection.h"

namespace zun {

void Client::Logout()
{
    if (m_pServerConnection != nullptr) {
        m_pServerConnection->Disconnect();
    }
    m_state = CLIENT_STATE_TITLE;
}

} // namespace zun
