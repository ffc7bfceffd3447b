#pragma once
// What the map build needs of the client beyond the World and the collision
// maps: the low-detail flag, the ambient sound emitters, the missing-model
// counter, the texture colours and the highlights. The client implements
// it; this base answers as a client without highlights, sounds or textures
// in full detail, and counts nothing.

#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <cstdint>

namespace zun {

namespace tidemark {
struct GroundDecor;
struct Loc;
class LocType;
struct Wall;
struct WallDecor;
class World;
} // namespace tidemark

class ClientBuildHost {
public:
    virtual ~ClientBuildHost() = default;

    virtual bool IsLowDetail() const { return false; }
    // A loc with an ambient sound was placed at (x, z) of `level`.
    virtual void AddLocSoundEmitter(int32_t level, int32_t x, int32_t z, const tidemark::LocType& type,
                                    int32_t rotation)
    {
        (void)level;
        (void)x;
        (void)z;
        (void)type;
        (void)rotation;
    }
    // A loc's models were not ready when the build checked them.
    virtual void CountMissingModel() {}
    // The texture's 16-bit HSL average colour (-1, -2: markers), 0 while
    // it has not loaded.
    virtual int32_t GetTextureAverageColour(int32_t texture) const
    {
        (void)texture;
        return 0;
    }

    // The highlights configured for a loc or a tile go onto the record just
    // placed, or the square.
    virtual void ApplyToWall(const vmk::shared_ptr<tidemark::Wall>& record, int32_t locId, int32_t level, int32_t x,
                             int32_t z)
    {
        (void)record, (void)locId, (void)level, (void)x, (void)z;
    }
    virtual void ApplyToWallDecor(const vmk::shared_ptr<tidemark::WallDecor>& record, int32_t locId, int32_t level,
                                  int32_t x, int32_t z)
    {
        (void)record, (void)locId, (void)level, (void)x, (void)z;
    }
    virtual void ApplyToLoc(const vmk::shared_ptr<tidemark::Loc>& record, int32_t locId, int32_t level, int32_t x,
                            int32_t z)
    {
        (void)record, (void)locId, (void)level, (void)x, (void)z;
    }
    virtual void ApplyToGroundDecor(const vmk::shared_ptr<tidemark::GroundDecor>& record, int32_t locId,
                                    int32_t level, int32_t x, int32_t z)
    {
        (void)record, (void)locId, (void)level, (void)x, (void)z;
    }
    // The saved tile highlights go onto the region's squares (levels 0..3,
    // tiles 0..103 each way), once at the end of the build. Asked once for
    // the region, so a host without any does nothing.
    virtual void ApplyTileHighlights(tidemark::World& world) { (void)world; }
};

} // namespace zun
