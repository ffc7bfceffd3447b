#pragma once
// One GL texture object with its description, mip count and sampler state.
// Created on the thread of the locked render context; the GL name is
// deleted through the render-thread context, after which the object can be
// created again.

#include "libs/hal/render/RenderResource.h"
#include "libs/hal/render/SamplerState.h"
#include "libs/hal/render/TextureDesc.h"

#include <atomic>
#include <cstdint>
#include <mutex>

namespace zun::render {

constexpr int32_t TEXTURE_TYPE_UNKNOWN = -1;

class Texture : public RenderResource {
public:
    // The debug name is not kept.
    explicit Texture(const char* debugName);
    // Destroy must have run.
    ~Texture() override;

    // Removes the GPU-memory record and deletes the GL texture; main or
    // render thread.
    virtual void Destroy(const char* typeName);

    bool IsCreated() const { return m_GLTexture != 0; }
    uint32_t GetNativeTextureId() const { return m_GLTexture; }
    // The GL target, or TEXTURE_TYPE_UNKNOWN.
    int32_t GetType() const { return m_type; }
    const TextureDesc& GetDesc() const { return m_Desc; }
    uint32_t GetMipLevels() const { return m_faceMipLevels; }
    float GetCreationTime() const { return m_creationTime; }
    SamplerStateDesc GetSamplerState() const;
    bool IsSamplerOverridden() const;

    // The texture's own sampler state. While a slot's sampler overrides it
    // the state is only kept, and applied when the override ends. Unless
    // forced, a state equal to the applied one makes no GL call.
    void SetSamplerState(const SamplerStateDesc& desc, bool force = false);
    // The state cache binding the texture to a slot with a sampler (or
    // without one: null), on the context's thread.
    void ApplySamplerOverride(const SamplerStateDesc* pDesc);

    // The region lies within the mip's size and the array's layers, and the
    // calling thread's context (if it has one) is locked and ready.
    void ValidateUpdateRegion(uint32_t mip, uint32_t x, uint32_t y, uint32_t z, uint32_t width, uint32_t height,
                              uint32_t depth) const;

protected:
    // Generates and binds a GL texture for the target.
    void CreateNative(uint32_t target);
    // Mip levels per face from the description.
    void ComputeMipLevels();
    // Creation time, default sampler, GPU-memory record; whether GL knows
    // the texture.
    bool FinishCreate(const char* typeName);
    // Applies a sampler description to the GL texture (under m_mutex).
    void ApplySamplerStateLocked(const SamplerStateDesc& desc, bool force);

    int32_t m_type = TEXTURE_TYPE_UNKNOWN;
    TextureDesc m_Desc;
    uint32_t m_faceMipLevels = 0;
    std::atomic<int32_t> m_updateCounter{0};
    float m_creationTime = 0.0f;
    uint32_t m_GLTexture = 0;
    SamplerStateDesc m_samplerState;
    mutable std::mutex m_mutex;
    // A slot's sampler overrides the texture's own, which is kept aside.
    bool m_samplerOverride = false;
    SamplerStateDesc m_savedSamplerState;
};

} // namespace zun::render
