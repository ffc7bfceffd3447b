#include "libs/tidemark/etrendercore/KVRFrameCompositor.h"

#include "libs/hal/render/BlendState.h"
#include "libs/hal/render/CommonRenderStates.h"
#include "libs/hal/render/DrawCallState.h"
#include "libs/hal/render/HALTextures.h"
#include "libs/hal/render/PooledBuffer.h"
#include "libs/hal/render/RasterState.h"
#include "libs/hal/render/RenderContext.h"
#include "libs/hal/render/RenderDevice.h"
#include "libs/hal/render/RenderStateValues.h"
#include "libs/hal/render/SamplerState.h"
#include "libs/hal/render/ShaderProgram.h"
#include "libs/hal/render/ShaderUtils.h"
#include "libs/hal/render/Texture2D.h"
#include "libs/image/RGBAImage.h"
#include "libs/tidemark/etrendercore/KVRRenderer.h"
#include "libs/tidemark/etrendercore/ShaderSourceProvider.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace zun::tidemark {

namespace {

struct KVRSceneVertex {
    float m_position[4];
    float m_colour[4];
    float m_texCoord[4];
};

struct KVRCanvasVertex {
    float m_position[2];
    float m_texCoord[2];
};

constexpr VertexElementDesc KVR_SCENE_ELEMENTS[] = {
    {0, "aPosition", SHADER_INPUT_FORMAT_FLOAT4, 0, VERTEX_USAGE_POSITION, 0, 1},
    {0, "aColour", SHADER_INPUT_FORMAT_FLOAT4, 0, VERTEX_USAGE_COLOUR, 0, 2},
    {0, "aTexCoord", SHADER_INPUT_FORMAT_FLOAT4, 0, VERTEX_USAGE_TEXCOORD, 0, 3},
};

constexpr VertexElementDesc KVR_CANVAS_ELEMENTS[] = {
    {0, "aPosition", SHADER_INPUT_FORMAT_FLOAT2, 0, VERTEX_USAGE_POSITION, 0, 1},
    {0, "aTexCoord", SHADER_INPUT_FORMAT_FLOAT2, 0, VERTEX_USAGE_TEXCOORD, 0, 2},
};

std::string KVRStageText(uint32_t stage, int32_t source)
{
    const char* pSource = ShaderSourceProvider::Instance().GetSource(source);
    if (pSource == nullptr) {
        return {};
    }
    return std::string(ShaderUtils::WriteShaderPreamble(stage, {}).c_str()) + pSource;
}

uint64_t KVRMicroseconds(std::chrono::steady_clock::time_point from, std::chrono::steady_clock::time_point to)
{
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(to - from).count());
}

// What a drawn frame left in the drawable, besides its UI pixels and
// scene: a frame with the same of these and nothing new draws the same.
struct KVRShownFrame {
    uint64_t m_frameNumber = 0;
    int32_t m_drawableWidth = 0;
    int32_t m_drawableHeight = 0;
    int32_t m_canvasOffsetX = 0;
    int32_t m_canvasOffsetY = 0;
    int32_t m_screenWidth = 0;
    int32_t m_screenHeight = 0;
    int32_t m_uiWidth = 0;
    int32_t m_uiHeight = 0;
    int32_t m_uiQuality = 0;
    int32_t m_fogDistance = 0;
    float m_fogIntensity = 0.0f;
    uint8_t m_skyboxColour[4] = {0, 0, 0, 0};
    bool m_skyboxEnabled = false;
    bool m_uiVisible = false;
    bool m_hasUi = false;

    static KVRShownFrame Of(const ETFrameData& frame, const ETFrameContent& content, int32_t width, int32_t height)
    {
        KVRShownFrame shown;
        shown.m_frameNumber = frame.m_frameNumber;
        shown.m_drawableWidth = width;
        shown.m_drawableHeight = height;
        shown.m_canvasOffsetX = frame.m_canvasOffsetX;
        shown.m_canvasOffsetY = frame.m_canvasOffsetY;
        shown.m_screenWidth = frame.m_screenWidth;
        shown.m_screenHeight = frame.m_screenHeight;
        shown.m_uiWidth = content.m_uiWidth;
        shown.m_uiHeight = content.m_uiHeight;
        shown.m_uiQuality = frame.m_uiQuality;
        shown.m_fogDistance = frame.m_fogDistance;
        shown.m_fogIntensity = frame.m_fogIntensity;
        std::copy(std::begin(frame.m_skyboxColour), std::end(frame.m_skyboxColour), shown.m_skyboxColour);
        shown.m_skyboxEnabled = frame.m_skyboxEnabled;
        shown.m_uiVisible = frame.m_uiVisible;
        shown.m_hasUi = static_cast<bool>(content.m_uiPixels);
        return shown;
    }
    // All but the frame number.
    bool SameLook(const KVRShownFrame& other) const
    {
        return m_drawableWidth == other.m_drawableWidth && m_drawableHeight == other.m_drawableHeight &&
               m_canvasOffsetX == other.m_canvasOffsetX && m_canvasOffsetY == other.m_canvasOffsetY &&
               m_screenWidth == other.m_screenWidth && m_screenHeight == other.m_screenHeight &&
               m_uiWidth == other.m_uiWidth && m_uiHeight == other.m_uiHeight && m_uiQuality == other.m_uiQuality &&
               m_fogDistance == other.m_fogDistance && m_fogIntensity == other.m_fogIntensity &&
               std::equal(std::begin(m_skyboxColour), std::end(m_skyboxColour), std::begin(other.m_skyboxColour)) &&
               m_skyboxEnabled == other.m_skyboxEnabled && m_uiVisible == other.m_uiVisible &&
               m_hasUi == other.m_hasUi;
    }
};

} // namespace

void KVRApplyCanvasAlphaRule(const uint32_t* pPixels, uint32_t* pOut, size_t count)
{
    // Four pixels at a time in vector lanes (the compiler's vector types,
    // so any target's vector unit takes them); a lane comparison gives all
    // ones where it holds.
    using Lanes = uint32_t __attribute__((vector_size(16)));
    constexpr size_t LANES = sizeof(Lanes) / sizeof(uint32_t);
    size_t i = 0;
    for (; i + LANES <= count; i += LANES) {
        Lanes pixels;
        std::memcpy(&pixels, pPixels + i, sizeof(pixels));
        const Lanes palette = reinterpret_cast<Lanes>(pixels != 0) & reinterpret_cast<Lanes>((pixels >> 24) == 0);
        pixels |= palette & 0xFF000000u;
        std::memcpy(pOut + i, &pixels, sizeof(pixels));
    }
    for (; i < count; ++i) {
        const uint32_t pixel = pPixels[i];
        pOut[i] = pixel | (pixel != 0 && pixel <= 0x00FFFFFFu ? 0xFF000000u : 0u);
    }
}

struct KVRFrameCompositor::Resources {
    ShaderProgram m_sceneProgram{"KVRScene"};
    ShaderProgram m_canvasProgram{"KVRCanvas"};
    BlendState m_blend{BlendStateDesc::AlphaOver()};
    // Alpha over black without reading the target: the colour weighted by
    // the source's alpha (what black adds is 0), the target's alpha kept.
    BlendState m_blendOverBlack{[] {
        BlendStateDesc desc = BlendStateDesc::AlphaOver();
        RenderTargetBlendDesc& target = desc.m_RenderTargetBlend[0];
        target.m_DestBlend = BLEND_ZERO;
        target.m_SrcBlendAlpha = BLEND_ZERO;
        target.m_DestBlendAlpha = BLEND_ONE;
        return desc;
    }()};
    RasterState m_noCulling{RasterStateDesc::NoCulling()};
    SamplerState m_textureSampler{render::GetHALSamplerDesc(false, true)};
    SamplerState m_canvasNearest{render::GetHALSamplerDesc(false, false)};
    SamplerState m_canvasFiltered{render::GetHALSamplerDesc(true, false)};
    DynamicBuffer m_sceneBuffer;
    DynamicBuffer m_canvasBuffer;
    std::unique_ptr<render::Texture2D> m_canvas;
    int32_t m_canvasWidth = 0;
    int32_t m_canvasHeight = 0;
    struct SceneTexture {
        std::unique_ptr<render::Texture2D> m_texture;
        int32_t m_size = 0;
    };
    std::map<int32_t, SceneTexture> m_textures;
    uint64_t m_textureBytes = 0;
    std::vector<KVRSceneVertex> m_vertices;
    std::vector<uint32_t> m_texelScratch;
    std::vector<uint32_t> m_canvasTexels;
    // The frame drawn last, while the drawable holds it (no scene).
    KVRShownFrame m_shown;
    bool m_shownValid = false;
};

KVRFrameCompositor::KVRFrameCompositor() = default;
KVRFrameCompositor::~KVRFrameCompositor() = default;

bool KVRFrameCompositor::Create()
{
    auto pResources = std::make_unique<Resources>();
    const std::string sceneVertex = KVRStageText(SHADER_STAGE_VERTEX, ShaderSourceProvider::SCENE_VERTEX);
    const std::string scenePixel = KVRStageText(SHADER_STAGE_PIXEL, ShaderSourceProvider::SCENE_PIXEL);
    const std::string canvasVertex = KVRStageText(SHADER_STAGE_VERTEX, ShaderSourceProvider::CANVAS_VERTEX);
    const std::string canvasPixel = KVRStageText(SHADER_STAGE_PIXEL, ShaderSourceProvider::CANVAS_PIXEL);
    if (sceneVertex.empty() || scenePixel.empty() || canvasVertex.empty() || canvasPixel.empty()) {
        return false;
    }
    if (!pResources->m_sceneProgram.Create(sceneVertex.c_str(), scenePixel.c_str(), KVR_SCENE_ELEMENTS, 3, 0) ||
        !pResources->m_canvasProgram.Create(canvasVertex.c_str(), canvasPixel.c_str(), KVR_CANVAS_ELEMENTS, 2, 0)) {
        return false;
    }
    m_pResources = std::move(pResources);
    return true;
}

uint32_t KVRFrameCompositor::GetTextureCount() const
{
    return m_pResources ? static_cast<uint32_t>(m_pResources->m_textures.size()) : 0;
}

bool KVRFrameCompositor::Draw(const ETFrameData& frame, ETFrameContent& content, bool redraw)
{
    if (!m_pResources) {
        content.m_textureUpdates.clear();
        return false;
    }
    Resources& r = *m_pResources;
    RenderContext& context = *RenderDevice::Instance().GetRenderThreadRenderContext();
    const bool hasScene = !content.m_uiOnly && !content.m_triangles.empty();
    const bool hasCanvas = content.m_uiPixels && content.m_uiWidth > 0 && content.m_uiHeight > 0 &&
                           content.m_uiPixels->size() >= uint64_t(content.m_uiWidth) * uint64_t(content.m_uiHeight);
    // Only the areas the frame changed are uploaded and drawn again when the
    // drawable still shows the frame before it, whole: the frame that
    // follows the one drawn last, with the same look, no scene in either, and
    // its canvas texture in place.
    bool partial = false;
    {
        const RenderContextDesc& desc = context.GetDesc();
        const KVRShownFrame shown = KVRShownFrame::Of(frame, content, static_cast<int32_t>(desc.m_Width),
                                                      static_cast<int32_t>(desc.m_Height));
        const bool follows = !redraw && r.m_shownValid && !hasScene && content.m_textureUpdates.empty() &&
                             frame.m_frameNumber == r.m_shown.m_frameNumber + 1 && shown.SameLook(r.m_shown);
        // The window system keeps showing the frame drawn last: drawing the
        // same again would only cost the upload, the blend and the present.
        if (follows && content.m_uiUnchanged) {
            r.m_shown.m_frameNumber = frame.m_frameNumber;
            return false;
        }
        partial = follows && content.m_uiChangesKnown && hasCanvas && frame.m_uiVisible && r.m_canvas &&
                  r.m_canvasWidth == content.m_uiWidth && r.m_canvasHeight == content.m_uiHeight &&
                  context.KeepsDrawableAfterPresent();
        r.m_shown = shown;
        r.m_shownValid = !hasScene;
    }
    const auto start = std::chrono::steady_clock::now();
    KVRRendererStatistics statistics;

    // Textures first: the scene of this frame may map them.
    for (ETTextureUpdate& update : content.m_textureUpdates) {
        const int32_t size = update.m_size;
        if (update.m_texture < 0 || size <= 0 || update.m_texels.size() != size_t(size) * size_t(size)) {
            continue;
        }
        // Holes stay 0; every other texel is opaque (a texel without alpha
        // byte is a palette colour).
        r.m_texelScratch.resize(update.m_texels.size());
        std::transform(update.m_texels.begin(), update.m_texels.end(), r.m_texelScratch.begin(),
                       [](uint32_t texel) { return texel != 0 ? texel | 0xFF000000u : 0u; });
        Resources::SceneTexture& entry = r.m_textures[update.m_texture];
        if (entry.m_texture && entry.m_size == size) {
            entry.m_texture->UpdateSubImage(0, 0, 0, uint32_t(size), uint32_t(size), render::FORMAT_RGBA8,
                                            r.m_texelScratch.data());
        } else {
            if (entry.m_texture) {
                r.m_textureBytes -= uint64_t(entry.m_size) * uint64_t(entry.m_size) * 4;
            }
            entry.m_texture = std::make_unique<render::Texture2D>("KVRSceneTexture");
            entry.m_size = size;
            if (!render::CreateHALTexture2D(*entry.m_texture, uint32_t(size), uint32_t(size), r.m_texelScratch.data(),
                                            1, uint64_t(size) * uint64_t(size) * 4, false, false, true,
                                            render::HAL_FORMAT_RGBA8)) {
                r.m_textures.erase(update.m_texture);
                continue;
            }
            r.m_textureBytes += uint64_t(size) * uint64_t(size) * 4;
        }
        ++statistics.m_textureUploads;
    }
    content.m_textureUpdates.clear();

    const RenderContextDesc& desc = context.GetDesc();
    const int32_t drawableWidth = static_cast<int32_t>(desc.m_Width);
    const int32_t drawableHeight = static_cast<int32_t>(desc.m_Height);
    if (drawableWidth <= 0 || drawableHeight <= 0) {
        r.m_shownValid = false;
        return false;
    }
    const float screenWidth = float(frame.m_screenWidth > 0 ? frame.m_screenWidth : drawableWidth);
    const float screenHeight = float(frame.m_screenHeight > 0 ? frame.m_screenHeight : drawableHeight);
    const float canvasWidth = hasCanvas ? float(content.m_uiWidth) : screenWidth;
    const float canvasHeight = hasCanvas ? float(content.m_uiHeight) : screenHeight;
    const float scaleX = screenWidth / canvasWidth;
    const float scaleY = screenHeight / canvasHeight;
    const float offsetX = float(frame.m_canvasOffsetX);
    const float offsetY = float(frame.m_canvasOffsetY);
    // At one drawable pixel a texel, filtering samples every texel at its
    // centre, which gives the texel itself: nearest texels draw the same
    // picture, and a software rasteriser draws them for about a third less.
    const bool filtered = frame.m_uiQuality > 0 && (scaleX != 1.0f || scaleY != 1.0f);
    // Canvas pixels to clip space.
    auto toClipX = [&](float x) { return 2.0f * (offsetX + x * scaleX) / float(drawableWidth) - 1.0f; };
    auto toClipY = [&](float y) { return 1.0f - 2.0f * (offsetY + y * scaleY) / float(drawableHeight); };

    Viewport viewport;
    viewport.m_Width = drawableWidth;
    viewport.m_Height = drawableHeight;
    context.SetRenderTargets(nullptr);
    context.SetViewports(&viewport, 1);
    const float sky = frame.m_skyboxEnabled ? 1.0f / 255.0f : 0.0f;
    const Vector4 clear(frame.m_skyboxColour[0] * sky, frame.m_skyboxColour[1] * sky, frame.m_skyboxColour[2] * sky,
                        frame.m_skyboxEnabled ? frame.m_skyboxColour[3] / 255.0f : 1.0f);
    const DepthStencilState& noDepth =
        CommonRenderStates::Instance().GetDepthStencilState(CommonRenderStates::DEPTH_STENCIL_DISABLED);
    // The canvas quad over the whole canvas, drawn only inside `pScissor`
    // when given (drawable pixels, counted from the bottom), blended by
    // `blend`.
    const auto drawCanvas = [&](const ScissorRect* pScissor, BlendState& blend) {
        if (!r.m_canvas) {
            return;
        }
        const float x0 = toClipX(0.0f);
        const float x1 = toClipX(canvasWidth);
        const float y0 = toClipY(0.0f);
        const float y1 = toClipY(canvasHeight);
        const KVRCanvasVertex quad[6] = {
            {{x0, y0}, {0.0f, 0.0f}}, {{x1, y0}, {1.0f, 0.0f}}, {{x0, y1}, {0.0f, 1.0f}},
            {{x0, y1}, {0.0f, 1.0f}}, {{x1, y0}, {1.0f, 0.0f}}, {{x1, y1}, {1.0f, 1.0f}},
        };
        r.m_canvasBuffer.Next(context);
        if (!r.m_canvasBuffer.SetData(quad, sizeof(quad))) {
            return;
        }
        ShaderProgram& program = r.m_canvasProgram;
        program.Bind(context);
        DrawCallState state;
        RenderPipelineState& pipeline = state.GetRenderPipelineState();
        pipeline.m_pShaderProgram = &program;
        pipeline.m_pBlendState = &blend;
        pipeline.m_pRasterState = &r.m_noCulling;
        pipeline.m_pDepthStencilState = &noDepth;
        pipeline.AddTextureSampler(0, r.m_canvas.get(), program.GetUniformLocation("uCanvas"),
                                   filtered ? &r.m_canvasFiltered : &r.m_canvasNearest);
        OutputMergerState& output = state.GetOutputMergerState();
        output.SetRenderTargets(nullptr);
        output.m_Viewports.assign(1, viewport);
        if (pScissor != nullptr) {
            output.m_ScissorRects.assign(1, *pScissor);
        }
        state.GetInputAssemblerState().SetVertexBuffer(&program.GetVertexDeclaration(),
                                                       &r.m_canvasBuffer.GetCurrent());
        context.Draw(state, PRIMITIVE_TRIANGLES, 0, 6);
    };
    if (partial) {
        // The changed areas' texels, packed a rectangle at a time.
        const size_t canvasStride = size_t(content.m_uiWidth);
        const uint32_t* pPixels = content.m_uiPixels->data();
        uint64_t uploaded = 0;
        for (const ETCanvasRect& rect : content.m_uiChanges) {
            const int32_t left = std::clamp(rect.m_left, 0, content.m_uiWidth);
            const int32_t right = std::clamp(rect.m_right, left, content.m_uiWidth);
            const int32_t top = std::clamp(rect.m_top, 0, content.m_uiHeight);
            const int32_t bottom = std::clamp(rect.m_bottom, top, content.m_uiHeight);
            const size_t width = size_t(right - left);
            if (width == 0 || bottom == top) {
                continue;
            }
            r.m_canvasTexels.resize(width * size_t(bottom - top));
            for (int32_t y = top; y < bottom; ++y) {
                KVRApplyCanvasAlphaRule(pPixels + size_t(y) * canvasStride + size_t(left),
                                        r.m_canvasTexels.data() + size_t(y - top) * width, width);
            }
            r.m_canvas->UpdateSubImage(0, uint32_t(left), uint32_t(top), uint32_t(width), uint32_t(bottom - top),
                                       render::FORMAT_RGBA8, r.m_canvasTexels.data());
            uploaded += uint64_t(width) * uint64_t(bottom - top);
        }
        // Then the same areas of the drawable, cleared and drawn again. A
        // filtered canvas reads a texel's neighbours, and the edges round:
        // a texel and a pixel more on every side (drawn again, they come out
        // as they were). Over opaque black (no sky box) the blend adds
        // nothing of the cleared colour and leaves its alpha of 1, which
        // every pixel of the frame before has: the canvas is drawn by its
        // alpha alone, without reading the drawable, and nothing is cleared.
        const int32_t texelMargin = filtered ? 1 : 0;
        const bool overBlack = clear.x == 0.0f && clear.y == 0.0f && clear.z == 0.0f && clear.w == 1.0f;
        for (const ETCanvasRect& rect : content.m_uiChanges) {
            const float left = offsetX + float(rect.m_left - texelMargin) * scaleX;
            const float right = offsetX + float(rect.m_right + texelMargin) * scaleX;
            const float top = offsetY + float(rect.m_top - texelMargin) * scaleY;
            const float bottom = offsetY + float(rect.m_bottom + texelMargin) * scaleY;
            const int32_t x0 = std::clamp(int32_t(std::floor(left)) - 1, 0, drawableWidth);
            const int32_t x1 = std::clamp(int32_t(std::ceil(right)) + 1, x0, drawableWidth);
            const int32_t y0 = std::clamp(int32_t(std::floor(top)) - 1, 0, drawableHeight);
            const int32_t y1 = std::clamp(int32_t(std::ceil(bottom)) + 1, y0, drawableHeight);
            if (x1 == x0 || y1 == y0) {
                continue;
            }
            ScissorRect scissor;
            scissor.m_X = x0;
            scissor.m_Y = drawableHeight - y1;
            scissor.m_Width = x1 - x0;
            scissor.m_Height = y1 - y0;
            if (overBlack) {
                drawCanvas(&scissor, r.m_blendOverBlack);
                continue;
            }
            context.SetScissorRect(&scissor);
            context.ClearColour(&clear, 1);
            drawCanvas(&scissor, r.m_blend);
        }
        const auto end = std::chrono::steady_clock::now();
        statistics.m_phaseSums[2] = KVRMicroseconds(start, end);
        statistics.m_presentMicroseconds = statistics.m_phaseSums[2];
        statistics.m_canvasPixelsUploaded = uploaded;
        statistics.m_memoryInUse = r.m_textureBytes + uint64_t(r.m_canvasWidth) * uint64_t(r.m_canvasHeight) * 4;
        KVRRenderer::Instance().RecordFrame(statistics);
        return true;
    }
    // A scissor a scene's clip left would keep the clear from the edges.
    context.SetScissorRect(nullptr);
    context.ClearColour(&clear, 1);
    const auto prepared = std::chrono::steady_clock::now();

    if (!content.m_uiOnly && !content.m_triangles.empty()) {
        r.m_vertices.clear();
        r.m_vertices.reserve(content.m_triangles.size() * 3);
        for (const ETSceneTriangle& record : content.m_triangles) {
            const RasterTriangle& triangle = record.m_triangle;
            int32_t textureSize = 0;
            if (triangle.m_texture >= 0) {
                auto found = r.m_textures.find(triangle.m_texture);
                textureSize = found != r.m_textures.end() ? found->second.m_size : 0;
            }
            // A corner at or behind the eye makes the mapping affine, as in
            // software.
            const bool perspective = triangle.m_corners[0].m_depth > 0 && triangle.m_corners[1].m_depth > 0 &&
                                     triangle.m_corners[2].m_depth > 0;
            const float opacity = record.m_blending ? triangle.m_opacity / 255.0f : 1.0f;
            for (const RasterVertex& corner : triangle.m_corners) {
                const float w = perspective ? float(corner.m_depth) : 1.0f;
                KVRSceneVertex& vertex = r.m_vertices.emplace_back();
                vertex.m_position[0] = toClipX(float(corner.m_x)) * w;
                vertex.m_position[1] = toClipY(float(corner.m_y)) * w;
                vertex.m_position[2] = 0.0f;
                vertex.m_position[3] = w;
                vertex.m_colour[0] = float((corner.m_colour >> 16) & 0xFF) / 255.0f * w;
                vertex.m_colour[1] = float((corner.m_colour >> 8) & 0xFF) / 255.0f * w;
                vertex.m_colour[2] = float(corner.m_colour & 0xFF) / 255.0f * w;
                vertex.m_colour[3] = w;
                vertex.m_texCoord[0] = textureSize > 0 ? corner.m_u / float(textureSize) : 0.0f;
                vertex.m_texCoord[1] = textureSize > 0 ? corner.m_v / float(textureSize) : 0.0f;
                vertex.m_texCoord[2] = textureSize > 0 ? 1.0f : 0.0f;
                vertex.m_texCoord[3] = opacity;
            }
        }
        r.m_sceneBuffer.Next(context);
        if (r.m_sceneBuffer.SetData(r.m_vertices.data(),
                                    static_cast<uint32_t>(r.m_vertices.size() * sizeof(KVRSceneVertex)))) {
            ShaderProgram& program = r.m_sceneProgram;
            program.Bind(context);
            const bool fog = frame.m_fogDistance > 0 && frame.m_fogIntensity > 0.0f;
            program.SetVector2("uFog", fog ? frame.m_fogIntensity : 0.0f, fog ? float(frame.m_fogDistance) : 0.0f);
            const float fogColour[3] = {frame.m_skyboxColour[0] * sky, frame.m_skyboxColour[1] * sky,
                                        frame.m_skyboxColour[2] * sky};
            program.SetVector3("uFogColour", fogColour);
            const int32_t samplerLocation = program.GetUniformLocation("uTexture");
            // Runs of one texture under one clip are one draw.
            size_t first = 0;
            const size_t count = content.m_triangles.size();
            while (first < count) {
                const ETSceneTriangle& head = content.m_triangles[first];
                auto textureOf = [&r](const ETSceneTriangle& record) -> const render::Texture2D* {
                    if (record.m_triangle.m_texture < 0) {
                        return nullptr;
                    }
                    auto found = r.m_textures.find(record.m_triangle.m_texture);
                    return found != r.m_textures.end() ? found->second.m_texture.get() : nullptr;
                };
                const render::Texture2D* pTexture = textureOf(head);
                size_t last = first + 1;
                while (last < count && textureOf(content.m_triangles[last]) == pTexture &&
                       std::equal(std::begin(head.m_clip), std::end(head.m_clip),
                                  std::begin(content.m_triangles[last].m_clip))) {
                    ++last;
                }
                DrawCallState state;
                RenderPipelineState& pipeline = state.GetRenderPipelineState();
                pipeline.m_pShaderProgram = &program;
                pipeline.m_pBlendState = &r.m_blend;
                pipeline.m_pRasterState = &r.m_noCulling;
                pipeline.m_pDepthStencilState = &noDepth;
                if (pTexture != nullptr) {
                    pipeline.AddTextureSampler(0, pTexture, samplerLocation, &r.m_textureSampler);
                }
                OutputMergerState& output = state.GetOutputMergerState();
                output.SetRenderTargets(nullptr);
                output.m_Viewports.assign(1, viewport);
                // The clip in drawable pixels, counted from the bottom.
                const int32_t left = std::clamp(int32_t(std::lround(offsetX + head.m_clip[0] * scaleX)), 0, drawableWidth);
                const int32_t right = std::clamp(int32_t(std::lround(offsetX + head.m_clip[2] * scaleX)), left, drawableWidth);
                const int32_t top = std::clamp(int32_t(std::lround(offsetY + head.m_clip[1] * scaleY)), 0, drawableHeight);
                const int32_t bottom = std::clamp(int32_t(std::lround(offsetY + head.m_clip[3] * scaleY)), top, drawableHeight);
                ScissorRect scissor;
                scissor.m_X = left;
                scissor.m_Y = drawableHeight - bottom;
                scissor.m_Width = right - left;
                scissor.m_Height = bottom - top;
                output.m_ScissorRects.assign(1, scissor);
                state.GetInputAssemblerState().SetVertexBuffer(&program.GetVertexDeclaration(),
                                                               &r.m_sceneBuffer.GetCurrent());
                context.Draw(state, PRIMITIVE_TRIANGLES, static_cast<uint32_t>(first * 3),
                             static_cast<uint32_t>((last - first) * 3));
                first = last;
            }
            statistics.m_vertexSum = r.m_vertices.size();
            statistics.m_sceneTriangles = static_cast<uint32_t>(count);
        }
    }
    const auto sceneDrawn = std::chrono::steady_clock::now();

    if (hasCanvas && frame.m_uiVisible) {
        const uint32_t width = uint32_t(content.m_uiWidth);
        const uint32_t height = uint32_t(content.m_uiHeight);
        r.m_canvasTexels.resize(size_t(width) * height);
        KVRApplyCanvasAlphaRule(content.m_uiPixels->data(), r.m_canvasTexels.data(), r.m_canvasTexels.size());
        if (!r.m_canvas || r.m_canvasWidth != content.m_uiWidth || r.m_canvasHeight != content.m_uiHeight) {
            r.m_canvas = std::make_unique<render::Texture2D>("KVRCanvas");
            r.m_canvasWidth = 0;
            r.m_canvasHeight = 0;
            if (render::CreateHALTexture2D(*r.m_canvas, width, height, r.m_canvasTexels.data(), 1,
                                           uint64_t(width) * height * 4, false, false, false,
                                           render::HAL_FORMAT_RGBA8)) {
                r.m_canvasWidth = content.m_uiWidth;
                r.m_canvasHeight = content.m_uiHeight;
            } else {
                r.m_canvas = nullptr;
            }
        } else {
            r.m_canvas->UpdateSubImage(0, 0, 0, width, height, render::FORMAT_RGBA8, r.m_canvasTexels.data());
        }
        statistics.m_canvasPixelsUploaded = uint64_t(width) * height;
        drawCanvas(nullptr, r.m_blend);
    }
    const auto end = std::chrono::steady_clock::now();
    statistics.m_phaseSums[0] = KVRMicroseconds(start, prepared);
    statistics.m_phaseSums[1] = KVRMicroseconds(prepared, sceneDrawn);
    statistics.m_phaseSums[2] = KVRMicroseconds(sceneDrawn, end);
    statistics.m_presentMicroseconds = KVRMicroseconds(start, end);
    statistics.m_memoryInUse = r.m_textureBytes + uint64_t(r.m_canvasWidth) * uint64_t(r.m_canvasHeight) * 4;
    KVRRenderer::Instance().RecordFrame(statistics);
    return true;
}

bool KVRFrameCompositor::Capture(RGBAImage& image)
{
    RenderDevice* pDevice = RenderDevice::InstancePtr();
    RenderContext* pContext = pDevice != nullptr ? pDevice->GetRenderThreadRenderContext() : nullptr;
    if (pContext == nullptr || !pContext->IsContextThread()) {
        return false;
    }
    const RenderContextDesc& desc = pContext->GetDesc();
    if (desc.m_Width == 0 || desc.m_Height == 0) {
        return false;
    }
    pContext->SetRenderTargets(nullptr);
    image.Reset(desc.m_Width, desc.m_Height);
    pContext->ReadPixels(0, 0, desc.m_Width, desc.m_Height, image.GetPixels());
    // The context counts rows from the bottom; the image from the top.
    const size_t rowBytes = size_t(desc.m_Width) * 4;
    std::vector<uint8_t> row(rowBytes);
    uint8_t* pPixels = image.GetPixels();
    for (uint32_t top = 0, bottom = desc.m_Height - 1; top < bottom; ++top, --bottom) {
        std::memcpy(row.data(), pPixels + top * rowBytes, rowBytes);
        std::memcpy(pPixels + top * rowBytes, pPixels + bottom * rowBytes, rowBytes);
        std::memcpy(pPixels + bottom * rowBytes, row.data(), rowBytes);
    }
    return true;
}

} // namespace zun::tidemark
