#pragma once
// The client's side of the component instructions of the script machine:
// redraw and layout over the client's screen rectangles and interface
// table, the continue message, the local player's head, the object
// records, the entity overlays, the interface mounts and the pending hook
// requests that scripts queue (on the client's hook queue, run by the
// in-game cycle). Logic thread only.

#include "projects/etclient/script/HookRequest.h"
#include "projects/etclient/script/ScriptComponentHost.h"

#include <cstddef>
#include <cstdint>
#include <deque>

namespace zun {

class Client;
class ScriptRunnerImpl;

class ClientScriptComponents final : public ScriptComponentHost {
public:
    static constexpr int32_t CONTINUE_MESSAGE = 39;
    static constexpr int32_t HOOK_BUDGET = 500000;

    explicit ClientScriptComponents(Client& client) : m_client(client) {}

    vmk::shared_ptr<tidemark::IfType> GetOverlayComponent(int32_t slot) override;
    void InvalidateComponent(const tidemark::IfType& component) override;
    void RedrawScrolled(const tidemark::IfType& component) override;
    void LayoutComponent(tidemark::IfType& component) override;
    void LayoutComponentChildren(tidemark::IfType& component) override;
    void SendContinue(const vmk::shared_ptr<tidemark::IfType>& pComponent) override;
    bool GetLocalHeadModelKey(int32_t& key) override;
    bool GetObjectIcon(int32_t objectId, ObjectIcon& icon) override;
    bool QueueHookRequest(HookRequest&& request) override;
    int32_t GetComponentEvents(const tidemark::IfType& component) override;
    bool IsInterfaceMounted(int32_t componentId) override;
    int32_t GetRootInterface() override;

    // Requests go on the client's hook queue, which the in-game tick
    // drains after the interface input; this drains the client's queues.
    void RunPendingHooks();
    size_t GetPendingHookCount() const;
    // The component the last script continue named (empty before any).
    const vmk::shared_ptr<tidemark::IfType>& GetContinueComponent() const { return m_pContinueComponent; }

private:
    Client& m_client;
    vmk::shared_ptr<tidemark::IfType> m_pContinueComponent;
};

} // namespace zun
