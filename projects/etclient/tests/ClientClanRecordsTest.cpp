// The clan messages through the client's own clan service: the test game
// server's records fill the slots, deltas change them, and malformed ones
// change nothing.

#include "libs/tidemark/sv2lib/social/clanchat/ClanChannelDelta.h"
#include "projects/etclient/session/ServerMessageKind.h"
#include "projects/etclient/session/ServerMessageWarning.h"
#include "projects/etclient/tests/ClientTestSupport.h"
#include "tests/support/gamepeer/PeerClanMessages.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace zun {
namespace {

using test::PeerClanBytes;
using test::PeerClanChannel;
using test::PeerClanSettings;
using test::PeerClanWriter;

int g_clanWarnings = 0;

class ClientClanRecordsTest : public ::testing::Test {
protected:
    ClientClanRecordsTest()
        : m_pClient(std::make_unique<Client>(nullptr, ClientServices{}))
        , m_previousServer(g_serverMessageWarnings.SetSink([](const char*) { ++g_clanWarnings; }))
        , m_previousClan(tidemark::ClanChannelDelta::GetWarnings().SetSink([](const char*) {}))
    {
        g_clanWarnings = 0;
    }
    ~ClientClanRecordsTest() override
    {
        g_serverMessageWarnings.SetSink(m_previousServer);
        tidemark::ClanChannelDelta::GetWarnings().SetSink(m_previousClan);
    }

    // Applies a clan message of slot byte and body; true when it was taken
    // without a warning.
    bool Apply(ServerMessageKind kind, uint8_t slotByte, const PeerClanBytes& body)
    {
        std::vector<uint8_t> payload{slotByte};
        payload.insert(payload.end(), body.begin(), body.end());
        tidemark::ServerMessage message;
        message.m_kind = static_cast<int32_t>(kind);
        message.p = tidemark::CheckedPacket(payload.data(), payload.size());
        const int before = g_clanWarnings;
        EXPECT_TRUE(m_pClient->ApplyServerMessage(message));
        return g_clanWarnings == before;
    }

    std::unique_ptr<Client> m_pClient;
    WarningChannel::Sink m_previousServer;
    WarningChannel::Sink m_previousClan;
};

PeerClanBytes ChannelDelta(int64_t clanHash, int64_t updateNum, const PeerClanWriter& updates)
{
    PeerClanWriter w;
    w.Long(clanHash).Long(updateNum);
    PeerClanBytes bytes = w.Bytes();
    bytes.insert(bytes.end(), updates.Bytes().begin(), updates.Bytes().end());
    bytes.push_back(0);
    return bytes;
}

TEST_F(ClientClanRecordsTest, ChannelsFillTheirSlotsAndAnswerForTheirMembers)
{
    PeerClanChannel channel;
    channel.clanHash = 5;
    channel.updateNum = 1;
    channel.name = "Harbour";
    channel.members = {{0, "Ann Lee", 1, 2, 0}, {0, "Bob", 3, 4, 0}};
    ASSERT_TRUE(Apply(ServerMessageKind::ClanChannelFull, 1, test::PeerClanChannelBody(channel)));
    const ClanChannel* pChannel = m_pClient->GetClans().GetChannels()[1].get();
    ASSERT_NE(pChannel, nullptr);
    EXPECT_EQ(pChannel->GetMemberCount(), 2);

    EntityService& entities = *m_pClient->GetServices().m_pEntities;
    vmk::string name;
    EXPECT_TRUE(entities.GetClanChannelName(1, name));
    EXPECT_EQ(name, "Harbour");
    EXPECT_FALSE(entities.GetClanChannelName(0, name));
    EXPECT_TRUE(entities.IsClanChannelMember(1, "ann_lee"));
    EXPECT_FALSE(entities.IsClanChannelMember(0, "Bob"));

    // A delta adds a member; a repeated one is refused by the channel,
    // which is no fault of the message.
    const PeerClanWriter add = PeerClanWriter().Byte(1).Byte(0xFF).Text("Cid").Short(9).Byte(0).Long(0);
    EXPECT_TRUE(Apply(ServerMessageKind::ClanChannelDelta, 1, ChannelDelta(5, 1, add)));
    EXPECT_TRUE(Apply(ServerMessageKind::ClanChannelDelta, 1, ChannelDelta(5, 1, add)));
    EXPECT_EQ(pChannel->GetMemberCount(), 3);
    EXPECT_EQ(pChannel->m_updateNum, 2);
    EXPECT_TRUE(entities.IsClanChannelMember(1, "cid"));

    // A delta whose slot lies outside, or that ends early, is warned and
    // changes nothing.
    const PeerClanWriter bad = PeerClanWriter().Byte(3).Short(3).Byte(0).Byte(0xFF);
    EXPECT_FALSE(Apply(ServerMessageKind::ClanChannelDelta, 1, ChannelDelta(5, 2, bad)));
    PeerClanBytes cut = ChannelDelta(5, 2, add);
    cut.resize(cut.size() - 3);
    EXPECT_FALSE(Apply(ServerMessageKind::ClanChannelDelta, 1, cut));
    EXPECT_EQ(pChannel->GetMemberCount(), 3);
    EXPECT_EQ(pChannel->m_updateNum, 2);

    // A record that ends early leaves the old one in the slot.
    PeerClanBytes half = test::PeerClanChannelBody(channel);
    half.resize(half.size() / 2);
    EXPECT_FALSE(Apply(ServerMessageKind::ClanChannelFull, 1, half));
    EXPECT_EQ(m_pClient->GetClans().GetChannels()[1].get(), pChannel);
}

TEST_F(ClientClanRecordsTest, SettingsFillTheirSlotsAndTakeDeltas)
{
    PeerClanSettings settings;
    settings.name = "Anchors";
    settings.members = {{1, "Ann", 125, 0, 0, 0}, {2, "Bob", 100, 0, 0, 0}};
    ASSERT_TRUE(Apply(ServerMessageKind::ClanSettingsFull, 0x80, test::PeerClanSettingsBody(settings)));
    const ClanSettings* pSettings = m_pClient->GetClans().GetSettings()[Client::GUEST_CLAN_SLOT].get();
    ASSERT_NE(pSettings, nullptr);
    EXPECT_EQ(pSettings->m_name, "Anchors");
    EXPECT_EQ(pSettings->m_ownerSlot, 0);

    PeerClanWriter delta;
    delta.Long(0).Int(0).Byte(15).Short(1).Byte(0);
    EXPECT_TRUE(Apply(ServerMessageKind::ClanSettingsDelta, 0x80, delta.Bytes()));
    EXPECT_EQ(pSettings->m_ownerSlot, 1);
    EXPECT_EQ(pSettings->m_updateNum, 1);

    PeerClanWriter outside;
    outside.Long(0).Int(0).Byte(5).Short(0).Byte(5).Short(0).Byte(5).Short(0).Byte(0);
    EXPECT_FALSE(Apply(ServerMessageKind::ClanSettingsDelta, 0x80, outside.Bytes()));
    EXPECT_EQ(pSettings->m_memberCount, 2);
    EXPECT_EQ(pSettings->m_updateNum, 1);
}

} // namespace
} // namespace zun
