#include "libs/hal/render/PixelUnpackBuffer.h"

#include "libs/hal/render/OGL/GLUtils.h"
#include "libs/hal/render/OGL/RenderTypesInc_OGL.h"
#include "libs/hal/render/RenderDevice.h"
#include "libs/vmk/Assert.h"

namespace zun {

PixelUnpackBuffer::~PixelUnpackBuffer()
{
    Destroy();
}

bool PixelUnpackBuffer::Create(uint32_t sizeInBytes, uint32_t flags, const void* pInitialData)
{
    ZUN_ASSERT(RenderDevice::Instance().GetDeviceCaps().m_GLPixelUnpackBufferObjects);
    return BufferInterface::Create("", GL_PIXEL_UNPACK_BUFFER, GL_STATIC_DRAW, GL_STREAM_DRAW, sizeInBytes, flags,
                                   pInitialData);
}

MappedBuffer PixelUnpackBuffer::Map(uint32_t lockType, uint32_t offset, uint32_t size)
{
    ZUN_ASSERT(lockType != LOCK_TYPE_READ && lockType != LOCK_TYPE_READ_WRITE);
    return BufferInterface::Map("", GL_PIXEL_UNPACK_BUFFER, GL_STATIC_DRAW, GL_STREAM_DRAW, lockType, offset, size);
}

bool PixelUnpackBuffer::Unmap()
{
    return BufferInterface::Unmap("", GL_PIXEL_UNPACK_BUFFER);
}

bool PixelUnpackBuffer::Update(uint32_t byteOffset, uint32_t dataSize, const void* pData, uint32_t updateType)
{
    return BufferInterface::Update("", GL_PIXEL_UNPACK_BUFFER, GL_STREAM_DRAW, byteOffset, dataSize, pData,
                                   updateType);
}

void PixelUnpackBuffer::Destroy()
{
    BufferInterface::Destroy("", GL_PIXEL_UNPACK_BUFFER);
}

bool PixelUnpackBuffer::Bind()
{
    ZUN_ASSERT(GetNativeBuffer());
    ZUN_GL(glBindBuffer(GL_PIXEL_UNPACK_BUFFER, GetNativeBuffer()));
    CheckGLCall("glBindBuffer");
    GLint bound = 0;
    ZUN_GL(glGetIntegerv(GL_PIXEL_UNPACK_BUFFER_BINDING, &bound));
    CheckGLCall("glGetIntegerv");
    return static_cast<uint32_t>(bound) == GetNativeBuffer();
}

void PixelUnpackBuffer::Unbind()
{
    ZUN_ASSERT(GetNativeBuffer());
    ZUN_GL(glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0));
    CheckGLCall("glBindBuffer");
}

} // namespace zun
