// The world view's overlay pass over 2000 players, each with a name, two
// head bars (one full, one part-filled, the plain green and red bars) and a
// hitmark (text of the hitmark font) showing, spread over a 765 x 503 view
// in front of a fixed camera. Against a loop over the same players' three
// projections (the anchors the pass projects), the floor any pass pays.
// Goal: under 2 ms a pass ("allocs/pass": allocations of one warm pass).

#include "libs/image/SpriteSheet.h"
#include "libs/tidemark/quorl3/graphics/Pix2D.h"
#include "libs/tidemark/quorl3/graphics/PixFont.h"
#include "libs/tidemark/quorl3/graphics/PixelBuffer.h"
#include "libs/tidemark/quorl3/graphics/Trig.h"
#include "libs/tidemark/quorl3/graphics/TypeCode.h"
#include "libs/tidemark/quorl3/render/ETRenderCore_LogicThread.h"
#include "libs/tidemark/sv2lib/configdecoder/ConfigGroups.h"
#include "libs/tidemark/sv2lib/configdecoder/HeadbarType.h"
#include "libs/tidemark/sv2lib/configdecoder/HitmarkType.h"
#include "projects/etclient/Client.h"
#include "projects/etclient/entities/Player.h"
#include "projects/etclient/entities/ReceivePlayerPositions.h"
#include "projects/etclient/state/EntityOverlays.h"
#include "tests/support/HeapAllocationCounter.h"
#include "tests/support/content/ConfigRecordWriter.h"
#include "tests/support/content/EngineRecordWriter.h"
#include "tests/support/content/TestBitmapFont.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

using zun::tidemark::TypeCode;

constexpr int32_t PLAYERS = 2000;
constexpr int32_t VIEW_WIDTH = 765;
constexpr int32_t VIEW_HEIGHT = 503;
constexpr int32_t CAMERA_X = 50 * 128 + 64;
constexpr int32_t CAMERA_Z = 40 * 128 + 64;
constexpr int32_t CYCLE = 1000;
constexpr int32_t HITMARK = 1;
// Players stand in 50 columns of 40 rows, 1024 to 3520 fine units ahead of
// a level camera 400 above the ground: every anchor lands in the view.
constexpr int32_t COLUMNS = 50;

void Require(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "entity overlays bench: %s\n", what);
        std::exit(1);
    }
}

struct OverlayCase {
    zun::testcontent::ConfigArchive config;
    std::unique_ptr<zun::Client> client;
    zun::tidemark::SharedPixels pixels;
    zun::tidemark::Pix2D canvas;
    vmk::vector<uint64_t> drawn;
};

OverlayCase& GetOverlayCase()
{
    static OverlayCase* s_pCase = [] {
        auto* pCase = new OverlayCase();
        OverlayCase& c = *pCase;
        zun::tidemark::ETRenderCore_LogicThread::Instance().RegisterLogicThread();
        zun::tidemark::Trig::InitTables();
        c.client = std::make_unique<zun::Client>(nullptr, zun::ClientServices());
        zun::Client& client = *c.client;
        auto pFont = vmk::make_shared<zun::tidemark::PixFont>();
        zun::SpriteSheet sheet;
        Require(pFont->DecodeMetrics(zun::testcontent::TestFontMetrics()) &&
                    sheet.Decode(zun::testcontent::TestFontSheet()) && pFont->SetGlyphs(sheet),
                "the test font did not load");
        for (int32_t i = 0; i < 3; ++i) {
            client.GetDrawing().SetFont(size_t(i), pFont);
        }
        c.pixels = zun::tidemark::MakeSharedPixels(uint64_t(VIEW_WIDTH) * VIEW_HEIGHT);
        c.canvas.SetBuffer(c.pixels, VIEW_WIDTH, VIEW_HEIGHT);
        client.GetInterfaceDraw().m_pSurface = &c.canvas;
        zun::WorldViewState& view = client.GetWorldView();
        view.m_viewportX = 0;
        view.m_viewportY = 0;
        view.m_viewportWidth = VIEW_WIDTH;
        view.m_viewportHeight = VIEW_HEIGHT;
        view.m_viewportZoom = 512;
        client.GetCamera().SetDrawnX(CAMERA_X);
        client.GetCamera().SetDrawnZ(CAMERA_Z);
        client.GetCamera().SetDrawnY(-400);
        client.GetCamera().SetDrawnPitch(0);
        client.GetCamera().SetDrawnYaw(0);
        client.SetCycle(CYCLE);
        client.GetSwitches().m_playerMarks = zun::ClientSwitches::MARK_OTHERS;
        // A text hitmark that rises as it shows: no sprites in this
        // content, the number in the hitmark font.
        zun::testcontent::HitmarkFields mark;
        mark.textColour = 0xff3030;
        mark.textFormat = "%1";
        mark.duration = 100;
        mark.scrollY = 20;
        c.config.Add(zun::tidemark::ConfigGroups::HITMARK, HITMARK, zun::testcontent::ConfigRecord(mark));
        zun::tidemark::HitmarkType::SetProvider(c.config.OpenLoaded(), nullptr, nullptr);
        Require(zun::tidemark::HitmarkType::Get(HITMARK)->text == "%1", "the hitmark record did not load");

        for (int32_t i = 0; i < PLAYERS; ++i) {
            const int32_t index = i + 1;
            vmk::shared_ptr<zun::Player> pPlayer = client.GetEntities().CreatePlayer(index);
            zun::Player& player = *pPlayer;
            player.m_index = index;
            // Each row spreads over 70% of the view's width at its depth.
            const int32_t depth = 1024 + (i / COLUMNS) * 64;
            player.m_fineX = CAMERA_X + (i % COLUMNS - COLUMNS / 2) * depth / 36;
            player.m_fineZ = CAMERA_Z + depth;
            player.m_modelHeight = 200;
            player.m_lastPlacedCycle = CYCLE;
            player.m_displayName = ("Adventurer " + std::to_string(index)).c_str();
            player.m_hasName = true;
            auto pFull = vmk::make_shared<zun::HeadBar>(vmk::make_shared<zun::tidemark::HeadbarType>(0));
            pFull->AddUpdate(CYCLE - 10, 30, 30, 0);
            player.m_headBars.push_back(pFull);
            auto pPart = vmk::make_shared<zun::HeadBar>(vmk::make_shared<zun::tidemark::HeadbarType>(1));
            pPart->AddUpdate(CYCLE - 10, 5 + i % 20, 5 + i % 20, 0);
            player.m_headBars.push_back(pPart);
            Require(player.AddHitmark(HITMARK, i % 100, -1, 0, CYCLE - 20, 0), "a hitmark was refused");
            client.GetPlayerPositions().ListHighResolution(index);
            c.drawn.push_back(TypeCode::Make(player.m_fineX >> 7, player.m_fineZ >> 7, 0, TypeCode::KIND_PLAYER,
                                             false, index));
        }
        return pCase;
    }();
    return *s_pCase;
}

void DrawPass(OverlayCase& c)
{
    c.client->DrawEntityOverlaysFor(c.drawn, 0, 0, VIEW_WIDTH, VIEW_HEIGHT, -1);
}

void OverlaysOurs(benchmark::State& state)
{
    OverlayCase& c = GetOverlayCase();
    for (uint32_t& pixel : *c.pixels) {
        pixel = 0x203040;
    }
    DrawPass(c);
    // Every player's overlays must land: most anchors inside the view, and
    // the pass must have drawn over the background.
    int32_t onView = 0;
    for (int32_t index = 1; index <= PLAYERS; ++index) {
        const zun::Player* pPlayer = c.client->GetEntities().GetPlayer(uint32_t(index));
        c.client->ProjectToView(0, pPlayer->m_fineX, pPlayer->m_fineZ, pPlayer->m_modelHeight / 2);
        const zun::EntityOverlayState& overlay = c.client->GetOverlayDrawState();
        if (overlay.m_projectedX >= 0 && overlay.m_projectedX < VIEW_WIDTH && overlay.m_projectedY >= 0 &&
            overlay.m_projectedY < VIEW_HEIGHT) {
            ++onView;
        }
    }
    Require(onView * 10 >= PLAYERS * 9, "fewer than 90% of the players project into the view");
    int64_t changed = 0;
    for (const uint32_t pixel : *c.pixels) {
        changed += pixel != 0x203040 ? 1 : 0;
    }
    Require(changed > VIEW_WIDTH * VIEW_HEIGHT / 10, "the pass drew almost nothing");
    DrawPass(c);
    const int64_t allocations = zun::testing_support::CountHeapAllocations([&] { DrawPass(c); });
    for (auto _ : state) {
        DrawPass(c);
        benchmark::DoNotOptimize(c.canvas.GetPixels());
        benchmark::ClobberMemory();
    }
    state.counters["allocs/pass"] = double(allocations);
    state.counters["players in view"] = double(onView);
}

// The same players' top, middle and bottom anchors, projected.
void OverlaysProjections(benchmark::State& state)
{
    OverlayCase& c = GetOverlayCase();
    zun::Client& client = *c.client;
    for (auto _ : state) {
        int64_t sum = 0;
        for (int32_t index = 1; index <= PLAYERS; ++index) {
            const zun::Player& player = *client.GetEntities().GetPlayer(uint32_t(index));
            const zun::EntityOverlayState& overlay = client.GetOverlayDrawState();
            client.ProjectToView(0, player.m_fineX, player.m_fineZ, player.m_modelHeight + 15);
            sum += overlay.m_projectedX + overlay.m_projectedY;
            client.ProjectToView(0, player.m_fineX, player.m_fineZ, player.m_modelHeight / 2);
            sum += overlay.m_projectedX + overlay.m_projectedY;
            client.ProjectToView(0, player.m_fineX, player.m_fineZ, -15);
            sum += overlay.m_projectedX + overlay.m_projectedY;
        }
        benchmark::DoNotOptimize(sum);
    }
}

} // namespace

BENCHMARK(OverlaysOurs)->Name("EntityOverlays/ours/2000")->Unit(benchmark::kMicrosecond);
BENCHMARK(OverlaysProjections)->Name("EntityOverlays/base:projections/2000")->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
