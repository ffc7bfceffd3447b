#include "projects/etclient/buildarea/ClientMapBuildHost.h"

#include "projects/etclient/Client.h"

namespace zun {

bool ClientMapBuildHost::IsLowDetail() const
{
    return m_client.IsLowDetail();
}

void ClientMapBuildHost::AddLocSoundEmitter(int32_t level, int32_t x, int32_t z, const tidemark::LocType& type,
                                            int32_t rotation)
{
    m_client.AddLocSoundEmitter(level, x, z, type, rotation);
}

void ClientMapBuildHost::CountMissingModel()
{
    m_client.CountMissingModel();
}

} // namespace zun
