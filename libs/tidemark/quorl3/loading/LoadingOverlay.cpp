#include "libs/tidemark/quorl3/loading/LoadingOverlay.h"

#include "libs/constants/Language.h"
#include "libs/hal/render/CommonRenderStates.h"
#include "libs/hal/render/DrawCallState.h"
#include "libs/hal/render/HALTextures.h"
#include "libs/hal/render/PrimitiveType.h"
#include "libs/hal/render/RenderContext.h"
#include "libs/hal/render/RenderDevice.h"
#include "libs/hal/system/SystemLocale.h"
#include "libs/image/DecodePNG.h"
#include "libs/tidemark/quorl3/loading/LoadingImages.h"
#include "libs/vmk/Assert.h"

#include <cstring>
#include <span>

namespace zun::tidemark {

namespace {

constexpr float IDENTITY[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

struct Colour {
    float r, g, b, a;
};
constexpr Colour BAR_BACKGROUND{0.278f, 0.305f, 0.294f, 1.0f};
constexpr Colour BAR_FILL{1.0f, 0.75f, 0.1f, 1.0f};
constexpr Colour SHINE_CLEAR{1.0f, 0.75f, 0.1f, 0.0f};
constexpr Colour SHINE_BRIGHT{1.0f, 0.95f, 0.3f, 1.0f};

constexpr float BAR_LEFT = -0.6f;
constexpr float BAR_RIGHT = 0.6f;
constexpr float BAR_BOTTOM = -0.5f;
constexpr float BAR_TOP = -0.35f;

// The notices one after the other, sized by language id; the languages
// without a notice of their own have size 0.
struct NoticeBlock {
    vmk::vector<uint8_t> m_bytes;
    uint32_t m_sizes[Language::ENUM_SIZE] = {};
};

const NoticeBlock& GetNoticeBlock()
{
    static const NoticeBlock s_block = [] {
        NoticeBlock block;
        const std::pair<const uint8_t*, uint32_t> images[4] = {
            {loadingimages::notice_en, loadingimages::notice_en_size},
            {loadingimages::notice_de, loadingimages::notice_de_size},
            {loadingimages::notice_fr, loadingimages::notice_fr_size},
            {loadingimages::notice_pt, loadingimages::notice_pt_size},
        };
        for (int32_t id = 0; id < 4; ++id) {
            block.m_bytes.insert(block.m_bytes.end(), images[id].first, images[id].first + images[id].second);
            block.m_sizes[id] = images[id].second;
        }
        return block;
    }();
    return s_block;
}

void AddQuad(boost::container::static_vector<VertexColourVertex, LoadingOverlay::BAR_VERTICES>& vertices, float left,
             float right, const Colour& colour)
{
    const float corners[6][2] = {{left, BAR_BOTTOM}, {left, BAR_TOP},  {right, BAR_TOP},
                                 {left, BAR_BOTTOM}, {right, BAR_TOP}, {right, BAR_BOTTOM}};
    for (const auto& corner : corners) {
        vertices.push_back({corner[0], corner[1], 0.0f, colour.r, colour.g, colour.b, colour.a});
    }
}

RenderContext& MainContext()
{
    RenderContext* pContext = RenderDevice::Instance().GetRenderThreadRenderContext();
    ZUN_ASSERT(pContext != nullptr);
    return *pContext;
}

} // namespace

LoadingOverlay::LoadingOverlay(AppHost*) : m_blend(BlendStateDesc::AlphaOver()), m_noCulling(RasterStateDesc::NoCulling())
{
    CreateResources();
}

LoadingOverlay::~LoadingOverlay()
{
    ReleaseResources();
}

void LoadingOverlay::CreateResources()
{
    CreateTextureFromPng(m_splash, loadingimages::splash, loadingimages::splash_size, false);
    vmk::string code;
    GetPreferredLanguage(code);
    m_noticeLanguage = Language::FromCode(code)->id;
    const NoticeBlock& block = GetNoticeBlock();
    CreateTextureForLanguage(m_notice, block.m_bytes.data(), block.m_sizes, m_noticeLanguage);

    // Room for the whole bar: the vertices change with the progress.
    m_barBuffer.Create(BAR_VERTICES * sizeof(VertexColourVertex), BUFFER_FLAG_DYNAMIC, nullptr);
    const float shine[6][2] = {{-0.2f, -0.5f}, {-0.2f, -0.35f}, {0.2f, -0.35f},
                               {-0.2f, -0.5f}, {0.2f, -0.35f},  {0.2f, -0.5f}};
    m_shineVertices.clear();
    for (const auto& corner : shine) {
        const Colour& colour = corner[0] < 0.0f ? SHINE_CLEAR : SHINE_BRIGHT;
        m_shineVertices.push_back({corner[0], corner[1], 0.0f, colour.r, colour.g, colour.b, colour.a});
    }
    m_shineBuffer.Create(SHINE_VERTICES * sizeof(VertexColourVertex), 0, m_shineVertices.data());
}

void LoadingOverlay::ReleaseResources()
{
    // The textures go with their members.
    m_barBuffer.Destroy();
    m_shineBuffer.Destroy();
}

bool LoadingOverlay::CreateTextureFromPng(render::Texture2D& texture, const uint8_t* pPng, uint32_t length, bool flip)
{
    RGBAImage image;
    if (!DecodePNG(image, std::span<const uint8_t>(pPng, length))) {
        image.Clear();
    }
    if (flip && !image.IsEmpty()) {
        const size_t rowBytes = static_cast<size_t>(image.GetWidth()) * 4;
        vmk::vector<uint8_t> row(rowBytes);
        uint8_t* pPixels = image.GetPixels();
        for (uint32_t top = 0, bottom = image.GetHeight() - 1; top < bottom; ++top, --bottom) {
            memcpy(row.data(), pPixels + top * rowBytes, rowBytes);
            memcpy(pPixels + top * rowBytes, pPixels + bottom * rowBytes, rowBytes);
            memcpy(pPixels + bottom * rowBytes, row.data(), rowBytes);
        }
    }
    return CreateHALTexture2D(texture, image.GetWidth(), image.GetHeight(), image.GetPixels(), 1, image.GetByteSize(),
                              false, false, false, render::HAL_FORMAT_RGBA8);
}

bool LoadingOverlay::CreateTextureForLanguage(render::Texture2D& texture, const uint8_t* pBlock,
                                              const uint32_t* pSizes, int32_t languageId)
{
    if (languageId < 0 || languageId >= Language::ENUM_SIZE) {
        return false;
    }
    uint64_t offset = 0;
    for (int32_t id = 0; id < languageId; ++id) {
        offset += pSizes[id];
    }
    const uint32_t length = pSizes[languageId];
    if (length == 0) {
        return false;
    }
    return CreateTextureFromPng(texture, pBlock + offset, length, true);
}

void LoadingOverlay::GetSplashScale(uint32_t width, uint32_t height, float& sx, float& sy)
{
    if (height <= width) {
        sx = (16.0f / 9.0f) * static_cast<float>(height) / static_cast<float>(width);
        sy = 1.0f;
    } else {
        sx = 1.0f;
        sy = (9.0f / 16.0f) * static_cast<float>(width) / static_cast<float>(height);
    }
}

void LoadingOverlay::SetProgress(float percent)
{
    if (percent == m_progress) {
        return;
    }
    m_progress = percent;
    const float edge = percent * 0.012f - 0.6f;
    m_barVertices.clear();
    AddQuad(m_barVertices, BAR_LEFT, BAR_RIGHT, BAR_BACKGROUND);
    AddQuad(m_barVertices, BAR_LEFT, edge, BAR_FILL);

    const RenderContextDesc& desc = MainContext().GetDesc();
    const float width = static_cast<float>(desc.m_Width);
    const float height = static_cast<float>(desc.m_Height);
    m_clip.m_x = 0.2f * width;
    m_clip.m_y = 0.25f * height;
    m_clip.m_w = (edge * 0.5f + 0.5f) * width - 0.2f * width;
    m_clip.m_h = 0.075f * height;
}

void LoadingOverlay::Draw()
{
    RenderContext& context = MainContext();
    const uint32_t width = context.GetDesc().m_Width;
    const uint32_t height = context.GetDesc().m_Height;
    if (!m_barVertices.empty()) {
        m_barBuffer.Update(0, static_cast<uint32_t>(m_barVertices.size() * sizeof(VertexColourVertex)),
                           m_barVertices.data(), BUFFER_UPDATE_DISCARD);
    }

    DrawCallState state;
    RenderPipelineState& pipeline = state.GetRenderPipelineState();
    pipeline.m_pBlendState = &m_blend;
    pipeline.m_pRasterState = &m_noCulling;
    pipeline.m_pDepthStencilState =
        &CommonRenderStates::Instance().GetDepthStencilState(CommonRenderStates::DEPTH_STENCIL_DISABLED);
    OutputMergerState& output = state.GetOutputMergerState();
    output.SetRenderTargets(nullptr);
    Viewport viewport;
    viewport.m_Width = static_cast<int32_t>(width);
    viewport.m_Height = static_cast<int32_t>(height);
    output.m_Viewports.assign(1, viewport);

    if (!m_started) {
        context.SetDrawCallState(state);
        m_started = true;
        return;
    }

    // Splash: its own aspect ratio, filling the height (or the width).
    float sx = 1.0f;
    float sy = 1.0f;
    GetSplashScale(width, height, sx, sy);
    const float splashWorld[16] = {sx, 0, 0, 0, 0, sy, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    ShaderProgram& textureProgram = BuiltInShaderLibrary::GetTextureProgram();
    textureProgram.Bind(context);
    textureProgram.SetMatrices(BuiltInShaderLibrary::WORLD_MATRIX, 1, splashWorld);
    textureProgram.SetMatrices(BuiltInShaderLibrary::VIEW_PROJECTION_MATRIX, 1, IDENTITY);
    RenderToTexture(m_textureDrawer, context, state, m_splash);

    ShaderProgram& colourProgram = BuiltInShaderLibrary::GetVertexColourProgram();
    colourProgram.Bind(context);
    pipeline.m_pShaderProgram = &colourProgram;
    if (!m_barVertices.empty()) {
        colourProgram.SetMatrices(BuiltInShaderLibrary::WORLD_MATRIX, 1, IDENTITY);
        colourProgram.SetMatrices(BuiltInShaderLibrary::VIEW_PROJECTION_MATRIX, 1, IDENTITY);
        state.GetInputAssemblerState().SetVertexBuffer(&colourProgram.GetVertexDeclaration(), &m_barBuffer);
        context.Draw(state, PRIMITIVE_TRIANGLES, 0, static_cast<uint32_t>(m_barVertices.size()));
    }

    // Shine: a cycle of 100 frames, shown only over the filled part.
    const float next = m_shinePhase + 0.01f;
    m_shinePhase = next >= 1.0f ? m_shinePhase - 0.99f : next;
    if (!m_barVertices.empty()) {
        const float shineWorld[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, m_shinePhase * 2.0f - 1.0f, 0, 0, 1};
        colourProgram.SetMatrices(BuiltInShaderLibrary::WORLD_MATRIX, 1, shineWorld);
        ScissorRect scissor;
        scissor.m_X = static_cast<int32_t>(static_cast<uint32_t>(m_clip.m_x));
        scissor.m_Y = static_cast<int32_t>(static_cast<uint32_t>(m_clip.m_y));
        scissor.m_Width = static_cast<int32_t>(m_clip.m_w > 0.0f ? static_cast<uint32_t>(m_clip.m_w) : 0u);
        scissor.m_Height = static_cast<int32_t>(static_cast<uint32_t>(m_clip.m_h));
        output.m_ScissorRects.assign(1, scissor);
        state.GetInputAssemblerState().SetVertexBuffer(&colourProgram.GetVertexDeclaration(), &m_shineBuffer);
        context.Draw(state, PRIMITIVE_TRIANGLES, 0, SHINE_VERTICES);
        output.m_ScissorRects.clear();
    }

    if (m_notice.IsCreated()) {
        const auto& desc = m_notice.GetDesc();
        PixelRect rect;
        rect.m_X = static_cast<int32_t>(0.25f * static_cast<float>(width));
        rect.m_Y = static_cast<int32_t>(0.1f * static_cast<float>(height));
        rect.m_Width = static_cast<int32_t>(0.5f * static_cast<float>(width));
        rect.m_Height = desc.m_Width > 0 ? static_cast<int32_t>(desc.m_Height * static_cast<uint32_t>(rect.m_Width) /
                                                                desc.m_Width)
                                         : 0;
        pipeline.m_pShaderProgram = nullptr;
        RenderToTexture(m_textureDrawer, context, state, m_notice, &rect);
    }
}

} // namespace zun::tidemark
