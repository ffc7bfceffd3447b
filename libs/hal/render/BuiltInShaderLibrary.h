#pragma once
// The device's built-in utility programs: the vertex-colour program
// (position and colour vertices) and the texture program (position and
// texture coordinate vertices, one texture), both transformed by
// "uWorldMat" and "uViewProjMat". The application creates the library at
// start-up when absent, which builds the programs at once, and deletes it
// at shutdown; the device's program registry makes them again after a
// context reset.
//
// Vertex layouts: VertexColourVertex (3 + 4 floats) and TextureVertex
// (3 + 2 floats), stream 0.

#include "libs/hal/render/DeviceCallback.h"
#include "libs/hal/render/ShaderProgram.h"
#include "libs/hal/render/VertexElementDesc.h"
#include "libs/vmk/Singleton.h"

namespace zun {

struct VertexColourVertex {
    float m_x, m_y, m_z;
    float m_r, m_g, m_b, m_a;
};

struct TextureVertex {
    float m_x, m_y, m_z;
    float m_u, m_v;
};

class BuiltInShaderLibrary : public vmk::Singleton<BuiltInShaderLibrary>, public DeviceCallback {
public:
    static constexpr const char* WORLD_MATRIX = "uWorldMat";
    static constexpr const char* VIEW_PROJECTION_MATRIX = "uViewProjMat";
    static constexpr const char* TEXTURE_SAMPLER = "uTexture";

    // Builds the programs on the calling thread (the render context's).
    BuiltInShaderLibrary();
    ~BuiltInShaderLibrary() override;

    // Fatal ("m_pSingleton != nullptr") without a library.
    static ShaderProgram& GetVertexColourProgram() { return Instance().m_vertexColour; }
    static ShaderProgram& GetTextureProgram() { return Instance().m_texture; }
    bool AreProgramsReady() const { return m_vertexColour.IsReady() && m_texture.IsReady(); }

    static const VertexElementDesc* GetVertexColourElements();
    static const VertexElementDesc* GetTextureElements();

private:
    ShaderProgram m_vertexColour{"BuiltInVertexColour"};
    ShaderProgram m_texture{"BuiltInTexture"};
};

} // namespace zun
