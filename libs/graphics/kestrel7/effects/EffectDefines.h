#pragma once
// A set of shader effect defines: which scene-wide effects (lighting models,
// shadows, fog, debug views...) a generated shader is built with.
//
// Define i is bit (i mod 64) of word (i / 64); only defines 0 to 105 exist,
// so bits 42 to 63 of the upper word stand for nothing. Setters never set
// them; FromWords (raw words, for tests and hashing checks) may. The value
// is two words, copied freely; everything here is usable in constant
// expressions except the name lookup and the out-of-range report.
//
// Every loop over a set visits the defines in ascending index: FindFirst and
// FindNext give that order, and the generators and the effect manager rely
// on it (a shader's define lines and the effect calls of a draw come in
// define order).

#include <cstdint>
#include <initializer_list>

namespace zun {
class WarningChannel;
}

namespace zun::graphics {

// The defines, by their fixed index. The name written into GLSL is the
// enumerator's own (GetName).
enum class EffectDefine : uint32_t {
    DEBUG_WIREFRAME = 0,
    DEBUG_ALBEDO = 1,
    DEBUG_NORMALS = 2,
    DEBUG_TANGENTS = 3,
    DEBUG_BITANGENTS = 4,
    DEBUG_FRESNEL = 5,
    DEBUG_SUNLIGHT_SHADOW_CASCADE = 6,
    GAMMA_CORRECT_INPUTS = 7,
    DEBUG_EMISSIVE_MAP = 8,
    DEBUG_EMISSIVE_SCALE = 9,
    DEBUG_SPECULAR_MAP = 10,
    DEBUG_POINTLIGHTS = 11,
    DEBUG_POINTLIGHTS_SPECULAR = 12,
    DEBUG_GEOMETRY_INSTANCE_COLOUR = 13,
    DEBUG_VERTEX_BONE_COLOUR = 14,
    DEBUG_TEXEL_DENSITY = 15,
    DEBUG_KS7_EMISSIVE = 16,
    DEBUG_KS7_ROUGHNESS = 17,
    DEBUG_KS7_METALNESS = 18,
    LOW_PRECISION = 19,
    IRRADIANCE_LIGHTING = 20,
    AMBIENT_LIGHTING = 21,
    DIFFUSE_LIGHTING = 22,
    SPECULAR_LIGHTING = 23,
    ALBEDO_LIGHTING = 24,
    POINT_LIGHTING = 25,
    TEXTURE_ALBEDO_GLOBAL = 26,
    DEFERRED_SHADOWS = 27,
    SUNLIGHT_DIRECT_LIGHTING = 28,
    SUNLIGHT_SHADOWS = 29,
    SUNLIGHT_SHADOWS_CASCADE_TEXTURE_SELECTION = 30,
    SHADOWS_QUALITY_LOW = 31,
    SHADOWS_QUALITY_MED = 32,
    SHADOWS_QUALITY_HIGH = 33,
    SHADOWS_QUALITY_ULTRA = 34,
    POINT_LIGHT_SHADOWS = 35,
    POINT_LIGHT_SHADOWS_PASS = 36,
    TRANSLUCENT_SHADOWS = 37,
    IRRADIANCE = 38,
    SOFT_DISABLE_IRRADIANCE = 39,
    SUPPRESS_LIGHT_FLICKER = 40,
    GOURAUD_SHADING = 41,
    CAUSTICS = 42,
    CAUSTICS_COMPUTE = 43,
    CAUSTICS_STENCIL = 44,
    CAUSTICS_OVERWATER = 45,
    LIGHT_SCATTERING = 46,
    SKYBOX_LIGHT_SCATTERING = 47,
    VOLUMETRIC_SCATTERING = 48,
    GLOBAL_ENVIRONMENTMAPPING = 49,
    VIEWPORTMAP = 50,
    POINT_LIGHTING_VERTEX_DATA = 51,
    POINT_LIGHTING_SPECULAR = 52,
    FOG_DISTANCE = 53,
    FOG_DEPTH = 54,
    KS7_MATERIAL = 55,
    DIFFUSE_MAP = 56,
    NORMAL_MAP = 57,
    PER_FRAGMENT_TANGENTS = 58,
    TEXTURE_ATLAS = 59,
    HDR_SCALE = 60,
    TEXTURE_ALPHA_USAGE = 61,
    ALPHA_ENABLED = 62,
    TEXTURE_FORCED_FLAG = 63,
    COMPRESSED_NORMALS = 64,
    ETC_CHANNEL_SWIZZLE = 65,
    GUI_MIPMAP = 66,
    ANIMATION_VERTEX = 67,
    ANIMATION_BILLBOARD = 68,
    ANIMATION_COLOUR_HSL = 69,
    ANIMATION_COLOUR_RGB = 70,
    VIEW_TRANSFORMS = 71,
    VERTEX_TRANSFORMS2D = 72,
    VERTEX_COLOUR = 73,
    TINT = 74,
    SKYBOX_TRANSITION = 75,
    SKYBOX_TEXTURE_VISIBLE = 76,
    PUSH_TO_FARPLANE = 77,
    CLIP_PLANE = 78,
    CLIP_PLANE_CLAMP = 79,
    MSAA = 80,
    FORCE_OPAQUE = 81,
    DEPTH_ONLY_GEOMETRY_PASS = 82,
    TRANSITIONS = 83,
    MODEL_LOD = 84,
    PAUSE_MODEL_LOD = 85,
    FORCE_LOW_MODEL_LOD = 86,
    WATER_PARAMETERS = 87,
    WATER_NORMAL_MAPS = 88,
    WATER_DIFFUSE_MAPS = 89,
    WATER_FOAM_MAP = 90,
    WATER_EXTINCTION = 91,
    SOFT_PARTICLES = 92,
    VIEWPORTLOOKUPSCALE = 93,
    REFLECTION = 94,
    REFRACTION = 95,
    TRANSBLURENCY = 96,
    SSAO = 97,
    HBAO = 98,
    HBAO_PLUS = 99,
    DEBUG_SSAO = 100,
    BLUR_VERTICAL = 101,
    STIPPLE_CLIP_PLANE_FADE = 102,
    STIPPLE_TRANSPARENCY_CUTOUT = 103,
    DEBUG_DEFERRED_SHADOWS = 104,
    DEBUG_TERRAIN_SPECULAR_MAX = 105,
};

class EffectDefines {
public:
    // Defines that exist: 0 to COUNT - 1.
    static constexpr uint32_t COUNT = 106;
    // What FindFirst and FindNext answer when no define is left; callers stop
    // at any answer of COUNT or more.
    static constexpr uint32_t NONE = 128;

    constexpr EffectDefines() = default;
    constexpr EffectDefines(std::initializer_list<EffectDefine> defines)
    {
        for (EffectDefine define : defines) {
            Set(define);
        }
    }

    // The set with exactly these words, bits 106 to 127 included.
    static constexpr EffectDefines FromWords(uint64_t lo, uint64_t hi)
    {
        EffectDefines defines;
        defines.m_words[0] = lo;
        defines.m_words[1] = hi;
        return defines;
    }

    constexpr uint64_t GetWord(uint32_t word) const { return m_words[word]; }

    constexpr void Set(EffectDefine define) { SetBit(static_cast<uint32_t>(define), true); }
    constexpr void Reset(EffectDefine define) { SetBit(static_cast<uint32_t>(define), false); }
    constexpr bool Test(EffectDefine define) const { return Test(static_cast<uint32_t>(define)); }

    // An index of COUNT or more is a fault of the caller's table: it is
    // reported ("bitset::set -- out of range") and the set stays as it was.
    constexpr void Set(uint32_t index, bool value = true)
    {
        if (index >= COUNT) {
            ReportOutOfRange(index);
            return;
        }
        SetBit(index, value);
    }
    constexpr void Reset(uint32_t index) { Set(index, false); }
    // False for every index of COUNT or more.
    constexpr bool Test(uint32_t index) const
    {
        return index < COUNT && ((m_words[index / 64] >> (index % 64)) & 1u) != 0;
    }

    constexpr bool IsEmpty() const { return (m_words[0] | m_words[1]) == 0; }

    constexpr EffectDefines operator&(const EffectDefines& other) const
    {
        return FromWords(m_words[0] & other.m_words[0], m_words[1] & other.m_words[1]);
    }
    constexpr EffectDefines operator|(const EffectDefines& other) const
    {
        return FromWords(m_words[0] | other.m_words[0], m_words[1] | other.m_words[1]);
    }
    // This set without the other's defines.
    constexpr EffectDefines Without(const EffectDefines& other) const
    {
        return FromWords(m_words[0] & ~other.m_words[0], m_words[1] & ~other.m_words[1]);
    }
    constexpr EffectDefines& operator&=(const EffectDefines& other) { return *this = *this & other; }
    constexpr EffectDefines& operator|=(const EffectDefines& other) { return *this = *this | other; }
    constexpr bool operator==(const EffectDefines& other) const = default;

    // Every define (0 to 105) of this set is in the other.
    constexpr bool IsSubsetOf(const EffectDefines& other) const { return other.Contains(*this); }
    // Every define (0 to 105) of the other set is in this one; bits 106 to
    // 127 of either set are not looked at.
    constexpr bool Contains(const EffectDefines& other) const
    {
        return (other.m_words[0] & ~m_words[0]) == 0 && (other.m_words[1] & ~m_words[1] & UPPER_DEFINES) == 0;
    }

    // The lowest define of the set, or NONE.
    constexpr uint32_t FindFirst() const { return FindFrom(0); }
    // The lowest define above `index`, or NONE.
    constexpr uint32_t FindNext(uint32_t index) const { return index + 1 >= COUNT ? NONE : FindFrom(index + 1); }

    // The shader cache's key part: the boost-style combining step over both
    // words from seed 0 (all 128 bits take part). The empty set hashes to
    // 0x28cd94bfde, not 0.
    constexpr uint64_t Hash() const
    {
        const uint64_t seed = m_words[0] + HASH_CONSTANT;
        return seed ^ (m_words[1] + HASH_CONSTANT + (seed << 6) + (seed >> 2));
    }

    // The define's GLSL name; null for an index of COUNT or more.
    static const char* GetName(uint32_t index);
    static const char* GetName(EffectDefine define) { return GetName(static_cast<uint32_t>(define)); }

    // Where the out-of-range report goes (tests install a sink).
    static WarningChannel& GetWarnings();

    static constexpr uint64_t HASH_CONSTANT = 0x9e3779b9u;

private:
    // Defines 64 to 105 in the upper word.
    static constexpr uint64_t UPPER_DEFINES = (uint64_t{1} << (COUNT - 64)) - 1;

    constexpr void SetBit(uint32_t index, bool value)
    {
        const uint64_t bit = uint64_t{1} << (index % 64);
        if (value) {
            m_words[index / 64] |= bit;
        } else {
            m_words[index / 64] &= ~bit;
        }
    }

    constexpr uint32_t FindFrom(uint32_t index) const
    {
        if (index < 64) {
            const uint64_t lo = m_words[0] & (~uint64_t{0} << index);
            if (lo != 0) {
                return static_cast<uint32_t>(__builtin_ctzll(lo));
            }
            index = 64;
        }
        const uint64_t hi = m_words[1] & UPPER_DEFINES & (~uint64_t{0} << (index - 64));
        return hi != 0 ? 64 + static_cast<uint32_t>(__builtin_ctzll(hi)) : NONE;
    }

    static void ReportOutOfRange(uint32_t index);

    uint64_t m_words[2] = {0, 0};
};

} // namespace zun::graphics
