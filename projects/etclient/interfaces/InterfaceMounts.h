#pragma once
// The interface tree as the server drives it: the top-level interface, the
// interfaces mounted in components (the mount records), the server-set
// event masks of components, and the component that last sent a continue.
// The server's interface messages (open, close and move sub-interfaces,
// set event masks, resynchronise everything at once, run a client script)
// are handled here; what they do to the interface definitions themselves
// (loading, layout, scripts, hooks, redraw marking) goes through the host.
//
// A component is given by its combined id, (interface << 16) | component.
// Every handler reads its whole payload before it changes anything and
// returns null, or why it dropped the message. Logic thread only.

#include "libs/tidemark/quorl3/core/bytepacking/Packet.h"
#include "libs/vmk/Containers.h"
#include "projects/etclient/interfaces/ComponentEvents.h"

#include <cstdint>
#include <variant>

namespace zun {

// One client script call: the script id and its arguments in order.
struct ClientScriptCall {
    using Argument = std::variant<int32_t, vmk::string>;
    int32_t m_scriptId = 0;
    vmk::vector<Argument> m_arguments;
};

// What the mount handling needs of the interface definitions and scripts.
class InterfaceMountHost {
public:
    virtual ~InterfaceMountHost() = default;
    // Whether the interface id is inside the interface table.
    virtual bool IsInterfaceId(int32_t interfaceId) = 0;
    // Whether the component exists (loading its interface when needed).
    virtual bool HasComponent(int32_t component) = 0;
    // Loads the interface's group when needed; false when it cannot.
    virtual bool LoadInterface(int32_t interfaceId) = 0;
    virtual void UnloadInterface(int32_t interfaceId) = 0;
    // Resets the animation frame counter of each of its components.
    virtual void ResetAnimations(int32_t interfaceId) = 0;
    // Lays out the children of a component (its interface's root list).
    virtual void LayoutChildren(int32_t component) = 0;
    // Lays out a top-level interface's roots against the canvas.
    virtual void LayoutTopLevel(int32_t interfaceId) = 0;
    virtual void RunLoadScripts(int32_t interfaceId) = 0;
    // Runs the component hooks of one event kind over a top-level tree.
    virtual void RunTreeHooks(int32_t topLevelInterface, int32_t eventKind) = 0;
    virtual void MarkForRedraw(int32_t component) = 0;
    virtual void MarkAllAreasForRedraw() = 0;
    // Runs a client script with an instruction budget.
    virtual void RunClientScript(const ClientScriptCall& call, int32_t budget) = 0;
};

class InterfaceMounts {
public:
    // The hook kinds the mount changes and kind 94 run over the top level.
    static constexpr int32_t EVENT_MOUNTS_CHANGED = 24;
    static constexpr int32_t EVENT_REFRESH = 23;
    static constexpr int32_t SCRIPT_BUDGET = 500000;
    static constexpr int32_t NO_COMPONENT = -1;

    struct Mount {
        int32_t m_interfaceId = -1;
        int32_t m_type = 0;
        // Set only while a resynchronisation runs.
        bool m_keep = false;
    };

    explicit InterfaceMounts(InterfaceMountHost& host) : m_host(host) {}

    // Kinds 12, 38, 61, 64, 65, 78, 88 and 94.
    const char* HandleIfCloseSub(tidemark::CheckedPacket& p);
    const char* HandleIfSetEvents(tidemark::CheckedPacket& p);
    const char* HandleIfOpenTop(tidemark::CheckedPacket& p);
    const char* HandleRunClientScript(tidemark::CheckedPacket& p);
    const char* HandleIfOpenSub(tidemark::CheckedPacket& p);
    const char* HandleIfMoveSub(tidemark::CheckedPacket& p);
    const char* HandleIfResync(tidemark::CheckedPacket& p);
    const char* HandleIfRefreshHooks();

    void CloseSubInterface(int32_t component, int32_t interfaceId, bool unload);
    Mount& OpenSubInterface(int32_t component, int32_t interfaceId, int32_t type);
    void OpenTopInterface(int32_t interfaceId);
    // The component that last sent a continue is let go (and redrawn).
    void ReleasePendingContinue();

    const Mount* FindMount(int32_t component) const;
    size_t GetMountCount() const { return m_openSubInterfaces.size(); }

    int32_t m_topLevelInterface = -1;
    // Sorted by combined id, so that walks over them do not hang on hashing.
    vmk::map<int32_t, Mount> m_openSubInterfaces;
    ComponentEvents m_componentEvents;
    int32_t m_pendingContinueComponent = NO_COMPONENT;

private:
    // Runs the mounts-changed hooks when a top level is set and loads.
    void RunMountHooks();

    InterfaceMountHost& m_host;
};

} // namespace zun
