#include "QuorlMobileLib/auth/MobileAuthState.h"
#include "QuorlMobileLib/auth/MobileAuthStateWriter.h"
#include "QuorlMobileLib/core/MobileJson.h"

#include "platform/foundation/bundle/MainBundle.h"
#include "platform/security/keychain/Keychain.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using zun::MobileAuthState;
using zun::MobileAuthStateWriter;
namespace platform = zun::platform;

std::string Stored(const MobileAuthState& state)
{
    return zun::MobileJson::WriteCompact(state.toDictionary()).c_str();
}

MobileAuthState FromText(const std::string& text)
{
    return MobileAuthStateWriter::StateFromStoredText(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

TEST(MobileAuthStateTest, TheStoredObjectEndsAtTheFirstFieldWithoutAValue)
{
    EXPECT_EQ(Stored(MobileAuthState()), "{}");
    MobileAuthState versionOnly = MobileAuthState::initWithDictionary(FromText("{\"version\":\"1.0\"}").toDictionary());
    EXPECT_EQ(Stored(versionOnly), "{\"version\":\"1.0\"}");
    EXPECT_EQ(Stored(FromText("{\"version\":\"1.0\",\"access\":\"a\"}")), "{\"access\":\"a\",\"version\":\"1.0\"}");
    EXPECT_EQ(Stored(MobileAuthState("a", "r", 1700000000.5)),
              "{\"access\":\"a\",\"expiry\":1700000000.5,\"refresh\":\"r\",\"version\":\"1.0\"}");
    EXPECT_EQ(Stored(MobileAuthState("a", "r", std::nullopt)),
              "{\"access\":\"a\",\"expiry\":0.0,\"refresh\":\"r\",\"version\":\"1.0\"}");
}

TEST(MobileAuthStateTest, OnlyVersionOneWithMembersOfTheirKindsMakesARecord)
{
    struct Case {
        const char* m_text;
        bool m_signedIn;
        std::optional<double> m_expiry;
    };
    const std::vector<Case> cases = {
        {"{\"version\":\"1.0\",\"access\":\"a\",\"refresh\":\"r\",\"expiry\":1700000100}", true, 1700000100.0},
        {"{\"version\":\"1.0\",\"access\":\"a\"}", true, 0.0},
        {"{\"version\":\"1.1\",\"access\":\"a\",\"refresh\":\"r\",\"expiry\":1}", false, std::nullopt},
        {"{\"version\":1.0,\"access\":\"a\"}", false, std::nullopt},
        {"{\"version\":\"1.0\",\"access\":42}", false, std::nullopt},
        {"{\"version\":\"1.0\",\"access\":\"a\",\"refresh\":[\"r\"]}", false, std::nullopt},
        {"{\"version\":\"1.0\",\"access\":\"a\",\"expiry\":\"soon\"}", false, std::nullopt},
        {"[\"version\",\"1.0\"]", false, std::nullopt},
        {"{\"version\":\"1.0\",\"access\":\"a\xff\"}", false, std::nullopt},
        {"{\"version\":\"1.0\",\"access\":\"a\"", false, std::nullopt},
        {"", false, std::nullopt},
    };
    for (const Case& c : cases) {
        const MobileAuthState state = FromText(c.m_text);
        EXPECT_EQ(state.hasAccessToken(), c.m_signedIn) << c.m_text;
        EXPECT_EQ(state.accessTokenExpiration(), c.m_expiry) << c.m_text;
        if (!c.m_signedIn) {
            EXPECT_EQ(Stored(state), "{}") << c.m_text;
        }
    }
}

TEST(MobileAuthStateTest, TheWriterKeepsTheRecordInOneKeychainItem)
{
    platform::Keychain keychain;
    keychain.UseMemory();
    MobileAuthStateWriter writer(keychain);
    EXPECT_FALSE(writer.loadAuthState().hasAccessToken()) << "first launch: nobody is signed in";

    writer.saveAuthState(FromText("{\"version\":\"1.0\",\"access\":\"access-1\"}"));
    const MobileAuthState loaded = writer.loadAuthState();
    EXPECT_EQ(loaded.accessToken(), "access-1");
    EXPECT_FALSE(loaded.hasRefreshToken());

    const auto item = keychain.CopyGenericPassword(platform::GetBundleIdentifier(), "auth-user-accesstoken");
    ASSERT_TRUE(item.has_value());
    const std::string text(item->begin(), item->end());
    EXPECT_NE(text.find('\n'), std::string::npos) << "pretty-printed";
    EXPECT_EQ(keychain.GetAccessibility(platform::GetBundleIdentifier(), "auth-user-accesstoken"),
              platform::KeychainAccessibility::AFTER_FIRST_UNLOCK);

    writer.didChangeState(MobileAuthState());
    const auto cleared = keychain.CopyGenericPassword(platform::GetBundleIdentifier(), "auth-user-accesstoken");
    ASSERT_TRUE(cleared.has_value());
    Json::Value document;
    ASSERT_TRUE(zun::MobileJson::Parse(cleared->data(), cleared->size(), document));
    EXPECT_TRUE(document.isObject() && document.empty()) << "clearing stores an empty object";
    EXPECT_FALSE(writer.loadAuthState().hasAccessToken());
}

} // namespace
