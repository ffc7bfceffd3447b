#pragma once
// The client's interface service over the interface components: the
// loading stage's archives reach the group table, the mount handling loads
// and unloads interface groups through it, and the server's inventory and
// property messages change the real components (IfType). Layout, drawing
// and scripts are the client's; this forwards to them. Owned by the client's services; logic
// thread only. Its end lets the archives go, before their loader stops.

#include "projects/etclient/ClientServices.h"

#include <cstdint>
#include <string_view>

namespace zun {

class Client;

namespace tidemark {
class IfType;
}

class ClientInterfaces final : public InterfaceService {
public:
    explicit ClientInterfaces(Client& client) : m_client(client) {}
    ~ClientInterfaces() override;
    ClientInterfaces(const ClientInterfaces&) = delete;
    ClientInterfaces& operator=(const ClientInterfaces&) = delete;

    void SetArchives(Client& client) override;

    int32_t GetInventorySlotCount(int32_t component) override;
    void ClearInventorySlots(int32_t component) override;
    void SetInventorySlot(int32_t component, int32_t slot, int32_t objectValue, int32_t count) override;
    void MarkForRedraw(int32_t component) override;
    void InvalidateLegacySubInterfaces(Client& client) override;

    bool IsInterfaceId(int32_t interfaceId) override;
    bool HasComponent(int32_t component) override;
    bool LoadInterface(int32_t interfaceId) override;
    void UnloadInterface(int32_t interfaceId) override;
    void ResetAnimations(int32_t interfaceId) override;
    // Layout and tree hooks are the client's (ClientComponentLayout.cpp).
    void LayoutChildren(int32_t component) override;
    void LayoutTopLevel(Client& client, int32_t interfaceId) override;
    void LayoutInterface(Client& client, int32_t interfaceId, int32_t width, int32_t height) override;
    void RunTreeHooks(int32_t topLevelInterface, int32_t eventKind) override;
    bool LoadGroup(Client& client, int32_t interfaceId) override;
    // On the client's script machine.
    void RunLoadScripts(int32_t interfaceId) override;
    void RunClientScript(const ClientScriptCall& call, int32_t budget) override;

    bool SetComponentModel(int32_t component, int32_t modelKind, int32_t modelId) override;
    bool SetComponentText(int32_t component, std::string_view text) override;
    bool SetComponentColour(int32_t component, int32_t rgb) override;
    bool SetComponentObject(int32_t component, int32_t objectId, int32_t scale) override;
    bool SetComponentAngle(int32_t component, int32_t zoom, int32_t xAngle, int32_t yAngle) override;
    bool SetComponentModelRotation(int32_t component, int32_t firstSpeed, int32_t secondSpeed) override;
    bool SetComponentAnimation(int32_t component, int32_t animationId) override;
    bool SetComponentHidden(int32_t component, bool hidden) override;
    bool SetComponentPosition(int32_t component, int32_t x, int32_t y) override;
    bool SetComponentScrollPosition(int32_t component, int32_t scroll) override;

    // A touch on a CRM view whose scripts set server targets: client
    // message 106 with the view's target and payloads, queued when the
    // connection is established. False when nothing was sent (no view, no
    // targets, parameters the server cannot take, no connection).
    bool SendCrmViewAction(const tidemark::IfType& component);

private:
    Client& m_client;
};

} // namespace zun
