#include "libs/hal/render/OGL/RenderTargetResolver_OGL.h"

namespace zun {

bool RenderTargetResolver::CreatePrograms()
{
    m_programsCreated = true;
    return true;
}

void RenderTargetResolver::ReleasePrograms()
{
    m_programsCreated = false;
}

} // namespace zun
