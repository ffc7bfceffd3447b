#include "libs/hal/render/IndexBuffer.h"

#include "libs/hal/render/OGL/RenderTypesInc_OGL.h"
#include "libs/hal/render/OGL/VAOManager_OGL.h"
#include "libs/hal/render/RenderTypeUtils.h"

namespace zun {

IndexBuffer::~IndexBuffer()
{
    Destroy();
}

bool IndexBuffer::Create(uint32_t sizeInBytes, uint32_t flags, const void* pInitialData, int32_t format)
{
    if (!BufferInterface::Create("", GL_ELEMENT_ARRAY_BUFFER, GL_STATIC_DRAW, GL_DYNAMIC_DRAW, sizeInBytes, flags,
                                 pInitialData)) {
        return false;
    }
    m_format = format;
    const uint32_t indexSize = render::GetIndexTypeSize(format);
    m_count = indexSize != 0 ? sizeInBytes / indexSize : 0;
    return true;
}

MappedBuffer IndexBuffer::Map(uint32_t lockType, uint32_t offset, uint32_t size)
{
    return BufferInterface::Map("", GL_ELEMENT_ARRAY_BUFFER, GL_STATIC_DRAW, GL_DYNAMIC_DRAW, lockType, offset, size);
}

bool IndexBuffer::Unmap()
{
    return BufferInterface::Unmap("", GL_ELEMENT_ARRAY_BUFFER);
}

bool IndexBuffer::Update(uint32_t byteOffset, uint32_t dataSize, const void* pData, uint32_t updateType)
{
    return BufferInterface::Update("", GL_ELEMENT_ARRAY_BUFFER, GL_DYNAMIC_DRAW, byteOffset, dataSize, pData,
                                   updateType);
}

void IndexBuffer::Destroy()
{
    if (IsCreated()) {
        if (VAOManager* pManager = VAOManager::InstancePtr()) {
            pManager->OnIndexBufferDestroyed(*this);
        }
    }
    BufferInterface::Destroy("", GL_ELEMENT_ARRAY_BUFFER);
    m_format = -1;
    m_count = 0;
}

} // namespace zun
