#pragma once
// What the model build steps need of the kestrel7 renderer core: the
// material records, the texture-atlas manager (whose owner gives the atlas
// settings) and whether the textures are compressed. The core is ready once
// its owner has filled it and set `ready`; build jobs wait for that before
// they publish a request. Main thread: the owner fills it before any job
// reads it, and workers only read the records and settings.

#include "libs/graphics/kestrel7/materials/textures/MaterialSettingsTable.h"
#include "libs/vmk/Assert.h"

namespace zun::graphics {

class TextureAtlasManager;

struct KS7Core {
    const MaterialSettingsTable* materialList = nullptr;
    TextureAtlasManager* textureManager = nullptr;
    bool compressedTextures = false;
    bool ready = false;
};

// Whether jobs may build against `core` now (the core itself must be there).
inline bool IsCoreReady(const KS7Core* core)
{
    ZUN_ASSERT_MSG(core != nullptr, "ks7Core != nullptr");
    return core->ready && core->materialList != nullptr && core->textureManager != nullptr;
}

} // namespace zun::graphics
