// What client scripts send to the test game server: the chat filters, the
// report, private and public chat, the friends-chat join and leave, with
// the kind cipher in step across texts too long to send.

#include "projects/etclient/Client.h"
#include "projects/etclient/script/ClientScripts.h"
#include "projects/etclient/tests/ConnectedClientHarness.h"
#include "tests/support/gamepeer/PeerHuffman.h"
#include "tests/support/script/ScriptAssembler.h"

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

namespace zun::tidemark::testing_connection {
namespace {

std::string S(const std::string& text)
{
    return "push_string \"" + text + "\"\n";
}

std::string I(int64_t value)
{
    return "push_int " + std::to_string(value) + "\n";
}

std::string Op(int32_t code)
{
    return std::to_string(code) + "\n";
}

std::vector<uint8_t> CodeLengths()
{
    std::vector<uint8_t> lengths(256, 9);
    for (int b = 32; b < 96; ++b) {
        lengths[size_t(b)] = 7;
    }
    return lengths;
}

class ScriptChatMessagesTest : public ConnectedClientHarness {
protected:
    int32_t Add(const std::string& lines)
    {
        m_archive.Add(++m_lastId, lines + "\n return");
        return m_lastId;
    }
    void Start()
    {
        ConnectClient();
        if (HasFatalFailure()) {
            return;
        }
        m_pClient->GetScripts().SetArchive(m_archive.Open());
        const std::vector<uint8_t> lengths = CodeLengths();
        m_pClient->SetHuffman(game::Huffman(std::span<const uint8_t>(lengths)));
    }
    int32_t Run(int32_t id)
    {
        HookRequest request;
        request.m_args.push_back(HookArg::Integer(id));
        EXPECT_TRUE(m_pClient->GetScripts().GetRunner().RunScript(request, ScriptRunnerImpl::HOOK_BUDGET));
        return m_pClient->GetScripts().GetRunner().m_error.m_status;
    }
    std::vector<test::PeerClientMessage> Receive(size_t count)
    {
        EXPECT_TRUE(m_peer.WaitForClientMessages(int(count)));
        return m_peer.GetClientMessages();
    }

    testscript::ScriptArchive m_archive;
    int32_t m_lastId = 0;
};

TEST_F(ScriptChatMessagesTest, MessagesReachTheServerAndLongTextsSendNothing)
{
    const std::string longName(300, 'n');
    const int32_t filters = Add(I(0) + I(7) + I(2) + Op(5001) + Op(5005));
    const int32_t report = Add(S("Bob") + I(3) + I(1) + Op(5002));
    // Name, terminator and two bytes must fit the length byte: 252
    // characters at most.
    const int32_t tooLong = Add(S(longName) + I(3) + I(1) + Op(5002) + S(std::string(253, 'x')) + I(1) + I(0) +
                                Op(5002) + S(std::string(252, 'y')) + I(1) + I(0) + Op(5002) + S("Al") + I(1) +
                                I(0) + Op(5002));
    const int32_t privateChat = Add(S("Bob") + S("HI") + Op(5009));
    const int32_t channel = Add(S("chan") + Op(3619) + S("") + Op(3619) + Op(3620));
    Start();
    ASSERT_FALSE(HasFatalFailure());
    m_peer.ReceiveClientMessages(7);

    EXPECT_EQ(Run(filters), 0);
    EXPECT_EQ(m_pClient->GetScripts().GetRunner().m_intStack[0], 1) << "a private filter of 7 is stored as 1";
    EXPECT_EQ(Run(report), 0);
    EXPECT_EQ(Run(tooLong), 0) << "the script goes on";
    EXPECT_EQ(Run(privateChat), 0);
    EXPECT_EQ(Run(channel), 0);

    const std::vector<test::PeerClientMessage> sent = Receive(7);
    ASSERT_EQ(sent.size(), 7u);
    EXPECT_EQ(sent[0].m_kind, 80);
    EXPECT_EQ(sent[0].m_payload, (test::PeerBytes{0, 1, 2}));
    EXPECT_EQ(sent[1].m_kind, 8);
    EXPECT_EQ(sent[1].m_payload, (test::PeerBytes{'B', 'o', 'b', 0, 2, 1}));
    EXPECT_EQ(sent[2].m_kind, 8) << "the longer names sent nothing, the cipher stayed in step";
    EXPECT_EQ(sent[2].m_payload.size(), 255u);
    EXPECT_EQ(sent[3].m_kind, 8);
    EXPECT_EQ(sent[3].m_payload, (test::PeerBytes{'A', 'l', 0, 0, 0}));
    EXPECT_EQ(sent[4].m_kind, 90);
    ASSERT_GE(sent[4].m_payload.size(), 4u);
    EXPECT_EQ(test::PeerBytes(sent[4].m_payload.begin(), sent[4].m_payload.begin() + 4),
              (test::PeerBytes{'B', 'o', 'b', 0}));
    size_t used = 0;
    const test::PeerHuffman codec(CodeLengths());
    const auto text = codec.Decode(sent[4].m_payload.data() + 4, sent[4].m_payload.size() - 4, used);
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(std::string(text->begin(), text->end()), "HI");
    EXPECT_EQ(sent[5].m_kind, 89);
    EXPECT_EQ(sent[5].m_payload, (test::PeerBytes{'c', 'h', 'a', 'n', 0}));
    EXPECT_EQ(sent[6].m_kind, 89) << "an empty name joins nothing";
    EXPECT_TRUE(sent[6].m_payload.empty());
}

} // namespace
} // namespace zun::tidemark::testing_connection
