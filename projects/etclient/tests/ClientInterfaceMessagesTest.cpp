// The interface and clan messages applied to a client with no connection:
// through the dispatch, to recording interface and clan services.

#include "projects/etclient/entities/PlayerAppearance.h"
#include "projects/etclient/session/ServerMessageKind.h"
#include "projects/etclient/session/ServerMessageWarning.h"
#include "projects/etclient/tests/ClientTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace zun {
namespace {

using IfKind = ServerMessageKind;

std::vector<std::string> g_ifWarnings;

class IfWarningCapture {
public:
    IfWarningCapture()
    {
        g_ifWarnings.clear();
        m_previous = g_serverMessageWarnings.SetSink([](const char* line) { g_ifWarnings.push_back(line); });
    }
    ~IfWarningCapture() { g_serverMessageWarnings.SetSink(m_previous); }

private:
    WarningChannel::Sink m_previous;
};

// The payload writer, in the byte orders the messages use.
class IfBytes {
public:
    IfBytes& Byte(int32_t v)
    {
        m_bytes.push_back(static_cast<uint8_t>(v));
        return *this;
    }
    IfBytes& Short(int32_t v) { return Byte(v >> 8).Byte(v); }
    IfBytes& ShortLE(int32_t v) { return Byte(v).Byte(v >> 8); }
    // High byte, then low byte + 128.
    IfBytes& ShortAdd(int32_t v) { return Byte(v >> 8).Byte(v + 128); }
    IfBytes& Int(int32_t v) { return Short(v >> 16).Short(v); }
    IfBytes& IntLE(int32_t v) { return Byte(v).Byte(v >> 8).Byte(v >> 16).Byte(v >> 24); }
    // Bytes 2, 3, 0, 1.
    IfBytes& IntME(int32_t v) { return Byte(v >> 16).Byte(v >> 24).Byte(v).Byte(v >> 8); }
    // Bytes 1, 0, 3, 2.
    IfBytes& IntIME(int32_t v) { return Byte(v >> 8).Byte(v).Byte(v >> 24).Byte(v >> 16); }
    IfBytes& String(const std::string& text)
    {
        m_bytes.insert(m_bytes.end(), text.begin(), text.end());
        return Byte(0);
    }
    std::vector<uint8_t> m_bytes;
};

constexpr int32_t IfCombinedId(int32_t interfaceId, int32_t component)
{
    return interfaceId << 16 | component;
}

// Interfaces 0 to 99 exist and load; components exist unless listed as
// missing. Every call that changes something is logged.
class RecordingInterfaces final : public InterfaceService {
public:
    bool IsInterfaceId(int32_t interfaceId) override { return interfaceId >= 0 && interfaceId < 100; }
    bool HasComponent(int32_t component) override { return m_missing.count(component) == 0; }
    bool LoadInterface(int32_t interfaceId) override { return IsInterfaceId(interfaceId); }
    void UnloadInterface(int32_t interfaceId) override { Add("unload", interfaceId); }
    void LayoutChildren(int32_t component) override { Add("layout", component); }
    void LayoutTopLevel(Client&, int32_t interfaceId) override { Add("top-layout", interfaceId); }
    void RunLoadScripts(int32_t interfaceId) override { Add("load", interfaceId); }
    void RunTreeHooks(int32_t topLevel, int32_t eventKind) override { Add("hooks" + std::to_string(eventKind), topLevel); }
    void MarkForRedraw(int32_t component) override { Add("redraw", component); }
    void RunClientScript(const ClientScriptCall& call, int32_t budget) override
    {
        std::string text = "script:" + std::to_string(call.m_scriptId) + ":" + std::to_string(budget);
        for (const ClientScriptCall::Argument& argument : call.m_arguments) {
            if (const auto* pText = std::get_if<vmk::string>(&argument)) {
                text += ":'" + std::string(*pText) + "'";
            } else {
                text += ":" + std::to_string(std::get<int32_t>(argument));
            }
        }
        m_calls.push_back(text);
    }

    int32_t GetInventorySlotCount(int32_t component) override { return HasComponent(component) ? 4 : -1; }
    void ClearInventorySlots(int32_t component) override { Add("clear", component); }

    bool SetComponentModel(int32_t component, int32_t kind, int32_t id) override
    {
        return Set("model", component, {kind, id});
    }
    bool SetComponentText(int32_t component, std::string_view text) override
    {
        if (!HasComponent(component)) {
            return false;
        }
        m_calls.push_back("text:" + std::to_string(component) + ":" + std::string(text));
        return true;
    }
    bool SetComponentColour(int32_t component, int32_t rgb) override { return Set("colour", component, {rgb}); }
    bool SetComponentObject(int32_t component, int32_t objectId, int32_t scale) override
    {
        return Set("object", component, {objectId, scale});
    }
    bool SetComponentAngle(int32_t component, int32_t zoom, int32_t x, int32_t y) override
    {
        return Set("angle", component, {zoom, x, y});
    }
    bool SetComponentModelRotation(int32_t component, int32_t first, int32_t second) override
    {
        return Set("rotation", component, {first, second});
    }
    bool SetComponentAnimation(int32_t component, int32_t id) override { return Set("anim", component, {id}); }
    bool SetComponentHidden(int32_t component, bool hidden) override { return Set("hidden", component, {hidden}); }
    bool SetComponentPosition(int32_t component, int32_t x, int32_t y) override
    {
        return Set("position", component, {x, y});
    }
    bool SetComponentScrollPosition(int32_t component, int32_t scroll) override
    {
        return Set("scroll", component, {scroll});
    }

    std::string Joined() const
    {
        std::string text;
        for (const std::string& call : m_calls) {
            text += (text.empty() ? "" : " ") + call;
        }
        return text;
    }

    std::set<int32_t> m_missing;
    std::vector<std::string> m_calls;

private:
    void Add(const std::string& name, int32_t value) { m_calls.push_back(name + ":" + std::to_string(value)); }
    bool Set(const std::string& name, int32_t component, std::initializer_list<int32_t> values)
    {
        if (!HasComponent(component)) {
            return false;
        }
        std::string call = name + ":" + std::to_string(component);
        for (const int32_t value : values) {
            call += ":" + std::to_string(value);
        }
        m_calls.push_back(call);
        return true;
    }
};

class IfMessagesTest : public ::testing::Test {
protected:
    IfMessagesTest()
    {
        ClientServices services;
        auto pInterfaces = vmk::make_unique<RecordingInterfaces>();
        m_pInterfaces = pInterfaces.get();
        services.m_pInterfaces = std::move(pInterfaces);
        m_pClient = std::make_unique<Client>(nullptr, std::move(services));
    }

    const char* Apply(IfKind kind, const std::vector<uint8_t>& payload)
    {
        tidemark::ServerMessage message;
        message.m_kind = static_cast<int32_t>(kind);
        if (!payload.empty()) {
            message.p = tidemark::CheckedPacket(payload.data(), payload.size());
        }
        g_ifWarnings.clear();
        EXPECT_TRUE(m_pClient->ApplyServerMessage(message));
        return g_ifWarnings.empty() ? nullptr : "warned";
    }

    void GiveLocalPlayerAppearance()
    {
        m_pClient->GetEntities().SetLocalPlayer(vmk::make_shared<Player>());
        auto pAppearance = vmk::make_shared<PlayerAppearance>();
        pAppearance->m_colours = {1, 0, 0, 0, 2};
        pAppearance->m_slots[0] = 3;
        pAppearance->m_slots[1] = 4;
        pAppearance->m_slots[8] = 5;
        pAppearance->m_slots[11] = 6;
        m_pClient->GetLocalPlayer()->m_appearance = pAppearance;
    }

    IfWarningCapture m_capture;
    RecordingInterfaces* m_pInterfaces = nullptr;
    std::unique_ptr<Client> m_pClient;
};

// Shown as 458755 in the logs.
constexpr int32_t IF_COMPONENT = IfCombinedId(7, 3);

TEST(PlayerAppearanceHead, KeyPacksColoursAndSlotsOrTakesTheNpc)
{
    PlayerAppearance appearance;
    appearance.m_colours = {1, 0, 0, 0, 2};
    appearance.m_slots[0] = 3;
    appearance.m_slots[1] = 4;
    appearance.m_slots[8] = 5;
    appearance.m_slots[11] = 6;
    EXPECT_EQ(appearance.GetHeadModelKey(), (1 << 25) + (2 << 20) + (3 << 15) + (5 << 10) + (6 << 5) + 4);
    // A kit value at the top of its field carries into the next one, as
    // the 32-bit sum does.
    appearance.m_colours = {127, 0, 0, 0, 0};
    appearance.m_slots = {};
    EXPECT_EQ(appearance.GetHeadModelKey(), static_cast<int32_t>(127u << 25));
    appearance.m_npcId = 10;
    EXPECT_EQ(appearance.GetHeadModelKey(), 0x12345678 + 10);
}

// Each property kind hands its decoded values to its own operation; every
// shorter cut of the payload changes nothing and is warned about.
TEST_F(IfMessagesTest, PropertyKindsReachTheirOperationWithTheDecodedValues)
{
    struct Row {
        IfKind kind;
        std::vector<uint8_t> payload;
        std::string calls;
    };
    const Row rows[] = {
        {IfKind::IfSetModel, IfBytes().IntLE(IF_COMPONENT).ShortLE(65535).m_bytes, "model:458755:1:65535"},
        {IfKind::IfSetText, IfBytes().String("Ready").IntLE(IF_COMPONENT).m_bytes, "text:458755:Ready"},
        // Red 31, green 2, blue 1 of 15 bits: each at the top of its byte.
        {IfKind::IfSetColour, IfBytes().IntIME(IF_COMPONENT).Short(31 << 10 | 2 << 5 | 1).m_bytes, "colour:458755:16257032"},
        {IfKind::IfSetObject, IfBytes().IntIME(250).IntLE(IF_COMPONENT).ShortLE(4151).m_bytes, "object:458755:4151:250"},
        {IfKind::IfSetObject, IfBytes().IntIME(1).IntLE(IF_COMPONENT).ShortLE(65535).m_bytes, "object:458755:-1:1"},
        {IfKind::IfSetNpcHead, IfBytes().IntIME(IF_COMPONENT).Short(40000).m_bytes, "model:458755:2:40000"},
        {IfKind::IfSetAngle, IfBytes().Int(IF_COMPONENT).Short(300).Short(1024).ShortLE(2047).m_bytes, "angle:458755:300:1024:2047"},
        {IfKind::IfSetModelRotation, IfBytes().IntLE(IF_COMPONENT).ShortLE(7).ShortAdd(300).m_bytes, "rotation:458755:7:300"},
        {IfKind::IfClearInv, IfBytes().Int(IF_COMPONENT).m_bytes, "clear:458755 redraw:458755"},
        {IfKind::IfSetAnim, IfBytes().IntIME(IF_COMPONENT).ShortLE(65535).m_bytes, "anim:458755:-1"},
        {IfKind::IfSetAnim, IfBytes().IntIME(IF_COMPONENT).ShortLE(808).m_bytes, "anim:458755:808"},
        {IfKind::IfSetHidden, IfBytes().Byte(129).Int(IF_COMPONENT).m_bytes, "hidden:458755:1"},
        {IfKind::IfSetHidden, IfBytes().Byte(1).Int(IF_COMPONENT).m_bytes, "hidden:458755:0"},
        {IfKind::IfSetPosition, IfBytes().ShortAdd(-5).Short(-700).IntIME(IF_COMPONENT).m_bytes, "position:458755:-5:-700"},
        {IfKind::IfSetScrollPos, IfBytes().Int(IF_COMPONENT).Short(40000).m_bytes, "scroll:458755:40000"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(static_cast<int>(row.kind));
        for (size_t cut = 0; cut < row.payload.size(); ++cut) {
            m_pInterfaces->m_calls.clear();
            const std::vector<uint8_t> shorter(row.payload.begin(), row.payload.begin() + static_cast<ptrdiff_t>(cut));
            EXPECT_NE(Apply(row.kind, shorter), nullptr) << "cut at " << cut;
            EXPECT_EQ(m_pInterfaces->Joined(), "") << "cut at " << cut;
        }
        m_pInterfaces->m_calls.clear();
        EXPECT_EQ(Apply(row.kind, row.payload), nullptr);
        EXPECT_EQ(m_pInterfaces->Joined(), row.calls);
    }
}

TEST_F(IfMessagesTest, ComponentsOutsideTheTableOrMissingAreWarnedAndChangeNothing)
{
    m_pInterfaces->m_missing.insert(IF_COMPONENT);
    struct Row {
        int32_t component;
        const char* reason;
    };
    // -70001 names interface -2; 100 << 16 is past the table.
    const Row rows[] = {
        {-70001, "interface id outside the interface table"},
        {IfCombinedId(100, 0), "interface id outside the interface table"},
        {IF_COMPONENT, "no such component"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.component);
        EXPECT_NE(Apply(IfKind::IfSetText, IfBytes().String("x").IntLE(row.component).m_bytes), nullptr);
        ASSERT_EQ(g_ifWarnings.size(), 1u);
        EXPECT_NE(g_ifWarnings[0].find(row.reason), std::string::npos) << g_ifWarnings[0];
        EXPECT_NE(Apply(IfKind::IfClearInv, IfBytes().Int(row.component).m_bytes), nullptr);
        EXPECT_NE(Apply(IfKind::IfSetScrollPos, IfBytes().Int(row.component).Short(1).m_bytes), nullptr);
        EXPECT_EQ(m_pInterfaces->Joined(), "");
    }
}

TEST_F(IfMessagesTest, PlayerHeadNeedsTheLocalPlayersAppearance)
{
    const std::vector<uint8_t> payload = IfBytes().IntME(IF_COMPONENT).m_bytes;
    EXPECT_NE(Apply(IfKind::IfSetPlayerHead, payload), nullptr);
    ASSERT_EQ(g_ifWarnings.size(), 1u);
    EXPECT_NE(g_ifWarnings[0].find("no local player"), std::string::npos);
    m_pClient->GetEntities().SetLocalPlayer(vmk::make_shared<Player>());
    EXPECT_NE(Apply(IfKind::IfSetPlayerHead, payload), nullptr);
    EXPECT_EQ(m_pInterfaces->Joined(), "");

    GiveLocalPlayerAppearance();
    EXPECT_EQ(Apply(IfKind::IfSetPlayerHead, payload), nullptr);
    const int32_t key = m_pClient->GetLocalPlayer()->m_appearance->GetHeadModelKey();
    EXPECT_EQ(m_pInterfaces->Joined(), "model:458755:3:" + std::to_string(key) + " redraw:458755");
    m_pInterfaces->m_calls.clear();
    EXPECT_NE(Apply(IfKind::IfSetPlayerHead, IfBytes().Byte(0).Byte(0).Byte(0).m_bytes), nullptr);
    EXPECT_EQ(m_pInterfaces->Joined(), "");
}

// The mount kinds go to the client's InterfaceMounts, whose host reaches
// the interface service.
TEST_F(IfMessagesTest, OpenSubWithTheSameInterfaceKeepsTheGroupAnotherUnloadsIt)
{
    const int32_t component = IfCombinedId(1, 2);
    const auto openSub = [&](int32_t interfaceId, int32_t type) {
        return Apply(IfKind::IfOpenSub, IfBytes().Byte(128 - type).ShortAdd(interfaceId).IntME(component).m_bytes);
    };
    EXPECT_EQ(Apply(IfKind::IfOpenTop, IfBytes().Byte(1 + 128).Byte(0).m_bytes), nullptr);
    EXPECT_EQ(m_pClient->GetInterfaceMounts().m_topLevelInterface, 1);
    EXPECT_EQ(m_pClient->GetScreenRects().m_redrawRequested[Client::MAX_SCREEN_RECTS - 1], 1);
    m_pInterfaces->m_calls.clear();

    ASSERT_EQ(openSub(10, 1), nullptr);
    EXPECT_EQ(m_pInterfaces->Joined(), "redraw:65538 layout:65538 load:10 hooks24:1");
    m_pInterfaces->m_calls.clear();
    ASSERT_EQ(openSub(10, 0), nullptr);
    EXPECT_EQ(m_pInterfaces->Joined(), "redraw:65538 hooks24:1 redraw:65538 layout:65538 load:10 hooks24:1");
    m_pInterfaces->m_calls.clear();
    ASSERT_EQ(openSub(11, 1), nullptr);
    EXPECT_EQ(m_pInterfaces->Joined(),
              "unload:10 redraw:65538 hooks24:1 redraw:65538 layout:65538 load:11 hooks24:1");
    const auto* pMount = m_pClient->GetInterfaceMounts().FindMount(component);
    ASSERT_NE(pMount, nullptr);
    EXPECT_EQ(pMount->m_interfaceId, 11);

    // An interface outside the table is warned about and changes nothing.
    m_pInterfaces->m_calls.clear();
    EXPECT_NE(openSub(100, 1), nullptr);
    EXPECT_EQ(m_pInterfaces->Joined(), "");
    EXPECT_EQ(m_pClient->GetInterfaceMounts().FindMount(component)->m_interfaceId, 11);
}

TEST_F(IfMessagesTest, ResyncKeepsTheTypeOfAMountItKeeps)
{
    const int32_t kept = IfCombinedId(1, 2);
    const int32_t dropped = IfCombinedId(1, 3);
    ASSERT_EQ(Apply(IfKind::IfOpenSub, IfBytes().Byte(128 - 1).ShortAdd(10).IntME(kept).m_bytes), nullptr);
    ASSERT_EQ(Apply(IfKind::IfOpenSub, IfBytes().Byte(128 - 1).ShortAdd(12).IntME(dropped).m_bytes), nullptr);
    m_pInterfaces->m_calls.clear();
    // Top level 1, one mount (the kept one, with type 0), one mask range.
    const std::vector<uint8_t> payload =
        IfBytes().Short(1).Short(1).Int(kept).Short(10).Byte(0).Int(kept).Short(0).Short(3).Int(6).m_bytes;
    ASSERT_EQ(Apply(IfKind::IfResync, payload), nullptr);
    const auto& mounts = m_pClient->GetInterfaceMounts();
    EXPECT_EQ(mounts.m_topLevelInterface, 1);
    ASSERT_NE(mounts.FindMount(kept), nullptr);
    EXPECT_EQ(mounts.FindMount(kept)->m_type, 1);
    EXPECT_EQ(mounts.FindMount(dropped), nullptr);
    EXPECT_EQ(mounts.m_componentEvents.Get(kept, 3), 6);
    EXPECT_EQ(m_pInterfaces->Joined().find("unload:10"), std::string::npos);
    EXPECT_NE(m_pInterfaces->Joined().find("unload:12"), std::string::npos);
}

TEST_F(IfMessagesTest, RunClientScriptReadsTheArgumentsLastFirst)
{
    // Types "is": the string comes first on the wire, then the integer,
    // then the script id.
    const std::vector<uint8_t> payload = IfBytes().String("is").String("north").Int(-9).Int(1234).m_bytes;
    ASSERT_EQ(Apply(IfKind::RunClientScript, payload), nullptr);
    EXPECT_EQ(m_pInterfaces->Joined(), "script:1234:500000:-9:'north'");
    m_pInterfaces->m_calls.clear();
    const std::vector<uint8_t> shorter(payload.begin(), payload.end() - 1);
    EXPECT_NE(Apply(IfKind::RunClientScript, shorter), nullptr);
    EXPECT_EQ(m_pInterfaces->Joined(), "");
}

// ---- Clans ----

class TestClanSettings final : public ClanSettings {
public:
    explicit TestClanSettings(int32_t value) : m_value(value) {}
    int32_t m_value;
};

class TestClanChannel final : public ClanChannel {
public:
    explicit TestClanChannel(int32_t value) : m_value(value) {}
    int32_t m_value;
};

// A record is one byte; a delta is one byte added to the record's.
class RecordingClans final : public ClanService {
public:
    vmk::shared_ptr<ClanSettings> DecodeSettings(tidemark::CheckedPacket& packet) override
    {
        const int32_t value = packet.GetUInt8();
        return packet.HasFailed() ? nullptr : vmk::make_shared<TestClanSettings>(value);
    }
    vmk::shared_ptr<ClanChannel> DecodeChannel(tidemark::CheckedPacket& packet) override
    {
        const int32_t value = packet.GetUInt8();
        return packet.HasFailed() ? nullptr : vmk::make_shared<TestClanChannel>(value);
    }
    bool ApplySettingsDelta(tidemark::CheckedPacket& packet, ClanSettings* pSettings) override
    {
        const int32_t value = packet.GetUInt8();
        if (packet.HasFailed()) {
            return false;
        }
        ++m_deltas;
        if (pSettings != nullptr) {
            static_cast<TestClanSettings*>(pSettings)->m_value += value;
        }
        return true;
    }
    bool ApplyChannelDelta(tidemark::CheckedPacket& packet, ClanChannel* pChannel) override
    {
        const int32_t value = packet.GetUInt8();
        if (packet.HasFailed()) {
            return false;
        }
        ++m_deltas;
        if (pChannel != nullptr) {
            static_cast<TestClanChannel*>(pChannel)->m_value += value;
        }
        return true;
    }
    int32_t m_deltas = 0;
};

class ClanMessagesTest : public ::testing::Test {
protected:
    ClanMessagesTest()
    {
        ClientServices services;
        services.m_pClans = vmk::make_unique<RecordingClans>();
        m_pClient = std::make_unique<Client>(nullptr, std::move(services));
    }

    const char* Apply(IfKind kind, const std::vector<uint8_t>& payload)
    {
        tidemark::ServerMessage message;
        message.m_kind = static_cast<int32_t>(kind);
        if (!payload.empty()) {
            message.p = tidemark::CheckedPacket(payload.data(), payload.size());
        }
        g_ifWarnings.clear();
        EXPECT_TRUE(m_pClient->ApplyServerMessage(message));
        return g_ifWarnings.empty() ? nullptr : "warned";
    }
    int32_t Settings(int32_t slot) const
    {
        const auto* p = static_cast<const TestClanSettings*>(m_pClient->GetClans().GetSettings()[size_t(slot)].get());
        return p == nullptr ? -1 : p->m_value;
    }
    int32_t Channel(int32_t slot) const
    {
        const auto* p = static_cast<const TestClanChannel*>(m_pClient->GetClans().GetChannels()[size_t(slot)].get());
        return p == nullptr ? -1 : p->m_value;
    }
    void ResetStamps()
    {
        m_pClient->GetClans().SetStamp(-1);
        m_pClient->GetClans().SetChannelStamp(-1);
        m_pClient->GetClans().SetChanged(false);
    }

    IfWarningCapture m_capture;
    std::unique_ptr<Client> m_pClient;
};

TEST(ClanSlots, Bit7IsTheGuestSlotAndOtherBytesAbove2NameNone)
{
    const std::pair<int32_t, int32_t> cases[] = {
        {0, 0}, {1, 1}, {2, 2}, {3, -1}, {127, -1}, {128, Client::GUEST_CLAN_SLOT}, {200, Client::GUEST_CLAN_SLOT},
        {255, Client::GUEST_CLAN_SLOT},
    };
    for (const auto& [slotByte, slot] : cases) {
        EXPECT_EQ(Client::GetClanSlot(slotByte), slot) << slotByte;
    }
}

TEST_F(ClanMessagesTest, FullRecordsFillReplaceAndEmptyTheirSlot)
{
    const int32_t guest = Client::GUEST_CLAN_SLOT;
    for (const int32_t slotByte : {128, 255}) {
        ResetStamps();
        ASSERT_EQ(Apply(IfKind::ClanSettingsFull, {uint8_t(slotByte), uint8_t(slotByte - 100)}), nullptr);
        EXPECT_EQ(Settings(guest), slotByte - 100);
        EXPECT_EQ(m_pClient->GetClans().GetStamp(), m_pClient->GetTickCount());
        EXPECT_TRUE(m_pClient->GetClans().IsChanged());
        ASSERT_EQ(Apply(IfKind::ClanChannelFull, {uint8_t(slotByte), 9}), nullptr);
        EXPECT_EQ(Channel(guest), 9);
        EXPECT_EQ(m_pClient->GetClans().GetChannelStamp(), m_pClient->GetTickCount());
    }
    ASSERT_EQ(Apply(IfKind::ClanSettingsFull, {2, 5}), nullptr);
    EXPECT_EQ(Settings(2), 5);
    EXPECT_EQ(Settings(guest), 155);
    // The slot byte alone empties the slot.
    ASSERT_EQ(Apply(IfKind::ClanSettingsFull, {2}), nullptr);
    EXPECT_EQ(Settings(2), -1);
    ASSERT_EQ(Apply(IfKind::ClanChannelFull, {0x80}), nullptr);
    EXPECT_EQ(Channel(guest), -1);
}

TEST_F(ClanMessagesTest, BadSlotsCutPayloadsAndRecordsThatFailChangeNothing)
{
    ASSERT_EQ(Apply(IfKind::ClanSettingsFull, {1, 5}), nullptr);
    ASSERT_EQ(Apply(IfKind::ClanChannelFull, {1, 6}), nullptr);
    struct Row {
        IfKind kind;
        std::vector<uint8_t> payload;
    };
    const Row rows[] = {
        {IfKind::ClanSettingsFull, {}},    {IfKind::ClanSettingsFull, {3, 1}},   {IfKind::ClanSettingsFull, {127}},
        {IfKind::ClanChannelFull, {}},     {IfKind::ClanChannelFull, {3, 1}},    {IfKind::ClanSettingsDelta, {}},
        {IfKind::ClanSettingsDelta, {3, 1}}, {IfKind::ClanSettingsDelta, {1}}, {IfKind::ClanChannelDelta, {}},
        {IfKind::ClanChannelDelta, {127, 1}}, {IfKind::ClanChannelDelta, {1}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(static_cast<int>(row.kind));
        ResetStamps();
        EXPECT_NE(Apply(row.kind, row.payload), nullptr);
        EXPECT_EQ(Settings(1), 5);
        EXPECT_EQ(Channel(1), 6);
        EXPECT_EQ(m_pClient->GetClans().GetStamp(), -1);
        EXPECT_EQ(m_pClient->GetClans().GetChannelStamp(), -1);
        EXPECT_FALSE(m_pClient->GetClans().IsChanged());
    }
}

TEST_F(ClanMessagesTest, DeltasApplyToTheirRecordAndWithoutOneOnlyStamp)
{
    auto& clans = static_cast<RecordingClans&>(*m_pClient->GetServices().m_pClans);
    ResetStamps();
    ASSERT_EQ(Apply(IfKind::ClanSettingsDelta, {0, 4}), nullptr);
    EXPECT_EQ(Settings(0), -1);
    EXPECT_EQ(m_pClient->GetClans().GetStamp(), m_pClient->GetTickCount());
    EXPECT_FALSE(m_pClient->GetClans().IsChanged());
    ResetStamps();
    ASSERT_EQ(Apply(IfKind::ClanChannelDelta, {0x80, 4}), nullptr);
    EXPECT_EQ(Channel(Client::GUEST_CLAN_SLOT), -1);
    EXPECT_EQ(m_pClient->GetClans().GetStamp(), m_pClient->GetTickCount());
    EXPECT_TRUE(m_pClient->GetClans().IsChanged());
    EXPECT_EQ(clans.m_deltas, 2);

    ASSERT_EQ(Apply(IfKind::ClanSettingsFull, {0, 10}), nullptr);
    ASSERT_EQ(Apply(IfKind::ClanChannelFull, {0x80, 20}), nullptr);
    ASSERT_EQ(Apply(IfKind::ClanSettingsDelta, {0, 4}), nullptr);
    ASSERT_EQ(Apply(IfKind::ClanChannelDelta, {0xC3, 5}), nullptr);
    EXPECT_EQ(Settings(0), 14);
    EXPECT_EQ(Channel(Client::GUEST_CLAN_SLOT), 25);
    // Removed, then a delta for the slot: discarded.
    ASSERT_EQ(Apply(IfKind::ClanSettingsFull, {0}), nullptr);
    ASSERT_EQ(Apply(IfKind::ClanSettingsDelta, {0, 4}), nullptr);
    EXPECT_EQ(Settings(0), -1);
}

TEST_F(ClanMessagesTest, WithoutAClanServiceEveryRecordIsDropped)
{
    m_pClient->GetServices().m_pClans = vmk::make_unique<ClanService>();
    EXPECT_NE(Apply(IfKind::ClanSettingsFull, {0, 1}), nullptr);
    EXPECT_NE(Apply(IfKind::ClanChannelDelta, {0, 1}), nullptr);
    EXPECT_EQ(Settings(0), -1);
    // Removing needs no decoder.
    EXPECT_EQ(Apply(IfKind::ClanChannelFull, {0}), nullptr);
}

} // namespace
} // namespace zun
