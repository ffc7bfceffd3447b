#include "libs/tidemark/quorl3/graphics/GraphicsLog.h"

namespace zun::tidemark {

constinit WarningChannel g_graphicsWarnings{"graphics"};

} // namespace zun::tidemark
