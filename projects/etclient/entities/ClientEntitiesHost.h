#pragma once
// The client's answers to what its entities area asks: the scene and entity
// services of the client's `ClientServices`, its entity overlays, cycle,
// level and build-area origin, and its connection. A member of the client,
// bound to it for its whole life.

#include "projects/etclient/entities/EntitiesHost.h"

namespace zun {

class Client;

class ClientEntitiesHost final : public EntitiesHost {
public:
    explicit ClientEntitiesHost(Client& client) : m_client(client) {}

    SceneService& GetScene() override;
    EntityService& GetEntityService() override;
    EntityOverlays& GetEntityOverlays() override;
    int32_t GetCycle() const override;
    int32_t GetCurrentLevel() const override;
    int32_t GetMapBaseX() const override;
    int32_t GetMapBaseZ() const override;
    void DropConnection() override;
    void OnNpcAdded(const vmk::shared_ptr<NPC>& pNpc) override;

private:
    Client& m_client;
};

} // namespace zun
