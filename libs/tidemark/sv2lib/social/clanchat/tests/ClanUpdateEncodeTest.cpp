// Clan update bodies written by Encode: the bytes the test game server
// writes for the same fields, read back by Decode into the same update.

#include "libs/tidemark/sv2lib/social/clanchat/ClanChannel.h"
#include "libs/tidemark/sv2lib/social/clanchat/ClanChannelDelta.h"
#include "libs/tidemark/sv2lib/social/clanchat/ClanChannelUpdate.h"
#include "libs/tidemark/sv2lib/social/clanchat/ClanSettingsUpdate.h"
#include "libs/tidemark/sv2lib/social/clanchat/ClanUpdateWriter.h"
#include "tests/support/gamepeer/PeerClanMessages.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

namespace {

using namespace zun::tidemark;
using zun::test::PeerClanBytes;
using zun::test::PeerClanWriter;

PeerClanBytes WrittenBytes(const zun::Packet& packet)
{
    return PeerClanBytes(packet.GetData(), packet.GetData() + packet.GetPos());
}

struct ChannelEncodeCase {
    const char* name;
    bool hashes;
    std::function<vmk::unique_ptr<ClanChannelUpdate>()> make;
    PeerClanWriter expected;
};

TEST(ClanChannelUpdateEncode, WritesWhatThePeerWritesAndDecodesBack)
{
    const auto addMember = [](int64_t hash) {
        return [hash] {
            auto p = vmk::make_unique<ClanChannelAddMember>();
            p->m_userHash = hash;
            p->m_displayName = "Carol";
            p->m_memberNumber = 65535;
            p->m_rank = -3;
            p->m_memberValue = 0x0102030405060708;
            return vmk::unique_ptr<ClanChannelUpdate>(std::move(p));
        };
    };
    const auto details = [](const char* name) {
        return [name] {
            auto p = vmk::make_unique<ClanChannelSetDetails>();
            p->m_name = name;
            p->m_flag = true;
            p->m_byteA = -2;
            p->m_byteB = 7;
            return vmk::unique_ptr<ClanChannelUpdate>(std::move(p));
        };
    };
    const std::vector<ChannelEncodeCase> cases = {
        {"add, hashes", true, addMember(0x1234),
         PeerClanWriter().Long(0x1234).Text("Carol").Short(65535).Byte(-3).Long(0x0102030405060708)},
        {"add, no hashes", false, addMember(0x1234),
         PeerClanWriter().Byte(0xFF).Text("Carol").Short(65535).Byte(-3).Long(0x0102030405060708)},
        {"add, no hash", true, addMember(-1),
         PeerClanWriter().Byte(0xFF).Text("Carol").Short(65535).Byte(-3).Long(0x0102030405060708)},
        {"set member", false,
         [] {
             auto p = vmk::make_unique<ClanChannelSetMember>();
             p->m_slot = 300;
             p->m_rank = 100;
             p->m_memberNumber = 9;
             p->m_memberValue = -5;
             p->m_displayName = "Bob";
             return vmk::unique_ptr<ClanChannelUpdate>(std::move(p));
         },
         PeerClanWriter().Short(300).Byte(100).Short(9).Long(-5).Text("Bob")},
        {"remove", true,
         [] {
             auto p = vmk::make_unique<ClanChannelRemoveMember>();
             p->m_slot = 2;
             p->m_rank = 125;
             p->m_userHash = 0x12;
             return vmk::unique_ptr<ClanChannelUpdate>(std::move(p));
         },
         PeerClanWriter().Short(2).Byte(125).Long(0x12)},
        {"details", false, details("Chat"), PeerClanWriter().Text("Chat").Byte(1).Byte(-2).Byte(7)},
        // An empty name carries no settings.
        {"details, no name", false, details(""), PeerClanWriter().Text("")},
        {"set member full", false,
         [] {
             auto p = vmk::make_unique<ClanChannelSetMemberFull>();
             p->m_slot = 1;
             p->m_rank = 127;
             p->m_memberNumber = 4;
             p->m_memberValue = 6;
             p->m_displayName = "Eve";
             p->m_flag = true;
             return vmk::unique_ptr<ClanChannelUpdate>(std::move(p));
         },
         PeerClanWriter().Byte(1).Short(1).Byte(127).Short(4).Long(6).Text("Eve").Byte(1)},
    };
    for (const ChannelEncodeCase& k : cases) {
        SCOPED_TRACE(k.name);
        const auto pUpdate = k.make();
        zun::Packet written;
        pUpdate->Encode(written, k.hashes);
        const PeerClanBytes bytes = WrittenBytes(written);
        EXPECT_EQ(bytes, k.expected.Bytes());

        auto pRead = ClanChannelUpdate::Create(pUpdate->GetKind());
        ASSERT_NE(pRead, nullptr);
        CheckedPacket packet(bytes.data(), bytes.size());
        pRead->Decode(packet);
        EXPECT_FALSE(packet.HasFailed());
        EXPECT_EQ(packet.GetRemaining(), 0u);
        zun::Packet again;
        pRead->Encode(again, k.hashes);
        EXPECT_EQ(WrittenBytes(again), bytes);
    }
}

TEST(ClanChannelUpdateEncode, AHashTheFormatCannotCarryIsWrittenAbsentAndKeepsTheBodyInStep)
{
    ClanChannelRemoveMember update;
    update.m_slot = 5;
    update.m_rank = 1;
    // First byte 0xFF: eight bytes of it would read back as "absent" and
    // leave seven bytes behind.
    update.m_userHash = int64_t(0xFF00000000000001ULL);
    zun::Packet written;
    update.Encode(written, true);
    const PeerClanBytes bytes = WrittenBytes(written);
    EXPECT_EQ(bytes, PeerClanWriter().Short(5).Byte(1).Byte(0xFF).Bytes());
    ClanChannelRemoveMember read;
    CheckedPacket packet(bytes.data(), bytes.size());
    read.Decode(packet);
    EXPECT_EQ(packet.GetRemaining(), 0u);
    EXPECT_EQ(read.m_userHash, -1);
    EXPECT_EQ(read.m_slot, 5);
}

TEST(ClanChannelUpdateEncode, EncodedUpdatesMakeADeltaTheChannelApplies)
{
    zun::test::PeerClanChannel peer;
    peer.flags = 1; // hashes
    peer.clanHash = 44;
    peer.updateNum = 3;
    peer.name = "Chat";
    peer.members = {{0x51, "Carol", 1, 30, 0}};
    const PeerClanBytes body = zun::test::PeerClanChannelBody(peer);
    CheckedPacket channelPacket(body.data(), body.size());
    ClanChannel channel(channelPacket);
    ASSERT_FALSE(channelPacket.HasFailed());
    ASSERT_TRUE(channel.m_useUserHashes);

    ClanChannelAddMember add;
    add.m_userHash = 0x0A0B0C0D0E0F1011;
    add.m_displayName = "Dave";
    add.m_memberNumber = 12;
    add.m_rank = 2;
    add.m_memberValue = 99;
    ClanChannelSetDetails details;
    details.m_name = "Hall";
    details.m_byteA = 5;
    zun::Packet delta;
    ClanUpdateWriter w(delta);
    w.Long(44);
    w.Long(3);
    for (const ClanChannelUpdate* pUpdate : {static_cast<const ClanChannelUpdate*>(&add),
                                             static_cast<const ClanChannelUpdate*>(&details)}) {
        w.Byte(uint32_t(pUpdate->GetKind()));
        pUpdate->Encode(delta, channel.m_useUserHashes);
    }
    w.Byte(0);

    CheckedPacket packet(delta.GetData(), delta.GetPos());
    const ClanChannelDelta read(packet);
    ASSERT_FALSE(packet.HasFailed());
    EXPECT_EQ(packet.GetRemaining(), 0u);
    EXPECT_EQ(read.applyToClanChannel(channel), ClanDeltaResult::Applied);
    ASSERT_EQ(channel.m_members.size(), 2u);
    EXPECT_EQ(channel.m_members[1]->m_userHash, 0x0A0B0C0D0E0F1011);
    EXPECT_EQ(channel.m_members[1]->m_memberValue, 99);
    EXPECT_EQ(channel.m_name, "Hall");
    EXPECT_EQ(channel.m_channelByteA, 5);
    EXPECT_EQ(channel.m_updateNum, 4);
}

struct SettingsEncodeCase {
    const char* name;
    bool hashes;
    bool names;
    std::function<vmk::unique_ptr<ClanSettingsUpdate>()> make;
    PeerClanWriter expected;
};

template <class T>
vmk::unique_ptr<ClanSettingsUpdate> Settings(const std::function<void(T&)>& fill)
{
    auto p = vmk::make_unique<T>();
    fill(*p);
    return vmk::unique_ptr<ClanSettingsUpdate>(std::move(p));
}

TEST(ClanSettingsUpdateEncode, WritesEveryKindAsThePeerDoesAndDecodesBack)
{
    const auto addMember = [] {
        return Settings<ClanSettingsAddMember>([](ClanSettingsAddMember& u) {
            u.m_userHash = 77;
            u.m_name = "alice";
        });
    };
    const auto addFull = [] {
        return Settings<ClanSettingsAddMemberFull>([](ClanSettingsAddMemberFull& u) {
            u.m_userHash = 78;
            u.m_name = "bob";
            u.m_memberNumber = 40000;
        });
    };
    const std::vector<SettingsEncodeCase> cases = {
        {"1 add, hashes and names", true, true, addMember, PeerClanWriter().Long(77).Text("alice")},
        {"1 add, neither", false, false, addMember, PeerClanWriter().Byte(0xFF).Text("")},
        {"2 rank", false, false,
         [] { return Settings<ClanSettingsSetRank>([](ClanSettingsSetRank& u) { u.m_slot = 3, u.m_rank = -1; }); },
         PeerClanWriter().Short(3).Byte(-1)},
        {"3 banned, names only", false, true,
         [] {
             return Settings<ClanSettingsAddBanned>([](ClanSettingsAddBanned& u) {
                 u.m_userHash = 5;
                 u.m_name = "mallory";
             });
         },
         PeerClanWriter().Byte(0xFF).Text("mallory")},
        {"4 details", false, false,
         [] {
             return Settings<ClanSettingsSetDetails>([](ClanSettingsSetDetails& u) {
                 u.m_flag = true;
                 u.m_bytes[0] = 1, u.m_bytes[1] = -1, u.m_bytes[2] = 0, u.m_bytes[3] = 127;
             });
         },
         PeerClanWriter().Byte(1).Byte(1).Byte(-1).Byte(0).Byte(127)},
        {"5 remove member", false, false,
         [] { return Settings<ClanSettingsRemoveMember>([](ClanSettingsRemoveMember& u) { u.m_slot = 65535; }); },
         PeerClanWriter().Short(65535)},
        {"6 remove banned", false, false,
         [] { return Settings<ClanSettingsRemoveBanned>([](ClanSettingsRemoveBanned& u) { u.m_slot = 1; }); },
         PeerClanWriter().Short(1)},
        {"7 member info bits", false, false,
         [] {
             return Settings<ClanSettingsSetMemberInfoBits>([](ClanSettingsSetMemberInfoBits& u) {
                 u.m_slot = 2, u.m_value = -7, u.m_startBit = 4, u.m_endBit = 6;
             });
         },
         PeerClanWriter().Short(2).Int(-7).Byte(4).Byte(6)},
        {"8 int", false, false,
         [] {
             return Settings<ClanSettingsSetIntSetting>(
                 [](ClanSettingsSetIntSetting& u) { u.m_key = 0x40000001, u.m_value = -2; });
         },
         PeerClanWriter().Int(0x40000001).Int(-2)},
        {"9 long", false, false,
         [] {
             return Settings<ClanSettingsSetLongSetting>(
                 [](ClanSettingsSetLongSetting& u) { u.m_key = 9, u.m_value = INT64_MIN; });
         },
         PeerClanWriter().Int(9).Long(INT64_MIN)},
        // Setting texts and the clan name are written whatever the names flag.
        {"10 text", false, false,
         [] {
             return Settings<ClanSettingsSetStringSetting>(
                 [](ClanSettingsSetStringSetting& u) { u.m_key = 10, u.m_text = "motto"; });
         },
         PeerClanWriter().Int(10).Text("motto")},
        {"11 int bits", false, false,
         [] {
             return Settings<ClanSettingsSetIntSettingBits>([](ClanSettingsSetIntSettingBits& u) {
                 u.m_key = 11, u.m_value = 3, u.m_startBit = 0, u.m_endBit = 31;
             });
         },
         PeerClanWriter().Int(11).Int(3).Byte(0).Byte(31)},
        {"12 name", false, false,
         [] {
             return Settings<ClanSettingsSetName>(
                 [](ClanSettingsSetName& u) { u.m_name = "Clan", u.m_nameInfo = 0x01020304; });
         },
         PeerClanWriter().Text("Clan").Int(0x01020304)},
        {"13 add full, hashes only", true, false, addFull, PeerClanWriter().Long(78).Text("").Short(40000)},
        {"13 add full, both", true, true, addFull, PeerClanWriter().Long(78).Text("bob").Short(40000)},
        {"14 member flag", false, false,
         [] {
             return Settings<ClanSettingsSetMemberFlag>(
                 [](ClanSettingsSetMemberFlag& u) { u.m_slot = 0, u.m_flag = true; });
         },
         PeerClanWriter().Short(0).Byte(1)},
        {"15 owner", false, false,
         [] { return Settings<ClanSettingsSetOwner>([](ClanSettingsSetOwner& u) { u.m_slot = 4; }); },
         PeerClanWriter().Short(4)},
    };
    for (const SettingsEncodeCase& k : cases) {
        SCOPED_TRACE(k.name);
        const auto pUpdate = k.make();
        zun::Packet written;
        pUpdate->Encode(written, k.hashes, k.names);
        const PeerClanBytes bytes = WrittenBytes(written);
        EXPECT_EQ(bytes, k.expected.Bytes());

        auto pRead = ClanSettingsUpdate::Create(pUpdate->GetKind());
        ASSERT_NE(pRead, nullptr);
        CheckedPacket packet(bytes.data(), bytes.size());
        pRead->Decode(packet);
        EXPECT_FALSE(packet.HasFailed());
        EXPECT_EQ(packet.GetRemaining(), 0u);
        zun::Packet again;
        pRead->Encode(again, k.hashes, k.names);
        EXPECT_EQ(WrittenBytes(again), bytes);
    }
}

} // namespace
