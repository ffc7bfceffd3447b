#pragma once
// The client's side of InterfaceMounts: what the mount handling asks of the
// interface definitions, layout and scripts goes to the client's interface
// service (ClientServices::m_pInterfaces, looked up at each call, since a
// test or a later subsystem may replace it); the redraw of every screen area
// is the client's own. Owned by the client, beside its InterfaceMounts.

#include "projects/etclient/interfaces/InterfaceMounts.h"

namespace zun {

class Client;
class InterfaceService;

class ClientInterfaceHost final : public InterfaceMountHost {
public:
    explicit ClientInterfaceHost(Client& client) : m_client(client) {}

    bool IsInterfaceId(int32_t interfaceId) override;
    bool HasComponent(int32_t component) override;
    bool LoadInterface(int32_t interfaceId) override;
    void UnloadInterface(int32_t interfaceId) override;
    void ResetAnimations(int32_t interfaceId) override;
    void LayoutChildren(int32_t component) override;
    void LayoutTopLevel(int32_t interfaceId) override;
    void RunLoadScripts(int32_t interfaceId) override;
    void RunTreeHooks(int32_t topLevelInterface, int32_t eventKind) override;
    void MarkForRedraw(int32_t component) override;
    void MarkAllAreasForRedraw() override;
    void RunClientScript(const ClientScriptCall& call, int32_t budget) override;

private:
    InterfaceService& Interfaces();

    Client& m_client;
};

} // namespace zun
