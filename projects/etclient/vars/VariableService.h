#pragma once
// The variables' seam: the variable messages call it. Logic thread only.

#include "libs/tidemark/quorl3/core/bytepacking/Packet.h"

#include <cstdint>

namespace zun {

class Client;
namespace game {
class VarValue;
}

// What player variables and the server's typed variables mean to the
// client.
class VariableService {
public:
    virtual ~VariableService() = default;
    // The client effects of a player variable that changed (brightness,
    // volumes, ...).
    virtual void OnVarpChanged(Client& client, int32_t id)
    {
        (void)client;
        (void)id;
    }
    // Reads one typed variable update: a u16 id and a value of the id's
    // variable type (the client's variable list 47). False when it cannot:
    // an id without a type, or a value cut short (the packet failed).
    virtual bool DecodeVarValueUpdate(Client& client, tidemark::CheckedPacket& packet, int32_t& id,
                                      game::VarValue& value);

};

} // namespace zun
