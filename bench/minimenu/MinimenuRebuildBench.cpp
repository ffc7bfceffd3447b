// The minimenu rebuilt once per cycle over a crowded tile: 100 players and
// 100 NPCs standing on one tile centre, 20 ground objects, extended entries
// with extra options in every category, the pointer over the tile (Reset,
// then the world's entries, sorted). Against filling a plain vector with the
// same option and target strings the rebuild gave. Goal: ratio
// (baseline / ours) of at least 0.7; no allocation once warm but texts
// ("allocs/cycle": the entries keep their strings' storage, so none).

#include "libs/tidemark/quorl3/client/input/TouchInputController.h"
#include "libs/tidemark/quorl3/graphics/MousePick.h"
#include "libs/tidemark/quorl3/graphics/TypeCode.h"
#include "projects/etclient/minimenu/Minimenu.h"
#include "projects/etclient/minimenu/MinimenuHost.h"
#include "tests/support/HeapAllocationCounter.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using zun::MinimenuSceneNpc;
using zun::MinimenuSceneObject;
using zun::MinimenuScenePlayer;
using zun::tidemark::TypeCode;

constexpr int32_t PLAYERS = 100;
constexpr int32_t NPCS = 100;
constexpr int32_t OBJECTS = 20;
constexpr int32_t TILE_X = 50;
constexpr int32_t TILE_Z = 50;
constexpr int32_t CENTRE = 50 * 128 + 64;
constexpr int32_t POINTER_X = 200;
constexpr int32_t POINTER_Y = 150;

class BenchTouchHost final : public zun::tidemark::TouchInputHost {
public:
    int64_t NowMs() const override { return 0; }
};

// A host over fixed tables: copying a record into the menu's scratch
// record reuses its storage, as the client's host does.
class BenchHost final : public zun::MinimenuHost {
public:
    BenchHost()
    {
        for (int32_t i = 0; i < NPCS; ++i) {
            MinimenuSceneNpc& npc = m_npcs[size_t(i)];
            npc.m_hasType = true;
            npc.m_resolved = true;
            npc.m_fineX = CENTRE;
            npc.m_fineZ = CENTRE;
            npc.m_name = "Town guard of the northern gate";
            npc.m_ops[0] = "Talk-to";
            npc.m_ops[1] = "Attack";
            npc.m_ops[2] = "Pickpocket";
            npc.m_typeCombatLevel = 21 + i % 10;
            m_npcList.push_back(i);
        }
        for (int32_t i = 0; i < PLAYERS; ++i) {
            MinimenuScenePlayer& player = m_players[size_t(i)];
            player.m_ready = true;
            player.m_fineX = CENTRE;
            player.m_fineZ = CENTRE;
            player.m_name = "Adventurer number " + std::to_string(i);
            player.m_combatLevel = 3 + i;
            m_playerList.push_back(i + 2);
        }
        for (int32_t i = 0; i < OBJECTS; ++i) {
            MinimenuSceneObject& object = m_objects[size_t(i)];
            object.m_id = 1000 + i;
            object.m_count = 1 + i;
            object.m_name = "Some ground object " + std::to_string(i);
            object.m_hasGroundOps = true;
            object.m_ops[2] = "Take";
        }
        m_pick.Reset(POINTER_X, POINTER_Y, true);
        m_pick.Add(TypeCode::Make(TILE_X, TILE_Z, 0, TypeCode::KIND_NPC, false, 0));
        m_pick.Add(TypeCode::Make(TILE_X, TILE_Z, 0, TypeCode::KIND_PLAYER, false, 2));
        m_pick.Add(TypeCode::Make(TILE_X, TILE_Z, 0, TypeCode::KIND_OBJECT, false, 1000));
        m_context.m_localPlayerIndex = 1;
        m_context.m_localCombatLevel = 40;
    }

    zun::tidemark::TouchInputController& GetTouch() override { return m_touch; }
    bool IsMobileLayout() const override { return true; }
    void GetPointer(int32_t& x, int32_t& y) const override
    {
        x = POINTER_X;
        y = POINTER_Y;
    }
    void GetPressPosition(int32_t& x, int32_t& y) const override { GetPointer(x, y); }
    void GetMousePosition(int32_t& x, int32_t& y) const override { GetPointer(x, y); }
    zun::MinimenuView GetGameView() const override { return {0, 0, 800, 600}; }
    float GetUiScale() const override { return 1.0f; }
    bool IsTouchExtended() const override { return true; }
    bool IsOneButtonMode() const override { return false; }
    bool HasPressedItem() const override { return false; }
    bool HasPressedComponent() const override { return false; }
    bool BeginItemPress(int32_t, int32_t) override { return false; }
    void RequestWorldClick(int32_t, int32_t) override {}
    void RunTrigger(int32_t) override {}
    void RunTargetHook(int32_t, int32_t, bool) override {}
    void InvalidateComponent(int32_t) override {}
    void DoMinimenuAction(int32_t, int32_t, int32_t, int32_t, std::string_view, const zun::MinimenuTargetPart&,
                          int32_t, int32_t, const vmk::shared_ptr<zun::tidemark::IfType>&) override
    {
    }
    void PlayHaptic(Haptic) override {}
    void InvalidateScreenRect(int32_t, int32_t, int32_t, int32_t) override {}
    void MarkScreenRectChanged(int32_t, int32_t, int32_t, int32_t) override {}
    int32_t GetComponentEvents(const zun::tidemark::IfType&) override { return 0; }
    bool IsContinuePending() const override { return false; }
    zun::MinimenuSelectedItem GetSelectedItem() const override { return {}; }
    void SetMenuInventorySlot(int32_t, const zun::tidemark::IfType&) override {}
    bool GetItem(int32_t, zun::MinimenuItem&) override { return false; }
    bool IsClickFeedbackOn() const override { return false; }
    vmk::vector<vmk::shared_ptr<zun::tidemark::Sprite32>> LoadSpriteGroup(int32_t) override { return {}; }

    const zun::tidemark::MousePick* GetMousePick() const override { return &m_pick; }
    zun::MinimenuSceneContext GetSceneContext() const override { return m_context; }
    bool GetSceneNpc(int32_t index, MinimenuSceneNpc& npc) const override
    {
        if (index < 0 || index >= NPCS) {
            return false;
        }
        npc = m_npcs[size_t(index)];
        return true;
    }
    bool GetScenePlayer(int32_t index, MinimenuScenePlayer& player) const override
    {
        if (index < 2 || index >= PLAYERS + 2) {
            return false;
        }
        player = m_players[size_t(index - 2)];
        return true;
    }
    int32_t GetNpcListCount() const override { return NPCS; }
    int32_t GetNpcListIndex(int32_t i) const override { return m_npcList[size_t(i)]; }
    int32_t GetPlayerListCount() const override { return PLAYERS; }
    int32_t GetPlayerListIndex(int32_t i) const override { return m_playerList[size_t(i)]; }
    int32_t GetGroundObjectCount(int32_t, int32_t x, int32_t z) const override
    {
        return x == TILE_X && z == TILE_Z ? OBJECTS : 0;
    }
    bool GetGroundObject(int32_t, int32_t, int32_t, int32_t i, MinimenuSceneObject& object) const override
    {
        object = m_objects[size_t(i)];
        return true;
    }

private:
    BenchTouchHost m_touchHost;
    zun::tidemark::TouchInputController m_touch{m_touchHost};
    zun::tidemark::MousePick m_pick;
    zun::MinimenuSceneContext m_context;
    std::vector<MinimenuSceneNpc> m_npcs = std::vector<MinimenuSceneNpc>(NPCS);
    std::vector<MinimenuScenePlayer> m_players = std::vector<MinimenuScenePlayer>(PLAYERS);
    std::vector<MinimenuSceneObject> m_objects = std::vector<MinimenuSceneObject>(OBJECTS);
    std::vector<int32_t> m_npcList;
    std::vector<int32_t> m_playerList;
};

struct RebuildCase {
    BenchHost host;
    std::unique_ptr<zun::Minimenu> menu;
};

RebuildCase& GetRebuildCase()
{
    static RebuildCase* s_pCase = [] {
        auto* pCase = new RebuildCase();
        pCase->menu = std::make_unique<zun::Minimenu>(pCase->host, nullptr, nullptr, false);
        zun::Minimenu& menu = *pCase->menu;
        for (int32_t i = 1; i <= 8; ++i) {
            menu.SetPlayerOption(i, i == 2 ? "Attack" : "Option " + std::to_string(i), i % 2);
        }
        for (int32_t category = 0; category < zun::Minimenu::EXTRA_CATEGORY_COUNT; ++category) {
            for (int32_t key = 0; key < 3; ++key) {
                menu.SetExtraOption(category, key, "Extra option " + std::to_string(key), key);
            }
        }
        return pCase;
    }();
    return *s_pCase;
}

void Rebuild(zun::Minimenu& menu)
{
    menu.Reset();
    menu.AddSceneEntries(POINTER_X, POINTER_Y);
}

void CrowdedTileOurs(benchmark::State& state)
{
    RebuildCase& c = GetRebuildCase();
    // Warm: every entry's and scratch record's strings grown.
    Rebuild(*c.menu);
    Rebuild(*c.menu);
    const int64_t allocations = zun::testing_support::CountHeapAllocations([&] { Rebuild(*c.menu); });
    for (auto _ : state) {
        Rebuild(*c.menu);
        benchmark::DoNotOptimize(c.menu->GetEntryCount());
        benchmark::ClobberMemory();
    }
    state.counters["entries"] = double(c.menu->GetEntryCount());
    state.counters["allocs/cycle"] = double(allocations);
}

void CrowdedTileVector(benchmark::State& state)
{
    RebuildCase& c = GetRebuildCase();
    Rebuild(*c.menu);
    std::vector<std::pair<std::string, std::string>> texts;
    for (int32_t i = 0; i < c.menu->GetEntryCount(); ++i) {
        const zun::MinimenuEntry& entry = c.menu->GetEntry(i);
        texts.emplace_back(std::string(entry.option), std::string(entry.target));
    }
    std::vector<std::pair<std::string, std::string>> filled;
    for (auto _ : state) {
        filled.clear();
        for (const auto& text : texts) {
            filled.push_back(text);
        }
        benchmark::DoNotOptimize(filled.data());
        benchmark::ClobberMemory();
    }
}

} // namespace

BENCHMARK(CrowdedTileOurs)->Name("MinimenuCrowdedTile/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(CrowdedTileVector)->Name("MinimenuCrowdedTile/base:vector")->Unit(benchmark::kMicrosecond);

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
