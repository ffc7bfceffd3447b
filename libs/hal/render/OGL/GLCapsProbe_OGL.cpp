#include "libs/hal/render/OGL/GLCapsProbe_OGL.h"

#include "libs/hal/render/OGL/GLUtils.h"
#include "libs/hal/render/OGL/RenderTypesInc_OGL.h"
#include "libs/hal/render/OGL/TextureFormats_OGL.h"
#include "libs/vmk/Containers.h"

namespace zun {

namespace {

void DrainGLErrors()
{
    while (glGetError() != GL_NO_ERROR) {
    }
}

// A texture made for one probe, bound to GL_TEXTURE_2D while it lives;
// texture 0 is bound afterwards.
class ProbeTexture {
public:
    ProbeTexture()
    {
        ZUN_GL(glGenTextures(1, &m_name));
        CheckGLCall("glGenTextures");
        ZUN_GL(glBindTexture(GL_TEXTURE_2D, m_name));
        CheckGLCall("glBindTexture");
    }
    ~ProbeTexture()
    {
        ZUN_GL(glBindTexture(GL_TEXTURE_2D, 0));
        CheckGLCall("glBindTexture");
        ZUN_GL(glDeleteTextures(1, &m_name));
        CheckGLCall("glDeleteTextures");
    }
    ProbeTexture(const ProbeTexture&) = delete;
    ProbeTexture& operator=(const ProbeTexture&) = delete;

    GLuint GetName() const { return m_name; }

private:
    GLuint m_name = 0;
};

} // namespace

void GLCapsProbe::GetIntegers(uint32_t name, int32_t* pValues, uint32_t count)
{
    (void)count;
    ZUN_GL(glGetIntegerv(name, pValues));
    CheckGLCall("glGetIntegerv");
}

float GLCapsProbe::GetFloat(uint32_t name)
{
    float value = 0.0f;
    ZUN_GL(glGetFloatv(name, &value));
    CheckGLCall("glGetFloatv");
    return value;
}

const char* GLCapsProbe::GetString(uint32_t name)
{
    const GLubyte* pText = ZUN_GL(glGetString(name));
    CheckGLCall("glGetString");
    return reinterpret_cast<const char*>(pText);
}

bool GLCapsProbe::CompressedImage(uint32_t glFormat, uint32_t width, uint32_t height, uint32_t byteCount)
{
    GLExpectedErrorScope expected;
    DrainGLErrors();
    const vmk::vector<uint8_t> zeros(byteCount, 0);
    ProbeTexture texture;
    ZUN_GL(glCompressedTexImage2D(GL_TEXTURE_2D, 0, glFormat, static_cast<GLsizei>(width),
                                  static_cast<GLsizei>(height), 0, static_cast<GLsizei>(byteCount), zeros.data()));
    CheckGLCall("glCompressedTexImage2D");
    return glGetError() == GL_NO_ERROR;
}

bool GLCapsProbe::CompressedSubImage(uint32_t glFormat, uint32_t width, uint32_t height, uint32_t byteCount,
                                     uint32_t x, uint32_t y, uint32_t subWidth, uint32_t subHeight,
                                     uint32_t subByteCount)
{
    GLExpectedErrorScope expected;
    DrainGLErrors();
    const vmk::vector<uint8_t> zeros(byteCount > subByteCount ? byteCount : subByteCount, 0);
    ProbeTexture texture;
    ZUN_GL(glCompressedTexImage2D(GL_TEXTURE_2D, 0, glFormat, static_cast<GLsizei>(width),
                                  static_cast<GLsizei>(height), 0, static_cast<GLsizei>(byteCount), zeros.data()));
    CheckGLCall("glCompressedTexImage2D");
    if (glGetError() != GL_NO_ERROR) {
        return false;
    }
    ZUN_GL(glCompressedTexSubImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(x), static_cast<GLint>(y),
                                     static_cast<GLsizei>(subWidth), static_cast<GLsizei>(subHeight), glFormat,
                                     static_cast<GLsizei>(subByteCount), zeros.data()));
    CheckGLCall("glCompressedTexSubImage2D");
    return glGetError() == GL_NO_ERROR;
}

bool GLCapsProbe::RenderTarget(render::TextureFormat format)
{
    GLExpectedErrorScope expected;
    DrainGLErrors();
    GLint previousFramebuffer = 0;
    ZUN_GL(glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previousFramebuffer));
    CheckGLCall("glGetIntegerv GL_FRAMEBUFFER_BINDING");

    const render::GLTextureFormat& glFormat = render::GetGLFormat(format);
    bool complete = false;
    {
        ProbeTexture texture;
        ZUN_GL(glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(glFormat.m_InternalFormat), 1, 1, 0,
                            glFormat.m_Format, glFormat.m_Type, nullptr));
        CheckGLCall("glTexImage2D");
        if (glGetError() == GL_NO_ERROR) {
            GLuint framebuffer = 0;
            ZUN_GL(glGenFramebuffers(1, &framebuffer));
            CheckGLCall("glGenFramebuffers");
            ZUN_GL(glBindFramebuffer(GL_FRAMEBUFFER, framebuffer));
            CheckGLCall("glBindFramebuffer");
            ZUN_GL(glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture.GetName(), 0));
            CheckGLCall("glFramebufferTexture2D");
            complete = ZUN_GL(glCheckFramebufferStatus(GL_FRAMEBUFFER)) == GL_FRAMEBUFFER_COMPLETE &&
                       glGetError() == GL_NO_ERROR;
            CheckGLCall("glCheckFramebufferStatus");
            ZUN_GL(glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previousFramebuffer)));
            CheckGLCall("glBindFramebuffer");
            ZUN_GL(glDeleteFramebuffers(1, &framebuffer));
            CheckGLCall("glDeleteFramebuffers");
        }
    }
    DrainGLErrors();
    return complete;
}

} // namespace zun
