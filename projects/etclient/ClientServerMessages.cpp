// The dispatch of the running game's server messages.

#include "projects/etclient/Client.h"

namespace zun {

bool Client::HandleServerMessage()
{
    return false;
}

} // namespace zun
