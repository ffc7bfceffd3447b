#include "libs/graphics/kestrel7/effects/lighting/PointLightIndicesEffect.h"

#include "libs/hal/render/DrawCallState.h"
#include "libs/hal/render/RenderPipelineState.h"
#include "libs/hal/render/ShaderProgram.h"
#include "libs/hal/render/Texture.h"
#include "libs/vmk/Assert.h"
#include "libs/vmk/pool/MakeSharedPool.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace zun::graphics {

namespace {

using EffectMap = std::map<int32_t, vmk::shared_ptr<PointLightIndicesEffect>>;

EffectMap& Registry()
{
    static EffectMap s_effectMap;
    return s_effectMap;
}

const vmk::shared_ptr<PointLightIndicesEffect>& EmptyHandle()
{
    static const vmk::shared_ptr<PointLightIndicesEffect> s_empty;
    return s_empty;
}

// Squares a key holds: 0 to 65535 on each axis.
constexpr int32_t SQUARE_LIMIT = 65536;

// The square number of a world coordinate, truncated toward zero;
// SQUARE_LIMIT for coordinates past the last square a key holds (and NaN).
int32_t MapSquare(float coordinate)
{
    const float square = coordinate / PointLightIndicesEffect::MAP_SQUARE_SIZE;
    if (!(square < static_cast<float>(SQUARE_LIMIT))) {
        return SQUARE_LIMIT;
    }
    return square <= -static_cast<float>(SQUARE_LIMIT) ? -SQUARE_LIMIT : static_cast<int32_t>(square);
}

// Of two bounds the first, unless it is NaN.
float MaxOf(float a, float b)
{
    return std::isnan(a) ? b : (std::isnan(b) ? a : std::max(a, b));
}

float MinOf(float a, float b)
{
    return std::isnan(a) ? b : (std::isnan(b) ? a : std::min(a, b));
}

} // namespace

vmk::shared_ptr<PointLightIndicesEffect> PointLightIndicesEffect::Create()
{
    return MakeSharedPool<PointLightIndicesEffect, POOL_CAPACITY>::Create();
}

int32_t PointLightIndicesEffect::MakeKey(int32_t mapSquareX, int32_t mapSquareZ)
{
    return static_cast<int32_t>((static_cast<uint32_t>(mapSquareX) << 16) | (static_cast<uint32_t>(mapSquareZ) & 0xFFFFu));
}

bool PointLightIndicesEffect::Register(int32_t mapSquareX, int32_t mapSquareZ,
                                       const vmk::shared_ptr<PointLightIndicesEffect>& effect)
{
    ZUN_ASSERT_MSG(mapSquareX >= 0 && mapSquareZ >= 0 && mapSquareX < SQUARE_LIMIT && mapSquareZ < SQUARE_LIMIT,
                   "mapSquareX >= 0 && mapSquareZ >= 0");
    EffectMap& map = Registry();
    const int32_t key = MakeKey(mapSquareX, mapSquareZ);
    auto found = map.find(key);
    if (found != map.end()) {
        found->second = effect;
        return true;
    }
    if (map.size() >= MAX_REGISTERED) {
        return false;
    }
    map.emplace(key, effect);
    return true;
}

const vmk::shared_ptr<PointLightIndicesEffect>& PointLightIndicesEffect::GetForPosition(const Vector3& position)
{
    const int32_t mapSquareX = MapSquare(position.x);
    const int32_t mapSquareZ = MapSquare(position.z);
    ZUN_ASSERT_MSG(mapSquareX >= 0 && mapSquareZ >= 0, "mapSquareX >= 0 && mapSquareZ >= 0");
    if (mapSquareX == SQUARE_LIMIT || mapSquareZ == SQUARE_LIMIT) {
        return EmptyHandle();
    }
    const EffectMap& map = Registry();
    const auto found = map.find(MakeKey(mapSquareX, mapSquareZ));
    return found == map.end() ? EmptyHandle() : found->second;
}

void PointLightIndicesEffect::Remove(int32_t mapSquareX, int32_t mapSquareZ)
{
    ZUN_ASSERT_MSG(mapSquareX >= 0 && mapSquareZ >= 0, "mapSquareX >= 0 && mapSquareZ >= 0");
    if (mapSquareX >= SQUARE_LIMIT || mapSquareZ >= SQUARE_LIMIT) {
        return;
    }
    EffectMap& map = Registry();
    const auto found = map.find(MakeKey(mapSquareX, mapSquareZ));
    if (found == map.end()) {
        return;
    }
    if (found->second != nullptr) {
        found->second->ReleaseResources();
    }
    map.erase(found);
}

uint32_t PointLightIndicesEffect::GetRegisteredCount()
{
    return static_cast<uint32_t>(Registry().size());
}

void PointLightIndicesEffect::SetLightData(const float* pData, uint32_t count)
{
    count = std::min(count, MAX_LIGHT_VECTORS * 4);
    m_lightDataCount = count;
    m_lightData.assign((count + 3) / 4 * 4, 0.0f);
    if (count != 0) {
        std::copy(pData, pData + count, m_lightData.begin());
    }
}

void PointLightIndicesEffect::SetClampRect(float minX, float minZ, float maxX, float maxZ)
{
    m_clampLimits[0] = MaxOf(m_fullLimits[0], minX);
    m_clampLimits[1] = MaxOf(m_fullLimits[1], minZ);
    m_clampLimits[2] = MinOf(maxX, m_fullLimits[2]);
    m_clampLimits[3] = MinOf(maxZ, m_fullLimits[3]);
}

bool PointLightIndicesEffect::Intersects(const Sphere& sphere) const
{
    for (const Sphere& light : m_lightSpheres) {
        const float dx = sphere.x - light.x;
        const float dy = sphere.y - light.y;
        const float dz = sphere.z - light.z;
        const float reach = sphere.radius + light.radius;
        if (dx * dx + dy * dy + dz * dz <= reach * reach) {
            return true;
        }
    }
    return false;
}

void PointLightIndicesEffect::Apply(DrawCallState& drawCallState, RenderContext& renderContext,
                                    ShaderProgram& program)
{
    (void)renderContext;
    ZUN_ASSERT_MSG(m_texture != nullptr, "m_texture");
    ZUN_ASSERT_MSG(program.IsReady(), "IsReady()");
    RenderPipelineState::TextureBinding binding;
    binding.m_pTexture = m_texture.get();
    binding.m_pSamplerState = nullptr;
    binding.m_TextureUnit = static_cast<uint32_t>(m_textureUnit);
    binding.m_SamplerLocation = program.GetUniformLocation("uPointLightIndicesMap");
    drawCallState.GetRenderPipelineState().m_TextureBindings.push_back(binding);
    // Programs built with POINT_LIGHTING_VERTEX_DATA lack both uniforms, and
    // setting a uniform a program lacks does nothing.
    program.SetFloat("uPointLightIndicesLevel", static_cast<float>(m_level));
    program.SetVector4Components("uPointLightIndicesClampLimits", m_clampLimits[0], m_clampLimits[1],
                                 m_clampLimits[2], m_clampLimits[3]);
    if (m_lightDataCount != 0) {
        program.SetVectorArray("uPointLightData", (m_lightDataCount + 3) / 4, m_lightData.data());
    }
}

} // namespace zun::graphics
