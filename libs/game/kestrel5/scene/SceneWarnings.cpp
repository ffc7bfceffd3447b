#include "libs/game/kestrel5/scene/SceneWarnings.h"

namespace zun::game {

constinit WarningChannel g_sceneWarnings{"scene"};

} // namespace zun::game
