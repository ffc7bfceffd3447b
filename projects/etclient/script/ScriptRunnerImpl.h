#pragma once
// The client's stack machine for compiled client scripts. The client owns
// one for its whole run (ClientScripts); every entry point resets the
// stacks and locals and runs a script from its first instruction within an
// instruction budget, then performs the component ops the script queued.
// Core instructions 0-76 run here; codes above 99 go to range handlers, one
// per range of codes, which the instruction families install.
//
// Scripts are content, so every stack, local, frame, array and jump is
// guarded: a script that breaks a limit stops with status 1, a warning
// (rate-limited) and an error report. Strings are capped in length and in
// bytes made per run, and heavy instructions charge the budget for their
// work (docs/client-script-limits.md).
//
// Not re-entrant: an entry point called while a script runs is refused;
// component ops queued by a script run after it, one hook depth deeper,
// drained only by the outermost run. Logic thread only.

#include "libs/game/kestrel5/coord/Coord.h"
#include "libs/vmk/Containers.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"
#include "projects/etclient/buildarea/SceneService.h"
#include "projects/etclient/script/ClientScript.h"
#include "projects/etclient/script/HookRequest.h"
#include "projects/etclient/script/ScriptError.h"

#include <array>
#include <cstdint>
#include <deque>
#include <string_view>

namespace zun {

class Client;
class ClientInvCache;
class ClientScriptCache;
class InventoryCacheService;
struct CachedInventory;
class GroundObject;
class ScriptRunnerHost;
class ScriptWorldHost;
namespace tidemark {
class ClanChannel;
class ClanSettings;
class IfType;
} // namespace tidemark

// One saved caller of a gosub.
struct ScriptFrame {
    // Exchanges the running locals with the frame's (gosub and return).
    void SwapLocals(vmk::vector<int32_t>& intLocals, vmk::vector<vmk::string>& stringLocals)
    {
        m_intLocals.swap(intLocals);
        m_stringLocals.swap(stringLocals);
    }

    // The caller; the runner keeps it alive while the frame holds it.
    const ClientScript* m_pScript = nullptr;
    int32_t m_returnPosition = -1;
    vmk::vector<int32_t> m_intLocals;
    vmk::vector<vmk::string> m_stringLocals;
};

class ScriptRunnerImpl {
public:
    static constexpr int32_t HOOK_BUDGET = 500000;
    static constexpr int32_t LOAD_SCRIPT_BUDGET = 5000000;
    static constexpr int32_t STACK_SIZE = 1000;
    static constexpr int32_t FRAME_COUNT = 50;
    static constexpr int32_t LOCAL_ARRAY_COUNT = 5;
    static constexpr int32_t LOCAL_ARRAY_SIZE = 5000;
    // Script-queued hooks nest at most this deep.
    static constexpr int32_t MAX_HOOK_DEPTH = 10;
    // Component ops waiting for the end of the run; more are dropped.
    static constexpr size_t MAX_DEFERRED_OPS = 256;
    // Dynamic children of one parent (indexes 0 to this - 1).
    static constexpr int32_t MAX_DYNAMIC_CHILDREN = 4096;
    static constexpr size_t MAX_STRING_BYTES = 64 * 1024;
    static constexpr uint64_t MAX_RUN_STRING_BYTES = 16 * 1024 * 1024;
    // Budget charged per this many string bytes made.
    static constexpr uint64_t STRING_BYTES_PER_CHARGE = 64;

    // A range handler: 1 continue, 0 stop without a report, 2 unknown or
    // refused code.
    using RangeHandler = int32_t (*)(ScriptRunnerImpl& runner, int32_t code, const ClientScript& script,
                                     bool useSecondActive, bool componentFromStack);
    static constexpr int32_t RESULT_STOP = 0;
    static constexpr int32_t RESULT_CONTINUE = 1;
    static constexpr int32_t RESULT_UNKNOWN = 2;

    struct DeferredOp {
        int32_t m_op = 0;
        int32_t m_componentId = -1;
        int32_t m_subId = -1;
        // The hook depth its op hook runs at.
        int32_t m_hookDepth = 0;
    };

    ScriptRunnerImpl(ClientScriptCache& scripts, ScriptRunnerHost& host);
    ~ScriptRunnerImpl();
    ScriptRunnerImpl(const ScriptRunnerImpl&) = delete;
    ScriptRunnerImpl& operator=(const ScriptRunnerImpl&) = delete;

    // ---- Entry points. Each answers whether a script ran. ----
    bool RunScript(const HookRequest& request, int32_t budget);
    bool RunTriggerScript(int32_t trigger, int32_t id, int32_t category, int32_t budget);
    bool RunTriggerScriptForString(vmk::string& out, int32_t trigger, int32_t id, int32_t category, int32_t budget);
    // The load hooks of every component of an interface group, in index
    // order, each with the load-script budget.
    void RunInterfaceLoadScripts(int32_t group);
    // Runs `script` from its first instruction on the locals and stacks as
    // they stand; then FinishRun.
    void ExecuteScript(vmk::shared_ptr<ClientScript> pScript, int32_t budget);
    // The trigger script of (trigger, id, category): the first of the three
    // keys that yields one.
    vmk::shared_ptr<ClientScript> FindTriggerScript(int32_t trigger, int32_t id, int32_t category);
    static int64_t TriggerKeyOf(int32_t trigger, int64_t target) { return int64_t(trigger) + 256 * target; }

    // ---- Active-entity context ----
    void SetActivePlayer(int32_t index) { m_activePlayer = index; }
    void SetActiveNpc(int32_t index) { m_activeNpc = index; }
    void SetActiveLoc(const LocInfo& loc) { m_activeLoc = loc; }
    void SetActiveObj(const game::Coord& coord, const vmk::shared_ptr<GroundObject>& pObject);
    void SetActiveTile(int32_t level, int32_t x, int32_t z) { m_activeTile = game::Coord{level, x, z}; }

    // ---- For the range handlers ----
    // Guarded stack access: false, with status 1 set, on an empty pop or a
    // push past the stack.
    bool PushInt(int32_t value)
    {
        if (m_intStackSize < STACK_SIZE) [[likely]] {
            m_intStack[size_t(m_intStackSize++)] = value;
            return true;
        }
        return IntStackFault("integer stack full");
    }
    bool PopInt(int32_t& value)
    {
        if (m_intStackSize > 0) [[likely]] {
            value = m_intStack[size_t(--m_intStackSize)];
            return true;
        }
        return IntStackFault("integer stack empty");
    }
    // n integers in push order into out[0..n-1].
    bool PopInts(int32_t* pOut, int32_t count)
    {
        if (count >= 0 && m_intStackSize >= count) [[likely]] {
            m_intStackSize -= count;
            // A plain loop: these are a few values, not worth a call to memmove.
            for (int32_t i = 0; i < count; ++i) {
                pOut[i] = m_intStack[size_t(m_intStackSize + i)];
            }
            return true;
        }
        return IntStackFault("integer stack empty");
    }
    bool PushString(vmk::string text);
    // Pushes a copy into the slot's own storage (no allocation once warm).
    bool PushStringCopy(std::string_view text);
    bool PushStringCopy(const vmk::string& text);
    bool PopString(vmk::string& text);
    // Adds to the instructions counted against the budget. One charge
    // counts at most INT32_MAX, so no charge can wrap the budget left.
    void Charge(uint64_t units) { m_left -= units < uint64_t(INT32_MAX) ? int64_t(units) : int64_t(INT32_MAX); }
    // Counts `bytes` of new string against the run's cap; false (status 1)
    // past it or past the length cap.
    bool ChargeString(uint64_t bytes);
    // A limit broken: status 1 and a rate-limited warning.
    void Fault(const char* what);
    // Queues component op `op` on (id, sub id) for after the run.
    void QueueComponentOp(int32_t op, int32_t componentId, int32_t subId);
    // Installs the handler of the range holding `firstCode`, for every code
    // of that range (any code handler set in it before is replaced).
    void SetRangeHandler(int32_t firstCode, RangeHandler handler);
    // A handler for one code of a range, called in place of the range's
    // handler with the same arguments; it must answer as the range's
    // handler would. For the codes scripts run most.
    void SetCodeHandler(int32_t code, RangeHandler handler);
    // A read that answers a code from its integer arguments alone: the
    // `argCount` values on top of the stack (in push order) give the one
    // integer result, and nothing else changes but the runner's read caches
    // and the active entity the code's handler selects. NO_READ: it cannot
    // answer here (it then changed nothing), and the code's handler runs as
    // usual. It must answer as that handler would, never failing; it
    // ignores the second-active flag.
    using IntRead = int64_t (*)(ScriptRunnerImpl& runner, const int32_t* pArgs);
    static constexpr int64_t NO_READ = INT64_MIN;
    static constexpr int32_t MAX_CODE_READS = 31;
    // Lets the main loop answer `code` (0-4 arguments, not a folded code)
    // through `read`, without the handler's trip through the stack. Setting
    // the code's handler or its range's drops it; past MAX_CODE_READS codes
    // the handler alone answers.
    void SetCodeRead(int32_t code, int32_t argCount, IntRead read);
    // The same for a code whose one result is a string: the read gives the
    // text to push (copied at once, charged as every string made), or null
    // as NO_READ. Such a read is not run from two locals.
    using StringRead = const vmk::string* (*)(ScriptRunnerImpl& runner, const int32_t* pArgs);
    void SetCodeStringRead(int32_t code, int32_t argCount, StringRead read);
    int32_t DispatchOpRange(int32_t code, const ClientScript& script, bool useSecondActive)
    {
        // Codes 2000-2499 and 2900-2999 are 1000-1499 and 1900-1999 taking
        // the component from the stack.
        const bool componentFromStack = ClientScript::IsFoldedCode(code);
        if (componentFromStack) {
            code -= ClientScript::FOLD_OFFSET;
        }
        // Codes without a route (below 100 too) hold the unknown handler.
        if (uint32_t(code) >= uint32_t(END_ROUTED_CODE)) {
            return RESULT_UNKNOWN;
        }
        return m_codeHandlers[size_t(code)](*this, code, script, useSecondActive, componentFromStack);
    }
    // The route of a code above 99 (after folding), -1 for none.
    static int32_t FindRoute(int32_t code);

    void BeginAfterRunMessage() { m_inAfterRunMessage = 1; }
    void EndAfterRunMessage() { m_inAfterRunMessage = 0; }
    bool IsRunning() const { return m_running; }
    ScriptRunnerHost& GetHost() { return m_host; }
    // The client the client-side ranges work on (null: none; set by the
    // client's own script host).
    Client* GetScriptClient() const { return m_pScriptClient; }
    void SetScriptClient(Client* pClient) { m_pScriptClient = pClient; }
    // What that client answers for the world-facing ranges (null: none;
    // set and kept up to date by the same host).
    ScriptWorldHost* GetScriptWorld() const { return m_pScriptWorld; }
    void SetScriptWorld(ScriptWorldHost* pWorld) { m_pScriptWorld = pWorld; }
    ClientScriptCache& GetScripts() { return m_scripts; }
    // The inventory the client's inventory reads found last in this run, so
    // that a script reading one inventory slot by slot looks it up once.
    // The client's reads fill and check it (the store's table version
    // says whether the inventory found is still there); cleared at the
    // start of every run.
    struct InventoryReadCache {
        const InventoryCacheService* m_pService = nullptr;
        // The service as the client's own store, null for any other.
        const ClientInvCache* m_pStore = nullptr;
        const CachedInventory* m_pFound = nullptr;
        uint64_t m_tableVersion = 0;
        int32_t m_inventory = 0;
    };
    InventoryReadCache& GetInventoryReadCache() { return m_inventoryReadCache; }
    // The last error report's text (empty before any).
    const vmk::string& GetLastReport() const { return m_lastReport; }

    // ---- State shared with the instruction families ----
    vmk::vector<int32_t> m_intLocals;
    vmk::vector<vmk::string> m_stringLocals;
    std::array<int32_t, LOCAL_ARRAY_COUNT> m_localArraySizes{};
    std::array<std::array<int32_t, LOCAL_ARRAY_SIZE>, LOCAL_ARRAY_COUNT> m_localArrays{};
    std::array<int32_t, STACK_SIZE> m_intStack{};
    int32_t m_intStackSize = 0;
    std::array<vmk::string, STACK_SIZE> m_stringStack;
    int32_t m_stringStackSize = 0;
    int32_t m_frameDepth = 0;
    std::array<ScriptFrame, FRAME_COUNT> m_frames;
    vmk::shared_ptr<tidemark::IfType> m_activeComponent;
    vmk::shared_ptr<tidemark::IfType> m_activeComponent2;
    vmk::shared_ptr<tidemark::ClanSettings> m_activeClanSettings;
    int32_t m_activeClanSettingsIndex = -1;
    vmk::shared_ptr<tidemark::ClanChannel> m_activeClanChannel;
    int32_t m_activeClanChannelIndex = -1;
    std::deque<DeferredOp> m_deferredOps;
    HookMapPos m_hookMapPos;
    int32_t m_activeNpc = -1;
    LocInfo m_activeLoc{0, 0, 0, 4, nullptr};
    vmk::weak_ptr<GroundObject> m_activeObj;
    game::Coord m_activeObjCoord;
    int32_t m_activePlayer = -1;
    game::Coord m_activeTile;
    uint8_t m_sendAfterRunMessage = 0;
    uint8_t m_inAfterRunMessage = 0;
    // Raised while the close button closes the open interfaces.
    uint8_t m_closingInterfaces = 0;
    int32_t m_hookDepth = 0;
    ScriptError m_error;

private:
    static constexpr int32_t ROUTE_COUNT = 41;
    static constexpr int32_t FIRST_ROUTED_CODE = 100;
    static constexpr int32_t END_ROUTED_CODE = ClientScript::END_RANGE_CODE;
    // Route per hundred of codes below END_ROUTED_CODE, -1 for none.
    static const std::array<int8_t, END_ROUTED_CODE / 100> s_routes;
    // Gosub targets remembered per runner (a power of two).
    static constexpr uint32_t CALLEE_SLOTS = 64;

    struct CalleeSlot {
        int32_t m_id = 0;
        vmk::shared_ptr<ClientScript> m_pScript;
    };

    bool IntStackFault(const char* what);
    // The next string slot, with `bytes` charged; null (status 1) when the
    // stack is full or the charge is refused.
    vmk::string* TakeStringSlot(size_t bytes);
    // The script a gosub to `id` enters, as the cache answers it, kept
    // alive for the rest of the run; null when there is none.
    const ClientScript* FindCallee(int32_t id);
    const ClientScript* FetchCallee(int32_t id);
    // Lets a remembered callee go; one that the running script or a frame
    // still uses waits for the end of the run.
    void ReleaseCallee(vmk::shared_ptr<ClientScript>& pScript);
    bool IsInUse(const ClientScript* pScript) const;

    // False when the request cannot run (why warned).
    bool BeginRun(int32_t hookDepth, const char* entry);
    void ResetForScript(const ClientScript& script, int32_t hookDepth);
    // Runs one core instruction; false when a return at depth 0 ends the run.
    bool ExecuteCore(int32_t code, int32_t operand);
    void Gosub(int32_t scriptId);
    void Return();
    void Join(int32_t count);
    void Report();
    void AppendTraceLevel(vmk::string& text, const ClientScript& script, const vmk::vector<int32_t>& intLocals,
                          const vmk::vector<vmk::string>& stringLocals) const;
    void FinishRun();
    void DropFrames();
    int32_t EffectiveHookDepth(int32_t requested) const;

    ClientScriptCache& m_scripts;
    ScriptRunnerHost& m_host;
    std::array<RangeHandler, ROUTE_COUNT> m_rangeHandlers{};
    // The handler per code below END_ROUTED_CODE (after folding): its
    // range's, or its own code handler; the unknown handler for the rest.
    std::array<RangeHandler, END_ROUTED_CODE> m_codeHandlers{};
    struct CodeRead {
        // One of the two.
        IntRead m_read = nullptr;
        StringRead m_stringRead = nullptr;
        int32_t m_argCount = 0;
    };
    void SetRead(int32_t code, int32_t argCount, const CodeRead& read);
    // The read per code (an index into m_codeReads; 0 for none).
    std::array<uint8_t, END_ROUTED_CODE> m_codeReadIndex{};
    std::array<CodeRead, size_t(MAX_CODE_READS) + 1> m_codeReads{};
    // The integer read of each index when it takes two values, else null
    // (always for index 0): the two-locals group's one test.
    std::array<IntRead, size_t(MAX_CODE_READS) + 1> m_twoValueReads{};
    int32_t m_codeReadCount = 0;
    // The running script (m_pRunScript or a callee) and the run's own.
    const ClientScript* m_pScript = nullptr;
    vmk::shared_ptr<ClientScript> m_pRunScript;
    std::array<CalleeSlot, CALLEE_SLOTS> m_callees;
    // The cache's generation the remembered callees belong to.
    uint64_t m_calleeGeneration = 0;
    // Callees forgotten while the run still used them.
    vmk::vector<vmk::shared_ptr<ClientScript>> m_retiredCallees;
    Client* m_pScriptClient = nullptr;
    ScriptWorldHost* m_pScriptWorld = nullptr;
    InventoryReadCache m_inventoryReadCache;
    int64_t m_position = -1;
    // The running script's instruction count and local count, as the main
    // loop's guards compare them: kept here rather than in registers, so
    // that the registers the loop keeps across a handler's call hold the
    // values its every step uses.
    int64_t m_runCount = 0;
    uint64_t m_runLocalCount = 0;
    // The run's budget left: the main loop counts it down in a register and
    // writes it here before anything else sees it; Charge takes from it.
    // Below 1 the next instruction does not run.
    int64_t m_left = 0;
    uint64_t m_runStringBytes = 0;
    bool m_running = false;
    bool m_draining = false;
    // The math range's own handler is installed: its plain arithmetic runs
    // inline.
    bool m_inlineMath = true;
    int32_t m_drainHookDepth = 0;
    vmk::string m_lastReport;
};

} // namespace zun
