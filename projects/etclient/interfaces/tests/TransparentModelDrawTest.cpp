// A model component with transparency, drawn by a client with its drawing
// toolkit: the model goes into the renderer's scene with blending on (not
// into the canvas), and the frame drawn by the render device on the headless
// driver shows its faces blended over what lies behind them. Read back with
// a capture and compared with the same model's opaque faces.

#include "libs/hal/input/InputBase.h"
#include "libs/hal/render/DrawCallState.h"
#include "libs/hal/render/tests/RenderFixture.h"
#include "libs/image/RGBAImage.h"
#include "libs/tidemark/etrendercore/ETRenderCore.h"
#include "libs/tidemark/etrendercore/KVRFrameCompositor.h"
#include "libs/tidemark/etrendercore/KVRPixToolkit.h"
#include "libs/tidemark/etrendercore/KVRRasteriser3D.h"
#include "libs/tidemark/quorl3/graphics/ColourPalette.h"
#include "libs/tidemark/quorl3/xr4/Xr4.h"
#include "libs/tidemark/sv2lib/util/IfType.h"
#include "projects/etclient/Client.h"
#include "projects/etclient/tests/ClientTestSupport.h"
#include "tests/support/TemporaryDirectory.h"
#include "tests/support/content/ArchiveBuilder.h"
#include "tests/support/content/MemoryLoader.h"
#include "tests/support/content/ModelWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

namespace zun {
namespace {

using tidemark::IfType;
using tidemark::IfTypes;

constexpr int32_t WIDTH = 128;
constexpr int32_t HEIGHT = 64;
constexpr int32_t GROUP = 30;
constexpr int32_t SOLID = 5;
constexpr int32_t GLASS = 6;
constexpr int32_t MODELS_ARCHIVE = 7;

// A pyramid with red, yellow, green and blue sides; `alpha` on every face
// (0 opaque).
testcontent::Bytes PyramidWithAlpha(uint8_t alpha)
{
    testcontent::ModelDesc desc;
    desc.vertices = {{-40, 0, -40}, {40, 0, -40}, {40, 0, 40}, {-40, 0, 40}, {0, -80, 0}};
    desc.faces = {{0, 4, 1, 960}, {1, 4, 2, 11200}, {2, 4, 3, 22464}, {3, 4, 0, 44992}, {0, 1, 2, 20},
                  {0, 2, 3, 20}};
    desc.alphas = alpha != 0;
    for (testcontent::ModelFace& face : desc.faces) {
        face.alpha = alpha;
    }
    return testcontent::WriteModel(desc, testcontent::ModelFileFormat::BASIC);
}

// One captured frame: RGBA rows.
struct CapturedFrame {
    std::vector<uint8_t> m_rgba;
    int32_t At(int32_t pixel, int32_t channel) const { return m_rgba[size_t(pixel) * 4 + size_t(channel)]; }
    int32_t Sum(int32_t pixel) const { return At(pixel, 0) + At(pixel, 1) + At(pixel, 2); }
};

class TransparentModelDrawTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_fixture.m_initialised);
        tidemark::ColourPalette::SetBrightness(0.8);
        m_pCaches = std::make_unique<RenderStateCaches>(8, 8, 8);
        IfType::ClearResourceCaches();
        testcontent::ArchiveBuilder models;
        models.AddFile(SOLID, 0, PyramidWithAlpha(0));
        models.AddFile(GLASS, 0, PyramidWithAlpha(128));
        testcontent::ArchiveBuilder other;
        other.AddFile(0, 0, testcontent::Bytes{0});
        m_loader.AddArchive(3, other);
        m_loader.AddArchive(8, other);
        m_loader.AddArchive(13, other);
        m_loader.AddArchive(MODELS_ARCHIVE, models);
        m_loader.SetMasterIndexFromIndexes();
        int32_t error = 0;
        vmk::shared_ptr<tidemark::Xr4>* pSlots[4] = {
            m_loader.OpenArchive(3, false, false, false, &error),
            m_loader.OpenArchive(MODELS_ARCHIVE, false, false, false, &error),
            m_loader.OpenArchive(8, false, false, false, &error),
            m_loader.OpenArchive(13, false, false, false, &error),
        };
        for (vmk::shared_ptr<tidemark::Xr4>* pSlot : pSlots) {
            ASSERT_NE(pSlot, nullptr);
        }
        for (int i = 0; i < 3 && !(*pSlots[1])->HasIndex(); ++i) {
            m_loader.Update();
        }
        IfType::SetArchives(*pSlots[0], *pSlots[1], *pSlots[2], *pSlots[3]);

        // A client with its drawing toolkit (made by Init), whose canvas is
        // the drawable's size.
        m_pClient = std::make_unique<Client>(nullptr, m_services.Make());
        m_pClient->SetDataFolder(FilePath(m_folder.Path().c_str()));
        m_pClient->Init(m_input);
        tidemark::KVRPixToolkit& toolkit = Toolkit();
        toolkit.SetMinimumSize(0, 0);
        toolkit.SetScreenSize(WIDTH, HEIGHT);
        toolkit.SetCanvasSize(WIDTH, HEIGHT);
        ASSERT_EQ(toolkit.GetPix2D().GetWidth(), WIDTH);

        m_fixture.Context().Lock();
        m_core.CreateGPUResources();
        ASSERT_NE(m_core.GetCompositor(), nullptr) << "the bridge's programs build on this driver";
        ASSERT_TRUE(m_fixture.Context().BeginFrame());
    }
    void TearDown() override
    {
        if (m_fixture.Context().IsInsideFrame()) {
            m_fixture.Context().EndFrame();
        }
        m_core.ReleaseGPUResources();
        m_fixture.Context().Unlock();
        if (m_pClient != nullptr) {
            m_pClient->Quit();
            m_pClient->Shutdown();
            m_pClient = nullptr;
        }
        IfType::ClearResourceCaches();
        IfType::DropArchives();
    }

    tidemark::KVRPixToolkit& Toolkit() { return *m_pClient->GetToolkit(); }

    // A newer-format model component over the whole canvas.
    vmk::shared_ptr<IfType> Model(int32_t modelId, bool transparent)
    {
        auto pComponent = vmk::make_shared<IfType>(int32_t(GROUP << 16));
        pComponent->m_isNewFormat = true;
        pComponent->m_type = IfTypes::MODEL;
        pComponent->m_resolvedWidth = WIDTH;
        pComponent->m_resolvedHeight = HEIGHT;
        pComponent->m_width = WIDTH;
        pComponent->m_height = HEIGHT;
        pComponent->m_modelType = 1;
        pComponent->m_modelId = modelId;
        pComponent->m_xAngle = 100;
        pComponent->m_yAngle = 200;
        pComponent->m_zoom = 1800;
        pComponent->m_modelTransparency = transparent;
        return pComponent;
    }

    void Draw(const vmk::shared_ptr<IfType>& pComponent)
    {
        Client::ComponentList list{pComponent};
        m_pClient->GetScreenRects().m_count = 0;
        m_pClient->DrawInterface(list, -1, 0, 0, WIDTH, HEIGHT, 0, 0, -1);
    }

    // The toolkit's frame handed to the render half, drawn and read back.
    CapturedFrame DrawAndCapture()
    {
        tidemark::KVRPixToolkit& toolkit = Toolkit();
        tidemark::ETFrameData& frame = m_core.GetRenderFrame();
        tidemark::ETFrameContent& content = m_core.GetRenderContent();
        const tidemark::ETFrameData logic = m_core.GetLogicFrame();
        toolkit.WriteFrame(m_core);
        toolkit.GetKVRRasteriser3D().EndLogicFrame(m_core);
        frame = m_core.GetLogicFrame();
        content = m_core.GetLogicContent();
        m_core.GetLogicFrame() = logic;
        m_core.GetLogicContent().Clear();
        m_core.DrawRenderFrame();
        RGBAImage image;
        EXPECT_TRUE(m_core.GetCompositor()->Capture(image));
        EXPECT_EQ(image.GetWidth(), uint32_t(WIDTH));
        EXPECT_EQ(image.GetHeight(), uint32_t(HEIGHT));
        CapturedFrame out;
        out.m_rgba.assign(image.GetPixels(), image.GetPixels() + image.GetByteSize());
        return out;
    }

    bool CanvasIsClear()
    {
        const uint32_t* pPixels = Toolkit().GetPix2D().GetPixels();
        for (int32_t i = 0; i < WIDTH * HEIGHT; ++i) {
            if (pPixels[i] != 0) {
                return false;
            }
        }
        return true;
    }

    render_testing::RenderFixture m_fixture{2.0f};
    std::unique_ptr<RenderStateCaches> m_pCaches;
    tidemark::ETRenderCore m_core;
    testcontent::MemoryLoader m_loader;
    testing_support::TemporaryDirectory m_folder;
    InputBase m_input;
    client_test::RecordingServices m_services;
    std::unique_ptr<Client> m_pClient;
};

TEST_F(TransparentModelDrawTest, ATransparentModelBlendsItsFacesOverWhatIsBehind)
{
    // The opaque faces first, through the same path.
    Draw(Model(SOLID, true));
    const std::vector<tidemark::ETSceneTriangle>& triangles = Toolkit().GetKVRRasteriser3D().GetTriangles();
    ASSERT_FALSE(triangles.empty()) << "the model went into the renderer's scene";
    for (const tidemark::ETSceneTriangle& triangle : triangles) {
        EXPECT_TRUE(triangle.m_blending);
        // Clipped to the component, centred on it.
        EXPECT_EQ(triangle.m_clip[0], 0);
        EXPECT_EQ(triangle.m_clip[2], WIDTH);
    }
    EXPECT_TRUE(CanvasIsClear()) << "nothing of it drawn into the canvas";
    const CapturedFrame solid = DrawAndCapture();

    Draw(Model(GLASS, true));
    EXPECT_TRUE(CanvasIsClear());
    const CapturedFrame glass = DrawAndCapture();

    // Behind the model is the black of an empty frame. Where the opaque
    // model shows, the glass one shows its faces at about half strength;
    // elsewhere both leave the background.
    int32_t covered = 0;
    int64_t solidSum = 0;
    int64_t glassSum = 0;
    int32_t strayGlass = 0;
    int32_t left = WIDTH;
    int32_t right = -1;
    for (int32_t pixel = 0; pixel < WIDTH * HEIGHT; ++pixel) {
        if (solid.Sum(pixel) > 24) {
            ++covered;
            solidSum += solid.Sum(pixel);
            glassSum += glass.Sum(pixel);
            left = std::min(left, pixel % WIDTH);
            right = std::max(right, pixel % WIDTH);
        } else if (glass.Sum(pixel) > 24) {
            ++strayGlass;
        }
    }
    ASSERT_GT(covered, 100) << "the model shows in the frame";
    EXPECT_LT(covered, WIDTH * HEIGHT / 2);
    // Centred on the component.
    EXPECT_NEAR((left + right) / 2, WIDTH / 2, 6);
    EXPECT_EQ(strayGlass, 0);
    const double strength = double(glassSum) / double(solidSum);
    EXPECT_GT(strength, 0.3) << strength;
    EXPECT_LT(strength, 0.7) << strength;
}

TEST_F(TransparentModelDrawTest, AModelWithoutTransparencyDrawsIntoTheCanvasNotTheScene)
{
    Draw(Model(SOLID, false));
    EXPECT_TRUE(Toolkit().GetKVRRasteriser3D().GetTriangles().empty());
    EXPECT_FALSE(CanvasIsClear());
}

} // namespace
} // namespace zun
