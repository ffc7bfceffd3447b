#include "projects/etclient/Client.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

using zun::Client;
using zun::ClientServices;

// What the handlers did to the components, the inventory cache and the
// variable effects, in order.
struct VarCallLog {
    std::vector<std::string> m_calls;
    std::string Joined() const
    {
        std::string text;
        for (const std::string& call : m_calls) {
            text += (text.empty() ? "" : " ") + call;
        }
        return text;
    }
};

class VarRecordingInterfaces final : public zun::InterfaceService {
public:
    explicit VarRecordingInterfaces(VarCallLog& log) : m_log(log) {}
    int32_t GetInventorySlotCount(int32_t component) override
    {
        const auto found = m_slotCounts.find(component);
        return found == m_slotCounts.end() ? -1 : found->second;
    }
    void ClearInventorySlots(int32_t component) override { Add("clear", component); }
    void SetInventorySlot(int32_t component, int32_t slot, int32_t objectValue, int32_t count) override
    {
        Add("slot", component, slot, objectValue, count);
    }
    void MarkForRedraw(int32_t component) override { Add("redraw", component); }
    void InvalidateLegacySubInterfaces(Client&) override { m_log.m_calls.emplace_back("legacy"); }

    std::map<int32_t, int32_t> m_slotCounts;

private:
    template <class... Args>
    void Add(const char* name, Args... args)
    {
        std::string call = name;
        ((call += ":" + std::to_string(args)), ...);
        m_log.m_calls.push_back(call);
    }
    VarCallLog& m_log;
};

class VarRecordingCache final : public zun::InventoryCacheService {
public:
    explicit VarRecordingCache(VarCallLog& log) : m_log(log) {}
    void SetSlot(int32_t inventory, int32_t slot, int32_t objectId, int32_t count) override
    {
        m_log.m_calls.push_back("set:" + std::to_string(inventory) + ":" + std::to_string(slot) + ":" +
                                std::to_string(objectId) + ":" + std::to_string(count));
    }
    void EmptyInventory(int32_t inventory) override { m_log.m_calls.push_back("empty:" + std::to_string(inventory)); }
    void DeleteInventory(int32_t inventory) override { m_log.m_calls.push_back("delete:" + std::to_string(inventory)); }

private:
    VarCallLog& m_log;
};

class VarRecordingVariables final : public zun::VariableService {
public:
    explicit VarRecordingVariables(VarCallLog& log) : m_log(log) {}
    void OnVarpChanged(Client&, int32_t id) override { m_log.m_calls.push_back("varp:" + std::to_string(id)); }
    // A test's typed update: u16 id, then an int.
    bool DecodeVarValueUpdate(Client&, zun::tidemark::CheckedPacket& packet, int32_t& id, zun::game::VarValue& value) override
    {
        id = packet.GetUInt16();
        value = zun::game::VarValue::OfInt(packet.GetInt32());
        return !packet.HasFailed();
    }

private:
    VarCallLog& m_log;
};

class VarMessagesTest : public ::testing::Test {
protected:
    VarMessagesTest()
    {
        ClientServices services;
        auto pInterfaces = vmk::make_unique<VarRecordingInterfaces>(m_log);
        m_pInterfaces = pInterfaces.get();
        services.m_pInterfaces = std::move(pInterfaces);
        services.m_pInventoryCache = vmk::make_unique<VarRecordingCache>(m_log);
        services.m_pVariables = vmk::make_unique<VarRecordingVariables>(m_log);
        m_pClient = std::make_unique<Client>(nullptr, std::move(services));
    }

    static zun::tidemark::CheckedPacket Bytes(std::vector<uint8_t> bytes) { return zun::tidemark::CheckedPacket(bytes.data(), bytes.size()); }

    VarCallLog m_log;
    VarRecordingInterfaces* m_pInterfaces = nullptr;
    std::unique_ptr<Client> m_pClient;
};

TEST(ExperienceTable, KnownLevels)
{
    const auto& table = Client::GetExperienceTable();
    EXPECT_EQ(table[0], 83);
    EXPECT_EQ(table[1], 174);
    EXPECT_EQ(table[2], 276);
    EXPECT_EQ(table[3], 388);
    EXPECT_EQ(table[4], 512);
    EXPECT_EQ(table[97], 13034431);
    const std::pair<int32_t, int32_t> cases[] = {
        {-5, 1}, {0, 1}, {82, 1}, {83, 2}, {173, 2}, {174, 3}, {13034430, 98}, {13034431, 99}, {200000000, 99},
    };
    for (const auto& [experience, level] : cases) {
        EXPECT_EQ(Client::GetLevelForExperience(experience), level) << experience;
    }
}

TEST_F(VarMessagesTest, VarpLargeAndSmallSetBothCopiesRunTheEffectsAndRing)
{
    Client& c = *m_pClient;
    // id 300 as GetUInt16Add (high byte, low + 128); value 0x01020304
    // middle-endian (bytes 2, 3, 0, 1).
    zun::tidemark::CheckedPacket large = Bytes({0x01, 0x2C + 128, 0x02, 0x01, 0x04, 0x03});
    EXPECT_EQ(c.HandleVarpLarge(large), nullptr);
    EXPECT_EQ(c.GetVariables().GetVarpServerValues()[300], 0x01020304);
    EXPECT_EQ(c.GetVarpValues()[300], 0x01020304);

    // The same value again still runs the effects and enters the ring.
    zun::tidemark::CheckedPacket again = Bytes({0x01, 0x2C + 128, 0x02, 0x01, 0x04, 0x03});
    EXPECT_EQ(c.HandleVarpLarge(again), nullptr);
    EXPECT_EQ(m_log.Joined(), "varp:300 varp:300");
    EXPECT_EQ(c.GetVariables().GetVarpChanges().m_count, 2);
    EXPECT_EQ(c.GetVariables().GetVarpChanges().m_ids[1], 300);

    // VarpSmall: id little-endian with the low byte plus 128; the byte is
    // stored plus 128.
    const std::pair<uint8_t, int32_t> smallCases[] = {{0, -128}, {128, 0}, {255, 127}, {129, 1}};
    for (const auto& [byte, value] : smallCases) {
        zun::tidemark::CheckedPacket small = Bytes({7 + 128, 0, byte});
        EXPECT_EQ(c.HandleVarpSmall(small), nullptr);
        EXPECT_EQ(c.GetVarpValues()[7], value) << int(byte);
        EXPECT_EQ(c.GetVariables().GetVarpServerValues()[7], value);
    }
}

TEST_F(VarMessagesTest, VarpIdsOutsideTheArraysAndShortPayloadsChangeNothing)
{
    Client& c = *m_pClient;
    // 4000 and 65535.
    zun::tidemark::CheckedPacket large = Bytes({0x0F, 0xA0 + 128 - 256, 0, 0, 0, 1});
    zun::tidemark::CheckedPacket small = Bytes({0xFF + 128 - 256, 0xFF, 200});
    zun::tidemark::CheckedPacket shortLarge = Bytes({0x00, 0x80, 0x01});
    EXPECT_NE(c.HandleVarpLarge(large), nullptr);
    EXPECT_NE(c.HandleVarpSmall(small), nullptr);
    EXPECT_NE(c.HandleVarpLarge(shortLarge), nullptr);
    EXPECT_EQ(c.GetVariables().GetVarpChanges().m_count, 0);
    EXPECT_EQ(m_log.Joined(), "");
    EXPECT_EQ(c.GetVarpValues()[0], 0);
}

TEST_F(VarMessagesTest, SyncVarpsBringsBackTheServerValues)
{
    Client& c = *m_pClient;
    c.GetVariables().GetVarpServerValues()[5] = 9;
    c.GetVariables().GetVarpServerValues()[3999] = -1;
    c.GetVarpValues()[10] = 4; // the client's own change
    EXPECT_EQ(c.HandleSyncVarps(), nullptr);
    EXPECT_EQ(c.GetVarpValues()[5], 9);
    EXPECT_EQ(c.GetVarpValues()[10], 0);
    EXPECT_EQ(c.GetVarpValues()[3999], -1);
    EXPECT_EQ(m_log.Joined(), "varp:5 varp:10 varp:3999");
    EXPECT_EQ(c.GetVariables().GetVarpChanges().m_count, 3);
}

TEST_F(VarMessagesTest, ResetVarpsMovesTheRingByExactly32)
{
    Client& c = *m_pClient;
    c.GetVariables().GetVarpChanges().Add(1);
    EXPECT_EQ(c.HandleResetVarps(), nullptr);
    EXPECT_EQ(c.GetVariables().GetVarpChanges().m_count, 33);
    EXPECT_EQ(c.GetVariables().GetVarpChanges().m_ids[0], 1);
    EXPECT_EQ(m_log.Joined(), "legacy");
}

TEST_F(VarMessagesTest, UpdateInvFullFillsTheCacheForAllSlotsAndTheComponentForItsOwn)
{
    Client& c = *m_pClient;
    m_pInterfaces->m_slotCounts[0x00050002] = 2;
    // Component 0x00050002, inventory 93, three slots: object 10 x1, empty,
    // object 0x1234 x 300 (255, then 0x0000012C middle-endian: bytes 2, 3,
    // 0, 1).
    zun::tidemark::CheckedPacket p = Bytes({0x00, 0x05, 0x00, 0x02, 0x00, 93, 0x00, 0x03,
               11 + 128, 0, 128 - 1,
               128, 0, 128,
               0x35 + 128, 0x12, 128 - 255 + 256, 0x00, 0x00, 0x2C, 0x01});
    EXPECT_EQ(c.HandleUpdateInvFull(p), nullptr);
    EXPECT_EQ(m_log.Joined(), "clear:327682 empty:93 slot:327682:0:11:1 set:93:0:10:1 slot:327682:1:0:0 set:93:1:-1:0 "
                              "set:93:2:4660:300 redraw:327682 legacy");
    EXPECT_EQ(c.GetVariables().GetInventoryChanges().m_count, 1);
    EXPECT_EQ(c.GetVariables().GetInventoryChanges().m_ids[0], 93);
}

TEST_F(VarMessagesTest, InventoryComponentsBelowMinus70000NameTheUpperInventories)
{
    Client& c = *m_pClient;
    // -70001 = 0xFFFEEE8F; inventory 5 becomes 32773, the ring keeps 15 bits.
    zun::tidemark::CheckedPacket full = Bytes({0xFF, 0xFE, 0xEE, 0x8F, 0x00, 5, 0x00, 0x01, 3 + 128, 0, 128 - 2});
    EXPECT_EQ(c.HandleUpdateInvFull(full), nullptr);
    EXPECT_EQ(m_log.Joined(), "empty:32773 set:32773:0:2:2 legacy");
    EXPECT_EQ(c.GetVariables().GetInventoryChanges().m_ids[0], 5);

    // Component -1: the cache only, the inventory as sent.
    m_log.m_calls.clear();
    zun::tidemark::CheckedPacket partial = Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0x00, 5, 4, 0x00, 0x00});
    EXPECT_EQ(c.HandleUpdateInvPartial(partial), nullptr);
    EXPECT_EQ(m_log.Joined(), "set:5:4:-1:0 legacy");
}

TEST_F(VarMessagesTest, UpdateInvPartialReadsNoCountForAnEmptySlot)
{
    Client& c = *m_pClient;
    m_pInterfaces->m_slotCounts[9] = 3;
    // Slot 1 empty (no count byte), slot 200 (two-byte smart) object 7 x 255
    // (255 then a big-endian count), slot 2 object 1 x 5.
    zun::tidemark::CheckedPacket p = Bytes({0x00, 0x00, 0x00, 0x09, 0x01, 0x00,
                             1, 0x00, 0x00,
                             0x80, 200, 0x00, 8, 255, 0x00, 0x00, 0x00, 0xFF,
                             2, 0x00, 2, 5});
    EXPECT_EQ(c.HandleUpdateInvPartial(p), nullptr);
    EXPECT_EQ(m_log.Joined(), "slot:9:1:0:0 set:256:1:-1:0 set:256:200:7:255 slot:9:2:2:5 set:256:2:1:5 redraw:9 legacy");
}

TEST_F(VarMessagesTest, BadInventoryMessagesChangeNothing)
{
    Client& c = *m_pClient;
    m_pInterfaces->m_slotCounts[9] = 3;
    const std::vector<std::vector<uint8_t>> fullCases = {
        {0x00, 0x00, 0x00, 0x08, 0x00, 1, 0x00, 0x00},            // component 8 does not exist
        {0x00, 0x00, 0x00, 0x09, 0x00, 1, 0x00, 0x02, 128, 0, 128}, // two slots announced, one sent
        {0x00, 0x00, 0x00, 0x09, 0x00, 1, 0x00, 0x01, 128, 0, 129}, // count 255 without its int
        {0x00, 0x00, 0x00},
    };
    for (const auto& bytes : fullCases) {
        zun::tidemark::CheckedPacket p = Bytes(bytes);
        EXPECT_NE(c.HandleUpdateInvFull(p), nullptr);
    }
    const std::vector<std::vector<uint8_t>> partialCases = {
        {0x00, 0x00, 0x00, 0x08, 0x00, 1, 0, 0x00, 0x00},      // component 8 does not exist
        {0x00, 0x00, 0x00, 0x09, 0x00, 1, 0, 0x00, 0x00, 1},   // a slot cut after its smart
        {0x00, 0x00, 0x00, 0x09, 0x00, 1, 0, 0x00, 0x01},      // an object without its count
        {0x00, 0x00, 0x00, 0x09, 0x00, 1, 0x80},               // a cut two-byte smart
    };
    for (const auto& bytes : partialCases) {
        zun::tidemark::CheckedPacket p = Bytes(bytes);
        EXPECT_NE(c.HandleUpdateInvPartial(p), nullptr);
    }
    EXPECT_EQ(m_log.Joined(), "");
    EXPECT_EQ(c.GetVariables().GetInventoryChanges().m_count, 0);
}

TEST_F(VarMessagesTest, DeleteInvMasksTheRingEntry)
{
    Client& c = *m_pClient;
    zun::tidemark::CheckedPacket p = Bytes({0x05 + 128, 0x80});
    EXPECT_EQ(c.HandleDeleteInv(p), nullptr);
    EXPECT_EQ(m_log.Joined(), "delete:32773");
    EXPECT_EQ(c.GetVariables().GetInventoryChanges().m_ids[0], 5);
}

TEST_F(VarMessagesTest, UpdateStatStoresLevelsAndExperience)
{
    Client& c = *m_pClient;
    // Stat 24, experience 83 little-endian, level 7 as 128 - 7.
    zun::tidemark::CheckedPacket p = Bytes({24, 83, 0, 0, 0, 128 - 7});
    EXPECT_EQ(c.HandleUpdateStat(p), nullptr);
    EXPECT_EQ(c.GetVariables().GetStatExperience(24), 83);
    EXPECT_EQ(c.GetVariables().GetStatBaseLevel(24), 2);
    EXPECT_EQ(c.GetVariables().GetStatLevel(24), 7);
    EXPECT_EQ(c.GetVariables().GetStatChanges().m_ids[0], 24);
    EXPECT_EQ(m_log.Joined(), "legacy");

    // A stat of 25 or more is outside the arrays.
    m_log.m_calls.clear();
    zun::tidemark::CheckedPacket bad = Bytes({25, 83, 0, 0, 0, 128});
    EXPECT_NE(c.HandleUpdateStat(bad), nullptr);
    EXPECT_EQ(c.GetVariables().GetStatChanges().m_count, 1);
    EXPECT_EQ(m_log.Joined(), "");
}

TEST_F(VarMessagesTest, MiscValuesAndTheirStamp)
{
    Client& c = *m_pClient;
    zun::tidemark::CheckedPacket s = Bytes({0xFF, 0xFE});
    zun::tidemark::CheckedPacket b = Bytes({0xFE});
    EXPECT_EQ(c.HandleUpdateMiscShort(s), nullptr);
    EXPECT_EQ(c.HandleUpdateMiscByte(b), nullptr);
    EXPECT_EQ(c.GetVariables().GetMiscShort(), -2);
    EXPECT_EQ(c.GetVariables().GetMiscByte(), 254);
    EXPECT_EQ(c.GetVariables().GetMiscStamp(), c.GetTickCount());
    EXPECT_EQ(m_log.Joined(), "legacy legacy");
}

TEST_F(VarMessagesTest, ServerVariableTable)
{
    Client& c = *m_pClient;
    EXPECT_EQ(c.GetVariables().GetVarValues(), nullptr);
    // Kind 84 creates the table.
    zun::tidemark::CheckedPacket set = Bytes({0x01, 0x00, 0x00, 0x00, 0x00, 0x2A});
    EXPECT_EQ(c.HandleSetVarValue(set), nullptr);
    ASSERT_NE(c.GetVariables().GetVarValues(), nullptr);
    EXPECT_EQ(c.GetVariables().GetVarValues()->at(256), zun::game::VarValue::OfInt(42));
    EXPECT_EQ(c.GetVariables().GetVarValueChanges().m_ids[0], 256);
    // Kind 80 keeps an existing table; kind 69 drops it; kind 80 makes an
    // empty one.
    EXPECT_EQ(c.HandleInitVarValues(), nullptr);
    EXPECT_EQ(c.GetVariables().GetVarValues()->size(), 1u);
    EXPECT_EQ(c.HandleClearVarValues(), nullptr);
    EXPECT_EQ(c.GetVariables().GetVarValues(), nullptr);
    // A cut update neither creates the table nor enters the ring.
    zun::tidemark::CheckedPacket cut = Bytes({0x01, 0x00, 0x00});
    EXPECT_NE(c.HandleSetVarValue(cut), nullptr);
    EXPECT_EQ(c.GetVariables().GetVarValues(), nullptr);
    EXPECT_EQ(c.GetVariables().GetVarValueChanges().m_count, 1);
    EXPECT_EQ(c.HandleInitVarValues(), nullptr);
    EXPECT_TRUE(c.GetVariables().GetVarValues()->empty());
}

TEST_F(VarMessagesTest, FriendsChatMessagesCreateDropAndStamp)
{
    Client& c = *m_pClient;
    // A member update without a channel only stamps.
    zun::tidemark::CheckedPacket update = Bytes({'A', 0, 0, 1, 2, 0});
    EXPECT_EQ(c.HandleFriendsChatMemberUpdate(update), nullptr);
    EXPECT_EQ(c.GetFriendsChat(), nullptr);
    EXPECT_TRUE(c.GetChat().IsFriendsChatChanged());

    zun::tidemark::CheckedPacket channel = Bytes({'O', 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 'A', 0, 0, 1, 2, 0});
    EXPECT_EQ(c.HandleFriendsChatChannel(channel), nullptr);
    ASSERT_NE(c.GetFriendsChat(), nullptr);
    EXPECT_EQ(c.GetFriendsChat()->GetCount(), 1);
    EXPECT_EQ(c.GetFriendsChat()->GetCapacity(), zun::FriendsChat::CLIENT_CAPACITY);

    zun::tidemark::CheckedPacket cut = Bytes({'O', 0, 0});
    EXPECT_NE(c.HandleFriendsChatChannel(cut), nullptr);
    EXPECT_EQ(c.GetFriendsChat()->GetCount(), 1);

    zun::tidemark::CheckedPacket leave = Bytes({});
    EXPECT_EQ(c.HandleFriendsChatChannel(leave), nullptr);
    EXPECT_EQ(c.GetFriendsChat(), nullptr);
}

} // namespace

// The client's own typed-variable reader before the loading stage built the
// variable lists: no id has a type, so nothing is stored and no table made.
TEST(TypedVariableUpdate, AnIdWithoutATypeStoresNothing)
{
    Client client(nullptr, ClientServices::MakeNull());
    const std::vector<uint8_t> bytes = {0, 1, 0, 0, 0, 5};
    zun::tidemark::CheckedPacket p(bytes.data(), bytes.size());
    EXPECT_NE(client.HandleSetVarValue(p), nullptr);
    EXPECT_EQ(client.GetVariables().GetVarValues(), nullptr);
    EXPECT_EQ(client.GetVariables().GetVarValueChanges().m_count, 0);
}
