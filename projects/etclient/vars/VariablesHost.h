#pragma once
// What the client's variables area asks of the rest of the client: the
// interface components and the inventory cache that the inventory messages
// fill, what a player variable means to the client, the reading of a typed
// variable, and the change stamp of the miscellaneous values. The client
// implements it (ClientVariablesHost); a test may give its own.

#include "libs/tidemark/quorl3/core/bytepacking/Packet.h"

#include <cstdint>

namespace zun {

class InterfaceService;
class InventoryCacheService;

namespace game {
class VarValue;
}

class VariablesHost {
public:
    virtual ~VariablesHost() = default;
    // The seams the inventory messages write through; looked up at each
    // call, since a test or a later subsystem may replace them.
    virtual InterfaceService& GetInterfaces() = 0;
    virtual InventoryCacheService& GetInventoryCache() = 0;
    // The legacy sub-interfaces are laid out again (a variable, an
    // inventory, a stat or a miscellaneous value changed).
    virtual void InvalidateLegacySubInterfaces() = 0;
    // The client effects of a player variable that changed.
    virtual void OnVarpChanged(int32_t id) = 0;
    // Reads one typed variable update; false when it cannot.
    virtual bool DecodeVarValueUpdate(tidemark::CheckedPacket& packet, int32_t& id, game::VarValue& value) = 0;
    // A miscellaneous value changed: its stamp (shared with the reboot
    // countdown) takes the tick count.
    virtual void StampMiscChange() = 0;
};

} // namespace zun
