#pragma once
// What the script runner needs of the client: the variable domains the
// core instructions read and write, the component ops performed after a
// run, the after-run message and the error reports. The client implements
// it over its own state; tests with recording objects. Logic thread only.

#include "libs/game/kestrel5/config/vartype/VarValue.h"
#include "libs/tidemark/sv2lib/configdecoder/VarpValues.h"
#include "libs/vmk/Containers.h"

#include <cstdint>
#include <string_view>

namespace zun {

class Client;
class ClientVarValues;
class ScriptComponentHost;

class ScriptRunnerHost {
public:
    using VarValueTable = vmk::unordered_map<int32_t, game::VarValue>;

    virtual ~ScriptRunnerHost() = default;
    // The player variables (null: none yet).
    virtual tidemark::VarpValueArray* GetVarpValues() { return nullptr; }
    // A script changed player variable `id`.
    virtual void OnVarpChanged(int32_t id) { (void)id; }
    // The client variables (null before the loading stage builds them).
    virtual ClientVarValues* GetClientVars() { return nullptr; }
    // The client whose state the client-side ranges read (null: a runner
    // without a client, whose ranges answer as for a client with no data).
    virtual Client* GetClient() { return nullptr; }
    // The server's typed variables (null until the server creates them).
    virtual const VarValueTable* GetVarValues() { return nullptr; }
    // Performs component op `op` on the component (id, sub id): runs its op
    // hook and tells the server. Runs after the script that queued it.
    virtual void DoComponentOp(int32_t componentId, int32_t subId, int32_t op)
    {
        (void)componentId;
        (void)subId;
        (void)op;
    }
    // Client message 25, when the connection is up.
    virtual void SendAfterRunMessage() {}
    // The trace of a failed script, for the error reports.
    virtual void ReportScriptError(std::string_view trace) { (void)trace; }
    // Where var-bit `id` lies: its player variable and bit range; false
    // when there are no var-bit records to ask.
    virtual bool GetVarBit(int32_t id, int32_t& baseVar, int32_t& lowBit, int32_t& highBit)
    {
        (void)id;
        (void)baseVar;
        (void)lowBit;
        (void)highBit;
        return false;
    }
    // The id and category of a map element (for map triggers); false for
    // an element that does not exist.
    virtual bool GetMapElement(int32_t elementId, int32_t& id, int32_t& category);
    // What the component instructions ask of the client (a do-nothing host
    // by default).
    virtual ScriptComponentHost& GetComponentHost();
};

} // namespace zun
