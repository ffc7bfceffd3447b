#include "projects/etclient/buildarea/ClientMapBuildHost.h"

#include "libs/math/Random.h"
#include "libs/tidemark/sv2lib/configdecoder/LocType.h"
#include "projects/etclient/Client.h"
#include "projects/etclient/buildarea/LocSoundEmitter.h"

#include <algorithm>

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

void Client::AddLocSoundEmitter(int32_t level, int32_t x, int32_t z, const tidemark::LocType& type, int32_t rotation)
{
    const bool turned = (rotation & 1) != 0;
    const int32_t sizeX = std::clamp(turned ? type.sizeZ : type.sizeX, 1, 255);
    const int32_t sizeZ = std::clamp(turned ? type.sizeX : type.sizeZ, 1, 255);
    LocSoundEmitter emitter;
    emitter.level = level;
    emitter.minX = x * 128;
    emitter.minZ = z * 128;
    emitter.maxX = (x + sizeX) * 128;
    emitter.maxZ = (z + sizeZ) * 128;
    emitter.soundId = type.soundId;
    emitter.range = std::clamp(type.soundRange, 0, 0xffff) * 128;
    emitter.minDelay = type.soundMinDelay;
    emitter.maxDelay = type.soundMaxDelay;
    emitter.sounds = type.randomSounds;
    if (!type.multiLocs.empty()) {
        emitter.multiType = tidemark::LocType::Get(type.id);
    }
    if (!emitter.sounds.empty()) {
        // NextInt takes a bound below 65536.
        const int32_t spread = std::clamp(type.soundMaxDelay - type.soundMinDelay, 1, 65535);
        emitter.delay = type.soundMinDelay + Random::NextInt(spread);
    }
    m_locSoundEmitters.push_back(std::move(emitter));
}

} // namespace zun
