#pragma once
// The process's one GPU device: its render contexts, the current context
// of every thread, the GPU's identity, capabilities and memory classes, the
// listeners of resets, view resizes and frame ends, and the GPU-memory
// accounting. Created on the main thread before any window or GL context
// exists, destroyed at shutdown.
//
// The device runs one immediate render context on the main thread and, when
// the capabilities report m_MultiContext, one secondary context per worker
// of the thread pool "TPSingleton", sharing the main context's objects, each
// on a 1 x 1 pbuffer surface of its own. Where the window system cannot give
// a worker its own surface (its contexts are not EGL contexts), making the
// first secondary context fails and the device clears m_MultiContext and
// everything that needs it, so the rest of the layer takes its one-context
// paths.

#include "libs/hal/render/GPUMemoryAllocatorZoneMonitor.h"
#include "libs/hal/render/RenderContextDesc.h"
#include "libs/hal/render/RenderDeviceCaps.h"
#include "libs/hal/render/RenderTypes.h"
#include "libs/vmk/Containers.h"
#include "libs/vmk/Singleton.h"
#include "libs/vmk/managed_ptr/make_unique.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string_view>

namespace zun {

class DeviceCallback;
class DeviceOnEndFrame;
class ImmediateRenderContext;
class RenderContext;
class PixelUnpackBuffer;
class ShaderManager;
class ShaderProgramRegistry;
class VAOManager;
class VertexBuffer;
template <class T>
class BufferPool;

// What the device's memory classes are computed from and come to.
struct RenderMemoryClasses {
    uint32_t m_PhysicalMemoryMB = 0;
    uint32_t m_SystemMemoryBudgetMB = 0;
    int32_t m_SystemMemoryClass = 1;
    uint32_t m_GPUMemoryMB = 0;
    uint32_t m_GPUMemoryBudgetMB = 0;
    int32_t m_GPUMemoryClass = 1;
    bool m_LowMemoryDevice = false;
};

class RenderDevice : public vmk::Singleton<RenderDevice> {
public:
    // GPU vendor codes; -1 when no rule matches.
    static constexpr int32_t VENDOR_UNKNOWN = -1;

    RenderDevice();
    // Destroys what contexts are left.
    ~RenderDevice();

    // Main thread, once: creates the render-thread context (immediate, on
    // the calling thread) from the description, which must be neither
    // secondary nor deferred, and with m_MultiContext the secondary
    // contexts. Returns whether the render-thread context initialised.
    bool CreateRenderContexts(const RenderContextDesc& desc);
    // Main thread: shuts the contexts down and destroys them.
    void DestroyRenderContexts();
    // Main thread. One secondary context per pool worker (the pool is made
    // with the default worker count when there is none), initialised on its
    // worker. Without m_MultiContext nothing happens; when a context cannot
    // be made, none is kept and the multi-context capabilities are cleared.
    void CreateSecondaryRenderContexts(const RenderContextDesc& mainDesc);
    // Main thread: each worker shuts its context down; they are destroyed
    // here.
    void DestroySecondaryRenderContexts();
    // Main thread, after the render-thread context was made again: each
    // worker makes its context again, sharing the new context's objects.
    void ResetSecondaryRenderContexts();
    // Main thread: runs `function` on every worker with its secondary
    // context current and locked, and waits. Each worker finishes its GL
    // work before it reports, so what it made can be drawn at once. While
    // waiting, the main thread runs the render-thread context's queued
    // commands, which workers may be waiting for. Fatal without secondary
    // contexts.
    void RunWithThreadPoolRenderContexts(const std::function<void(RenderContext&)>& function);
    bool HasSecondaryRenderContexts() const { return !m_secondaryRenderContexts.empty(); }

    RenderContext* GetRenderThreadRenderContext() const { return m_renderThreadRenderContext.get(); }
    // The main thread's context of deferred mode; never made here.
    RenderContext* GetMainThreadRenderContext() const { return m_mainThreadRenderContext.get(); }
    // Null on a thread without a context.
    RenderContext* GetCurrentThreadRenderContext() const;
    bool IsRenderThread() const;
    // The render-thread context's state; lost without one.
    RenderContextReadyState GetReadyState() const;

    // GPU identity and capabilities, filled by the first context's GL set-up.
    void InitDeviceInfo(ImmediateRenderContext& immediateContext);
    void InitMemoryClasses();
    bool IsRenderContextInit() const { return !m_GLRenderer.empty(); }
    const RenderDeviceCaps& GetDeviceCaps() const { return m_DeviceCaps; }
    // For tests that pose as another device (capabilities this driver has
    // but the forced OpenGL ES 2.0 profile reports off).
    RenderDeviceCaps& EditDeviceCaps() { return m_DeviceCaps; }
    // The capabilities the shader generators branch on.
    bool SupportsDepthClamp() const { return m_DeviceCaps.m_DepthClamp; }
    bool SupportsSRGBTextures() const { return m_DeviceCaps.m_SRGBTextures; }
    const vmk::string& GetGLRenderer() const { return m_GLRenderer; }
    const vmk::string& GetGLVendor() const { return m_GLVendor; }
    const vmk::string& GetGLVersion() const { return m_GLVersion; }
    int32_t GetGPUVendor() const { return m_GPUVendor; }
    bool IsMobileGPUVendor() const { return IsMobileGPUVendorCode(m_GPUVendor); }
    // First rule that matches: "Qualcomm" 4, "ARM" 5, "Broadcom" 6,
    // "Vivante" 7, "Imagination" 3 anywhere; then the first letter A 0,
    // N 2, I 1; else -1.
    static int32_t GetGPUVendorCode(std::string_view vendor);
    static bool IsMobileGPUVendorCode(int32_t vendorCode);
    // `renderContextApiMajor` is the render-thread context's API major
    // version, or -1 without one.
    static RenderMemoryClasses ComputeMemoryClasses(uint64_t physicalMemoryBytes, bool compressedTextures,
                                                    int32_t vendorCode, int32_t renderContextApiMajor,
                                                    int32_t featureLevel);

    uint32_t GetPhysicalMemoryMB() const { return m_PhysicalMemoryMB; }
    uint32_t GetSystemMemoryBudgetMB() const { return m_SystemMemoryBudgetMB; }
    int32_t GetSystemMemoryClass() const { return m_SystemMemoryClass; }
    uint32_t GetGPUMemoryMB() const { return m_GPUMemoryMB; }
    uint32_t GetGPUMemoryBudgetMB() const { return m_GPUMemoryBudgetMB; }
    int32_t GetGPUMemoryClass() const { return m_GPUMemoryClass; }
    bool IsLowMemoryDevice() const { return m_LowMemoryDevice; }

    // Device listeners (main thread).
    void RegisterDeviceCallback(DeviceCallback& callback);
    void UnregisterDeviceCallback(DeviceCallback& callback);
    // Tells every listener, priority 0 first, before (false) or after
    // (true) a context reset.
    void OnDeviceReset(bool afterReset);
    // Main thread, device ready: tells every listener the new size.
    void CallViewResizeCallbacks(uint32_t width, uint32_t height);
    bool IsWalkingDeviceCallbacks() const { return m_deviceResetInProgress; }
    void RegisterEndFrameCallback(DeviceOnEndFrame& callback);
    void UnregisterEndFrameCallback(DeviceOnEndFrame& callback);
    // Main thread, after a rendered frame; skipped while the device is not
    // ready.
    void CallEndFrameCallbacks();

    // The shared vertex and pixel stages, and the programs made again after
    // a context reset; they live as long as the device.
    ShaderManager& GetVertexShaderManager() { return *m_vertexShaderManager; }
    ShaderManager& GetPixelShaderManager() { return *m_pixelShaderManager; }
    ShaderProgramRegistry& GetShaderProgramRegistry() { return *m_shaderProgramRegistry; }

    // GPU-memory records (under the device mutex).
    void AddGPUMemoryAllocation(const void* allocator, const char* objectName, uint64_t size);
    void RemoveGPUMemoryAllocation(const void* allocator, const char* objectName);
    void MoveGPUMemoryAllocation(const void* from, const void* to);
    GPUMemoryAllocatorZoneMonitor& GetGPUMemoryZoneMonitor() { return m_zoneMonitor; }
    uint64_t GetTotalGPUMemory() const { return m_zoneMonitor.GetTotalBytes(); }

private:
    struct CallbackList {
        vmk::unordered_set<DeviceCallback*> m_members;
        vmk::vector<DeviceCallback*> m_order;
    };

    template <class Visit>
    void WalkDeviceCallbacks(const Visit& visit);
    void SetCurrentThreadRenderContext(RenderContext* pContext);
    // Runs `task` on every pool worker and waits, running the render-thread
    // context's queued commands meanwhile.
    void RunOnEveryWorker(const std::function<void()>& task, const char* label);

    vmk::string m_GLRenderer;
    vmk::string m_GLVendor;
    vmk::string m_GLVersion;
    int32_t m_GPUVendor = VENDOR_UNKNOWN;
    RenderDeviceCaps m_DeviceCaps;
    vmk::unique_ptr<RenderContext> m_renderThreadRenderContext;
    vmk::unique_ptr<RenderContext> m_mainThreadRenderContext;
    // One per pool worker; each is current on its worker only.
    vmk::vector<vmk::unique_ptr<RenderContext>> m_secondaryRenderContexts;
    RenderContextDesc m_secondaryDesc;
    // Its address keys the per-thread current context.
    char m_currentContextSlot = 0;
    bool m_contextsCreated = false;
    uint32_t m_PhysicalMemoryMB = 0;
    uint32_t m_SystemMemoryBudgetMB = 0;
    int32_t m_SystemMemoryClass = 1;
    uint32_t m_GPUMemoryMB = 0;
    uint32_t m_GPUMemoryBudgetMB = 0;
    int32_t m_GPUMemoryClass = 1;
    bool m_LowMemoryDevice = false;
    CallbackList m_callbackLists[4];
    vmk::unordered_set<DeviceCallback*> m_removedCallbacks;
    vmk::vector<DeviceOnEndFrame*> m_endFrameCallbacks;
    std::mutex m_callbackMutex;
    bool m_deviceResetInProgress = false;
    GPUMemoryAllocatorZoneMonitor m_zoneMonitor;
    vmk::unique_ptr<ShaderManager> m_vertexShaderManager;
    vmk::unique_ptr<ShaderManager> m_pixelShaderManager;
    vmk::unique_ptr<ShaderProgramRegistry> m_shaderProgramRegistry;
    // Made with the render-thread context, released before it shuts down.
    vmk::unique_ptr<VAOManager> m_vaoManager;
    vmk::unique_ptr<BufferPool<VertexBuffer>> m_vertexBufferPool;
    vmk::unique_ptr<BufferPool<PixelUnpackBuffer>> m_pixelUnpackBufferPool;
};

} // namespace zun
