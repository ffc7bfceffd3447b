#include "libs/hal/render/OGL/Query_OGL.h"

#include "libs/hal/render/OGL/GLUtils.h"
#include "libs/hal/render/OGL/RenderTypesInc_OGL.h"
#include "libs/hal/render/RenderDevice.h"
#include "libs/vmk/Assert.h"

namespace zun {

bool Query::Create(uint32_t type, uint32_t count)
{
    ZUN_ASSERT(!IsCreated());
    ZUN_ASSERT(type == TYPE_ANY_SAMPLES_PASSED || type == TYPE_ANY_SAMPLES_PASSED_CONSERVATIVE);
    ZUN_ASSERT(RenderDevice::Instance().IsRenderThread());
    if (!RenderDevice::Instance().GetDeviceCaps().m_OcclusionQueries || count == 0) {
        return false;
    }
    m_type = type;
    m_names.resize(count);
    ZUN_GL(glGenQueries(static_cast<GLsizei>(count), m_names.data()));
    CheckGLCall("glGenQueries");
    return true;
}

void Query::Destroy()
{
    if (m_names.empty()) {
        return;
    }
    ZUN_GL(glDeleteQueries(static_cast<GLsizei>(m_names.size()), m_names.data()));
    CheckGLCall("glDeleteQueries");
    m_names.clear();
}

void Query::Begin(uint32_t index)
{
    ZUN_ASSERT_MSG(index < m_names.size(), "Index of %d outside range 0 to %d", static_cast<int>(index),
                   static_cast<int>(m_names.size()) - 1);
    ZUN_GL(glBeginQuery(m_type, m_names[index]));
    CheckGLCall("glBeginQuery");
}

void Query::End(uint32_t index)
{
    ZUN_ASSERT_MSG(index < m_names.size(), "Index of %d outside range 0 to %d", static_cast<int>(index),
                   static_cast<int>(m_names.size()) - 1);
    ZUN_GL(glEndQuery(m_type));
    CheckGLCall("glEndQuery");
}

bool Query::IsResultAvailable(uint32_t index) const
{
    ZUN_ASSERT(index < m_names.size());
    GLuint available = 0;
    ZUN_GL(glGetQueryObjectuiv(m_names[index], GL_QUERY_RESULT_AVAILABLE, &available));
    CheckGLCall("glGetQueryObjectuiv");
    return available != 0;
}

uint32_t Query::GetResult(uint32_t index) const
{
    ZUN_ASSERT(index < m_names.size());
    GLuint result = 0;
    ZUN_GL(glGetQueryObjectuiv(m_names[index], GL_QUERY_RESULT, &result));
    CheckGLCall("glGetQueryObjectuiv");
    return result;
}

} // namespace zun
