#pragma once
// The map build's view of the client: its low-detail flag, its loc sound
// emitters and its missing-model counter; highlights and texture colours
// stay the plain host's until the highlighting and the texture set reach
// the build.

#include "projects/etclient/clientbuild/ClientBuildHost.h"

namespace zun {

class Client;

class ClientMapBuildHost final : public ClientBuildHost {
public:
    explicit ClientMapBuildHost(Client& client) : m_client(client) {}

    bool IsLowDetail() const override;
    void AddLocSoundEmitter(int32_t level, int32_t x, int32_t z, const tidemark::LocType& type,
                            int32_t rotation) override;
    void CountMissingModel() override;

private:
    Client& m_client;
};

} // namespace zun
