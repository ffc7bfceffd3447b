#pragma once
// How the vertex attributes of a shader program lie in up to eight vertex
// streams: per element its stream, its byte offset in the stream's vertex,
// its format and its name; the stride of every stream; and a layout hash.
// A shader program owns one and binds element i to attribute location i;
// the input assembly reads the offsets and strides, and the vertex-array
// object cache keys on the layout.
//
// Init checks the element list, which is a built-in table of our own: every
// violation is fatal. Besides the alignment rules, formats that only
// glVertexAttribIPointer or several attribute slots could feed (matrices and
// unsigned-integer vectors) are refused, since attributes are set up with
// glVertexAttribPointer alone.

#include "libs/hal/render/RenderResource.h"
#include "libs/hal/render/VertexElementDesc.h"
#include "libs/vmk/Containers.h"
#include "libs/vmk/SmallContainers.h"

#include <array>
#include <cstdint>

namespace zun {

// The GL side of a vertex element format.
struct ShaderInputFormatInfo {
    // GL component type for glVertexAttribPointer.
    uint32_t m_GLType = 0;
    uint32_t m_Count = 0;
    // The GLSL type the shader attribute must have, as a GL type enum.
    uint32_t m_ShaderType = 0;
    // The unit the stride plus the offset must be a multiple of.
    uint32_t m_AlignmentUnit = 0;
};

const ShaderInputFormatInfo& GetShaderInputFormatInfo(uint32_t format);
uint32_t GetShaderInputElementComponentSize(uint32_t format);

class VertexDeclaration : public RenderResource {
public:
    static constexpr uint32_t MAX_STREAMS = 8;

    VertexDeclaration() = default;
    ~VertexDeclaration() override = default;

    // Takes a copy of the elements (at least one). Once, or again with the
    // same count.
    bool Init(const VertexElementDesc* pVertexElemDescs, uint32_t numElements);

    uint32_t GetNumElements() const { return static_cast<uint32_t>(m_elements.size()); }
    const VertexElementDesc* GetElements() const { return m_elements.data(); }
    const VertexElementDesc& GetElement(uint32_t index) const { return m_elements[index]; }
    uint32_t GetOffset(uint32_t index) const { return m_offsets[index]; }
    uint32_t GetVertexStride(uint32_t stream) const { return m_VertexStrides[stream]; }
    const std::array<uint32_t, MAX_STREAMS>& GetVertexStrides() const { return m_VertexStrides; }
    uint32_t GetNumStreams() const { return m_numStreams; }
    // One past the highest stream with a stride: every stream from here on
    // has none.
    uint32_t GetStreamEnd() const { return m_streamEnd; }
    uint32_t GetHash() const { return m_hash; }
    // What a vertex-array object records of the layout (per element its
    // stream, format, normalisation, use and offset; the stream strides):
    // declarations with equal words set up attributes identically, whatever
    // their names and hashes.
    const vmk::small_vector<uint32_t, 24>& GetLayoutWords() const { return m_layoutWords; }

    // Equal elements (names compared as text), offsets and strides.
    bool operator==(const VertexDeclaration& other) const;

private:
    vmk::vector<VertexElementDesc> m_elements;
    vmk::vector<uint32_t> m_offsets;
    std::array<uint32_t, MAX_STREAMS> m_VertexStrides{};
    uint32_t m_numStreams = 0;
    uint32_t m_streamEnd = 0;
    uint32_t m_hash = 0;
    vmk::small_vector<uint32_t, 24> m_layoutWords;
};

} // namespace zun
