#include "projects/etclient/ClientGlobals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace {

using namespace zun;

TEST(ClientGlobals, CharacterSetsHoldTheirBytes)
{
    EXPECT_EQ(LoginNameCharacters.size(), 96u);
    EXPECT_EQ(std::set<char>(LoginNameCharacters.begin(), LoginNameCharacters.end()).size(), 96u)
        << "no byte twice";
    struct Case {
        int32_t m_code;
        bool m_accepted;
    };
    const Case cases[] = {
        {'A', true},  {'z', true},  {'0', true},  {' ', true},  {'\\', true}, {'|', true}, {'"', true},
        {0xC2, true}, {0xA3, true}, {'\t', false}, {'`', false}, {0xE9, false}, {0, false}, {0x1C2, false},
        {-62, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsLoginNameCharacter(c.m_code), c.m_accepted) << c.m_code;
    }
    for (char digit = '0'; digit <= '9'; ++digit) {
        EXPECT_TRUE(IsPinDigit(digit));
    }
    EXPECT_FALSE(IsPinDigit('a'));
    EXPECT_FALSE(IsPinDigit(' '));
}

TEST(ClientGlobals, FieldsDropCharactersOutsideTheSetOrBeyondTheirLength)
{
    vmk::string name;
    EXPECT_TRUE(TypeLoginNameCharacter(name, 'a'));
    EXPECT_FALSE(TypeLoginNameCharacter(name, '\t'));
    EXPECT_EQ(name, "a");
    while (name.size() < LOGIN_NAME_MAX_LENGTH) {
        ASSERT_TRUE(TypeLoginNameCharacter(name, 'b'));
    }
    EXPECT_FALSE(TypeLoginNameCharacter(name, 'c')) << "the 321st character";
    EXPECT_EQ(name.size(), 320u);

    vmk::string pin;
    for (int i = 0; i < 6; ++i) {
        EXPECT_TRUE(TypePinDigit(pin, '1' + i));
    }
    EXPECT_FALSE(TypePinDigit(pin, '7')) << "the 7th digit";
    EXPECT_EQ(pin, "123456");
    vmk::string other;
    EXPECT_FALSE(TypePinDigit(other, 'x'));
    EXPECT_TRUE(other.empty());
}

TEST(ClientGlobals, InitialValues)
{
    EXPECT_EQ(GraphicsDefaultsFileId, 3);
    EXPECT_EQ(g_minimenuFontIds, (vmk::vector<int32_t>{0, 1, 2, 3, 4, 5}));
    EXPECT_DOUBLE_EQ(g_ln2, std::log(2.0));
    EXPECT_EQ(g_buildBranch, "unknown");
    EXPECT_EQ(g_buildCommitHash, "unknown");
    EXPECT_EQ(ConsoleInsets[2].m_y, 0);
    EXPECT_EQ(ConsoleInsets[3].m_y, 8);
    EXPECT_EQ(g_titleBoxTop, 171);
    EXPECT_EQ(g_titleBoxTopFloat, 171.0f);
    EXPECT_EQ(g_titleBoxLeft, 202);
    EXPECT_FALSE(g_worldListLayoutReady);
    for (const vmk::string& digit : g_dateOfBirthDigits) {
        EXPECT_TRUE(digit.empty());
    }
    const char* tokens[] = {AnalyticsEventTokens::LOGIN_INVALID_CREDENTIALS, AnalyticsEventTokens::RECOVERY_OPENED,
                            AnalyticsEventTokens::RECOVERY_RESULT, AnalyticsEventTokens::GAME_CENTER_SIGN_IN,
                            AnalyticsEventTokens::WEB_SIGN_IN, AnalyticsEventTokens::ACCOUNT_CREATION_LINK,
                            AnalyticsEventTokens::TITLE_FIRST_RUN, AnalyticsEventTokens::TITLE_EXISTING_ACCOUNT,
                            AnalyticsEventTokens::TITLE_NEW_ACCOUNT, AnalyticsEventTokens::TITLE_SIGN_IN_CHOICE,
                            AnalyticsEventTokens::TITLE_PLAY_NOW, AnalyticsEventTokens::SPARE_1,
                            AnalyticsEventTokens::SPARE_2};
    std::set<std::string_view> distinct;
    for (const char* token : tokens) {
        EXPECT_EQ(std::string_view(token).size(), 6u) << token;
        distinct.insert(token);
    }
    EXPECT_EQ(distinct.size(), 13u);
}

TEST(ClientGlobals, PasswordIsOverwrittenBeforeItIsEmptied)
{
    g_loginPassword = "hunter2hunter2";
    const char* pBytes = g_loginPassword.data();
    const size_t capacity = g_loginPassword.capacity();
    WipeLoginPassword();
    EXPECT_TRUE(g_loginPassword.empty());
    ASSERT_EQ(g_loginPassword.capacity(), capacity) << "the same buffer is kept";
    ASSERT_EQ(g_loginPassword.data(), pBytes);
    for (size_t i = 0; i < 14; ++i) {
        EXPECT_EQ(pBytes[i], '\0') << i;
    }
}

} // namespace
