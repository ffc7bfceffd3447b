#include "libs/hal/render/OGL/RenderTargetResolver_OGL.h"

#include "libs/hal/render/CommonRenderStates.h"
#include "libs/hal/render/DrawCallState.h"
#include "libs/hal/render/OGL/ImmediateRenderContext_OGL.h"
#include "libs/hal/render/OGL/RenderTypesInc_OGL.h"
#include "libs/hal/render/RenderDevice.h"
#include "libs/hal/render/RenderTargets.h"
#include "libs/hal/render/ShaderUtils.h"
#include "libs/hal/render/Texture.h"
#include "libs/hal/render/VertexElementDesc.h"
#include "libs/vmk/Assert.h"

#include <initializer_list>
#include <string>

namespace zun {

namespace {

// Every line padded with spaces to `width`, each ending with a newline.
std::string Lines(uint32_t width, std::initializer_list<const char*> lines)
{
    std::string text;
    for (const char* line : lines) {
        std::string padded(line);
        if (padded.size() < width) {
            padded.append(width - padded.size(), ' ');
        }
        text += padded;
        text += '\n';
    }
    return text;
}

const std::string& VertexSource()
{
    static const std::string s_text = Lines(71, {
                                                    "attribute vec2 aTexCoord;",
                                                    "",
                                                    "out vec2 vTexCoord;",
                                                    "",
                                                    "void main()",
                                                    "{",
                                                    "   vTexCoord = aTexCoord;",
                                                    "",
                                                    "   gl_Position = vec4(aTexCoord * 2.0 - 1.0, 0.0, 1.0);",
                                                    "}",
                                                });
    return s_text;
}

constexpr const char* COLOUR_LOD = "    gl_FragColor = texture2DLodCompat(uColourTexture, vTexCoord, 0.0);";
constexpr const char* DEPTH_LOD = "    gl_FragDepth = texture2DLodCompat(uDepthTexture, vTexCoord, 0.0).r;";
constexpr const char* MS_COLOUR =
    "   gl_FragColor = texelFetch(uColourTexture, ivec2(vTexCoord * vec2(textureSize(uColourTexture))), 0);";
constexpr const char* MS_DEPTH =
    "   gl_FragDepth = texelFetch(uDepthTexture, ivec2(vTexCoord * vec2(textureSize(uDepthTexture))), 0).r;";

std::string Fragment(uint32_t width, std::initializer_list<const char*> lines)
{
    return Lines(width, {"in vec2 vTexCoord;", ""}) + Lines(width, lines);
}

std::string MSDownsampleLines(uint32_t width)
{
    return Lines(width, {
                            "   highp float result = 0.0;",
                            "   highp vec4 depths = vec4(0.0);",
                            "   ivec2 intTexCoord = ivec2(vTexCoord * uViewportLookupScale.xy);",
                            "   depths.x = texelFetch(uDepthTexture, intTexCoord + ivec2(-1, -1), 0).r;",
                            "   depths.y = texelFetch(uDepthTexture, intTexCoord + ivec2(-1, 1), 0).r;",
                            "   depths.z = texelFetch(uDepthTexture, intTexCoord + ivec2(1, -1), 0).r;",
                            "   depths.w = texelFetch(uDepthTexture, intTexCoord, 0).r;",
                            "   result = max(depths.x, max(depths.y, max(depths.z, depths.w)));",
                            "",
                            "   gl_FragDepth = result;",
                        });
}

std::string GatherDownsampleLines(uint32_t width)
{
    return Lines(width, {
                            "   highp float result = 0.0;",
                            "   highp vec4 depths = textureGatherCompat(uDepthTexture, vTexCoord, "
                            "uViewportLookupScale.zw);",
                            "   result = max(depths.x, max(depths.y, max(depths.z, depths.w)));",
                            "   gl_FragDepth = result;",
                        });
}

const std::array<std::string, RenderTargetResolver::NUM_PROGRAMS>& FragmentSources()
{
    static const std::array<std::string, RenderTargetResolver::NUM_PROGRAMS> s_sources = {
        // Colour and depth copy.
        Fragment(71, {"uniform sampler2D uColourTexture;", "uniform highp sampler2D uDepthTexture;", "",
                      "void main()", "{", COLOUR_LOD, DEPTH_LOD, "}"}),
        // Colour copy with the maximum of four depths.
        Fragment(99, {"uniform vec4 uViewportLookupScale;", "uniform sampler2D uColourTexture;",
                      "uniform highp sampler2D uDepthTexture;", "", "void main()", "{",
                      "   gl_FragColor = texture2DLodCompat(uColourTexture, vTexCoord, 0.0);", ""}) +
            GatherDownsampleLines(99) + Lines(99, {"}"}),
        // Colour copy.
        Fragment(71, {"uniform sampler2D uColourTexture;", "", "void main()", "{", COLOUR_LOD, "}"}),
        // Depth copy.
        Fragment(75, {"uniform highp sampler2D uDepthTexture;", "", "void main()", "{", DEPTH_LOD, "}"}),
        // The maximum of four depths.
        Fragment(99, {"uniform vec4 uViewportLookupScale;", "uniform highp sampler2D uDepthTexture;", "",
                      "void main()", "{"}) +
            GatherDownsampleLines(99) + Lines(99, {"}"}),
        // Multisampled colour and depth copy.
        Fragment(103, {"uniform sampler2DMS uColourTexture;", "uniform highp sampler2DMS uDepthTexture;", "",
                       "void main()", "{", MS_COLOUR, MS_DEPTH, "}"}),
        // Multisampled colour copy with the maximum of four depths.
        Fragment(103, {"uniform vec4 uViewportLookupScale;", "", "uniform sampler2DMS uColourTexture;",
                       "uniform highp sampler2DMS uDepthTexture;", "", "void main()", "{", MS_COLOUR, ""}) +
            MSDownsampleLines(103) + Lines(103, {"}"}),
        // Multisampled colour copy.
        Fragment(71, {"uniform sampler2DMS uColourTexture;", "", "void main()", "{", MS_COLOUR, "}"}),
        // Multisampled depth copy.
        Fragment(71, {"uniform highp sampler2DMS uDepthTexture;", "", "void main()", "{", MS_DEPTH, "}"}),
        // Multisampled maximum of four depths.
        Fragment(87, {"uniform vec4 uViewportLookupScale;", "", "uniform highp sampler2DMS uDepthTexture;", "",
                      "void main()", "{"}) +
            MSDownsampleLines(87) + Lines(87, {"}"}),
    };
    return s_sources;
}

constexpr VertexElementDesc COPY_ELEMENTS[] = {
    {0, "aTexCoord", SHADER_INPUT_FORMAT_FLOAT2, 0, 5, 0, 0},
};

// Texture coordinates of the quad in triangle-strip order; the vertex
// stage maps (u, v) to the clip position (2u - 1, 2v - 1).
constexpr float QUAD_TEXCOORDS[8] = {0.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 1.0f, 0.0f};

bool IsMultisampled(const render::Texture* pTexture)
{
    return pTexture != nullptr && pTexture->GetDesc().m_SampleCount >= 2;
}

} // namespace

RenderTargetResolver::RenderTargetResolver()
    : m_programs{{ShaderProgram("textureColourDepthCopyShader"), ShaderProgram("textureColourDepthDownsampleCopyShader"),
                  ShaderProgram("textureColourCopyShader"), ShaderProgram("textureDepthCopyShader"),
                  ShaderProgram("textureDepthDownsampleCopyShader"), ShaderProgram("textureColourDepthMSCopyShader"),
                  ShaderProgram("textureColourDepthDownsampleMSCopyShader"), ShaderProgram("textureColourMSCopyShader"),
                  ShaderProgram("textureDepthMSCopyShader"), ShaderProgram("textureDepthDownsampleMSCopyShader")}}
{
}

RenderTargetResolver::~RenderTargetResolver() = default;

const char* RenderTargetResolver::GetVertexSource()
{
    return VertexSource().c_str();
}

const char* RenderTargetResolver::GetFragmentSource(Program program)
{
    ZUN_ASSERT(program < NUM_PROGRAMS);
    return FragmentSources()[program].c_str();
}

bool RenderTargetResolver::CreateProgram(Program program)
{
    const vmk::string vertex = ShaderUtils::WriteShaderPreamble(GL_VERTEX_SHADER, ShaderPrecisions{2, 2, 1, 1, 1});
    const vmk::string pixel = ShaderUtils::WriteShaderPreamble(GL_FRAGMENT_SHADER, ShaderPrecisions{1, 1, 1, 1, 1});
    const std::string vertexText = std::string(vertex.c_str()) + VertexSource();
    const std::string pixelText = std::string(pixel.c_str()) + FragmentSources()[program];
    return m_programs[program].Create(vertexText.c_str(), pixelText.c_str(), COPY_ELEMENTS, 1,
                                      SHADER_THREAD_SAFE_CACHE);
}

bool RenderTargetResolver::CreatePrograms()
{
    bool result = m_quad.Create(sizeof(QUAD_TEXCOORDS), 0, QUAD_TEXCOORDS);
    result = CreateProgram(COLOUR_COPY) && result;
    const RenderDeviceCaps& caps = RenderDevice::Instance().GetDeviceCaps();
    if (caps.m_FragDepth) {
        for (Program program : {COLOUR_DEPTH_COPY, COLOUR_DEPTH_DOWNSAMPLE_COPY, DEPTH_COPY, DEPTH_DOWNSAMPLE_COPY}) {
            result = CreateProgram(program) && result;
        }
    }
    if (caps.m_MultisampleTextures) {
        for (uint32_t program = COLOUR_DEPTH_MS_COPY; program <= DEPTH_DOWNSAMPLE_MS_COPY; ++program) {
            result = CreateProgram(static_cast<Program>(program)) && result;
        }
    }
    return result;
}

void RenderTargetResolver::ReleasePrograms()
{
    m_inputAssembler.Clear();
    m_quad.Destroy();
    for (uint32_t program = COLOUR_DEPTH_MS_COPY; program <= DEPTH_DOWNSAMPLE_MS_COPY; ++program) {
        m_programs[program].Destroy();
    }
    for (uint32_t program = COLOUR_DEPTH_COPY; program <= DEPTH_DOWNSAMPLE_COPY; ++program) {
        m_programs[program].Destroy();
    }
}

RenderTargetResolver::Program RenderTargetResolver::SelectProgram(uint32_t mask, bool colourMultisampled,
                                                                  bool depthMultisampled, bool hasColour,
                                                                  bool hasDepth, bool downsample)
{
    const bool colour = (mask & GL_COLOR_BUFFER_BIT) != 0;
    const bool depth = (mask & GL_DEPTH_BUFFER_BIT) != 0;
    if (colour && depth) {
        if (hasColour && hasDepth && colourMultisampled && depthMultisampled) {
            return downsample ? COLOUR_DEPTH_DOWNSAMPLE_MS_COPY : COLOUR_DEPTH_MS_COPY;
        }
        return downsample ? COLOUR_DEPTH_DOWNSAMPLE_COPY : COLOUR_DEPTH_COPY;
    }
    if (depth) {
        if (hasDepth && depthMultisampled) {
            return downsample ? DEPTH_DOWNSAMPLE_MS_COPY : DEPTH_MS_COPY;
        }
        return downsample ? DEPTH_DOWNSAMPLE_COPY : DEPTH_COPY;
    }
    if (colour) {
        return hasColour && colourMultisampled ? COLOUR_MS_COPY : COLOUR_COPY;
    }
    ZUN_FAIL("Attempting to resolve unsupported texture format");
}

void RenderTargetResolver::Resolve(ImmediateRenderContext& context, RenderTargets* pDestination, uint32_t mask,
                                   uint32_t width, uint32_t height)
{
    RenderTargets* pSource = context.GetStateCache().m_pRenderTargets;
    ZUN_ASSERT(pSource != nullptr);
    render::Texture* pSourceDepth = pSource->GetDepthStencilTargetTexture();
    render::Texture* pSourceColour =
        pSource->GetColourTargetTextures().empty() ? nullptr : pSource->GetColourTargetTextures()[0];
    const bool downsample = pSourceDepth != nullptr &&
                            (pSourceDepth->GetDesc().m_Width > width || pSourceDepth->GetDesc().m_Height > height);
    const Program program = SelectProgram(mask, IsMultisampled(pSourceColour), IsMultisampled(pSourceDepth),
                                          pSourceColour != nullptr, pSourceDepth != nullptr, downsample);
    ShaderProgram& shader = m_programs[program];
    if (shader.GetLinkState() != ShaderProgramLinkState::READY) {
        ZUN_FAIL("Attempting to resolve unsupported texture format");
    }

    const CommonRenderStates& states = CommonRenderStates::Instance();
    DrawCallState drawCallState;
    RenderPipelineState& pipeline = drawCallState.GetRenderPipelineState();
    pipeline.m_pRasterState = &states.GetRasterState(CommonRenderStates::RASTER_DEFAULT);
    pipeline.m_pBlendState = &states.GetBlendState(CommonRenderStates::BLEND_DEFAULT);
    pipeline.m_pShaderProgram = &shader;
    OutputMergerState& outputMerger = drawCallState.GetOutputMergerState();
    Viewport viewport;
    viewport.m_Width = static_cast<int32_t>(width);
    viewport.m_Height = static_cast<int32_t>(height);
    viewport.m_MinDepth = 0.0f;
    viewport.m_MaxDepth = 1.0f;
    outputMerger.m_Viewports.assign(1, viewport);
    outputMerger.SetRenderTargets(pDestination);

    if ((mask & GL_DEPTH_BUFFER_BIT) != 0 && pSourceDepth != nullptr && pSourceDepth->IsCreated()) {
        const int32_t scale = shader.GetUniformLocation("uViewportLookupScale");
        if (scale != -1) {
            const auto depthWidth = static_cast<float>(pSourceDepth->GetDesc().m_Width);
            const auto depthHeight = static_cast<float>(pSourceDepth->GetDesc().m_Height);
            shader.SetVector4Components(scale, depthWidth, depthHeight, 1.0f / depthWidth, 1.0f / depthHeight);
        }
        pipeline.AddTextureSampler(1, pSourceDepth, shader.GetUniformLocation("uDepthTexture"),
                                   &states.GetSamplerState(CommonRenderStates::SAMPLER_POINT_CLAMP));
        pipeline.m_pDepthStencilState = &states.GetDepthStencilState(CommonRenderStates::DEPTH_STENCIL_ALWAYS);
        outputMerger.m_ClearFlags = CLEAR_DEPTH;
        const render::Texture* pDestinationDepth =
            pDestination != nullptr ? pDestination->GetDepthStencilTargetTexture() : nullptr;
        if (pDestinationDepth != nullptr && pDestinationDepth->GetDesc().m_Format == render::FORMAT_D24S8) {
            outputMerger.m_ClearFlags |= CLEAR_STENCIL;
        }
        outputMerger.m_ClearDepth = 1.0f;
        outputMerger.m_ClearStencil = 0;
    } else {
        pipeline.m_pDepthStencilState = &states.GetDepthStencilState(CommonRenderStates::DEPTH_STENCIL_DISABLED);
    }
    if ((mask & GL_COLOR_BUFFER_BIT) != 0 && pSourceColour != nullptr && pSourceColour->IsCreated()) {
        pipeline.AddTextureSampler(0, pSourceColour, shader.GetUniformLocation("uColourTexture"),
                                   &states.GetSamplerState(CommonRenderStates::SAMPLER_LINEAR_CLAMP));
    }
    m_inputAssembler.SetVertexBuffer(&shader.GetVertexDeclaration(), &m_quad);
    drawCallState.SetInputAssemblerState(&m_inputAssembler);
    context.DrawArrays(drawCallState, GL_TRIANGLE_STRIP, 0, 4);
}

} // namespace zun
