// The script operations over the game world, run as scripts on a client's
// own script machine: highlights (the client's own table), minimenu entries
// and ground-object stacks, entity and tile overlays and the minimap
// values, the world map, and the active NPC, location, object, player and
// tile. The minimenu's entries, the minimap scale and the world map answer
// through a recording stand-in or the client's own; entities, ground
// objects, overlays and the minimenu's options are the client's own.

#include "libs/math/colour/ColourUtils.h"
#include "libs/tidemark/quorl3/graphics/TypeCode.h"
#include "libs/tidemark/sv2lib/configdecoder/ConfigGroups.h"
#include "libs/tidemark/sv2lib/configdecoder/LocType.h"
#include "libs/tidemark/sv2lib/configdecoder/NpcType.h"
#include "libs/vmk/WarningChannel.h"
#include "projects/etclient/buildarea/GroundObject.h"
#include "projects/etclient/entities/NPC.h"
#include "projects/etclient/entities/Player.h"
#include "projects/etclient/minimenu/Minimenu.h"
#include "projects/etclient/script/ClientScriptWorld.h"
#include "projects/etclient/script/WorldOpRanges.h"
#include "projects/etclient/state/EntityOverlays.h"
#include "projects/etclient/tests/ClientOpTestSupport.h"
#include "tests/support/content/ConfigRecordWriter.h"
#include "tests/support/gamepeer/PeerRegionMessages.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace zun::world_ops_test {
namespace {

using client_ops_test::ClientScriptDriver;
using client_ops_test::RunResult;
using Ints = std::vector<int32_t>;
using Strings = std::vector<std::string>;

std::string I(int64_t value)
{
    return "push_int " + std::to_string(value) + "\n";
}
std::string S(const std::string& text)
{
    return "push_string \"" + text + "\"\n";
}
std::string Op(int32_t code)
{
    return std::to_string(code) + "\n";
}

constexpr int32_t BASE_X = 3200;
constexpr int32_t BASE_Z = 3136;

int32_t Packed(int32_t level, int32_t x, int32_t z)
{
    return game::Coord{level, x, z}.ToPacked();
}

// The minimenu, the minimap scale and the world map as a test sets them,
// with the requests they were given.
class RecordingWorld final : public ScriptWorldHost {
public:
    // Minimenu.
    int32_t GetMinimenuEntryCount() const override { return int32_t(m_entries.size()); }
    bool GetMinimenuEntry(int32_t index, MinimenuEntryView& entry) const override
    {
        if (index < 0 || size_t(index) >= m_entries.size()) {
            return false;
        }
        entry = m_entries[size_t(index)];
        return true;
    }
    int32_t GetActiveEntryIndex() const override { return m_entries.empty() ? -1 : m_active; }
    bool IsMinimenuOpen() const override { return m_open; }
    void GetPointerTile(int32_t& x, int32_t& z) const override
    {
        x = m_pointerX;
        z = m_pointerZ;
    }
    // Minimap.
    int32_t GetMinimapScale() const override { return m_scale; }
    void SetMinimapScale(int32_t scale) override
    {
        m_scale = scale;
        ++m_rebuilds;
    }
    // World map.
    bool GetAreaById(int32_t id, WorldMapAreaView& area) const override
    {
        const auto found = m_areas.find(id);
        if (found == m_areas.end()) {
            return false;
        }
        area = found->second;
        return true;
    }
    int32_t GetCurrentAreaId() const override { return m_current; }
    float GetZoom() const override { return m_zoom; }
    void SetZoom(float zoom) override { m_zoom = zoom; }
    void JumpToPosition(const game::Coord& coord, bool force) override
    {
        m_calls.push_back("jump " + std::to_string(coord.ToPacked()) + (force ? " force" : ""));
    }
    void SetAreaAndPosition(int32_t id, const game::Coord& preferred, const game::Coord& fallback,
                            bool ignorePreferred) override
    {
        m_calls.push_back("area " + std::to_string(id) + " " + std::to_string(preferred.ToPacked()) + " " +
                          std::to_string(fallback.ToPacked()) + (ignorePreferred ? " ignore" : ""));
    }
    game::Coord MapToWorld(int32_t x, int32_t z) const override
    {
        return m_current == -1 ? game::Coord{} : game::Coord{0, x + 1, z + 2};
    }
    void SetFlashCount(int32_t count) override { m_flashCount = count; }
    void SetFlashPeriod(int32_t period) override { m_flashPeriod = period; }
    void SetElementShown(int32_t element, bool shown) override
    {
        if (shown) {
            m_hidden.erase(element);
        } else {
            m_hidden[element] = true;
        }
    }
    bool IsElementShown(int32_t element) const override { return m_hidden.count(element) == 0; }
    bool FirstElement(int32_t& element, int32_t& packedMap) override
    {
        m_walk = 0;
        return NextElement(element, packedMap);
    }
    bool NextElement(int32_t& element, int32_t& packedMap) override
    {
        if (m_walk >= m_elements.size()) {
            return false;
        }
        element = m_elements[m_walk].first;
        packedMap = m_elements[m_walk].second;
        ++m_walk;
        return true;
    }
    bool IsLoaded() const override { return m_loaded; }
    bool AreLabelsLoaded() const override { return m_loaded; }

    std::vector<MinimenuEntryView> m_entries;
    int32_t m_active = 0;
    bool m_open = false;
    int32_t m_pointerX = -1;
    int32_t m_pointerZ = -1;
    int32_t m_scale = 4;
    int32_t m_rebuilds = 0;
    std::map<int32_t, WorldMapAreaView> m_areas;
    int32_t m_current = -1;
    float m_zoom = 4.0f;
    std::vector<std::string> m_calls;
    int32_t m_flashCount = 3;
    int32_t m_flashPeriod = 50;
    std::map<int32_t, bool> m_hidden;
    std::vector<std::pair<int32_t, int32_t>> m_elements;
    size_t m_walk = 0;
    bool m_loaded = false;
};

std::vector<std::string> g_warnings;
void RecordWarning(const char* message)
{
    g_warnings.emplace_back(message);
}

class ScriptWorldOpsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_pClient = std::make_unique<Client>(nullptr, ClientServices());
        m_pClient->GetBuildArea().SetMapBase(BASE_X, BASE_Z);
        m_pDriver = std::make_unique<ClientScriptDriver>(*m_pClient);
        g_warnings.clear();
        m_previousSink = GetWorldOpWarnings().SetSink(&RecordWarning);
    }
    void TearDown() override
    {
        GetWorldOpWarnings().SetSink(m_previousSink);
        m_pDriver.reset();
        m_pClient.reset();
    }
    void UseRecordingWorld() { m_pClient->GetScripts().SetWorldHost(&m_world); }
    RunResult Run(const std::string& body) { return m_pDriver->Run(body); }
    ScriptRunnerImpl& Runner() { return m_pClient->GetScripts().GetRunner(); }
    ClientScriptWorld& ClientWorld() { return m_pClient->GetScripts().GetWorld(); }

    NPC& AddNpc(int32_t index, int32_t typeId, const std::string& name)
    {
        auto pType = vmk::make_shared<tidemark::NpcType>(typeId);
        pType->name = name.c_str();
        auto pNpc = vmk::make_shared<NPC>(index);
        pNpc->m_type = pType;
        m_pClient->GetEntities().SetNpc(index, pNpc);
        return *pNpc;
    }
    Player& AddPlayer(int32_t index, const std::string& name)
    {
        vmk::shared_ptr<Player> pPlayer = m_pClient->CreatePlayer(index);
        pPlayer->m_displayName = name.c_str();
        pPlayer->m_hasName = true;
        return *pPlayer;
    }
    void AddObject(int32_t level, int32_t x, int32_t z, int32_t id, int32_t count)
    {
        m_pClient->GetGroundObjList(level, x, z).push_back(vmk::make_shared<GroundObject>(id, count));
    }

    std::unique_ptr<Client> m_pClient;
    std::unique_ptr<ClientScriptDriver> m_pDriver;
    RecordingWorld m_world;
    WarningChannel::Sink m_previousSink = nullptr;
};

// ---- Highlights: the client's own table ----

TEST_F(ScriptWorldOpsTest, ChannelStylesConvertTheColourAndKeepTheFieldsInRange)
{
    struct Case {
        int32_t code;
        int32_t channel;
        int32_t rgb;
        int32_t outline;
        int32_t opacity;
        int32_t flags;
        int32_t category;
        uint8_t storedOpacity;
        uint16_t storedOutline;
        uint16_t storedFlags;
    };
    const Case cases[] = {
        {7000, 2, 0xFF0000, 3, 300, 0x41, 0, 255, 3, 0x41},
        {7035, 31, 0x00FF00, 0x12345, -5, 0x10004, 7, 0, 0x2345, 0x0004},
        {7030, 0, 0x0000FF, 1, 128, 1, 6, 128, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        const RunResult result =
            Run(I(c.channel) + I(c.rgb) + I(c.outline) + I(c.opacity) + I(c.flags) + Op(c.code));
        EXPECT_EQ(result.m_status, 0);
        const ClientScriptWorld::ChannelStyle& style = ClientWorld().GetChannelStyle(c.category, c.channel);
        EXPECT_EQ(style.m_colour, ColourUtils::RGBToHSL(uint32_t(c.rgb)));
        EXPECT_EQ(style.m_opacity, c.storedOpacity);
        EXPECT_EQ(style.m_outline, c.storedOutline);
        EXPECT_EQ(style.m_flags, c.storedFlags);
    }
    // A style for a channel outside 0-31 is dropped with a warning.
    EXPECT_EQ(Run(I(32) + I(1) + I(1) + I(1) + I(1) + Op(7000)).m_status, 0);
    EXPECT_FALSE(g_warnings.empty());
}

TEST_F(ScriptWorldOpsTest, HighlightsAreAddedRemovedTestedAndClearedPerCategory)
{
    struct Case {
        const char* name;
        std::string key; // the operands before the channel (and translate)
        int32_t addCode;
        bool coordinate;
    };
    const int32_t tile = Packed(0, BASE_X + 5, BASE_Z + 6);
    const Case cases[] = {
        {"npc", I(4) + I(77), 7001, false},       {"npc type", I(1234), 7006, false},
        {"loc", I(99) + I(tile), 7011, true},     {"loc type", I(99), 7016, false},
        {"object", I(995) + I(tile), 7021, true}, {"object type", I(995), 7026, false},
        {"tile", I(tile), 7036, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string translate = c.coordinate ? I(0) : "";
        auto with = [&](int32_t channel, int32_t code) { return c.key + I(channel) + translate + Op(code); };
        // Channels 3 and 5, then 3 removed: only 5 is left.
        const RunResult result = Run(with(3, c.addCode) + with(5, c.addCode) + with(3, c.addCode + 1) +
                                     with(3, c.addCode + 2) + with(5, c.addCode + 2));
        EXPECT_EQ(result.m_status, 0);
        EXPECT_EQ(result.m_ints, (Ints{0, 1}));
        // Clearing channel 5 of the category empties the key.
        EXPECT_EQ(Run(I(5) + Op(c.addCode + 3) + with(5, c.addCode + 2)).m_ints, (Ints{0}));
    }
}

TEST_F(ScriptWorldOpsTest, HighlightKeysKeepNegativeIndexesAndNamesApart)
{
    // Index -1 with identity 0 is not index -1 with identity -1 (the index
    // must not spill into the identity half).
    EXPECT_EQ(Run(I(-1) + I(0) + I(1) + Op(7001) + I(-1) + I(-1) + I(1) + Op(7003) + I(-1) + I(0) + I(1) + Op(7003))
                  .m_ints,
              (Ints{0, 1}));
    // Names are compared byte for byte.
    EXPECT_EQ(Run(I(2) + S("Alice") + Op(7031) + I(2) + S("alice") + Op(7033) + I(2) + S("Alice") + Op(7033)).m_ints,
              (Ints{0, 1}));
    // 7040 pops nothing and pushes 0.
    EXPECT_EQ(Run(I(9) + Op(7040)).m_ints, (Ints{9, 0}));
}

TEST_F(ScriptWorldOpsTest, ChannelsOutsideTheRangeTestAsZeroAndChangeNothing)
{
    for (const int32_t channel : {32, -1, 1000}) {
        SCOPED_TRACE(channel);
        g_warnings.clear();
        const RunResult result = Run(I(4) + I(0) + I(channel) + Op(7001) + I(4) + I(0) + I(channel) + Op(7003) +
                                     I(channel) + S("Bob") + Op(7033) + I(channel) + Op(7004));
        EXPECT_EQ(result.m_status, 0);
        EXPECT_EQ(result.m_ints, (Ints{0, 0}));
        EXPECT_GE(g_warnings.size(), 3u);
    }
}

// ---- Minimenu entries and ground-object stacks ----

TEST_F(ScriptWorldOpsTest, AnEmptyMinimenuAnswersNoEntry)
{
    UseRecordingWorld();
    const RunResult result = Run(Op(7100) + Op(7101) + Op(7110) + Op(7460) + Op(7450) + Op(7106) + Op(7108) +
                                 I(0) + Op(7451) + I(0) + Op(7452));
    EXPECT_EQ(result.m_status, 0);
    EXPECT_EQ(result.m_ints, (Ints{0, 0, -1, 0, 0, 0, 0}));
    EXPECT_EQ(result.m_strings, (Strings{"", "", "", ""}));
}

TEST_F(ScriptWorldOpsTest, MinimenuEntriesSelectTheirEntities)
{
    UseRecordingWorld();
    AddNpc(9, 50, "Guard");
    AddObject(0, 10, 11, 995, 7);
    AddObject(0, 10, 11, 995, 20);
    auto entry = [](int32_t kind, int32_t id, int32_t x, int32_t z, int32_t count = 0) {
        MinimenuEntryView view;
        view.m_optionText = "Option " + vmk::string(std::to_string(kind).c_str());
        view.m_targetText = "Target";
        view.m_targetKind = kind;
        view.m_typecode = tidemark::TypeCode::Make(x, z, 0, 0, false, id);
        view.m_objectCount = count;
        return view;
    };
    m_world.m_entries = {entry(2, 9, 1, 1), entry(2, 12, 1, 1),  entry(4, 995, 10, 11, 20), entry(6, 5000, 0, 0),
                         entry(6, 17, 0, 0), entry(5, 4321, 0, 0), entry(7, 0, 0, 0),        entry(1, 0, 0, 0)};
    m_world.m_active = 2;
    m_world.m_open = true;
    Runner().m_activeComponent = vmk::make_shared<IfType>(3);
    struct Case {
        std::string body;
        Ints ints;
    };
    const Case cases[] = {
        // The NPC that is there, then one that left the scene.
        {I(0) + Op(7453) + I(1) + Op(7453), {1, 0}},
        // The active entry (2) is the object of count 20.
        {Op(7104) + Op(6853) + Op(7107) + Op(7460) + Op(7108) + Op(7110), {1, 20, 995, 2, 1, 7}},
        // A player id outside the table selects nothing; 17 does.
        {I(3) + Op(7456) + I(4) + Op(7456), {0, 1}},
        {I(5) + Op(7458) + I(3) + Op(7458), {4321, 0}},
        // Not a component: the active component is cleared.
        {I(1) + Op(7459), {0}},
        // Indexes outside the entries: no entry.
        {I(8) + Op(7451) + I(-1) + Op(7451) + Op(7450), {0, 0, 8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        const RunResult result = Run(c.body);
        EXPECT_EQ(result.m_status, 0);
        EXPECT_EQ(result.m_ints, c.ints);
    }
    EXPECT_EQ(Runner().m_activeNpc, 9);
    EXPECT_EQ(Runner().m_activePlayer, 17);
    EXPECT_EQ(Runner().m_activeComponent, nullptr);
}

// The client's own minimenu: what its entries hold is what the entry
// operations read and select.
TEST_F(ScriptWorldOpsTest, TheClientMinimenusEntriesAnswerTheEntryOperations)
{
    // No minimenu yet: no entries.
    EXPECT_EQ(Run(Op(7450) + Op(7460) + Op(7100) + Op(7108)).m_ints, (Ints{0, -1, 0, 0}));
    m_pClient->CreateMinimenu(nullptr, {});
    Minimenu& menu = *m_pClient->GetMinimenu();
    // A new menu holds its "Cancel" line, the default entry.
    EXPECT_EQ(Run(Op(7450) + Op(7460) + Op(7110)).m_ints, (Ints{1, 0, 0}));
    menu.Clear();
    EXPECT_EQ(Run(Op(7450) + Op(7460) + Op(7110)).m_ints, (Ints{0, -1, 0}));

    m_pClient->SetCurrentLevel(1);
    AddNpc(9, 50, "Guard");
    AddPlayer(17, "Zed");
    AddObject(1, 10, 11, 995, 7);
    AddObject(1, 10, 11, 995, 20);
    auto pComponent = vmk::make_shared<IfType>(5 << 16 | 2);
    auto subject = [](int32_t kind, std::string_view target, int32_t typeKind, int32_t x, int32_t z, int32_t id,
                      int32_t count = 0) {
        MinimenuSubject result;
        result.m_kind = kind;
        result.m_target = vmk::string(target);
        result.m_typecode = int64_t(tidemark::TypeCode::Make(x, z, 1, typeKind, false, id));
        result.m_count = count;
        return result;
    };
    MinimenuSubject walk;
    walk.m_kind = MinimenuSubject::KIND_TILE;
    MinimenuSubject component;
    component.m_kind = MinimenuSubject::KIND_COMPONENT;
    component.m_component = pComponent;
    ASSERT_TRUE(menu.AddEntry("Walk here", walk, 0, 0, Minimenu::CODE_WALK, 0, 0));
    ASSERT_TRUE(menu.AddEntry("Talk-to", subject(MinimenuSubject::KIND_NPC, "Guard", tidemark::TypeCode::KIND_NPC, 3,
                                                 4, 9),
                              0, 0, 9, 9, 0));
    ASSERT_TRUE(menu.AddEntry("Take", subject(MinimenuSubject::KIND_OBJECT, "Coins",
                                              tidemark::TypeCode::KIND_OBJECT, 10, 11, 995, 20),
                              10, 11, 20, 995, 0));
    ASSERT_TRUE(menu.AddEntry("Follow", subject(MinimenuSubject::KIND_PLAYER, "Zed", tidemark::TypeCode::KIND_PLAYER,
                                                6, 7, 17),
                              0, 0, 45, 17, 0));
    ASSERT_TRUE(menu.AddEntry("Press", component, 2, 5 << 16 | 2, 57, 1, 0));

    struct Case {
        std::string body;
        Ints ints;
        Strings strings;
    };
    const Case cases[] = {
        // The count, the default (top) entry as the active one, its kind.
        {Op(7450) + Op(7460) + Op(7110) + Op(7100) + Op(7108), {5, 4, 4, 7, 0}, {}},
        {Op(7101) + I(1) + Op(7452) + I(0) + Op(7451), {1}, {"Press", "", "Talk-to", "Guard"}},
        {I(1) + Op(7453) + I(3) + Op(7456) + I(2) + Op(7455) + Op(6853) + I(2) + Op(7458),
         {1, 1, 1, 20, 995},
         {}},
        {I(1) + Op(7457) + I(3) + Op(7457), {Packed(1, BASE_X + 3, BASE_Z + 4), Packed(1, BASE_X + 6, BASE_Z + 7)}, {}},
        // The entry's component becomes the active one.
        {Op(7109) + I(0) + Op(7459), {1, 0}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        const RunResult result = Run(c.body);
        EXPECT_EQ(result.m_status, 0);
        EXPECT_EQ(result.m_ints, c.ints);
        EXPECT_EQ(result.m_strings, c.strings);
    }
    EXPECT_EQ(Runner().m_activeNpc, 9);
    EXPECT_EQ(Runner().m_activePlayer, 17);
    EXPECT_EQ(Run(Op(7109)).m_ints, (Ints{1}));
    EXPECT_EQ(Runner().m_activeComponent, pComponent);
    // A component that has gone selects nothing.
    Runner().m_activeComponent = nullptr;
    pComponent.reset();
    EXPECT_EQ(Run(Op(7109)).m_ints, (Ints{0}));
    EXPECT_EQ(Runner().m_activeComponent, nullptr);

    // An emptied menu is what the next script reads.
    menu.Clear();
    EXPECT_EQ(Run(Op(7450) + Op(7100)).m_ints, (Ints{0, 0}));
}

TEST_F(ScriptWorldOpsTest, EntryCoordinatesUseTheTypecodeOrThePointerTile)
{
    UseRecordingWorld();
    m_pClient->SetCurrentLevel(1);
    MinimenuEntryView npc;
    npc.m_targetKind = 2;
    npc.m_typecode = tidemark::TypeCode::Make(12, 34, 0, 1, false, 3);
    MinimenuEntryView walk;
    walk.m_targetKind = 0;
    m_world.m_entries = {npc, walk};
    // Before any pointer tile: -1 plus the map base.
    EXPECT_EQ(Run(I(0) + Op(7457) + I(1) + Op(7457)).m_ints,
              (Ints{Packed(1, BASE_X + 12, BASE_Z + 34), Packed(1, BASE_X - 1, BASE_Z - 1)}));
    m_world.m_pointerX = 40;
    m_world.m_pointerZ = 41;
    EXPECT_EQ(Run(I(1) + Op(7457)).m_ints, (Ints{Packed(1, BASE_X + 40, BASE_Z + 41)}));
}

TEST_F(ScriptWorldOpsTest, GroundObjectStacksAreReadByTile)
{
    AddObject(2, 0, 103, 11, 1);
    AddObject(2, 0, 103, 12, 5);
    const int32_t tile = Packed(2, BASE_X, BASE_Z + 103);
    struct Case {
        std::string body;
        Ints ints;
    };
    const Case cases[] = {
        {I(tile) + Op(7120), {2}},
        {I(tile) + I(0) + Op(7121) + I(tile) + I(1) + Op(7122), {11, 5}},
        {I(tile) + I(2) + Op(7121) + I(tile) + I(2) + Op(7122) + I(tile) + I(-1) + Op(7121), {-1, 0, -1}},
        // One tile outside the build area on each side, and level 4.
        {I(Packed(2, BASE_X - 1, BASE_Z)) + Op(7120) + I(Packed(2, BASE_X, BASE_Z + 104)) + Op(7120) +
             I(Packed(4, BASE_X, BASE_Z)) + Op(7120),
         {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        EXPECT_EQ(Run(c.body).m_ints, c.ints);
    }
}

// ---- Overlays and the minimap ----

TEST_F(ScriptWorldOpsTest, OverlaysOnEntitiesNeedTheirOwner)
{
    const std::string add = I(7) + I(2) + I(30) + I(40) + I(0);
    // No active NPC or player: five pops and -1.
    for (const int32_t player : {-1, 2048, 5}) {
        Runner().SetActivePlayer(player);
        const RunResult result = Run(add + Op(7200) + add + Op(7203) + I(7) + Op(7208));
        EXPECT_EQ(result.m_status, 0);
        EXPECT_EQ(result.m_ints, (Ints{-1, -1, -1}));
    }
    NPC& npc = AddNpc(3, 1, "Cow");
    Runner().SetActiveNpc(3);
    const RunResult first = Run(add + Op(7200));
    const vmk::shared_ptr<IfType> pFirstRoot = m_pClient->GetEntityOverlays().GetComponent(first.m_ints.at(0));
    const RunResult second = Run(add + Op(7200) + I(7) + Op(7205) + I(8) + Op(7205));
    ASSERT_EQ(second.m_ints.size(), 3u);
    EXPECT_EQ(second.m_ints[1], second.m_ints[0]);
    EXPECT_EQ(second.m_ints[2], -1);
    EXPECT_EQ(npc.m_overlayKeys.size(), 1u);
    EXPECT_EQ(npc.m_overlays.size(), 1u);
    const vmk::shared_ptr<IfType> pRoot = m_pClient->GetEntityOverlays().GetComponent(second.m_ints[0]);
    ASSERT_NE(pRoot, nullptr);
    // The second add made a new overlay (the pool may hand the number back).
    EXPECT_NE(pRoot, pFirstRoot);
    EXPECT_EQ(pRoot->m_width, 30);
    EXPECT_EQ(pRoot->m_height, 40);
    EXPECT_EQ(pRoot->m_overlayAnchorMode, 2);
    EXPECT_EQ(m_pClient->GetEntityOverlays().GetSlotCount() - m_pClient->GetEntityOverlays().GetFreeSlotCount(), 1);
    // Removed: the slot is free and the key gone.
    EXPECT_EQ(Run(I(7) + Op(7210) + I(7) + Op(7205)).m_ints, (Ints{-1}));
    EXPECT_FALSE(m_pClient->GetEntityOverlays().IsValid(second.m_ints[0]));
    EXPECT_TRUE(npc.m_overlays.empty());
    // A player's overlays go with the player.
    AddPlayer(5, "Zed");
    Runner().SetActivePlayer(5);
    const int32_t slot = Run(add + Op(7203)).m_ints.at(0);
    EXPECT_EQ(Run(I(7) + Op(7208)).m_ints, (Ints{slot}));
    m_pClient->RemovePlayer(5);
    EXPECT_FALSE(m_pClient->GetEntityOverlays().IsValid(slot));
}

TEST_F(ScriptWorldOpsTest, OverlaysOnTilesAndLocations)
{
    const int32_t tile = Packed(0, BASE_X + 4, BASE_Z + 5);
    auto add = [](int32_t coord, int32_t key) { return I(coord) + I(key) + I(3) + I(10) + I(10) + I(0) + Op(7204); };
    // No active tile: -1 although the coordinate comes from the stack.
    EXPECT_EQ(Run(add(tile, 1)).m_ints, (Ints{-1}));
    Runner().SetActiveTile(0, 1, 1);
    const RunResult added = Run(add(tile, 1) + I(tile) + I(1) + Op(7209) + add(Packed(0, BASE_X - 1, BASE_Z), 1) +
                                I(Packed(1, BASE_X + 200, BASE_Z)) + I(1) + Op(7209));
    ASSERT_EQ(added.m_ints.size(), 4u);
    EXPECT_GE(added.m_ints[0], 0);
    EXPECT_EQ(added.m_ints[1], added.m_ints[0]);
    EXPECT_EQ(added.m_ints[2], -1);
    EXPECT_EQ(added.m_ints[3], -1);
    EXPECT_EQ(Run(I(tile) + I(1) + Op(7214) + I(tile) + I(1) + Op(7209)).m_ints, (Ints{-1}));
    // Locations: the active location's tile and layer.
    const std::string addLoc = I(4) + I(3) + I(10) + I(10) + I(0) + Op(7201);
    EXPECT_EQ(Run(addLoc + I(4) + Op(7206)).m_ints, (Ints{-1, -1}));
    Runner().SetActiveLoc(LocInfo{0, 4, 5, 2, nullptr});
    const RunResult loc = Run(addLoc + I(4) + Op(7206));
    ASSERT_EQ(loc.m_ints.size(), 2u);
    EXPECT_EQ(loc.m_ints[1], loc.m_ints[0]);
    EXPECT_EQ(m_pClient->GetEntityOverlays().Find(4, game::Coord{0, 4, 5}, 2), loc.m_ints[0]);
}

TEST(EntityOverlaySlotCap, AddsBeyondTheCapAnswerMinusOne)
{
    EntityOverlays overlays;
    for (int32_t i = 0; i < EntityOverlays::MAX_SLOTS; ++i) {
        ASSERT_GE(overlays.Add(i, game::Coord{0, i % 104, (i / 104) % 104}, i / (104 * 104)), 0);
    }
    EXPECT_EQ(overlays.AllocateSlot(), -1);
    EXPECT_EQ(overlays.Add(-5, game::Coord{3, 1, 1}, 4), -1);
    EXPECT_EQ(overlays.Find(-5, game::Coord{3, 1, 1}, 4), -1);
    // A key already there still gets its new slot.
    EXPECT_GE(overlays.Add(0, game::Coord{0, 0, 0}, 0), 0);
    overlays.RemoveKey(1, game::Coord{0, 1, 0}, 0);
    EXPECT_GE(overlays.AllocateSlot(), 0);
}

TEST_F(ScriptWorldOpsTest, MinimapScaleFlagValueAndGroup)
{
    UseRecordingWorld();
    struct Case {
        int32_t scale;
        int32_t stored;
        int32_t rebuilds;
    };
    const Case cases[] = {{1, 2, 1}, {20, 8, 2}, {8, 8, 2}, {5, 5, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale);
        EXPECT_EQ(Run(I(c.scale) + Op(7252) + Op(7253)).m_ints, (Ints{c.stored}));
        EXPECT_EQ(m_world.m_rebuilds, c.rebuilds);
    }
    m_pClient->GetSwitches().m_minimapGroupIndex = 12;
    EXPECT_EQ(Run(I(1) + Op(7250) + Op(7251) + I(2) + Op(7250) + Op(7251) + I(-9) + Op(7254) + Op(7255) + Op(7256))
                  .m_ints,
              (Ints{1, 0, -9}));
    EXPECT_EQ(m_pClient->GetSwitches().m_minimapGroupIndex, -1);
    // The client's own answer keeps the scale in the client.
    m_pClient->GetScripts().SetWorldHost(nullptr);
    EXPECT_EQ(Run(I(20) + Op(7252) + Op(7253)).m_ints, (Ints{8}));
    EXPECT_EQ(m_pClient->GetMinimapScale(), 8);
}

TEST_F(ScriptWorldOpsTest, UnlistedCodesOfTheRangesAreUnknown)
{
    for (const int32_t code : {7041, 7099, 7111, 7119, 7123, 7202, 7207, 7212, 7215, 7257, 7410, 7449, 7461, 6641,
                               6692, 6710, 6749, 6759, 6804, 6849, 6855, 6907, 6949, 6952}) {
        SCOPED_TRACE(code);
        EXPECT_EQ(Run(Op(code)).m_status, 2);
    }
}

// ---- World map ----

TEST_F(ScriptWorldOpsTest, WorldMapAreasAndConversions)
{
    UseRecordingWorld();
    WorldMapAreaView area;
    area.m_id = 7;
    area.m_displayName = "Lowlands";
    area.m_origin = game::Coord{0, 3200, 3200};
    area.m_minSquareX = 30;
    area.m_maxSquareX = 35;
    area.m_minSquareZ = 40;
    area.m_maxSquareZ = 41;
    area.m_zoom = 2;
    m_world.m_areas[7] = area;
    const RunResult known = Run(I(7) + Op(6612) + I(7) + Op(6613) + I(7) + Op(6611) + I(7) + Op(6614) + I(7) +
                                Op(6601) + I(12345) + Op(6618));
    EXPECT_EQ(known.m_ints, (Ints{384, 128, 1920, 2560, 2303, 2687, Packed(0, 3200, 3200), 2, -1}));
    EXPECT_EQ(known.m_strings, (Strings{"Lowlands"}));
    const RunResult missing =
        Run(I(8) + Op(6601) + I(8) + Op(6611) + I(8) + Op(6614) + I(8) + I(0) + Op(6621) + I(8) + Op(6612));
    EXPECT_EQ(missing.m_ints, (Ints{0, -1, 0, 0, 0}));
    EXPECT_EQ(missing.m_strings, (Strings{""}));
    m_world.m_current = 7;
    EXPECT_EQ(Run(I(Packed(0, 10, 20)) + Op(6618)).m_ints, (Ints{Packed(0, 11, 22)}));
}

TEST_F(ScriptWorldOpsTest, WorldMapZoomFlashingAndElements)
{
    UseRecordingWorld();
    struct Zoom {
        int32_t percent;
        int32_t read;
    };
    for (const Zoom z : {Zoom{60, 200}, Zoom{37, 37}, Zoom{25, 25}, Zoom{100, 100}, Zoom{-1, 200}}) {
        EXPECT_EQ(Run(I(z.percent) + Op(6604) + Op(6603)).m_ints, (Ints{z.read})) << z.percent;
    }
    Run(I(9) + Op(6624) + I(0) + Op(6624) + I(-4) + Op(6626));
    EXPECT_EQ(m_world.m_flashCount, 9);
    EXPECT_EQ(m_world.m_flashPeriod, 50);
    Run(Op(6625) + I(70) + Op(6626));
    EXPECT_EQ(m_world.m_flashCount, 3);
    EXPECT_EQ(m_world.m_flashPeriod, 70);
    EXPECT_EQ(Run(I(44) + I(0) + Op(6633) + I(44) + Op(6636) + I(44) + I(1) + Op(6633) + I(44) + Op(6636)).m_ints,
              (Ints{0, 1}));
    // The walk skips entries without an element and ends with -1, -1; it
    // needs the map data and labels.
    m_world.m_elements = {{-1, 5}, {3, 100}, {-1, 6}, {4, 200}};
    EXPECT_EQ(Run(Op(6639)).m_ints, (Ints{-1, -1}));
    m_world.m_loaded = true;
    EXPECT_EQ(Run(Op(6639) + Op(6640) + Op(6640)).m_ints, (Ints{3, 100, 4, 200, -1, -1}));
}

TEST_F(ScriptWorldOpsTest, WorldMapNeedsTheLocalPlayerForItsPlayerOperations)
{
    UseRecordingWorld();
    WorldMapAreaView area;
    area.m_id = 1;
    m_world.m_areas[1] = area;
    EXPECT_EQ(Run(Op(6600)).m_status, 1);
    EXPECT_EQ(Run(I(1) + I(5) + Op(6619)).m_status, 1);
    EXPECT_TRUE(m_world.m_calls.empty());
    vmk::shared_ptr<Player> pLocal = m_pClient->CreatePlayer(3);
    pLocal->m_fineX = 10 * 128 + 64;
    pLocal->m_fineZ = 20 * 128;
    m_pClient->GetEntities().SetLocalPlayer(pLocal);
    m_pClient->SetCurrentLevel(2);
    const int32_t player = Packed(2, BASE_X + 10, BASE_Z + 20);
    EXPECT_EQ(Run(Op(6600) + I(1) + I(5) + Op(6619) + I(1) + I(6) + Op(6620) + I(2) + I(6) + Op(6620)).m_status, 0);
    EXPECT_EQ(m_world.m_calls, (std::vector<std::string>{"jump " + std::to_string(player) + " force",
                                                         "area 1 " + std::to_string(player) + " 5",
                                                         "area 1 -1 6 ignore"}));
    // Element records that do not exist read as empty.
    const RunResult element = Run(I(-1) + Op(6693) + I(99999) + Op(6694) + I(-3) + Op(6696));
    EXPECT_EQ(element.m_status, 0);
    EXPECT_EQ(element.m_strings, (Strings{""}));
    EXPECT_EQ(element.m_ints, (Ints{0, 0}));
}

// ---- Active entities and the scripts' minimenu options ----

TEST_F(ScriptWorldOpsTest, MinimenuOptionListsKeepOneEntryPerKey)
{
    // Before the loading stage made the minimenu there is no list to keep
    // the option in.
    EXPECT_EQ(Run(S("Early") + I(1) + I(2) + Op(6700)).m_status, 0);
    ASSERT_EQ(g_warnings.size(), 1u);
    m_pClient->CreateMinimenu(nullptr, {});
    const Minimenu& menu = *m_pClient->GetMinimenu();
    EXPECT_TRUE(menu.GetExtraOptions(0)->empty());
    Run(S("Wave") + I(4) + I(10) + Op(6700) + S("Bow") + I(4) + I(11) + Op(6700) + S("Hi") + I(2) + I(1) +
        Op(6700) + I(99) + Op(6701) + S("Tile") + I(0) + I(0) + Op(6708));
    const Minimenu::ExtraOptions& npcOptions = *menu.GetExtraOptions(0);
    ASSERT_EQ(npcOptions.size(), 2u);
    EXPECT_EQ(npcOptions.rbegin()->first, 2);
    EXPECT_EQ(std::string(npcOptions.at(4).m_text), "Bow");
    EXPECT_EQ(npcOptions.at(4).m_value, 11);
    EXPECT_EQ(menu.GetExtraOptions(4)->size(), 1u);
    Run(I(4) + Op(6701) + I(0) + Op(6709));
    EXPECT_EQ(npcOptions.size(), 1u);
    EXPECT_TRUE(menu.GetExtraOptions(4)->empty());

    // A full list refuses new keys with one warning and still takes a
    // known key's new text.
    std::string fill;
    for (int32_t key = 0; key < Minimenu::MAX_EXTRA_OPTIONS; ++key) {
        fill += S("Many") + I(key) + I(key) + Op(6706);
    }
    g_warnings.clear();
    EXPECT_EQ(Run(fill + S("One more") + I(1000) + I(0) + Op(6706) + S("Again") + I(5) + I(0) + Op(6706)).m_status,
              0);
    const Minimenu::ExtraOptions& playerOptions = *menu.GetExtraOptions(3);
    EXPECT_EQ(int32_t(playerOptions.size()), Minimenu::MAX_EXTRA_OPTIONS);
    EXPECT_EQ(playerOptions.count(1000), 0u);
    EXPECT_EQ(std::string(playerOptions.at(5).m_text), "Again");
    EXPECT_EQ(g_warnings.size(), 1u);
}

TEST_F(ScriptWorldOpsTest, ActiveNpcReadsAndSelection)
{
    testcontent::NpcFields cow;
    cow.name = "Cow";
    testcontent::ConfigArchive archive;
    archive.Add(tidemark::ConfigGroups::NPC, 7, testcontent::ConfigRecord(cow));
    tidemark::NpcType::SetProvider(archive.OpenLoaded(), nullptr);
    NPC& npc = AddNpc(5, 1234, "Guard");
    npc.m_spawnId = 77;
    npc.m_routeLength = 2;
    npc.m_routeX[1] = 8;
    npc.m_routeZ[1] = 9;
    m_pClient->SetCurrentLevel(1);
    Runner().SetActiveNpc(5);
    const RunResult read = Run(Op(6750) + Op(6751) + Op(6752) + Op(6753) + Op(6755) + I(1) + Op(6756) + I(424242) +
                               Op(6754) + I(7) + Op(6754) + I(-1) + Op(6754) + S("Halt!") + I(40) + Op(6757));
    tidemark::NpcType::SetProvider(nullptr, nullptr);
    EXPECT_EQ(read.m_status, 0);
    EXPECT_EQ(read.m_ints, (Ints{80871429, 77, 1234, 2, Packed(1, BASE_X + 8, BASE_Z + 9)}));
    EXPECT_EQ(read.m_strings, (Strings{"Guard", "", "Cow", ""}));
    EXPECT_EQ(std::string(npc.m_overheadText), "Halt!");
    EXPECT_EQ(npc.m_overheadTextCycles, 40);
    Runner().SetActiveNpc(-1);
    EXPECT_EQ(Run(I(80871429) + Op(6758) + I(80871430) + Op(6758) + I(80871429 + 65536) + Op(6758)).m_ints,
              (Ints{1, 0, 0}));
    EXPECT_EQ(Runner().m_activeNpc, 5);
}

TEST_F(ScriptWorldOpsTest, ActiveObjectLocationPlayerAndTile)
{
    AddObject(0, 3, 4, 995, 100);
    const int32_t tile = Packed(0, BASE_X + 3, BASE_Z + 4);
    const RunResult selected = Run(I(tile) + I(995) + Op(6854) + Op(6851) + Op(6852) + Op(6853) + I(tile) + I(1) +
                                   Op(6854) + I(Packed(4, BASE_X, BASE_Z)) + I(1) + Op(6803) + I(tile) + I(1) +
                                   Op(6803));
    EXPECT_EQ(selected.m_ints, (Ints{1, tile, 995, 100, 0, 0, 0}));
    // Picked up: the object reads as gone.
    m_pClient->GetGroundObjList(0, 3, 4).clear();
    EXPECT_EQ(Run(Op(6852) + Op(6853)).m_ints, (Ints{-1, -1}));
    // The local player becomes the active one only from inside the table.
    Player& local = AddPlayer(12, "Me");
    local.m_routeLength = 1;
    local.m_routeX[0] = 2;
    local.m_routeZ[0] = 3;
    m_pClient->GetEntities().SetLocalPlayerIndex(2048);
    EXPECT_EQ(Run(Op(6901)).m_ints, (Ints{-1}));
    m_pClient->GetEntities().SetLocalPlayerIndex(12);
    const RunResult player = Run(Op(6901) + Op(6904) + Op(6905) + Op(6900) + Op(6902) + I(0) + Op(6903) +
                                 S("Hello") + I(9) + Op(6906));
    EXPECT_EQ(player.m_status, 0);
    EXPECT_EQ(player.m_ints, (Ints{1, 12, 12, 1, Packed(0, BASE_X + 2, BASE_Z + 3)}));
    EXPECT_EQ(player.m_strings, (Strings{"Me"}));
    EXPECT_EQ(std::string(local.m_overheadText), "Hello");
    // The build area's own corner is in, one tile west is not.
    EXPECT_EQ(Run(I(Packed(0, BASE_X, BASE_Z)) + Op(6951) + I(Packed(0, BASE_X - 1, BASE_Z)) + Op(6951) +
                  I(Packed(3, BASE_X + 103, BASE_Z + 103)) + Op(6951))
                  .m_ints,
              (Ints{1, 0, 1}));
    Runner().SetActiveTile(1, 50, 60);
    EXPECT_EQ(Run(Op(6950)).m_ints, (Ints{Packed(1, 50, 60)}));
}

// A scene with one location per layer of one tile.
class LayeredTileScene final : public SceneService {
public:
    bool GetLocAt(int32_t level, int32_t x, int32_t z, int32_t layer, LocSlot& slot) override
    {
        if (level != m_level || x != m_x || z != m_z || layer < 0 || layer > 3 || m_ids[layer] < 0) {
            return false;
        }
        slot = LocSlot{m_ids[layer], 0, 0};
        return true;
    }
    int32_t m_level = 1;
    int32_t m_x = 20;
    int32_t m_z = 30;
    int32_t m_ids[4] = {-1, -1, -1, -1};
};

TEST_F(ScriptWorldOpsTest, LocationSelectionFindsTheTypeOnTheTileByLayerOrder)
{
    testcontent::LocFields door;
    door.name = "Door";
    testcontent::LocFields plant;
    plant.name = "Plant";
    testcontent::ConfigArchive archive;
    archive.Add(tidemark::ConfigGroups::LOC, 70, testcontent::ConfigRecord(door));
    archive.Add(tidemark::ConfigGroups::LOC, 80, testcontent::ConfigRecord(plant));
    tidemark::LocType::SetProvider(archive.OpenLoaded(), nullptr, false);
    m_pDriver.reset();
    ClientServices services;
    auto pScene = vmk::make_unique<LayeredTileScene>();
    LayeredTileScene& scene = *pScene;
    services.m_pScene = std::move(pScene);
    // One client at a time: the fixture's goes first.
    m_pClient.reset();
    m_pClient = std::make_unique<Client>(nullptr, std::move(services));
    m_pClient->GetBuildArea().SetMapBase(BASE_X, BASE_Z);
    m_pDriver = std::make_unique<ClientScriptDriver>(*m_pClient);
    // Type 70 stands as a wall and as a wall decoration, type 80 as
    // scenery and type 90 as a ground decoration.
    scene.m_ids[0] = 70;
    scene.m_ids[1] = 70;
    scene.m_ids[2] = 80;
    scene.m_ids[3] = 90;
    const int32_t tile = Packed(1, BASE_X + 20, BASE_Z + 30);

    const RunResult door70 = Run(I(tile) + I(70) + Op(6803) + Op(6800) + Op(6801) + Op(6802));
    EXPECT_EQ(door70.m_status, 0);
    EXPECT_EQ(door70.m_ints, (Ints{1, tile, 70}));
    EXPECT_EQ(door70.m_strings, (Strings{"Door"}));
    // The wall decoration is found before the wall.
    EXPECT_EQ(Runner().m_activeLoc.m_layer, 1);
    EXPECT_EQ(Runner().m_activeLoc.m_x, 20);
    EXPECT_EQ(Runner().m_activeLoc.m_z, 30);
    EXPECT_EQ(Runner().m_activeLoc.m_level, 1);
    EXPECT_EQ(Run(I(tile) + I(80) + Op(6803) + Op(6802)).m_ints, (Ints{1, 80}));
    EXPECT_EQ(Runner().m_activeLoc.m_layer, 2);
    // Not on the tile, or on another tile: 0, and the active location
    // stays.
    EXPECT_EQ(Run(I(tile) + I(71) + Op(6803) + I(Packed(1, BASE_X + 21, BASE_Z + 30)) + I(80) + Op(6803) + Op(6802))
                  .m_ints,
              (Ints{0, 0, 80}));
    tidemark::LocType::SetProvider(nullptr, nullptr, false);
}

// In an instanced region a coordinate with the translate flag names the
// tile of the zone it was copied from.
TEST_F(ScriptWorldOpsTest, TranslatedHighlightsUseTheSourceZoneOfAnInstancedRegion)
{
    test::PeerRegionTemplates templates;
    templates.m_zones[0][2][3] = test::PeerZoneTemplate{400, 500, 0, 0};
    const test::PeerRegionBytes bytes =
        test::BuildRebuildRegionInstanced(900, 900, 255, templates, test::PeerRegionKeys(1));
    m_pClient->SetState(Client::CLIENT_STATE_GAME);
    CheckedPacket payload(bytes.data(), bytes.size());
    m_pClient->RebuildRegion(true, payload);
    ASSERT_TRUE(m_pClient->IsRegionInstanced());
    // Centre zone (900, 900): the build area starts at (7152, 7152).
    const int32_t instanced = Packed(0, 7152 + 2 * 8 + 1, 7152 + 3 * 8 + 2);
    const int32_t source = Packed(0, 400 * 8 + 1, 500 * 8 + 2);
    struct Case {
        const char* name;
        std::string key; // the operands before the coordinate
        int32_t addCode;
    };
    const Case cases[] = {{"loc", I(99), 7011}, {"object", I(995), 7021}, {"tile", "", 7036}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto with = [&](int32_t coord, int32_t translate, int32_t code) {
            return c.key + I(coord) + I(4) + I(translate) + Op(code);
        };
        const RunResult result = Run(with(instanced, 1, c.addCode) + with(instanced, 1, c.addCode + 2) +
                                     with(source, 0, c.addCode + 2) + with(instanced, 0, c.addCode + 2));
        EXPECT_EQ(result.m_status, 0);
        EXPECT_EQ(result.m_ints, (Ints{1, 1, 0}));
        EXPECT_EQ(Run(with(instanced, 1, c.addCode + 1) + with(source, 0, c.addCode + 2)).m_ints, (Ints{0}));
    }
}

TEST_F(ScriptWorldOpsTest, MissingActiveEntitiesEndTheScriptWithStatusOne)
{
    struct Case {
        const char* name;
        std::string body;
    };
    const Case cases[] = {
        {"no NPC", Op(6750)},
        {"no NPC for overhead", S("x") + I(1) + Op(6757)},
        {"route index past the route", I(2) + Op(6756)},
        {"route index below 0", I(-1) + Op(6756)},
        {"no location type", Op(6800)},
        {"no location id", Op(6802)},
        {"location unset", Op(6801)},
        {"object gone", Op(6850)},
        {"object tile unset", Op(6851)},
        {"no active player", Op(6900)},
        {"player index only", Op(6904)},
        {"player route past the end", I(1) + Op(6903)},
        {"player name unknown", Op(6900)},
        {"player gone", Op(6902)},
        {"no active tile", Op(6950)},
    };
    NPC& npc = AddNpc(5, 1, "Rat");
    npc.m_routeLength = 1;
    Player& player = AddPlayer(30, "Quiet");
    player.m_routeLength = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = c.name;
        Runner().SetActiveNpc(name.rfind("route", 0) == 0 ? 5 : 6);
        Runner().SetActivePlayer(name == "player route past the end" || name == "player name unknown" ? 30
                                 : name == "player gone"                                         ? 31
                                                                                                 : -1);
        player.m_hasName = name != "player name unknown";
        g_warnings.clear();
        const RunResult result = Run(c.body);
        EXPECT_EQ(result.m_status, 1);
        EXPECT_FALSE(g_warnings.empty());
    }
}

} // namespace
} // namespace zun::world_ops_test

namespace zun::world_ops_test {
namespace {

// The active-entity codes with reads of their own answer, select and fail
// exactly as their handlers do, one by one and with their results dropped.
TEST_F(ScriptWorldOpsTest, ActiveEntityReadsAnswerAsTheirHandlers)
{
    struct Case {
        const char* name;
        int32_t npc;
        int32_t player;
        std::string body;
    };
    const std::string drop = "pop_int_discard\n";
    std::string full;
    std::string fullStrings;
    for (int32_t i = 0; i < ScriptRunnerImpl::STACK_SIZE - 1; ++i) {
        full += I(i);
        fullStrings += S("x");
    }
    fullStrings += S("x");
    const Case cases[] = {
        {"NPC reads", 5, -1, Op(6750) + Op(6751) + Op(6755) + I(1) + Op(6756) + I(3) + Op(7205) + I(4) + Op(7205)},
        {"NPC reads dropped", 5, -1,
         Op(6751) + drop + Op(6755) + drop + I(0) + Op(6756) + drop + I(3) + Op(7205) + drop + Op(6751)},
        {"NPC without a type", 6, -1, Op(6755) + Op(6751)},
        {"NPC without a type, named", 6, -1, Op(6755) + Op(6750)},
        {"NPC route index past the route", 5, -1, I(2) + Op(6756)},
        {"NPC route index below 0", 5, -1, I(-1) + Op(6756)},
        {"no NPC", -1, -1, I(3) + Op(7205) + Op(6755)},
        {"no NPC, named", -1, -1, Op(6750)},
        {"NPC past the overlay limit", 40000, -1, I(3) + Op(7205) + Op(6751)},
        {"NPC by uid", -1, -1,
         I(80871429) + Op(6758) + Op(6755) + I(80871430) + Op(6758) + drop + I(80871429 + 65536) + Op(6758) +
             Op(6751)},
        {"player reads", -1, 30, Op(6900) + Op(6902) + I(0) + Op(6903) + I(3) + Op(7208) + I(9) + Op(7208) + Op(6902) + drop},
        {"player gone", -1, 31, I(3) + Op(7208) + Op(6902)},
        {"player gone, named", -1, 31, Op(6900)},
        {"player name unknown", -1, 29, Op(6900)},
        {"player name dropped", -1, 30, I(5) + Op(6900) + "pop_int_discard\n" + "pop_string_discard\n" + Op(6900)},
        {"no player", -1, -1, I(3) + Op(7208) + I(0) + Op(6903)},
        {"player route index past the route", -1, 30, I(1) + Op(6903)},
        {"players by entry", -1, -1,
         I(1) + Op(7456) + I(2) + Op(7456) + I(3) + Op(7456) + I(-1) + Op(7456) + I(0) + Op(7456) + drop +
             Op(6902)},
        {"no arguments", 5, 30, Op(6756)},
        {"a full stack", 5, 30, full + I(0) + Op(6755)},
        {"room for one", 5, 30, full + Op(6902)},
        {"a full string stack", 5, 30, fullStrings + Op(6900)},
    };
    UseRecordingWorld();
    auto entry = [](int32_t kind, int32_t id) {
        MinimenuEntryView view;
        view.m_targetKind = kind;
        view.m_typecode = tidemark::TypeCode::Make(0, 0, 0, tidemark::TypeCode::KIND_PLAYER, false, id);
        return view;
    };
    m_world.m_entries = {entry(6, 30), entry(6, 31), entry(6, 2048), entry(2, 30)};
    EntityOverlays& overlays = m_pClient->GetEntityOverlays();
    auto addOverlay = [&overlays](ClientEntity& entity, int32_t key) {
        const int32_t slot = overlays.AllocateSlot();
        entity.m_overlayKeys[key] = slot;
        entity.m_overlays.insert(slot);
    };
    NPC& npc = AddNpc(5, 1234, "Guard");
    npc.m_routeLength = 2;
    npc.m_routeX[1] = 8;
    addOverlay(npc, 3);
    AddNpc(6, 99, "Shade").m_type = nullptr;
    Player& player = AddPlayer(30, "Quiet");
    player.m_routeLength = 1;
    player.m_routeZ[0] = 7;
    addOverlay(player, 3);
    AddPlayer(29, "Unknown").m_hasName = false;
    struct Outcome {
        RunResult result;
        int32_t npc;
        int32_t player;
    };
    auto runAll = [&]() {
        std::vector<Outcome> outcomes;
        for (const Case& c : cases) {
            Runner().SetActiveNpc(c.npc);
            Runner().SetActivePlayer(c.player);
            RunResult result = Run(c.body);
            outcomes.push_back(Outcome{std::move(result), Runner().m_activeNpc, Runner().m_activePlayer});
        }
        return outcomes;
    };
    const std::vector<Outcome> read = runAll();
    for (const int32_t code : {6751, 6755, 6756, 6758, 6902, 6903, 7205, 7208, 7456}) {
        Runner().SetCodeRead(code, 1, nullptr);
    }
    for (const int32_t code : {6750, 6900}) {
        Runner().SetCodeStringRead(code, 0, nullptr);
    }
    const std::vector<Outcome> handled = runAll();
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(read[i].result.m_status, handled[i].result.m_status);
        EXPECT_EQ(read[i].result.m_reported, handled[i].result.m_reported);
        EXPECT_EQ(read[i].result.m_ints, handled[i].result.m_ints);
        EXPECT_EQ(read[i].result.m_strings, handled[i].result.m_strings);
        EXPECT_EQ(read[i].npc, handled[i].npc);
        EXPECT_EQ(read[i].player, handled[i].player);
    }
    // The answers themselves, where they succeed.
    auto outcome = [&](const std::string& name) -> const Outcome& {
        size_t i = 0;
        while (i + 1 < std::size(cases) && cases[i].name != name) {
            ++i;
        }
        return read[i];
    };
    const int32_t npcSlot = npc.m_overlayKeys.at(3);
    const int32_t playerSlot = player.m_overlayKeys.at(3);
    EXPECT_EQ(outcome("NPC reads").result.m_ints, (Ints{80871429, 2, Packed(0, BASE_X + 8, BASE_Z), npcSlot, -1}));
    EXPECT_EQ(outcome("NPC reads").result.m_strings, (Strings{"Guard"}));
    EXPECT_EQ(outcome("NPC reads dropped").result.m_ints, (Ints{80871429}));
    EXPECT_EQ(outcome("NPC without a type").result.m_status, 1);
    EXPECT_EQ(outcome("NPC without a type").result.m_ints, (Ints{0}));
    EXPECT_EQ(outcome("NPC past the overlay limit").result.m_ints, (Ints{-1}));
    EXPECT_EQ(outcome("NPC past the overlay limit").result.m_status, 1);
    EXPECT_EQ(outcome("NPC by uid").result.m_ints, (Ints{1, 2, 0, 80871429}));
    EXPECT_EQ(outcome("player reads").result.m_ints, (Ints{1, Packed(0, BASE_X, BASE_Z + 7), playerSlot, -1}));
    EXPECT_EQ(outcome("player reads").result.m_strings, (Strings{"Quiet"}));
    EXPECT_EQ(outcome("player name unknown").result.m_status, 1);
    EXPECT_EQ(outcome("player name dropped").result.m_ints, (Ints{}));
    EXPECT_EQ(outcome("player name dropped").result.m_strings, (Strings{"Quiet"}));
    // Only a slot of the player table is checked, not the player.
    EXPECT_EQ(outcome("players by entry").result.m_ints, (Ints{1, 0, 0, 0, 1}));
    EXPECT_EQ(outcome("players by entry").player, 30);
    EXPECT_EQ(outcome("a full stack").result.m_status, 1);
    EXPECT_EQ(outcome("room for one").result.m_status, 0);
    EXPECT_EQ(outcome("room for one").result.m_ints.back(), 1);
    EXPECT_EQ(outcome("a full string stack").result.m_status, 1);
}

} // namespace
} // namespace zun::world_ops_test
