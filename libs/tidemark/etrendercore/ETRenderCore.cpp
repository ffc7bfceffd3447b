#include "libs/tidemark/etrendercore/ETRenderCore.h"

namespace zun::tidemark {

ETRenderCore::ETRenderCore() = default;

ETRenderCore::~ETRenderCore()
{
    StopMixer();
}

} // namespace zun::tidemark
