#pragma once
// A small generator pair for the tests: flat-shaded geometry with view
// transforms and an optional vertex colour, written the way the engine's
// generators write their stages.

#include "libs/graphics/kestrel7/materials/shaders/ShaderGenerator.h"
#include "libs/graphics/kestrel7/materials/shaders/ViewTransformsBlock.h"
#include "libs/hal/render/RenderStateValues.h"
#include "libs/hal/render/VertexElementDesc.h"

#include <string>
#include <vector>

namespace zun::graphics::testing {

inline const EffectDefines FLAT_REQUIRED{EffectDefine::VIEW_TRANSFORMS};
inline const EffectDefines FLAT_VERTEX_OPTIONAL{EffectDefine::VERTEX_COLOUR, EffectDefine::PUSH_TO_FARPLANE};
inline const EffectDefines FLAT_PIXEL_OPTIONAL{EffectDefine::VERTEX_COLOUR, EffectDefine::TINT};

inline constexpr VertexElementDesc FLAT_VERTEX[] = {
    {0, "aVertexPosition", SHADER_INPUT_FORMAT_FLOAT3, 0, VERTEX_USAGE_POSITION, 0, 1},
    {0, "aVertexColour", SHADER_INPUT_FORMAT_UBYTE4N, 1, VERTEX_USAGE_COLOUR, 0, 2},
};

class FlatVertexGenerator final : public ShaderGenerator {
public:
    explicit FlatVertexGenerator(std::vector<std::string>* pDestroyed = nullptr)
        : ShaderGenerator(FLAT_REQUIRED, FLAT_VERTEX_OPTIONAL)
        , m_pDestroyed(pDestroyed)
    {
    }
    ~FlatVertexGenerator() override
    {
        if (m_pDestroyed != nullptr) {
            m_pDestroyed->push_back("vertex");
        }
    }

    std::string Generate(const EffectManager&, const EffectDefines& defines) const override
    {
        ShaderSourceStream text = BeginSource(SHADER_STAGE_VERTEX, VERTEX_PRECISIONS, defines);
        text << "attribute vec3 aVertexPosition;\nattribute vec4 aVertexColour;\n";
        if (defines.Test(EffectDefine::VERTEX_COLOUR)) {
            text << "out vec4 vColour;\n";
        }
        text << WriteViewTransformsBlock();
        text << "\nvoid main()\n{\n    gl_Position = uViewProjMatrix * vec4(aVertexPosition, 1.0);\n";
        if (defines.Test(EffectDefine::VERTEX_COLOUR)) {
            text << "    vColour = aVertexColour;\n";
        }
        text << "#if defined(PUSH_TO_FARPLANE)\n    gl_Position.z = gl_Position.w;\n#endif\n}\n";
        return text.GetText();
    }

private:
    std::vector<std::string>* m_pDestroyed;
};

class FlatPixelGenerator final : public ShaderGenerator {
public:
    explicit FlatPixelGenerator(std::vector<std::string>* pDestroyed = nullptr)
        : ShaderGenerator(FLAT_REQUIRED, FLAT_PIXEL_OPTIONAL)
        , m_pDestroyed(pDestroyed)
    {
    }
    ~FlatPixelGenerator() override
    {
        if (m_pDestroyed != nullptr) {
            m_pDestroyed->push_back("pixel");
        }
    }

    std::string Generate(const EffectManager&, const EffectDefines& defines) const override
    {
        ShaderSourceStream text = BeginSource(SHADER_STAGE_PIXEL, PIXEL_PRECISIONS, defines);
        if (defines.Test(EffectDefine::VERTEX_COLOUR)) {
            text << "in vec4 vColour;\n";
        }
        text << "uniform vec4 uTint;\n\nvoid main()\n{\n    vec4 colour = vec4(1.0);\n";
        if (defines.Test(EffectDefine::VERTEX_COLOUR)) {
            text << "    colour = vColour;\n";
        }
        text << "#if defined(TINT)\n    colour *= uTint;\n#endif\n    gl_FragColor = colour;\n}\n";
        return text.GetText();
    }

private:
    std::vector<std::string>* m_pDestroyed;
};

} // namespace zun::graphics::testing
