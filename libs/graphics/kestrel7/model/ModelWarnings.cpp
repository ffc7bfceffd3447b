#include "libs/graphics/kestrel7/model/ModelWarnings.h"

namespace zun::graphics {

constinit WarningChannel g_modelWarnings{"engine model"};

} // namespace zun::graphics
