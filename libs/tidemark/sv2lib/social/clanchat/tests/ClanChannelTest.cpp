// Clan channels and their deltas, from bytes the test game server writes.

#include "libs/tidemark/sv2lib/social/clanchat/ClanChannel.h"
#include "libs/tidemark/sv2lib/social/clanchat/ClanChannelDelta.h"
#include "libs/vmk/WarningChannel.h"
#include "tests/support/gamepeer/PeerClanMessages.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using namespace zun::tidemark;
using zun::test::PeerClanBytes;
using zun::test::PeerClanChannel;
using zun::test::PeerClanChannelBody;
using zun::test::PeerClanWriter;

constexpr int64_t CLAN = 0x1122334455667788;

// A channel from bytes; null when the decoder left the packet failed.
std::unique_ptr<ClanChannel> DecodeChannel(const PeerClanBytes& bytes)
{
    CheckedPacket packet(bytes.data(), bytes.size());
    auto pChannel = std::make_unique<ClanChannel>(packet);
    return packet.HasFailed() ? nullptr : std::move(pChannel);
}

PeerClanChannel ThreeMembers()
{
    PeerClanChannel c;
    c.clanHash = CLAN;
    c.updateNum = 10;
    c.name = "Chat";
    c.members = {{0, "Carol", 1, 30, 0}, {0, "alice", 2, 10, 0}, {0, "Bob", 3, 20, 0}};
    return c;
}

std::vector<std::string> Names(const ClanChannel& channel)
{
    std::vector<std::string> names;
    for (const auto& pMember : channel.m_members) {
        names.emplace_back(pMember->m_name.GetDisplayName());
    }
    return names;
}

// Silences and counts the channel's warnings for one test.
class ClanWarnings {
public:
    ClanWarnings() : m_previous(ClanChannelDelta::GetWarnings().SetSink(&Count)) { s_count = 0; }
    ~ClanWarnings() { ClanChannelDelta::GetWarnings().SetSink(m_previous); }
    static int Get() { return s_count; }

private:
    static void Count(const char*) { ++s_count; }
    static inline int s_count = 0;
    zun::WarningChannel::Sink m_previous;
};

TEST(ClanChannel, DecodesEachFormatVersion)
{
    struct Case {
        uint8_t flags;
        uint8_t version;
        bool hashes;
        bool memberFlag;
    };
    for (const Case& k : {Case{0, 0, false, false}, Case{4, 3, false, true}, Case{5, 3, true, true},
                          Case{7, 2, true, false}}) {
        PeerClanChannel c = ThreeMembers();
        c.flags = k.flags;
        c.version = k.version;
        c.channelFlag = 9;
        c.byteA = -3;
        c.byteB = 4;
        c.members[2].hash = 77;
        c.members[2].flag = 1;
        c.members[2].rank = -2;
        c.members[2].number = 0xFFFE;
        const auto pChannel = DecodeChannel(PeerClanChannelBody(c));
        ASSERT_NE(pChannel, nullptr) << int(k.flags);
        EXPECT_EQ(pChannel->m_clanHash, CLAN);
        EXPECT_EQ(pChannel->m_updateNum, 10);
        EXPECT_EQ(pChannel->m_name, "Chat");
        EXPECT_TRUE(pChannel->m_channelFlag);
        EXPECT_EQ(pChannel->m_channelByteA, -3);
        EXPECT_EQ(pChannel->m_channelByteB, 4);
        EXPECT_EQ(pChannel->m_useUserHashes, k.hashes);
        EXPECT_EQ(Names(*pChannel), (std::vector<std::string>{"Carol", "alice", "Bob"}));
        const ClanChannelMember& m = *pChannel->m_members[2];
        EXPECT_EQ(m.m_userHash, k.hashes ? 77 : 0);
        EXPECT_EQ(m.m_memberFlag, k.memberFlag);
        EXPECT_EQ(m.m_rank, -2);
        EXPECT_EQ(m.m_memberNumber, 0xFFFE);
        EXPECT_EQ(m.m_memberValue, 0);
    }
}

TEST(ClanChannel, AMessageThatEndsEarlyOrOverstatesItsMembersBuildsNothing)
{
    PeerClanChannel c = ThreeMembers();
    c.flags = 5;
    c.version = 3;
    const PeerClanBytes whole = PeerClanChannelBody(c);
    ASSERT_NE(DecodeChannel(whole), nullptr);
    for (size_t length = 0; length < whole.size(); ++length) {
        EXPECT_EQ(DecodeChannel(PeerClanBytes(whole.begin(), whole.begin() + long(length))), nullptr) << length;
    }
    // 65535 members declared, a few bytes present: refused before any
    // member is made.
    PeerClanWriter w;
    w.Byte(0).Long(CLAN).Long(1).Text("x").Byte(0).Byte(0).Byte(0).Short(0xFFFF).Text("a").Byte(1).Short(2);
    EXPECT_EQ(DecodeChannel(w.Bytes()), nullptr);
}

TEST(ClanChannel, AnEmptyChannelHasNoMembersAndAnEmptyIndex)
{
    PeerClanChannel c;
    const auto pChannel = DecodeChannel(PeerClanChannelBody(c));
    ASSERT_NE(pChannel, nullptr);
    EXPECT_EQ(pChannel->GetMemberCount(), 0);
    EXPECT_TRUE(pChannel->GetSortedMemberIndex().empty());
    vmk::string name = "x";
    EXPECT_EQ(pChannel->FindMemberIndex(name), -1);
}

TEST(ClanChannel, FindsMembersByDisplayNameIgnoringAsciiCaseOnly)
{
    PeerClanChannel c = ThreeMembers();
    c.members.push_back({0, "B_ob", 0, 0, 0});
    const auto pChannel = DecodeChannel(PeerClanChannelBody(c));
    ASSERT_NE(pChannel, nullptr);
    vmk::string name = "BOB";
    EXPECT_EQ(pChannel->FindMemberIndex(name), 2);
    EXPECT_EQ(name, "bob");
    vmk::string other = "b ob";
    EXPECT_EQ(pChannel->FindMemberIndex(other), -1);
    // Membership by player name does see through separators and case.
    EXPECT_TRUE(pChannel->HasMemberNamed("ALICE"));
    EXPECT_FALSE(pChannel->HasMemberNamed("Dave"));
}

TEST(ClanChannel, SortedIndexOrdersByNameKeyAndIsRebuiltAfterARemoval)
{
    PeerClanChannel c = ThreeMembers();
    c.members.push_back({0, "ab", 0, 0, 0});
    c.members.push_back({0, "abc", 0, 0, 0});
    const auto pChannel = DecodeChannel(PeerClanChannelBody(c));
    ASSERT_NE(pChannel, nullptr);
    EXPECT_EQ(pChannel->GetSortedMemberIndex(), (vmk::vector<int32_t>{3, 4, 1, 2, 0}));
    ASSERT_TRUE(pChannel->RemoveMember(0));
    EXPECT_EQ(Names(*pChannel), (std::vector<std::string>{"alice", "Bob", "ab", "abc"}));
    EXPECT_EQ(pChannel->GetSortedMemberIndex(), (vmk::vector<int32_t>{2, 3, 0, 1}));
    EXPECT_FALSE(pChannel->RemoveMember(4));
    EXPECT_FALSE(pChannel->RemoveMember(-1));
    EXPECT_EQ(pChannel->GetMemberCount(), 4);
}

// A delta's bytes: the credentials, the updates the test writes, the end.
PeerClanBytes Delta(int64_t clanHash, int64_t updateNum, const PeerClanBytes& updates = {})
{
    PeerClanWriter w;
    w.Long(clanHash).Long(updateNum);
    PeerClanBytes bytes = w.Bytes();
    bytes.insert(bytes.end(), updates.begin(), updates.end());
    bytes.push_back(0);
    return bytes;
}

// Decodes and applies a delta; nullopt when it did not decode.
std::optional<ClanDeltaResult> Apply(ClanChannel& channel, const PeerClanBytes& bytes)
{
    CheckedPacket packet(bytes.data(), bytes.size());
    const ClanChannelDelta delta(packet);
    if (packet.HasFailed()) {
        return std::nullopt;
    }
    return delta.applyToClanChannel(channel);
}

TEST(ClanChannelDelta, AppliesOnlyWithMatchingCredentialsAndCountsUp)
{
    ClanWarnings warnings;
    const auto pChannel = DecodeChannel(PeerClanChannelBody(ThreeMembers()));
    ASSERT_NE(pChannel, nullptr);
    EXPECT_EQ(Apply(*pChannel, Delta(CLAN, 10)), ClanDeltaResult::Applied);
    EXPECT_EQ(pChannel->m_updateNum, 11);
    const PeerClanBytes remove = PeerClanWriter().Byte(3).Short(0).Byte(0).Byte(0xFF).Bytes();
    for (const PeerClanBytes& refused : {Delta(CLAN, 10, remove), Delta(CLAN, 12, remove), Delta(CLAN + 1, 11, remove)}) {
        EXPECT_EQ(Apply(*pChannel, refused), ClanDeltaResult::CredentialsMismatch);
        EXPECT_EQ(pChannel->GetMemberCount(), 3);
        EXPECT_EQ(pChannel->m_updateNum, 11);
    }
    EXPECT_EQ(warnings.Get(), 3);
    EXPECT_EQ(Apply(*pChannel, Delta(CLAN, 11, remove)), ClanDeltaResult::Applied);
    EXPECT_EQ(Apply(*pChannel, Delta(CLAN, 12, remove)), ClanDeltaResult::Applied);
    EXPECT_EQ(Names(*pChannel), std::vector<std::string>{"Bob"});
    EXPECT_EQ(pChannel->m_updateNum, 13);
}

TEST(ClanChannelDelta, EachKindChangesWhatItNames)
{
    const auto pChannel = DecodeChannel(PeerClanChannelBody(ThreeMembers()));
    ASSERT_NE(pChannel, nullptr);
    (void)pChannel->GetSortedMemberIndex();
    PeerClanWriter w;
    // Kind 1 without a hash, then with one whose first byte is 0x12.
    w.Byte(1).Byte(0xFF).Text("Dave").Short(40).Byte(5).Long(-9);
    w.Byte(1).Long(0x1200000000000042).Text("Erin").Short(50).Byte(6).Long(8);
    // Kind 3 removes Carol; kind 2 then renames the member now in slot 0.
    w.Byte(3).Short(0).Byte(1).Byte(0xFF);
    w.Byte(2).Short(0).Byte(7).Short(11).Long(12).Text("Alicia");
    // Kind 5 with a flag byte of 2 is false.
    w.Byte(5).Byte(1).Short(1).Byte(8).Short(21).Long(22).Text("Robert").Byte(2);
    // Kind 4 sends byte A first.
    w.Byte(4).Text("Renamed").Byte(1).Byte(0xF0).Byte(0x0F);
    ASSERT_EQ(Apply(*pChannel, Delta(CLAN, 10, w.Bytes())), ClanDeltaResult::Applied);

    EXPECT_EQ(Names(*pChannel), (std::vector<std::string>{"Alicia", "Robert", "Dave", "Erin"}));
    const ClanChannelMember& alicia = *pChannel->m_members[0];
    EXPECT_EQ(alicia.m_rank, 7);
    EXPECT_EQ(alicia.m_memberNumber, 11);
    EXPECT_EQ(alicia.m_memberValue, 12);
    EXPECT_FALSE(pChannel->m_members[1]->m_memberFlag);
    EXPECT_EQ(pChannel->m_members[2]->m_userHash, -1);
    EXPECT_EQ(pChannel->m_members[2]->m_memberValue, -9);
    EXPECT_EQ(pChannel->m_members[3]->m_userHash, 0x1200000000000042);
    EXPECT_EQ(pChannel->m_name, "Renamed");
    EXPECT_TRUE(pChannel->m_channelFlag);
    EXPECT_EQ(pChannel->m_channelByteA, -16);
    EXPECT_EQ(pChannel->m_channelByteB, 15);
    EXPECT_EQ(pChannel->GetSortedMemberIndex(), (vmk::vector<int32_t>{0, 2, 3, 1}));

    // An empty name reads nothing more and keeps the settings.
    ASSERT_EQ(Apply(*pChannel, Delta(CLAN, 11, PeerClanWriter().Byte(4).Text("").Bytes())),
              ClanDeltaResult::Applied);
    EXPECT_EQ(pChannel->m_name, "");
    EXPECT_EQ(pChannel->m_channelByteA, -16);
}

TEST(ClanChannelDelta, AMalformedDeltaChangesNothing)
{
    ClanWarnings warnings;
    const auto pChannel = DecodeChannel(PeerClanChannelBody(ThreeMembers()));
    ASSERT_NE(pChannel, nullptr);
    const PeerClanBytes addThenBadSlot =
        PeerClanWriter().Byte(1).Byte(0xFF).Text("Dave").Short(1).Byte(1).Long(1).Byte(2).Short(4).Byte(0).Short(0)
            .Long(0).Text("x").Bytes();
    // Removing slot 2 twice leaves one member too few for the second.
    const PeerClanBytes removeTwice =
        PeerClanWriter().Byte(3).Short(2).Byte(0).Byte(0xFF).Byte(3).Short(2).Byte(0).Byte(0xFF).Bytes();
    EXPECT_EQ(Apply(*pChannel, Delta(CLAN, 10, addThenBadSlot)), ClanDeltaResult::Refused);
    EXPECT_EQ(Apply(*pChannel, Delta(CLAN, 10, removeTwice)), ClanDeltaResult::Refused);
    EXPECT_EQ(warnings.Get(), 2);
    // An unknown kind, and a body that ends early, do not decode.
    EXPECT_EQ(Apply(*pChannel, Delta(CLAN, 10, PeerClanWriter().Byte(6).Bytes())), std::nullopt);
    PeerClanBytes shortBody = Delta(CLAN, 10, PeerClanWriter().Byte(2).Short(0).Bytes());
    shortBody.pop_back();
    EXPECT_EQ(Apply(*pChannel, shortBody), std::nullopt);
    EXPECT_EQ(Names(*pChannel), (std::vector<std::string>{"Carol", "alice", "Bob"}));
    EXPECT_EQ(pChannel->m_updateNum, 10);
}

} // namespace
