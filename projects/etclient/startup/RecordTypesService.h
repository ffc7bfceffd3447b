#pragma once
// The record types' seam: the loading stage hands them their archives and
// drops them before the loader goes. Logic thread only.

namespace zun {

class Client;

// The record types of the configuration archive and the client-variable
// store, handed their archives once every configuration group is ready.
class RecordTypesService {
public:
    virtual ~RecordTypesService() = default;
    // The record types' archives, set once the configuration archive is
    // ready and before the variable types are made. This loads the floor
    // lists, sets the types that are built (enumerations, inventories,
    // var-bits, parameters and parameter sets, sequences, the variable
    // types, locations and NPCs) and points the var-bit reads at the
    // client's player variables; an override that adds the others calls it
    // too.
    virtual void SetProviders(Client& client);
    // The record caches are process-wide and would keep the archive alive
    // past its loader: the client drops them before it lets the loader go.
    virtual void DropProviders(Client& client);
    // After the variable types: the client-variable store, the hit-mark and
    // head-bar types and the map elements. This loads the map elements; an
    // override that adds the others calls it too.
    virtual void SetVarTypeUsers(Client& client);

private:
    bool m_providersSet = false;
};

} // namespace zun
