#include "libs/hal/render/RenderDevice.h"

#include "libs/hal/render/DeviceCallback.h"
#include "libs/hal/render/DeviceOnEndFrame.h"
#include "libs/hal/render/OGL/ImmediateRenderContext_OGL.h"
#include "libs/hal/render/OGL/Shader_OGL.h"
#include "libs/hal/render/OGL/VAOManager_OGL.h"
#include "libs/hal/render/PixelUnpackBuffer.h"
#include "libs/hal/render/PooledBuffer.h"
#include "libs/hal/render/RenderContext.h"
#include "libs/hal/render/ShaderProgramRegistry.h"
#include "libs/hal/thread/ThisThread.h"
#include "libs/hal/thread/ThreadLocalMap.h"
#include "libs/hal/thread/ThreadPool.h"
#include "libs/vmk/Assert.h"
#include "libs/vmk/AutoSingleton.h"

#include <algorithm>
#include <chrono>

namespace zun {

static_assert(DeviceCallback::NUM_PRIORITIES == 4);

namespace {

constexpr size_t CALLBACK_RESERVE = 512;
constexpr size_t END_FRAME_RESERVE = 128;
// Distinct stage texts the managers expect.
constexpr uint32_t SHADER_STAGE_RESERVE = 256;
// Vertex-array objects the cache expects.
constexpr uint32_t VAO_RESERVE = 1024;

} // namespace

RenderDevice::RenderDevice()
{
    SetCurrentThreadRenderContext(nullptr);
    for (CallbackList& list : m_callbackLists) {
        list.m_order.reserve(CALLBACK_RESERVE);
    }
    m_endFrameCallbacks.reserve(END_FRAME_RESERVE);
    m_vertexShaderManager = vmk::make_unique<ShaderManager>(ShaderManager::Kind::VERTEX, SHADER_STAGE_RESERVE);
    m_pixelShaderManager = vmk::make_unique<ShaderManager>(ShaderManager::Kind::PIXEL, SHADER_STAGE_RESERVE);
    m_shaderProgramRegistry = vmk::make_unique<ShaderProgramRegistry>();
}

RenderDevice::~RenderDevice()
{
    DestroySecondaryRenderContexts();
    ZUN_ASSERT(!m_mainThreadRenderContext);
    if (m_renderThreadRenderContext) {
        DestroyRenderContexts();
    }
    m_shaderProgramRegistry = nullptr;
    m_pixelShaderManager = nullptr;
    m_vertexShaderManager = nullptr;
    // Workers forget the device's contexts. No pool means no worker ever
    // had one.
    if (ThreadPool* pPool = vmk::AutoSingleton<ThreadPool>::InstancePtr()) {
        const void* slot = &m_currentContextSlot;
        for (auto& done : pPool->AddTaskToAllWorkers([slot]() { ThreadLocalMap::Set(slot, nullptr, nullptr); },
                                                     "~RenderDevice")) {
            done.wait();
        }
    }
    SetCurrentThreadRenderContext(nullptr);
    // Listeners outliving the device find it gone.
    for (CallbackList& list : m_callbackLists) {
        for (DeviceCallback* pCallback : list.m_order) {
            pCallback->m_registered = false;
        }
    }
    std::lock_guard<std::mutex> lock(m_callbackMutex);
    for (DeviceOnEndFrame* pCallback : m_endFrameCallbacks) {
        pCallback->m_registered = false;
    }
}

bool RenderDevice::CreateRenderContexts(const RenderContextDesc& desc)
{
    ZUN_ASSERT(this_thread::IsMainThread());
    const RenderContextDesc& deferredDesc = desc;
    ZUN_ASSERT(!deferredDesc.m_SecondaryContext);
    ZUN_ASSERT_MSG(!m_contextsCreated, "The render contexts were already created");
    ZUN_ASSERT_MSG(!desc.m_DeferredContext,
                   "Deferred render contexts are not built: clear m_DeferredContext before creating the contexts");
    m_contextsCreated = true;
    m_renderThreadRenderContext = vmk::make_unique<RenderContext>();
    SetCurrentThreadRenderContext(m_renderThreadRenderContext.get());
    const bool initialised = m_renderThreadRenderContext->Init(desc);
    if (initialised) {
        if (m_DeviceCaps.m_GLVertexArrayObjects) {
            m_vaoManager = vmk::make_unique<VAOManager>(VAO_RESERVE);
        }
        m_vertexBufferPool = vmk::make_unique<BufferPool<VertexBuffer>>();
        m_pixelUnpackBufferPool = vmk::make_unique<BufferPool<PixelUnpackBuffer>>();
    }
    if (initialised && m_DeviceCaps.m_MultiContext) {
        CreateSecondaryRenderContexts(desc);
    }
    return initialised;
}

void RenderDevice::DestroyRenderContexts()
{
    ZUN_ASSERT(this_thread::IsMainThread());
    DestroySecondaryRenderContexts();
    // The pooled buffers go while their GL context lives.
    m_pixelUnpackBufferPool = nullptr;
    m_vertexBufferPool = nullptr;
    if (m_renderThreadRenderContext) {
        if (m_renderThreadRenderContext->IsContextThread()) {
            m_renderThreadRenderContext->Shutdown();
        }
        m_renderThreadRenderContext = nullptr;
    }
    // Shutdown deleted the cached vertex-array objects.
    m_vaoManager = nullptr;
    SetCurrentThreadRenderContext(nullptr);
}

void RenderDevice::CreateSecondaryRenderContexts(const RenderContextDesc& mainDesc)
{
    ZUN_ASSERT(this_thread::IsMainThread());
    if (!m_DeviceCaps.m_MultiContext || !m_secondaryRenderContexts.empty()) {
        return;
    }
    ZUN_ASSERT(m_renderThreadRenderContext);
    ThreadPool* pPool = vmk::AutoSingleton<ThreadPool>::InstancePtr();
    if (pPool == nullptr) {
        pPool = &ThreadPool::CreateSingleton(ThreadPool::GetDefaultWorkerCount());
    }
    m_secondaryDesc = mainDesc;
    m_secondaryDesc.m_SecondaryContext = true;
    m_secondaryDesc.m_DeferredContext = false;
    m_secondaryDesc.m_OpenGLView = nullptr;
    vmk::vector<vmk::unique_ptr<RenderContext>> contexts;
    for (uint32_t i = 0; i < pPool->GetNumWorkers(); ++i) {
        contexts.push_back(vmk::make_unique<RenderContext>());
    }
    // Each worker takes the next context and initialises it on itself.
    std::atomic<uint32_t> next{0};
    std::atomic<uint32_t> failed{0};
    const RenderContextDesc& desc = m_secondaryDesc;
    RunOnEveryWorker(
        [this, &contexts, &next, &failed, &desc]() {
            RenderContext& context = *contexts[next.fetch_add(1, std::memory_order_relaxed)];
            SetCurrentThreadRenderContext(&context);
            if (!context.Init(desc)) {
                SetCurrentThreadRenderContext(nullptr);
                failed.fetch_add(1, std::memory_order_relaxed);
            }
        },
        "CreateSecondaryRenderContexts");
    m_secondaryRenderContexts = std::move(contexts);
    if (failed.load(std::memory_order_relaxed) == 0) {
        return;
    }
    // A device with some workers able to draw and others not would give
    // callers nothing to rely on: none are kept.
    DestroySecondaryRenderContexts();
    m_DeviceCaps.m_MultiContext = false;
    m_DeviceCaps.m_MultiContextResourceCreation = false;
    m_DeviceCaps.m_MultiContextShaderCompile = false;
    m_DeviceCaps.m_AsyncShaderPrograms = false;
}

void RenderDevice::DestroySecondaryRenderContexts()
{
    if (m_secondaryRenderContexts.empty()) {
        return;
    }
    ZUN_ASSERT(this_thread::IsMainThread());
    RunOnEveryWorker(
        [this]() {
            if (RenderContext* pContext = GetCurrentThreadRenderContext()) {
                if (pContext->GetImmediateContext().GetGLContext() != nullptr) {
                    pContext->Shutdown();
                }
                SetCurrentThreadRenderContext(nullptr);
            }
        },
        "DestroySecondaryRenderContexts");
    m_secondaryRenderContexts.clear();
}

void RenderDevice::ResetSecondaryRenderContexts()
{
    if (m_secondaryRenderContexts.empty()) {
        return;
    }
    ZUN_ASSERT(this_thread::IsMainThread());
    std::atomic<uint32_t> failed{0};
    RunOnEveryWorker(
        [this, &failed]() {
            RenderContext* pContext = GetCurrentThreadRenderContext();
            if (pContext == nullptr || !pContext->GetImmediateContext().Reset()) {
                failed.fetch_add(1, std::memory_order_relaxed);
            }
        },
        "ResetSecondaryRenderContexts");
    if (failed.load(std::memory_order_relaxed) != 0) {
        // As at creation: all or none.
        DestroySecondaryRenderContexts();
        m_DeviceCaps.m_MultiContext = false;
        m_DeviceCaps.m_MultiContextResourceCreation = false;
        m_DeviceCaps.m_MultiContextShaderCompile = false;
        m_DeviceCaps.m_AsyncShaderPrograms = false;
    }
}

void RenderDevice::RunWithThreadPoolRenderContexts(const std::function<void(RenderContext&)>& function)
{
    ZUN_ASSERT(this_thread::IsMainThread());
    ZUN_ASSERT_MSG(!m_secondaryRenderContexts.empty(),
                   "No secondary render contexts: the device runs without several contexts (m_MultiContext is off)");
    RunOnEveryWorker(
        [this, &function]() {
            RenderContext* pContext = GetCurrentThreadRenderContext();
            ZUN_ASSERT(pContext != nullptr);
            pContext->Lock();
            function(*pContext);
            pContext->Finish();
            pContext->Unlock();
        },
        "RunWithThreadPoolRenderContexts");
}

void RenderDevice::RunOnEveryWorker(const std::function<void()>& task, const char* label)
{
    ThreadPool* pPool = vmk::AutoSingleton<ThreadPool>::InstancePtr();
    ZUN_ASSERT(pPool != nullptr);
    auto done = pPool->AddTaskToAllWorkers([&task]() { task(); }, label);
    RenderContext* pRenderContext = m_renderThreadRenderContext.get();
    const bool drain = pRenderContext != nullptr && pRenderContext->IsContextThread() &&
                       pRenderContext->GetImmediateContext().GetGLContext() != nullptr;
    for (auto& future : done) {
        // A worker may be waiting for the render thread to run a command.
        while (drain && future.wait_for(std::chrono::microseconds(500)) != std::future_status::ready) {
            pRenderContext->ExecutePendingCommands();
        }
        future.get();
    }
}

RenderContext* RenderDevice::GetCurrentThreadRenderContext() const
{
    return static_cast<RenderContext*>(ThreadLocalMap::Get(&m_currentContextSlot));
}

void RenderDevice::SetCurrentThreadRenderContext(RenderContext* pContext)
{
    ThreadLocalMap::Set(&m_currentContextSlot, pContext, nullptr);
}

bool RenderDevice::IsRenderThread() const
{
    const RenderContext* pContext = m_renderThreadRenderContext.get();
    return pContext != nullptr && pContext->IsContextThread();
}

RenderContextReadyState RenderDevice::GetReadyState() const
{
    const RenderContext* pContext = m_renderThreadRenderContext.get();
    return pContext != nullptr ? pContext->GetReadyState() : RenderContextReadyState::STATE_LOST;
}

int32_t RenderDevice::GetGPUVendorCode(std::string_view vendor)
{
    const auto contains = [vendor](std::string_view name) { return vendor.find(name) != std::string_view::npos; };
    if (contains("Qualcomm")) {
        return 4;
    }
    if (contains("ARM")) {
        return 5;
    }
    if (contains("Broadcom")) {
        return 6;
    }
    if (contains("Vivante")) {
        return 7;
    }
    if (contains("Imagination")) {
        return 3;
    }
    if (vendor.empty()) {
        return VENDOR_UNKNOWN;
    }
    switch (vendor.front()) {
    case 'A':
        return 0;
    case 'N':
        return 2;
    case 'I':
        return 1;
    default:
        return VENDOR_UNKNOWN;
    }
}

bool RenderDevice::IsMobileGPUVendorCode(int32_t vendorCode)
{
    return vendorCode >= 3 && vendorCode <= 6;
}

RenderMemoryClasses RenderDevice::ComputeMemoryClasses(uint64_t physicalMemoryBytes, bool compressedTextures,
                                                       int32_t vendorCode, int32_t renderContextApiMajor,
                                                       int32_t featureLevel)
{
    RenderMemoryClasses classes;
    const uint32_t physical = static_cast<uint32_t>(physicalMemoryBytes >> 20);
    classes.m_PhysicalMemoryMB = physical;
    classes.m_GPUMemoryMB = 0;
    uint32_t gpuBudget = static_cast<uint32_t>(static_cast<float>(physical) * 0.33f);
    classes.m_SystemMemoryBudgetMB = physical - gpuBudget;
    // Uncompressed textures take four to eight times the memory.
    if (!compressedTextures) {
        gpuBudget = static_cast<uint32_t>(static_cast<float>(gpuBudget) * 0.4f);
    }
    classes.m_GPUMemoryBudgetMB = gpuBudget;

    // Class bounds 1024, 1536, 2048, 2048, 3072: classes 2 and 3 share
    // theirs, so class 2 never results.
    const uint32_t system = classes.m_SystemMemoryBudgetMB;
    classes.m_SystemMemoryClass = system < 1536 ? 0 : system < 2048 ? 1 : system < 3072 ? 3 : 4;
    classes.m_GPUMemoryClass = gpuBudget < 512 ? 0 : gpuBudget < 1024 ? 1 : gpuBudget < 1536 ? 2 : gpuBudget < 2048 ? 3 : 4;

    if (vendorCode == 1 && renderContextApiMajor >= 0 && renderContextApiMajor <= 3) {
        classes.m_GPUMemoryClass = 0;
        classes.m_LowMemoryDevice = true;
    }
    if (featureLevel <= 2) {
        classes.m_GPUMemoryClass = 0;
        classes.m_LowMemoryDevice = true;
    }
    return classes;
}

void RenderDevice::RegisterDeviceCallback(DeviceCallback& callback)
{
    ZUN_ASSERT(this_thread::IsMainThread());
    ZUN_ASSERT_MSG(!m_deviceResetInProgress, "Attempting to change device reset callback list while iterating over it");
    CallbackList& list = m_callbackLists[callback.m_priority];
    if (list.m_members.insert(&callback).second) {
        list.m_order.push_back(&callback);
    }
    callback.m_registered = true;
}

void RenderDevice::UnregisterDeviceCallback(DeviceCallback& callback)
{
    ZUN_ASSERT(this_thread::IsMainThread());
    if (m_deviceResetInProgress) {
        // The walk skips it; it leaves the lists when the walk ends.
        m_removedCallbacks.insert(&callback);
        return;
    }
    CallbackList& list = m_callbackLists[callback.m_priority];
    if (list.m_members.erase(&callback) != 0) {
        list.m_order.erase(std::find(list.m_order.begin(), list.m_order.end(), &callback));
    }
}

template <class Visit>
void RenderDevice::WalkDeviceCallbacks(const Visit& visit)
{
    ZUN_ASSERT(!m_deviceResetInProgress);
    m_deviceResetInProgress = true;
    for (CallbackList& list : m_callbackLists) {
        // Registration is refused during the walk, so the list keeps its
        // size.
        for (size_t i = 0; i < list.m_order.size(); ++i) {
            DeviceCallback* pCallback = list.m_order[i];
            if (m_removedCallbacks.count(pCallback) == 0) {
                visit(*pCallback);
            }
        }
    }
    m_deviceResetInProgress = false;
    for (DeviceCallback* pRemoved : m_removedCallbacks) {
        for (CallbackList& list : m_callbackLists) {
            if (list.m_members.erase(pRemoved) != 0) {
                list.m_order.erase(std::find(list.m_order.begin(), list.m_order.end(), pRemoved));
            }
        }
    }
    m_removedCallbacks.clear();
}

void RenderDevice::OnDeviceReset(bool afterReset)
{
    ZUN_ASSERT(this_thread::IsMainThread());
    WalkDeviceCallbacks([afterReset](DeviceCallback& callback) { callback.OnDeviceReset(afterReset); });
}

void RenderDevice::CallViewResizeCallbacks(uint32_t width, uint32_t height)
{
    ZUN_ASSERT(this_thread::IsMainThread());
    ZUN_ASSERT(GetReadyState() == RenderContextReadyState::STATE_READY);
    const ViewResizeInfo info{width, height};
    WalkDeviceCallbacks([&info](DeviceCallback& callback) { callback.OnViewResize(info); });
}

void RenderDevice::RegisterEndFrameCallback(DeviceOnEndFrame& callback)
{
    ZUN_ASSERT(this_thread::IsMainThread());
    std::lock_guard<std::mutex> lock(m_callbackMutex);
    if (std::find(m_endFrameCallbacks.begin(), m_endFrameCallbacks.end(), &callback) == m_endFrameCallbacks.end()) {
        m_endFrameCallbacks.push_back(&callback);
    }
    callback.m_registered = true;
}

void RenderDevice::UnregisterEndFrameCallback(DeviceOnEndFrame& callback)
{
    std::lock_guard<std::mutex> lock(m_callbackMutex);
    auto found = std::find(m_endFrameCallbacks.begin(), m_endFrameCallbacks.end(), &callback);
    if (found != m_endFrameCallbacks.end()) {
        *found = m_endFrameCallbacks.back();
        m_endFrameCallbacks.pop_back();
    }
}

void RenderDevice::CallEndFrameCallbacks()
{
    ZUN_ASSERT(this_thread::IsMainThread());
    if (GetReadyState() != RenderContextReadyState::STATE_READY) {
        return;
    }
    vmk::small_vector<DeviceOnEndFrame*, 32> callbacks;
    {
        std::lock_guard<std::mutex> lock(m_callbackMutex);
        callbacks.assign(m_endFrameCallbacks.begin(), m_endFrameCallbacks.end());
    }
    for (DeviceOnEndFrame* pCallback : callbacks) {
        pCallback->OnEndFrame();
    }
}

void RenderDevice::AddGPUMemoryAllocation(const void* allocator, const char* objectName, uint64_t size)
{
    m_zoneMonitor.AddAllocation(allocator, objectName, size);
}

void RenderDevice::RemoveGPUMemoryAllocation(const void* allocator, const char* objectName)
{
    m_zoneMonitor.RemoveAllocation(allocator, objectName);
}

void RenderDevice::MoveGPUMemoryAllocation(const void* from, const void* to)
{
    m_zoneMonitor.MoveAllocation(from, to);
}

} // namespace zun
