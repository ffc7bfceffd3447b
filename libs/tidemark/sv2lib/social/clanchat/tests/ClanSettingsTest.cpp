// Clan settings and their deltas, from bytes the test game server writes.

#include "libs/tidemark/sv2lib/social/clanchat/ClanChannelDelta.h"
#include "libs/tidemark/sv2lib/social/clanchat/ClanSettings.h"
#include "libs/tidemark/sv2lib/social/clanchat/ClanSettingsDelta.h"
#include "libs/vmk/WarningChannel.h"
#include "tests/support/gamepeer/PeerClanMessages.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using namespace zun::tidemark;
using zun::test::PeerClanBytes;
using zun::test::PeerClanSettings;
using zun::test::PeerClanSettingsBody;
using zun::test::PeerClanWriter;

std::unique_ptr<ClanSettings> DecodeSettings(const PeerClanBytes& bytes, size_t* pLeft = nullptr)
{
    CheckedPacket packet(bytes.data(), bytes.size());
    auto pSettings = std::make_unique<ClanSettings>(packet);
    if (pLeft != nullptr) {
        *pLeft = packet.GetRemaining();
    }
    return packet.HasFailed() ? nullptr : std::move(pSettings);
}

PeerClanSettings WithRanks(std::initializer_list<int8_t> ranks)
{
    PeerClanSettings s;
    s.name = "Clan";
    int i = 0;
    for (int8_t rank : ranks) {
        s.members.push_back({100 + i, "M" + std::to_string(i), rank, 0, 0, 0});
        ++i;
    }
    return s;
}

std::vector<int> Ranks(const ClanSettings& s)
{
    return std::vector<int>(s.m_memberRanks.begin(), s.m_memberRanks.begin() + s.m_memberCount);
}

TEST(ClanSettings, DecodesVersionTwoWithoutExtras)
{
    PeerClanSettings s = WithRanks({100});
    s.version = 2;
    s.flags = 3;
    s.members[0].info = 0x12345678;
    s.banned = {{5, "Banned"}};
    s.settingsFlag = 1;
    s.settingsBytes[3] = -7;
    size_t left = 99;
    const auto pSettings = DecodeSettings(PeerClanSettingsBody(s), &left);
    ASSERT_NE(pSettings, nullptr);
    EXPECT_EQ(left, 0u);
    EXPECT_EQ(pSettings->m_name, "Clan");
    EXPECT_EQ(pSettings->m_ownerSlot, 0);
    EXPECT_EQ(pSettings->m_deputySlot, -1);
    EXPECT_EQ(Ranks(*pSettings), std::vector<int>{126});
    EXPECT_EQ(pSettings->m_memberInfo[0], 0x12345678);
    EXPECT_EQ(pSettings->m_memberNumbers[0], 0);
    EXPECT_EQ(pSettings->m_memberFlags[0], 0);
    EXPECT_EQ(pSettings->m_memberHashes[0], 100);
    EXPECT_EQ(pSettings->m_memberNames[0], "M0");
    EXPECT_EQ(pSettings->m_bannedCount, 1);
    EXPECT_EQ(pSettings->m_bannedHashes[0], 5);
    EXPECT_EQ(pSettings->m_bannedNames[0], "Banned");
    EXPECT_TRUE(pSettings->m_settingsFlag);
    EXPECT_EQ(pSettings->m_settingsBytes[3], -7);
}

TEST(ClanSettings, OldVersionsMoveTheirStamp)
{
    struct Case {
        uint8_t version;
        int32_t sent;
        int32_t stored;
    };
    for (const Case& k : {Case{3, 1000, 1000 + 16912800}, Case{4, 1000, 1000}, Case{3, 0, 0},
                          Case{0, -1, 16912799}, Case{6, -5, -5}}) {
        PeerClanSettings s;
        s.version = k.version;
        s.stamp = k.sent;
        const auto pSettings = DecodeSettings(PeerClanSettingsBody(s));
        ASSERT_NE(pSettings, nullptr);
        EXPECT_EQ(pSettings->m_stamp, k.stored) << int(k.version);
    }
}

TEST(ClanSettings, DecodesTheLatestVersionWithExtras)
{
    PeerClanSettings s = WithRanks({1, 2});
    s.flags = 0;
    s.nameInfo = 44;
    s.members[1].number = 0xFFFF;
    s.members[1].flag = 2;
    s.members[0].flag = 1;
    s.banned.resize(3);
    s.extras = {{7, 0, -2, ""}, {0x3FFFFFFF, 1, 1LL << 40, ""}, {9, 2, 0, "text"}, {10, 3, 0, ""}, {7, 0, 5, ""}};
    const auto pSettings = DecodeSettings(PeerClanSettingsBody(s));
    ASSERT_NE(pSettings, nullptr);
    EXPECT_EQ(pSettings->m_nameInfo, 44);
    EXPECT_TRUE(pSettings->m_memberHashes.empty());
    EXPECT_TRUE(pSettings->m_memberNames.empty());
    EXPECT_EQ(pSettings->m_bannedCount, 3);
    EXPECT_EQ(pSettings->m_memberNumbers[1], 0xFFFF);
    EXPECT_EQ(pSettings->m_memberFlags, (vmk::vector<int32_t>{1, 0}));
    // A later entry replaces an earlier one; type 3 stores nothing.
    EXPECT_EQ(pSettings->GetIntSetting(7), 5);
    EXPECT_EQ(pSettings->GetIntSetting(0x3FFFFFFF), std::nullopt);
    EXPECT_EQ(pSettings->GetSetting(0x3FFFFFFF)->m_value, 1LL << 40);
    EXPECT_EQ(pSettings->GetSetting(9)->m_text, "text");
    EXPECT_EQ(pSettings->GetSetting(10), nullptr);
    // Without names: no name lookups, and the index is the slot order.
    EXPECT_EQ(pSettings->FindMemberByName("M0"), -1);
    EXPECT_EQ(pSettings->GetSortedMemberIndex(), (vmk::vector<int32_t>{0, 1}));
}

TEST(ClanSettings, AMessageThatEndsEarlyOrOverstatesItsCountsBuildsNothing)
{
    PeerClanSettings s = WithRanks({1, 2, 3});
    s.banned = {{1, "b"}};
    s.extras = {{1, 2, 0, "x"}};
    const PeerClanBytes whole = PeerClanSettingsBody(s);
    ASSERT_NE(DecodeSettings(whole), nullptr);
    for (size_t length = 0; length < whole.size(); ++length) {
        EXPECT_EQ(DecodeSettings(PeerClanBytes(whole.begin(), whole.begin() + long(length))), nullptr) << length;
    }
    // 65535 members, or 65535 extras, declared over a few bytes.
    PeerClanWriter members;
    members.Byte(6).Byte(0).Int(0).Int(0).Short(0xFFFF).Byte(0).Text("").Int(0).Byte(0).Int(0).Int(0).Int(0);
    EXPECT_EQ(DecodeSettings(members.Bytes()), nullptr);
    PeerClanWriter extras;
    extras.Byte(3).Byte(0).Int(0).Int(0).Short(0).Byte(0).Text("").Int(0).Short(0xFFFF).Int(0).Int(0);
    EXPECT_EQ(DecodeSettings(extras.Bytes()), nullptr);
}

TEST(ClanSettings, OwnerAndDeputyFollowTheRanks)
{
    struct Case {
        std::initializer_list<int8_t> ranks;
        int owner;
        int deputy;
    };
    for (const Case& k : {Case{{125, 100, 127, 125}, 2, 0}, Case{{125, 125}, 0, 1}, Case{{-5, -6}, 0, -1},
                          Case{{0, 126, 125, 126}, 1, 2}}) {
        const auto pSettings = DecodeSettings(PeerClanSettingsBody(WithRanks(k.ranks)));
        ASSERT_NE(pSettings, nullptr);
        EXPECT_EQ(pSettings->m_ownerSlot, k.owner);
        EXPECT_EQ(pSettings->m_deputySlot, k.deputy);
        EXPECT_EQ(pSettings->m_memberRanks[size_t(k.owner)], 126);
    }
}

TEST(ClanSettings, RankChangesKeepTheOwnerRules)
{
    auto pSettings = DecodeSettings(PeerClanSettingsBody(WithRanks({126, 125, 10, 125})));
    ASSERT_NE(pSettings, nullptr);
    EXPECT_EQ(pSettings->SetMemberRank(2, 126), -1);
    EXPECT_EQ(pSettings->SetMemberRank(2, 127), -1);
    EXPECT_EQ(pSettings->SetMemberRank(2, 10), -1);
    EXPECT_EQ(pSettings->SetMemberRank(9, 1), -1);
    // A demoted owner hands over to the deputy; the next 125 becomes deputy.
    EXPECT_EQ(pSettings->SetMemberRank(0, 0), 0);
    EXPECT_EQ(pSettings->m_ownerSlot, 1);
    EXPECT_EQ(pSettings->m_deputySlot, 3);
    EXPECT_EQ(Ranks(*pSettings), (std::vector<int>{0, 126, 10, 125}));

    auto pAlone = DecodeSettings(PeerClanSettingsBody(WithRanks({126, 10})));
    ASSERT_NE(pAlone, nullptr);
    EXPECT_EQ(pAlone->SetMemberRank(0, 0), -1);
    EXPECT_EQ(Ranks(*pAlone), (std::vector<int>{126, 10}));
}

TEST(ClanSettings, MembersJoinAndLeave)
{
    auto pSettings = DecodeSettings(PeerClanSettingsBody(WithRanks({})));
    ASSERT_NE(pSettings, nullptr);
    pSettings->AddMember(1, "First", 3);
    pSettings->AddMember(2, "Second", 4);
    EXPECT_EQ(pSettings->m_ownerSlot, 0);
    EXPECT_EQ(Ranks(*pSettings), (std::vector<int>{126, 0}));
    EXPECT_EQ(pSettings->FindMemberByName("Second"), 1);
    EXPECT_EQ(pSettings->FindMemberByName("second"), -1);
    EXPECT_EQ(pSettings->FindMemberByName(""), -1);
    EXPECT_TRUE(pSettings->RemoveMember(0));
    EXPECT_EQ(pSettings->m_ownerSlot, 0);
    EXPECT_EQ(pSettings->m_memberNames[0], "Second");
    EXPECT_EQ(pSettings->m_memberNumbers[0], 4);
    EXPECT_FALSE(pSettings->RemoveMember(1));
    EXPECT_TRUE(pSettings->RemoveMember(0));
    EXPECT_EQ(pSettings->m_ownerSlot, -1);
    EXPECT_EQ(pSettings->m_deputySlot, -1);
    pSettings->AddMember(3, "Third", 0);
    EXPECT_EQ(pSettings->m_ownerSlot, 0);
    EXPECT_EQ(Ranks(*pSettings), std::vector<int>{126});
}

TEST(ClanSettings, SortedIndexOrdersByLowerCasedName)
{
    PeerClanSettings s = WithRanks({1, 2, 3, 4});
    s.members[0].name = "abc";
    s.members[1].name = "B";
    s.members[2].name = "ab";
    s.members[3].name = "a";
    auto pSettings = DecodeSettings(PeerClanSettingsBody(s));
    ASSERT_NE(pSettings, nullptr);
    EXPECT_EQ(pSettings->GetSortedMemberIndex(), (vmk::vector<int32_t>{3, 2, 0, 1}));
    pSettings->RemoveMember(3);
    EXPECT_EQ(pSettings->GetSortedMemberIndex(), (vmk::vector<int32_t>{2, 0, 1}));
}

TEST(ClanSettings, ExtraSettingsChangeOnlyWhenTheValueDoes)
{
    ClanSettings s;
    ASSERT_TRUE(s.SetIntSetting(7, 0xFF));
    EXPECT_TRUE(s.SetIntSettingBits(7, 5, 4, 6));
    EXPECT_EQ(s.GetIntSetting(7), 0xDF);
    EXPECT_FALSE(s.SetIntSettingBits(7, 5, 4, 6));
    EXPECT_TRUE(s.SetIntSettingBits(8, 5, 4, 6));
    EXPECT_EQ(s.GetIntSetting(8), 0x50);
    EXPECT_TRUE(s.SetIntSettingBits(8, -1, 0, 31));
    EXPECT_EQ(s.GetIntSetting(8), -1);
    // Ranges that would shift past the word are refused.
    for (auto [start, end] : {std::pair{-1, 3}, std::pair{4, 3}, std::pair{0, 32}, std::pair{32, 40}}) {
        EXPECT_FALSE(s.SetIntSettingBits(8, 0, start, end));
    }
    EXPECT_EQ(s.GetIntSetting(8), -1);

    EXPECT_TRUE(s.SetLongSetting(7, 9));
    EXPECT_EQ(s.GetIntSetting(7), std::nullopt);
    EXPECT_FALSE(s.SetLongSetting(7, 9));
    EXPECT_TRUE(s.SetIntSettingBits(7, 1, 0, 0));
    EXPECT_EQ(s.GetIntSetting(7), 1);

    vmk::string longText(100, 'x');
    EXPECT_TRUE(s.SetStringSetting(3, longText));
    EXPECT_EQ(longText.size(), 80u);
    vmk::string again(100, 'x');
    EXPECT_FALSE(s.SetStringSetting(3, again));
    // The cut never splits a character: 79 bytes, then a two-byte one.
    vmk::string accented = vmk::string(79, 'y') + "\xC3\xA9" + "zz";
    EXPECT_TRUE(s.SetStringSetting(4, accented));
    EXPECT_EQ(accented, vmk::string(79, 'y'));
}

TEST(ClanSettings, MemberInfoBitsKeepTheSign)
{
    PeerClanSettings p = WithRanks({1, 2});
    p.members[0].info = int32_t(0x80000000);
    p.members[1].info = 0xAB;
    auto pSettings = DecodeSettings(PeerClanSettingsBody(p));
    ASSERT_NE(pSettings, nullptr);
    EXPECT_LT(pSettings->GetMemberInfoBits(0, 0, 31), 0);
    EXPECT_EQ(pSettings->GetMemberInfoBits(1, 4, 7), 0xA);
    EXPECT_EQ(pSettings->GetMemberInfoBits(1, 0, 3), 0xB);
    EXPECT_EQ(pSettings->GetMemberInfoBits(2, 0, 3), 0);
    EXPECT_EQ(pSettings->GetMemberInfoBits(1, 0, 32), 0);
}

PeerClanBytes Delta(int32_t updateNum, const PeerClanWriter& updates)
{
    PeerClanWriter w;
    w.Long(1).Int(updateNum);
    PeerClanBytes bytes = w.Bytes();
    bytes.insert(bytes.end(), updates.Bytes().begin(), updates.Bytes().end());
    bytes.push_back(0);
    return bytes;
}

std::optional<ClanDeltaResult> Apply(ClanSettings& settings, const PeerClanBytes& bytes)
{
    CheckedPacket packet(bytes.data(), bytes.size());
    const ClanSettingsDelta delta(packet);
    if (packet.HasFailed()) {
        return std::nullopt;
    }
    return delta.applyToClanSettings(settings);
}

TEST(ClanSettingsDelta, EachKindChangesWhatItNames)
{
    PeerClanSettings p = WithRanks({126, 1, 2, 3});
    p.updateNum = 20;
    p.banned = {{9, "Old"}};
    auto pSettings = DecodeSettings(PeerClanSettingsBody(p));
    ASSERT_NE(pSettings, nullptr);
    PeerClanWriter w;
    w.Byte(1).Byte(0xFF).Text("Added");                       // slot 4, number 0, hash -1
    w.Byte(13).Long(77).Text("Full").Short(600);              // slot 5
    w.Byte(2).Short(1).Byte(126);                             // refused, silently
    w.Byte(2).Short(2).Byte(50);
    w.Byte(3).Byte(0xFF).Text("Banned");
    w.Byte(6).Short(0);
    w.Byte(4).Byte(1).Byte(1).Byte(2).Byte(3).Byte(0x80);
    w.Byte(7).Short(3).Int(5).Byte(4).Byte(6);
    w.Byte(8).Int(5).Int(7);
    w.Byte(11).Int(5).Int(1).Byte(0).Byte(0);
    w.Byte(9).Int(-1).Long(-2);
    w.Byte(10).Int(int32_t(0xC0000000)).Text(std::string(100, 't'));
    w.Byte(12).Text("").Int(33);
    w.Byte(14).Short(5).Byte(1);
    w.Byte(15).Short(3);
    ASSERT_EQ(Apply(*pSettings, Delta(0, w)), ClanDeltaResult::Applied);

    EXPECT_EQ(pSettings->m_updateNum, 21);
    EXPECT_EQ(pSettings->m_memberCount, 6);
    EXPECT_EQ(pSettings->m_memberHashes[4], -1);
    EXPECT_EQ(pSettings->m_memberNumbers[4], 0);
    EXPECT_EQ(pSettings->m_memberHashes[5], 77);
    EXPECT_EQ(pSettings->m_memberNumbers[5], 600);
    EXPECT_EQ(pSettings->m_memberFlags[5], 1);
    EXPECT_EQ(Ranks(*pSettings), (std::vector<int>{125, 1, 50, 126, 0, 0}));
    EXPECT_EQ(pSettings->m_ownerSlot, 3);
    EXPECT_EQ(pSettings->m_deputySlot, 0);
    EXPECT_EQ(pSettings->m_bannedCount, 1);
    EXPECT_EQ(pSettings->m_bannedNames[0], "Banned");
    EXPECT_TRUE(pSettings->m_settingsFlag);
    EXPECT_EQ(pSettings->m_settingsBytes[3], -128);
    EXPECT_EQ(pSettings->m_memberInfo[3], 0x50);
    EXPECT_EQ(pSettings->GetIntSetting(5), 7);
    EXPECT_EQ(pSettings->GetSetting(-1)->m_value, -2);
    EXPECT_EQ(pSettings->GetSetting(int32_t(0xC0000000))->m_text, vmk::string(80, 't'));
    EXPECT_EQ(pSettings->m_name, "");
    EXPECT_EQ(pSettings->m_nameInfo, 33);
}

TEST(ClanSettingsDelta, AMalformedDeltaChangesNothing)
{
    const zun::WarningChannel::Sink previous = ClanChannelDelta::GetWarnings().SetSink([](const char*) {});
    PeerClanSettings p = WithRanks({126, 1});
    p.banned = {{9, "Old"}};
    auto pSettings = DecodeSettings(PeerClanSettingsBody(p));
    ASSERT_NE(pSettings, nullptr);
    auto Unchanged = [&] {
        EXPECT_EQ(pSettings->m_updateNum, 0);
        EXPECT_EQ(Ranks(*pSettings), (std::vector<int>{126, 1}));
        EXPECT_EQ(pSettings->m_bannedCount, 1);
        EXPECT_TRUE(pSettings->m_extraSettings.empty());
    };
    const PeerClanWriter refused[] = {
        // Each begins with an update that fits, which must not stay applied.
        PeerClanWriter().Byte(8).Int(1).Int(1).Byte(5).Short(1).Byte(5).Short(1),
        PeerClanWriter().Byte(8).Int(1).Int(1).Byte(6).Short(1),
        PeerClanWriter().Byte(8).Int(1).Int(1).Byte(15).Short(2),
        PeerClanWriter().Byte(8).Int(1).Int(1).Byte(7).Short(0).Int(1).Byte(3).Byte(32),
        PeerClanWriter().Byte(8).Int(1).Int(1).Byte(11).Int(1).Int(1).Byte(5).Byte(4),
        PeerClanWriter().Byte(8).Int(1).Int(1).Byte(5).Short(0).Byte(5).Short(0).Byte(14).Short(0).Byte(1),
    };
    for (const PeerClanWriter& w : refused) {
        EXPECT_EQ(Apply(*pSettings, Delta(0, w)), ClanDeltaResult::Refused) << w.Bytes().size();
        Unchanged();
    }
    EXPECT_EQ(Apply(*pSettings, Delta(0, PeerClanWriter().Byte(16))), std::nullopt);
    EXPECT_EQ(Apply(*pSettings, Delta(0, PeerClanWriter().Byte(0xFF))), std::nullopt);
    PeerClanBytes shortBody = Delta(0, PeerClanWriter().Byte(9).Int(1).Int(2));
    shortBody.pop_back();
    EXPECT_EQ(Apply(*pSettings, shortBody), std::nullopt);
    Unchanged();
    ClanChannelDelta::GetWarnings().SetSink(previous);
}

} // namespace
