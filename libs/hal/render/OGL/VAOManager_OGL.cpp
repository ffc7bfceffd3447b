#include "libs/hal/render/OGL/VAOManager_OGL.h"

#include "libs/framework/frametiming/FrameClock.h"
#include "libs/hal/render/IndexBuffer.h"
#include "libs/hal/render/InputAssemblerState.h"
#include "libs/hal/render/RenderContext.h"
#include "libs/hal/render/RenderDevice.h"
#include "libs/hal/render/VertexBuffer.h"
#include "libs/hal/render/VertexDeclaration.h"
#include "libs/vmk/Assert.h"
#include "libs/vmk/pool/MakeSharedPool.h"

#include <algorithm>
#include <tuple>

namespace zun {

namespace {

constexpr int VAO_POOL_CAPACITY = 6144;

vmk::shared_ptr<render::VertexArrayObject> MakeVAO()
{
    return MakeSharedPool<render::VertexArrayObject, VAO_POOL_CAPACITY>::Create();
}

RenderContext* GetVAORenderContext()
{
    RenderDevice* pDevice = RenderDevice::InstancePtr();
    return pDevice != nullptr ? pDevice->GetRenderThreadRenderContext() : nullptr;
}

} // namespace

VAOKey VAOKey::FromState(const InputAssemblerState& state)
{
    VAOKey key;
    key.m_pIndexBuffer = state.GetIndexBuffer();
    key.m_indexBufferName = state.GetCachedIndexBufferName();
    for (uint32_t stream = 0; stream < MAX_STREAMS; ++stream) {
        key.m_pVertexBuffers[stream] = state.GetVertexBuffer(stream);
        key.m_vertexBufferNames[stream] = state.GetCachedVertexBufferName(stream);
    }
    if (const VertexDeclaration* pDecl = state.GetVertexDeclaration()) {
        key.m_declHash = pDecl->GetHash();
        key.m_layoutWords = pDecl->GetLayoutWords();
    }
    return key;
}

bool VAOKey::operator<(const VAOKey& other) const
{
    const auto head = [](const VAOKey& key) {
        return std::tie(key.m_pIndexBuffer, key.m_indexBufferName, key.m_declHash, key.m_pVertexBuffers,
                        key.m_vertexBufferNames);
    };
    const auto a = head(*this);
    const auto b = head(other);
    if (a != b) {
        return std::less<>()(a, b);
    }
    return std::lexicographical_compare(m_layoutWords.begin(), m_layoutWords.end(), other.m_layoutWords.begin(),
                                        other.m_layoutWords.end());
}

bool VAOKey::operator==(const VAOKey& other) const
{
    return !(*this < other) && !(other < *this);
}

VAOManager::VAOManager(uint32_t reserve) : DeviceCallback(true, 1), DeviceOnEndFrame(true)
{
    m_list.reserve(reserve);
}

VAOManager::~VAOManager()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const Entry& entry : m_list) {
        const vmk::shared_ptr<render::VertexArrayObject>& vao = entry.second;
        ZUN_ASSERT(vao.get() != nullptr);
        ZUN_ASSERT(!vao->IsValid());
    }
}

vmk::shared_ptr<render::VertexArrayObject> VAOManager::CreateVAO(const InputAssemblerState& state,
                                                                 ImmediateRenderContext& immediateContext)
{
    ZUN_ASSERT(RenderDevice::Instance().IsRenderThread());
    VAOKey key = VAOKey::FromState(state);
    vmk::shared_ptr<render::VertexArrayObject> vao = MakeVAO();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto it = std::lower_bound(m_list.begin(), m_list.end(), key,
                                         [](const Entry& entry, const VAOKey& value) { return entry.first < value; });
        if (it != m_list.end() && it->first == key) {
            const vmk::shared_ptr<render::VertexArrayObject>& existingResource = it->second;
            ZUN_ASSERT(existingResource == vao);
            ZUN_FAIL("vao.m_newResource");
        }
        m_list.insert(it, Entry(std::move(key), vao));
    }
    vao->Create(immediateContext);
    return vao;
}

vmk::shared_ptr<render::VertexArrayObject> VAOManager::Get(const InputAssemblerState& state)
{
    const VAOKey key = VAOKey::FromState(state);
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = std::lower_bound(m_list.begin(), m_list.end(), key,
                                     [](const Entry& entry, const VAOKey& value) { return entry.first < value; });
    if (it != m_list.end() && it->first == key) {
        return it->second;
    }
    return nullptr;
}

template <class Match>
void VAOManager::InvalidateMatching(const Match& match)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (Entry& entry : m_list) {
        if (match(entry.first)) {
            entry.second->Destroy();
        }
    }
}

void VAOManager::OnIndexBufferDestroyed(const IndexBuffer& indexBuffer)
{
    ZUN_ASSERT(indexBuffer.IsCreated());
    RenderContext* pContext = GetVAORenderContext();
    if (pContext == nullptr) {
        return;
    }
    const IndexBuffer* pBuffer = &indexBuffer;
    const uint32_t name = indexBuffer.GetNativeBuffer();
    pContext->ExecuteOrRecord([this, pBuffer, name](RenderContext&) {
        InvalidateMatching(
            [pBuffer, name](const VAOKey& key) { return key.m_pIndexBuffer == pBuffer || key.m_indexBufferName == name; });
    });
}

void VAOManager::OnVertexBufferDestroyed(const VertexBuffer& vertexBuffer)
{
    ZUN_ASSERT(vertexBuffer.IsCreated());
    RenderContext* pContext = GetVAORenderContext();
    if (pContext == nullptr) {
        return;
    }
    const VertexBuffer* pBuffer = &vertexBuffer;
    const uint32_t name = vertexBuffer.GetNativeBuffer();
    pContext->ExecuteOrRecord([this, pBuffer, name](RenderContext&) {
        InvalidateMatching([pBuffer, name](const VAOKey& key) {
            for (uint32_t stream = 0; stream < VAOKey::MAX_STREAMS; ++stream) {
                if (key.m_pVertexBuffers[stream] == pBuffer || key.m_vertexBufferNames[stream] == name) {
                    return true;
                }
            }
            return false;
        });
    });
}

void VAOManager::DestroyAllVAOs()
{
    RenderContext* pContext = GetVAORenderContext();
    if (pContext == nullptr) {
        return;
    }
    pContext->ExecuteOrRecord([this](RenderContext&) {
        vmk::vector<vmk::shared_ptr<render::VertexArrayObject>> dropped;
        std::lock_guard<std::mutex> lock(m_mutex);
        for (Entry& entry : m_list) {
            entry.second->Destroy();
        }
        // Entries that states still hold stay, invalid, for them to build
        // again.
        auto kept = std::remove_if(m_list.begin(), m_list.end(), [&dropped](Entry& entry) {
            if (entry.second.use_count() != 1) {
                return false;
            }
            dropped.push_back(std::move(entry.second));
            return true;
        });
        m_list.erase(kept, m_list.end());
    });
}

void VAOManager::Purge()
{
    ZUN_ASSERT(RenderDevice::Instance().IsRenderThread());
    const float now = FrameClock::Get().GetElapsedSeconds();
    std::lock_guard<std::mutex> lock(m_mutex);
    auto kept = std::remove_if(m_list.begin(), m_list.end(), [now](const Entry& entry) {
        return entry.second->GetLastUsedTime() + IDLE_SECONDS < now && entry.second.use_count() == 1;
    });
    // The objects go with the erased entries, deleting their GL objects.
    m_list.erase(kept, m_list.end());
}

void VAOManager::OnEndFrame()
{
    if (RenderContext* pContext = GetVAORenderContext()) {
        pContext->ExecuteOrRecord([this](RenderContext&) { Purge(); });
    }
}

void VAOManager::OnDeviceLost()
{
    DestroyAllVAOs();
}

void VAOManager::OnDeviceReset(bool afterReset)
{
    if (!afterReset) {
        DestroyAllVAOs();
    }
}

uint32_t VAOManager::GetCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return static_cast<uint32_t>(m_list.size());
}

} // namespace zun
