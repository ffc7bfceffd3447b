#include "libs/tidemark/sv2lib/text/ClientText.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

using namespace zun::tidemark;

size_t CountOf(std::string_view text, std::string_view word)
{
    size_t count = 0;
    for (size_t at = text.find(word); at != std::string_view::npos; at = text.find(word, at + 1)) {
        ++count;
    }
    return count;
}

TEST(LoginReplyMessage, CodesPickTheirMessages)
{
    struct Case {
        int32_t m_code;
        bool m_mobile;
        bool m_reconnecting;
        const LoginBoxMessage* m_expected;
    };
    const Case cases[] = {
        {-3, false, false, &LoginConnectionTimedOut},
        {-2, false, false, &LoginErrorConnecting},
        {-1, false, false, &LoginNoResponse},
        {4, false, false, &LoginAccountDisabled},
        {18, false, false, &LoginAccountLocked},
        {5, false, false, &LoginAlreadyLoggedIn},
        // The app is updated from the store in mobile mode, restarted elsewhere.
        {6, true, false, &LoginAppUpdateRequired},
        {6, false, false, &LoginClientUpdated},
        {68, true, false, &LoginClientUpdated},
        {22, false, true, &LoginDisconnected},
        {22, false, false, &LoginMalformedPacket},
        {22, true, false, &LoginMalformedPacket},
        {38, false, false, &LoginVoteToPlay},
        {61, false, false, &DobEnter},
        {65, false, false, &LoginFailed},
        {67, false, false, &LoginFailed},
        {71, false, false, &DobUpdateFailed},
        // Codes without a message of their own.
        {0, false, false, &LoginUnexpectedServerResponse},
        {2, false, false, &LoginUnexpectedServerResponse},
        {15, false, false, &LoginUnexpectedServerResponse},
        {21, false, false, &LoginUnexpectedServerResponse},
        {100, false, false, &LoginUnexpectedServerResponse},
        {-4, false, false, &LoginUnexpectedServerResponse},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LoginReplyMessage(c.m_code, c.m_mobile, c.m_reconnecting), c.m_expected)
            << "code " << c.m_code << (c.m_mobile ? " mobile" : "") << (c.m_reconnecting ? " reconnecting" : "");
    }
    // Code 3 opens the invalid-credentials box instead.
    EXPECT_EQ(LoginReplyMessage(3, false, false), nullptr);
}

TEST(LoginReplyMessage, MessagesAreThreeLinesWithEmptyOnesEmpty)
{
    const LoginBoxMessage& disconnected = *LoginReplyMessage(22, false, true);
    EXPECT_EQ(disconnected.line1, "You were disconnected.");
    EXPECT_EQ(disconnected.line2, "Please try again.");
    EXPECT_EQ(disconnected.line3, "");
    const LoginBoxMessage& malformed = *LoginReplyMessage(22, false, false);
    EXPECT_EQ(malformed.line1, "Malformed login packet.");
    EXPECT_EQ(malformed.line2, LoginTryAgainLine2);
    EXPECT_EQ(malformed.line3, LoginTryAgainLine3);

    const LoginBoxMessage& unexpected = *LoginReplyMessage(15, false, false);
    EXPECT_EQ(unexpected.line1, "Unexpected server response");
    EXPECT_EQ(unexpected.line2, "Please try using a different world.");
    EXPECT_TRUE(unexpected.line3.empty());
    EXPECT_TRUE(LoginErrorConnecting.line1.empty());
    EXPECT_EQ(LoginErrorConnecting.line2, "Error connecting to server.");
    EXPECT_EQ(LoginClosedBeta.line3, "Please use a different world.");
    // Text markup stays as written.
    EXPECT_EQ(WorldWarningHighRiskPvp.line1, "This is a <col=ffff00>High Risk <col=ff0000>PvP<col=ffffff> world.");
}

TEST(ClientText, LegalNoticesHoldEachLinkWordOnce)
{
    EXPECT_EQ(LegalNotice, "Use of this game is subject to our <col=ffd200>Terms and Conditions</col> and "
                           "<col=ffd200>Privacy Policy</col>.");
    EXPECT_EQ(LegalNoticeWithLicence, "Use of this game is subject to our <col=ffd200>Terms and Conditions</col>, "
                                      "<col=ffd200>Privacy Policy</col> and <col=ffd200>Software Licence</col>.");
    for (const std::string_view word : {LinkTermsAndConditions, LinkPrivacyPolicy}) {
        EXPECT_EQ(CountOf(LegalNotice, word), 1u) << word;
        EXPECT_EQ(CountOf(LegalNoticeWithLicence, word), 1u) << word;
    }
    EXPECT_EQ(CountOf(LegalNotice, LinkSoftwareLicence), 0u);
    EXPECT_EQ(CountOf(LegalNoticeWithLicence, LinkSoftwareLicence), 1u);
    // Joined texts end where their view ends, terminator included.
    EXPECT_EQ(LegalNotice.data()[LegalNotice.size()], '\0');
}

// A static initialiser of this unit reads the table: constant-initialised
// entries are there whatever order the units start in.
const std::string g_copiedAtStart = std::string(OpDrop) + std::string(LoginWorldFull.line2);

TEST(ClientText, EntriesAreReadyForStaticInitialisers)
{
    EXPECT_EQ(g_copiedAtStart, "DropPlease use a different world.");
}

} // namespace
