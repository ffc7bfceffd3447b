#include "projects/etclient/interfaces/InterfaceDrawState.h"

#include "libs/tidemark/quorl3/graphics/ModelDrawer.h"
#include "libs/tidemark/quorl3/graphics/SoftwareRasteriser3D.h"

namespace zun {

InterfaceDrawState::InterfaceDrawState() = default;
InterfaceDrawState::~InterfaceDrawState() = default;

} // namespace zun
