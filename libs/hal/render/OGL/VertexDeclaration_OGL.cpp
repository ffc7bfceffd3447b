#include "libs/hal/render/VertexDeclaration.h"

#include "libs/hal/render/OGL/RenderTypesInc_OGL.h"
#include "libs/hal/render/RenderTypeUtils.h"
#include "libs/vmk/Assert.h"

#include <cstring>

namespace zun {

namespace {

constexpr ShaderInputFormatInfo SHADER_INPUT_FORMAT_INFOS[SHADER_INPUT_FORMAT_COUNT] = {
    {GL_FLOAT, 1, GL_FLOAT, 4},
    {GL_FLOAT, 2, GL_FLOAT_VEC2, 4},
    {GL_FLOAT, 3, GL_FLOAT_VEC3, 4},
    {GL_FLOAT, 4, GL_FLOAT_VEC4, 4},
    {GL_UNSIGNED_INT, 1, GL_FLOAT, 4},
    {GL_BYTE, 1, GL_FLOAT, 1},
    {GL_BYTE, 2, GL_FLOAT_VEC2, 1},
    {GL_BYTE, 3, GL_FLOAT_VEC3, 1},
    {GL_BYTE, 4, GL_FLOAT_VEC4, 1},
    {GL_UNSIGNED_BYTE, 1, GL_FLOAT, 1},
    {GL_UNSIGNED_BYTE, 2, GL_FLOAT_VEC2, 1},
    {GL_UNSIGNED_BYTE, 3, GL_FLOAT_VEC3, 1},
    {GL_UNSIGNED_BYTE, 4, GL_FLOAT_VEC4, 1},
    {GL_SHORT, 1, GL_FLOAT, 2},
    {GL_SHORT, 2, GL_FLOAT_VEC2, 2},
    {GL_SHORT, 3, GL_FLOAT_VEC3, 2},
    {GL_SHORT, 4, GL_FLOAT_VEC4, 2},
    {GL_UNSIGNED_SHORT, 1, GL_FLOAT, 2},
    {GL_UNSIGNED_SHORT, 2, GL_FLOAT_VEC2, 2},
    {GL_UNSIGNED_SHORT, 3, GL_FLOAT_VEC3, 2},
    {GL_UNSIGNED_SHORT, 4, GL_FLOAT_VEC4, 2},
    {GL_UNSIGNED_BYTE, 4, GL_FLOAT_VEC4, 1},
    {GL_SHORT, 2, GL_FLOAT_VEC2, 2},
    {GL_SHORT, 4, GL_FLOAT_VEC4, 2},
    {GL_UNSIGNED_SHORT, 2, GL_FLOAT_VEC2, 2},
    {GL_UNSIGNED_SHORT, 4, GL_FLOAT_VEC4, 2},
    {GL_HALF_FLOAT, 2, GL_FLOAT_VEC2, 2},
    {GL_HALF_FLOAT, 4, GL_FLOAT_VEC4, 2},
    {GL_FLOAT, 9, GL_FLOAT_MAT3, 36},
    {GL_FLOAT, 16, GL_FLOAT_MAT4, 64},
    {GL_UNSIGNED_INT, 1, GL_UNSIGNED_INT, 4},
    {GL_UNSIGNED_INT, 2, GL_UNSIGNED_INT_VEC2, 4},
    {GL_UNSIGNED_INT, 3, GL_UNSIGNED_INT_VEC3, 4},
    {GL_UNSIGNED_INT, 4, GL_UNSIGNED_INT_VEC4, 4},
};

// The layout hash's combining step.
uint32_t HashCombine(uint32_t hash, uint32_t value)
{
    return hash ^ (value + 0x9E3779B9u + (hash << 6) + (hash >> 2));
}

bool IsNarrowFormat(uint32_t format)
{
    return format == SHADER_INPUT_FORMAT_BYTE1 || format == SHADER_INPUT_FORMAT_BYTE2 ||
           format == SHADER_INPUT_FORMAT_UBYTE1 || format == SHADER_INPUT_FORMAT_UBYTE2;
}

// Matrices take several attribute slots and unsigned-integer vectors need
// glVertexAttribIPointer; glVertexAttribPointer feeds neither.
bool IsPointerFormat(uint32_t format)
{
    return format < SHADER_INPUT_FORMAT_FLOAT3X3;
}

} // namespace

const ShaderInputFormatInfo& GetShaderInputFormatInfo(uint32_t format)
{
    ZUN_ASSERT_MSG(format < SHADER_INPUT_FORMAT_COUNT, "Index of %d outside range 0 to %d", static_cast<int>(format),
                   static_cast<int>(SHADER_INPUT_FORMAT_COUNT) - 1);
    return SHADER_INPUT_FORMAT_INFOS[format];
}

uint32_t GetShaderInputElementComponentSize(uint32_t format)
{
    return GetShaderInputFormatInfo(format).m_AlignmentUnit;
}

bool VertexDeclaration::Init(const VertexElementDesc* pVertexElemDescs, uint32_t numElements)
{
    ZUN_ASSERT(pVertexElemDescs);
    ZUN_ASSERT(pVertexElemDescs && (numElements > 0));
    if (numElements != m_elements.size()) {
        const size_t size = m_elements.size();
        ZUN_ASSERT(size == 0 || !m_elements.data());
    }
    m_elements.assign(pVertexElemDescs, pVertexElemDescs + numElements);
    m_offsets.assign(numElements, 0);
    m_VertexStrides.fill(0);
    m_numStreams = 0;
    int32_t prevStream = -1;
    for (uint32_t i = 0; i < numElements; ++i) {
        const VertexElementDesc& elemDesc = m_elements[i];
        const int32_t iStream = elemDesc.m_Stream;
        ZUN_ASSERT(iStream >= 0 && iStream < static_cast<int32_t>(MAX_STREAMS));
        if (iStream != prevStream) {
            ZUN_ASSERT(iStream > prevStream);
            m_VertexStrides[iStream] = 0;
            ++m_numStreams;
            prevStream = iStream;
        }
        ZUN_ASSERT_MSG(elemDesc.m_Format < SHADER_INPUT_FORMAT_COUNT, "Vertex decl attribute %s has no format %u",
                       elemDesc.m_Name, elemDesc.m_Format);
        ZUN_ASSERT_MSG(IsPointerFormat(elemDesc.m_Format),
                       "Vertex decl attribute %s is a matrix or unsigned-integer format, which a vertex attribute "
                       "pointer cannot feed",
                       elemDesc.m_Name);
        m_offsets[i] = m_VertexStrides[iStream];
        if (elemDesc.m_UsageSemantic != VERTEX_USAGE_DUMMY) {
            ZUN_ASSERT_MSG(m_VertexStrides[iStream] % 4 == 0 || elemDesc.m_UsageSemantic == VERTEX_USAGE_DUMMY,
                           "Vertex decl attribute %s is not 4 byte aligned. This may crash some drivers in certain "
                           "situations and will reduce performance.",
                           elemDesc.m_Name);
            ZUN_ASSERT_MSG(!IsNarrowFormat(elemDesc.m_Format),
                           "Vertex decl attribute %s is of type BYTE1, BYTE2, UBYTE1 or UBYTE2 - these should not be "
                           "used due to incompatibility. Consider padding to SHORT1, SHORT2 or BYTE4.",
                           elemDesc.m_Name);
        }
        m_VertexStrides[iStream] += render::GetShaderInputFormatSize(elemDesc.m_Format);
    }
    m_streamEnd = 0;
    for (uint32_t stream = 0; stream < MAX_STREAMS; ++stream) {
        if (m_VertexStrides[stream] != 0) {
            m_streamEnd = stream + 1;
        }
    }

    uint32_t hash = numElements + 0x9E3779B9u;
    for (const VertexElementDesc& elemDesc : m_elements) {
        hash = HashCombine(hash, elemDesc.m_NameHash);
    }
    for (const uint32_t offset : m_offsets) {
        hash = HashCombine(hash, offset);
    }
    hash = HashCombine(hash, m_numStreams);
    for (uint32_t stream = 0; stream < m_numStreams; ++stream) {
        hash = HashCombine(hash, m_VertexStrides[stream]);
    }
    m_hash = hash;

    m_layoutWords.clear();
    for (uint32_t i = 0; i < numElements; ++i) {
        const VertexElementDesc& elemDesc = m_elements[i];
        const bool dummy = elemDesc.m_UsageSemantic == VERTEX_USAGE_DUMMY;
        m_layoutWords.push_back(static_cast<uint32_t>(elemDesc.m_Stream) | (elemDesc.m_Format << 3) |
                                (elemDesc.m_Normalised != 0 ? 1u << 9 : 0u) | (dummy ? 1u << 10 : 0u));
        m_layoutWords.push_back(m_offsets[i]);
    }
    for (uint32_t stream = 0; stream < m_numStreams; ++stream) {
        m_layoutWords.push_back(m_VertexStrides[stream]);
    }
    return true;
}

bool VertexDeclaration::operator==(const VertexDeclaration& other) const
{
    if (m_elements.size() != other.m_elements.size() || m_offsets != other.m_offsets ||
        m_VertexStrides != other.m_VertexStrides || m_numStreams != other.m_numStreams || m_hash != other.m_hash) {
        return false;
    }
    for (size_t i = 0; i < m_elements.size(); ++i) {
        const VertexElementDesc& a = m_elements[i];
        const VertexElementDesc& b = other.m_elements[i];
        const bool sameName = a.m_Name == b.m_Name ||
                              (a.m_Name != nullptr && b.m_Name != nullptr && strcmp(a.m_Name, b.m_Name) == 0);
        if (a.m_Stream != b.m_Stream || a.m_Format != b.m_Format || a.m_Normalised != b.m_Normalised ||
            a.m_UsageSemantic != b.m_UsageSemantic || a.m_UsageIndex != b.m_UsageIndex ||
            a.m_NameHash != b.m_NameHash || !sameName) {
            return false;
        }
    }
    return true;
}

} // namespace zun
