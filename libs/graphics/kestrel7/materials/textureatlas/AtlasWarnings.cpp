#include "libs/graphics/kestrel7/materials/textureatlas/AtlasWarnings.h"

namespace zun::graphics {

constinit WarningChannel g_atlasWarnings{"texture atlas"};

} // namespace zun::graphics
