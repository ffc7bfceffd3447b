#include "libs/graphics/kestrel7/animation/AnimationWarnings.h"

namespace zun::graphics {

constinit WarningChannel g_animationWarnings{"engine animation"};

} // namespace zun::graphics
