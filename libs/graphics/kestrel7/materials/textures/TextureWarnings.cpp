#include "libs/graphics/kestrel7/materials/textures/TextureWarnings.h"

namespace zun::graphics {

constinit WarningChannel g_textureWarnings{"textures"};

} // namespace zun::graphics
