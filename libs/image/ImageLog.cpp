#include "libs/image/ImageLog.h"

namespace zun {

constinit WarningChannel g_imageWarnings{"image"};

} // namespace zun
