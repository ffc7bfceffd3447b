#include "libs/hal/render/VertexBuffer.h"

#include "libs/hal/render/OGL/RenderTypesInc_OGL.h"
#include "libs/hal/render/OGL/VAOManager_OGL.h"

namespace zun {

VertexBuffer::~VertexBuffer()
{
    Destroy();
}

bool VertexBuffer::Create(uint32_t sizeInBytes, uint32_t flags, const void* pInitialData)
{
    return BufferInterface::Create("", GL_ARRAY_BUFFER, GL_STATIC_DRAW, GL_DYNAMIC_DRAW, sizeInBytes, flags,
                                   pInitialData);
}

MappedBuffer VertexBuffer::Map(uint32_t lockType, uint32_t offset, uint32_t size)
{
    return BufferInterface::Map("", GL_ARRAY_BUFFER, GL_STATIC_DRAW, GL_DYNAMIC_DRAW, lockType, offset, size);
}

bool VertexBuffer::Unmap()
{
    return BufferInterface::Unmap("", GL_ARRAY_BUFFER);
}

bool VertexBuffer::Update(uint32_t byteOffset, uint32_t dataSize, const void* pData, uint32_t updateType)
{
    return BufferInterface::Update("", GL_ARRAY_BUFFER, GL_DYNAMIC_DRAW, byteOffset, dataSize, pData, updateType);
}

void VertexBuffer::Destroy()
{
    if (IsCreated()) {
        if (VAOManager* pManager = VAOManager::InstancePtr()) {
            pManager->OnVertexBufferDestroyed(*this);
        }
    }
    BufferInterface::Destroy("", GL_ARRAY_BUFFER);
}

} // namespace zun
