#pragma once
// The map build's view of the client: its low-detail flag, its loc sound
// emitters, its missing-model counter and its highlights; texture colours
// stay the plain host's until the texture set reaches the build.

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
    void ApplyToWall(const vmk::shared_ptr<tidemark::Wall>& record, int32_t locId, int32_t level, int32_t x,
                     int32_t z) override;
    void ApplyToWallDecor(const vmk::shared_ptr<tidemark::WallDecor>& record, int32_t locId, int32_t level,
                          int32_t x, int32_t z) override;
    void ApplyToLoc(const vmk::shared_ptr<tidemark::Loc>& record, int32_t locId, int32_t level, int32_t x,
                    int32_t z) override;
    void ApplyToGroundDecor(const vmk::shared_ptr<tidemark::GroundDecor>& record, int32_t locId, int32_t level,
                            int32_t x, int32_t z) override;
    void ApplyTileHighlights(tidemark::World& world) override;

private:
    Client& m_client;
};

} // namespace zun
