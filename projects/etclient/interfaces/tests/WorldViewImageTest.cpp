// The world view drawn whole through the client's software scene drawer
// into its toolkit's canvas, against a reference image: a patch of ground,
// a loc standing on it, an NPC and the local player built from model
// content, seen from a camera the server holds. Also what the draw does to
// the scene drawer and the model statistics each frame.

#include "libs/hal/input/InputBase.h"
#include "libs/tidemark/etrendercore/KVRPixToolkit.h"
#include "libs/tidemark/quorl3/dash3d/ModelLit.h"
#include "libs/tidemark/quorl3/dash3d/World.h"
#include "libs/tidemark/quorl3/graphics/ColourPalette.h"
#include "libs/tidemark/quorl3/graphics/SoftwareSceneDrawer.h"
#include "libs/tidemark/quorl3/graphics/TypeCode.h"
#include "libs/tidemark/quorl3/graphics/tests/TestCanvas.h"
#include "libs/tidemark/quorl3/render/ETRenderCore_LogicThread.h"
#include "libs/tidemark/sv2lib/configdecoder/NpcType.h"
#include "projects/etclient/Client.h"
#include "projects/etclient/clientbuild/ClientBuild.h"
#include "projects/etclient/entities/NPC.h"
#include "projects/etclient/entities/Player.h"
#include "projects/etclient/entities/PlayerAppearance.h"
#include "projects/etclient/entities/PlayerRecolourTables.h"
#include "projects/etclient/tests/ClientTestSupport.h"
#include "projects/etclient/tests/EntityTestSupport.h"
#include "tests/support/TemporaryDirectory.h"
#include "tests/support/golden/GoldenImage.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <utility>
#include <vector>

namespace zun {
namespace {

constexpr int32_t IMAGE_WIDTH = 256;
constexpr int32_t IMAGE_HEIGHT = 192;
constexpr int32_t NPC_TYPE = 40;
constexpr int32_t NPC_MODEL = 41;
constexpr int32_t BODY_KIT = 0;
constexpr int32_t BODY_MODEL = 42;
constexpr int32_t LOCAL_INDEX = 9;
constexpr int32_t NPC_INDEX = 3;

constexpr int32_t TileCentre(int32_t tile)
{
    return tile * 128 + 64;
}

// The corners and faces of a box of the given half width and height
// standing on its origin, each face turned outwards; two faces per side.
struct BoxShape {
    std::array<std::array<int32_t, 3>, 8> corners;
    std::array<std::array<int32_t, 3>, 12> faces;
};

BoxShape MakeBox(int32_t half, int32_t height)
{
    BoxShape box{};
    for (int32_t i = 0; i < 8; ++i) {
        box.corners[size_t(i)] = {(i & 1) ? half : -half, (i & 2) ? 0 : -height, (i & 4) ? half : -half};
    }
    const int32_t sides[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    const int32_t normals[6][3] = {{0, 0, -1}, {0, 0, 1}, {0, -1, 0}, {0, 1, 0}, {-1, 0, 0}, {1, 0, 0}};
    for (int32_t side = 0; side < 6; ++side) {
        for (int32_t part = 0; part < 2; ++part) {
            const int32_t a = sides[side][0];
            int32_t b = sides[side][1 + part];
            int32_t c = sides[side][2 + part];
            int64_t u[3];
            int64_t v[3];
            for (size_t k = 0; k < 3; ++k) {
                u[k] = box.corners[size_t(b)][k] - box.corners[size_t(a)][k];
                v[k] = box.corners[size_t(c)][k] - box.corners[size_t(a)][k];
            }
            const int64_t cross[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
            if (cross[0] * normals[side][0] + cross[1] * normals[side][1] + cross[2] * normals[side][2] < 0) {
                std::swap(b, c);
            }
            box.faces[size_t(side * 2 + part)] = {a, b, c};
        }
    }
    return box;
}

// A model file of the box, one colour per side.
testcontent::ModelDesc BoxModel(int32_t half, int32_t height, const std::array<uint16_t, 6>& colours)
{
    const BoxShape box = MakeBox(half, height);
    testcontent::ModelDesc desc;
    for (const auto& corner : box.corners) {
        desc.vertices.emplace_back(corner[0], corner[1], corner[2]);
    }
    for (size_t face = 0; face < box.faces.size(); ++face) {
        desc.faces.emplace_back(box.faces[face][0], box.faces[face][1], box.faces[face][2], colours[face / 2]);
    }
    return desc;
}

// The box as a lit model of flat faces (a loc's model as the scene holds
// it).
vmk::shared_ptr<tidemark::ModelSource> BoxEntity(int32_t half, int32_t height, const std::array<int32_t, 6>& colours)
{
    const BoxShape box = MakeBox(half, height);
    vmk::shared_ptr<tidemark::ModelLit> model = tidemark::ModelLit::Create();
    model->m_vertexCount = 8;
    model->m_vertexX = tidemark::ModelLit::IntArray(8);
    model->m_vertexY = tidemark::ModelLit::IntArray(8);
    model->m_vertexZ = tidemark::ModelLit::IntArray(8);
    for (size_t i = 0; i < 8; ++i) {
        model->m_vertexX[i] = box.corners[i][0];
        model->m_vertexY[i] = box.corners[i][1];
        model->m_vertexZ[i] = box.corners[i][2];
    }
    model->m_faceCount = 12;
    for (tidemark::ModelLit::IntArray* pArray : {&model->m_faceA, &model->m_faceB, &model->m_faceC,
                                                 &model->m_faceColourA, &model->m_faceColourB,
                                                 &model->m_faceColourC}) {
        *pArray = tidemark::ModelLit::IntArray(12);
    }
    for (size_t face = 0; face < 12; ++face) {
        model->m_faceA[face] = box.faces[face][0];
        model->m_faceB[face] = box.faces[face][1];
        model->m_faceC[face] = box.faces[face][2];
        model->m_faceColourA[face] = colours[face / 2];
        model->m_faceColourC[face] = -1;
    }
    model->CalculateBounds();
    return vmk::static_pointer_cast<tidemark::ModelSource>(model);
}

class WorldViewImageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        tidemark::ETRenderCore_LogicThread::Instance().RegisterLogicThread();
        tidemark::ColourPalette::SetBrightness(0.8);
        PlayerRecolourTables::Install();
        PlayerAppearance::ClearModelCache();
        testcontent::NpcFields npc;
        npc.models = std::vector<uint16_t>{uint16_t(NPC_MODEL)};
        npc.size = 1;
        testcontent::ClientIdkFields kit;
        kit.bodyPart = 0;
        kit.models = std::vector<uint16_t>{uint16_t(BODY_MODEL)};
        // Reds for the NPC, blues for the player: HSL hue in the top six
        // bits, saturation 3 bits, lightness 7 bits.
        const auto hsl = [](int32_t hue, int32_t saturation, int32_t lightness) {
            return uint16_t((hue << 10) | (saturation << 7) | lightness);
        };
        m_records.Npc(NPC_TYPE, npc)
            .Idk(BODY_KIT, kit)
            .Model(NPC_MODEL, BoxModel(40, 150,
                                       {hsl(0, 6, 50), hsl(0, 6, 60), hsl(0, 6, 70), hsl(0, 6, 80), hsl(0, 6, 55),
                                        hsl(0, 6, 65)}))
            .Model(BODY_MODEL, BoxModel(30, 190,
                                        {hsl(40, 5, 50), hsl(40, 5, 60), hsl(40, 5, 70), hsl(40, 5, 80),
                                         hsl(40, 5, 55), hsl(40, 5, 65)}));
        m_records.Serve();

        // A client with its drawing toolkit (made by Init); the world view
        // draws into the top-left corner of its canvas.
        m_pClient = std::make_unique<Client>(nullptr, m_services.Make());
        m_pClient->SetDataFolder(FilePath(m_folder.Path().c_str()));
        m_pClient->Init(m_input);
        m_pClient->BindSoftwareRasteriser();
        ClientBuild::BeginBuild();
    }

    void TearDown() override
    {
        m_pClient->GetWorld().ClearDynamicEntities();
        ClientBuild::EndBuild();
        m_pClient->Quit();
        m_pClient->Shutdown();
        m_pClient = nullptr;
        PlayerAppearance::ClearModelCache();
        entitytest::EntityRecords::Drop();
    }

    // A flat patch of ground, a loc, an NPC and the local player, seen from
    // the south by a camera the server holds.
    void BuildScene()
    {
        Client& client = *m_pClient;
        tidemark::World& world = client.GetWorld();
        for (int32_t x = 46; x <= 58; ++x) {
            for (int32_t z = 48; z <= 62; ++z) {
                const int32_t base = (((x * 9 + z * 5) % 60) << 10) | (4 << 7);
                world.SetTile(0, x, z, 0, 0, -1, 0, 0, 0, 0, base | 50, base | 70, base | 90, base | 60, 0, 0, 0, 0,
                              0x208020, 0x208020);
            }
        }
        const std::array<int32_t, 6> stone = {40, 50, 60, 70, 45, 55};
        ASSERT_TRUE(world.AddLoc(0, 53, 55, 0, 1, 1, BoxEntity(56, 110, stone), 0,
                                 tidemark::TypeCode::MakeLoc(53, 55, 0, false, 1, 0), 10));

        auto pNpc = vmk::make_shared<NPC>(NPC_INDEX);
        pNpc->m_type = tidemark::NpcType::Get(NPC_TYPE);
        ASSERT_NE(pNpc->m_type, nullptr);
        pNpc->m_size = 1;
        pNpc->m_fineX = TileCentre(50);
        pNpc->m_fineZ = TileCentre(53);
        pNpc->m_orientation = 256;
        client.GetEntities().SetNpc(NPC_INDEX, pNpc);
        ASSERT_TRUE(client.GetEntities().ListNpc(NPC_INDEX));

        vmk::shared_ptr<Player> pLocal = client.GetEntities().CreatePlayer(LOCAL_INDEX);
        pLocal->m_index = LOCAL_INDEX;
        auto pAppearance = vmk::make_shared<PlayerAppearance>();
        PlayerAppearance::Slots slots = {};
        slots[8] = PlayerAppearance::KIT_BASE + BODY_KIT;
        pAppearance->Set(&slots, {0, 0, 0, 0, 0}, false, -1, {});
        pLocal->m_appearance = pAppearance;
        pLocal->m_fineX = TileCentre(52);
        pLocal->m_fineZ = TileCentre(52);
        client.GetEntities().SetLocalPlayer(pLocal);
        client.GetEntities().SetLocalPlayerIndex(LOCAL_INDEX);
        client.GetSwitches().m_renderSelf = 1;

        client.GetCamera().SetServerDriven(1);
        client.GetCamera().SetDrawnX(TileCentre(52));
        client.GetCamera().SetDrawnY(-700);
        client.GetCamera().SetDrawnZ(TileCentre(52) - 1100);
        client.GetCamera().SetDrawnPitch(200);
        client.GetCamera().SetDrawnYaw(0);
    }

    // The world view's corner of the canvas.
    golden::Image View() const
    {
        const tidemark::Pix2D& pix = m_pClient->GetToolkit()->GetPix2D();
        std::vector<uint32_t> pixels;
        for (int32_t y = 0; y < IMAGE_HEIGHT; ++y) {
            const uint32_t* pRow = pix.GetPixels() + size_t(y) * size_t(pix.GetWidth());
            pixels.insert(pixels.end(), pRow, pRow + IMAGE_WIDTH);
        }
        return tidemark::testcanvas::ImageOfPixels(pixels.data(), IMAGE_WIDTH, IMAGE_HEIGHT);
    }

    testing_support::TemporaryDirectory m_folder;
    InputBase m_input;
    client_test::RecordingServices m_services;
    entitytest::EntityRecords m_records;
    std::unique_ptr<Client> m_pClient;
};

TEST_F(WorldViewImageTest, GroundALocAnNpcAndTheLocalPlayerMatchTheReferenceImage)
{
    BuildScene();
    Client& client = *m_pClient;
    client.SetCycle(500);
    client.DrawWorldView(0, 0, IMAGE_WIDTH, IMAGE_HEIGHT, -1);
    EXPECT_TRUE(golden::MatchesGolden("scene/world-view", View(), 0));

    // Both entities and the loc went out as models drawn into the scene,
    // the entities' models made for this frame; the drawer's frame is the
    // client cycle.
    const WorldViewState& view = client.GetWorldView();
    EXPECT_EQ(view.m_modelsDrawn, 3);
    EXPECT_GE(view.m_modelsUploaded, 2);
    EXPECT_GT(view.m_modelNanoseconds, 0);
    EXPECT_EQ(client.GetWorld().GetDynamicCount(), 2);
}

TEST_F(WorldViewImageTest, EachDrawResetsTheModelStatisticsAndAnEmptySwitchDrawsNoScene)
{
    BuildScene();
    Client& client = *m_pClient;
    client.DrawWorldView(0, 0, IMAGE_WIDTH, IMAGE_HEIGHT, -1);
    client.GetWorld().ClearDynamicEntities();
    ASSERT_EQ(client.GetWorldView().m_modelsDrawn, 3);

    // The next frame counts afresh: the same three, none of them changed.
    client.DrawWorldView(0, 0, IMAGE_WIDTH, IMAGE_HEIGHT, -1);
    client.GetWorld().ClearDynamicEntities();
    EXPECT_EQ(client.GetWorldView().m_modelsDrawn, 3);

    // With the world switched off nothing is drawn and nothing counted.
    client.GetWorldView().m_drawWorld = false;
    client.DrawWorldView(0, 0, IMAGE_WIDTH, IMAGE_HEIGHT, -1);
    EXPECT_EQ(client.GetWorldView().m_modelsDrawn, 0);
    EXPECT_EQ(client.GetWorldView().m_modelsUploaded, 0);
    EXPECT_EQ(client.GetWorldView().m_modelNanoseconds, 0);
}

} // namespace
} // namespace zun
