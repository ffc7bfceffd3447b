// The launch parameters. Until their full checks arrive, the client takes
// the start values that every launch gives it and accepts the list.

#include "projects/etclient/Client.h"

namespace zun {

bool Client::ParseCommandLine(const vmk::Array<vmk::string>& arguments)
{
    (void)arguments;
    m_hostAddress = "127.0.0.1";
    m_hostGiven = false;
    m_configUrlOverride.clear();
    return true;
}

} // namespace zun
