#include "libs/graphics/kestrel7/scenegraph/SceneGraphWarnings.h"

namespace zun::graphics {

constinit WarningChannel g_sceneGraphWarnings{"scene graph"};

} // namespace zun::graphics
